"""Glazing with blinds: the blinds transmittance and the July irradiation table."""
import math
import pickle

import pytest

from Quirova.librerias.interfazVok_v23447 import transmisionPersianas as tp

f = tp.transmitanciaTotalDeEnergiaSolarAcristalamientosConPersianas
TABLE = tp.diccionarioIrradiacionJulio
ORIENTATIONS = ["Norte", "NE", "Este", "SE", "Sur", "SO", "Oeste", "NO", "Techo"]
ZONES = ["A1", "A2", "A3", "A3c", "A4", "A4c", "B1c", "B2c", "B2", "B3", "B3c", "B4", "B4c",
         "C1", "C1c", "C2", "C2c", "C3", "C3c", "C4", "C4c", "D1", "D1c", "D2", "D2c", "D3", "D3c",
         "E1", "E1c", "alpha1", "alpha2", "alpha3", "alpha4"]


def above(x):
    return math.nextafter(x, math.inf)


@pytest.mark.parametrize("U, color, expected", [
    # Each band at its upper edge (inclusive) and just above its lower edge.
    (above(5.0), "oscuro", 0.15),
    (5.0, "oscuro", 0.11),
    (above(2.5), "pastel", 0.08),
    (2.5, "pastel", 0.06),
    (above(1.8), "negro", 0.11),
    (1.8, "negro", 0.1),
    (0.9, "blanco", 0.03),
    (0, "negro", 0.1),
    (-2.0, "pastel", 0.05),
    (math.inf, "blanco", 0.06),
    # Every colour of every glazing type.
    (5.7, "blanco", 0.06), (5.7, "pastel", 0.11), (5.7, "oscuro", 0.15), (5.7, "negro", 0.19),
    (3.3, "blanco", 0.05), (3.3, "pastel", 0.08), (3.3, "oscuro", 0.11), (3.3, "negro", 0.14),
    (2.0, "blanco", 0.04), (2.0, "pastel", 0.06), (2.0, "oscuro", 0.09), (2.0, "negro", 0.11),
    (1.0, "blanco", 0.03), (1.0, "pastel", 0.05), (1.0, "oscuro", 0.08), (1.0, "negro", 0.1),
])
def test_transmittance_by_band_and_colour(U, color, expected):
    assert f(U, color) == expected
    assert f(U=U, color=color) == expected


def test_default_colour_is_white():
    assert f(5.7) == 0.06
    assert f(U=3) == 0.05


def test_byte_text_colour_matches_its_unicode_twin():
    assert f(3.0, b"negro") == f(3.0, "negro") == 0.14


@pytest.mark.parametrize("color", ["Blanco", "NEGRO", "blanco ", "", "white", b"Negro", None, 1])
def test_unknown_colour_raises_key_error_naming_it(color):
    with pytest.raises(KeyError) as err:
        f(3.0, color)
    assert err.value.args == (color,)


@pytest.mark.parametrize("U", ["3.0", b"3", None, [3.0], 3j], ids=repr)
def test_non_number_u_raises_type_error(U):
    with pytest.raises(TypeError, match="^U must be a real number"):
        f(U, "blanco")


def test_nan_u_raises_value_error():
    # nan fails every band test and would pass for the best glazing.
    with pytest.raises(ValueError, match="nan"):
        f(math.nan)


@pytest.mark.parametrize("call", [
    lambda: f(), lambda: f(color="blanco"), lambda: f(3.0, "blanco", 1), lambda: f(u=3.0),
], ids=["no-args", "no-U", "three-args", "unknown-keyword"])
def test_bad_call_shapes_raise_type_error(call):
    with pytest.raises(TypeError):
        call()


def test_irradiation_table_is_a_plain_dict_of_dicts():
    assert type(TABLE) is dict
    assert list(TABLE) == ZONES
    for zone, row in TABLE.items():
        assert type(row) is dict, zone
        assert list(row) == ORIENTATIONS, zone
        assert all(type(v) is float for v in row.values()), zone
    assert pickle.loads(pickle.dumps(TABLE)) == TABLE


@pytest.mark.parametrize("zone", ["A1c", "A2c", "B1", "a1", "C3 "])
def test_irradiation_table_lacks_zone(zone):
    with pytest.raises(KeyError):
        TABLE[zone]


def test_irradiation_b2_equals_b2c():
    assert TABLE["B2"] == TABLE["B2c"]


@pytest.mark.parametrize("zone, orientation, value", [
    ("A4", "Techo", 235.35), ("E1c", "Sur", 53.95), ("alpha2", "NE", 99.0),
    ("A1", "Norte", 60.7), ("D3", "Oeste", 125.24), ("alpha4", "Techo", 235.08),
])
def test_irradiation_spot_values(zone, orientation, value):
    assert TABLE[zone][orientation] == value
