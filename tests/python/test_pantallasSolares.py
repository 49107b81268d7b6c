"""g_t of glazing with a solar protection device (EN 13363-1 simplified method)."""
import decimal
import fractions

import pytest

from Quirova.librerias.interfazVok_v23447.EN13363 import pantallasSolares as ps

EXT = ps.dispositivoProteccionSolarExterior
INT = ps.dispositivoProteccionSolarInterior
L45 = ps.dispositivoProteccionSolarInteriorLamas45
ALL = pytest.mark.parametrize("f", [EXT, INT, L45], ids=["exterior", "interior", "lamas45"])


@pytest.mark.parametrize("f, args, expected", [
    (EXT, (3.0, 0.75, 0.2, 0.4), 0.228947),
    (INT, (3.0, 0.75, 0.2, 0.4), 0.497727),
    (L45, (3.0, 0.75, 0.2, 0.4), 0.518795),
    (EXT, (1.4, 0.6, 0.1, 0.5), 0.107324),
    (INT, (1.4, 0.6, 0.1, 0.5), 0.409299),
    (L45, (1.4, 0.6, 0.1, 0.5), 0.440362),
])
def test_worked_cases(f, args, expected):
    r = f(*args)
    assert type(r) is float
    assert r == pytest.approx(expected, abs=5e-7)


@pytest.mark.parametrize("args, corrected", [
    ((3.0, 0.75, 0.2, 0.4), (0.19, 0.356)),
    ((1.4, 0.6, 0.1, 0.5), (0.14, 0.41)),
])
def test_slats_at_45_use_the_corrected_device_properties(args, corrected):
    # T_eBcorr = 0.65*T_eB + 0.15*R_eB and R_eBcorr = R_eB*(0.75 + 0.7*T_eB)
    # stand in for T_eB and R_eB of the inside device.
    Ug, g = args[:2]
    assert L45(*args) == pytest.approx(INT(Ug, g, *corrected), abs=1e-15)


@ALL
def test_arguments_by_name_in_any_order(f):
    assert f(R_eB=0.4, g=0.75, Ug=3.0, T_eB=0.2) == f(3.0, 0.75, 0.2, 0.4)
    assert f(3.0, 0.75, R_eB=0.4, T_eB=0.2) == f(3.0, 0.75, 0.2, 0.4)


@ALL
def test_defaults_fill_missing_arguments(f):
    assert f(3.0) == f(3.0, 0.0, 0.0, 0.1)
    assert f(3.0, 0.6) == f(3.0, 0.6, 0.0, 0.1)
    assert f(3.0, 0.6, 0.2) == f(3.0, 0.6, 0.2, 0.1)


def test_ug_alone_inside_devices_give_zero():
    assert INT(3.0) == 0.0
    assert L45(Ug=1.4) == 0.0
    # Outside: alpha_eB * G / 10 with alpha_eB = 0.9, G = 1 / (1/3 + 0.3).
    assert EXT(3.0) == pytest.approx(0.9 / (1 / 3 + 0.3) / 10)


def test_opaque_device():
    G = 1 / (1 / 3.0 + 0.3)
    assert EXT(3.0, 0.5, 0.0, 0.3) == EXT(3.0, 0.9, 0.0, 0.3) == pytest.approx(0.7 * G / 10)
    assert INT(3.0, 0.5, 0.0, 0.3) != INT(3.0, 0.9, 0.0, 0.3)
    assert L45(3.0, 0.5, 0.0, 0.3) != L45(3.0, 0.9, 0.0, 0.3)


@ALL
def test_outside_physical_range_computed_as_it_comes(f):
    # T_eB + R_eB > 1: negative absorptance, no error, no clipping.
    assert f(2.7, 0.6, 0.7, 0.6) == pytest.approx(
        {EXT: 0.4587845, INT: 0.3988624, L45: 0.3464774}[f], abs=1e-7)


@ALL
@pytest.mark.parametrize("kwargs", [{}, {"Ug": 0.0}, {"Ug": 0}, {"Ug": -0.0}, {"g": 0.75}],
                         ids=["omitted", "zero", "int-zero", "minus-zero", "only-g"])
def test_zero_ug_raises_zero_division(f, kwargs):
    with pytest.raises(ZeroDivisionError, match=r"^float division by zero$"):
        f(**kwargs)


@pytest.mark.parametrize("f", [INT, L45], ids=["interior", "lamas45"])
def test_zero_heat_transfer_sum_raises_zero_division(f):
    # 1/(-30) + 1/30 == 0 exactly.
    with pytest.raises(ZeroDivisionError, match="float division by zero"):
        f(-30.0, 0.75, 0.2, 0.4)


@ALL
@pytest.mark.parametrize("name", ["Ug", "g", "T_eB", "R_eB"])
@pytest.mark.parametrize("bad", ["3.0", b"3", None, 3j, [3.0], object()],
                         ids=["numeric-text", "bytes", "None", "complex", "list", "object"])
def test_non_numbers_raise_type_error_naming_the_argument(f, name, bad):
    kwargs = dict(Ug=3.0, g=0.75, T_eB=0.2, R_eB=0.4)
    kwargs[name] = bad
    with pytest.raises(TypeError, match=r"^%s must be a real number" % name):
        f(**kwargs)


@ALL
@pytest.mark.parametrize("call", [
    lambda f: f(3.0, 0.75, 0.2, 0.4, 0.1),
    lambda f: f(3.0, Ug=3.0),
    lambda f: f(3.0, U=3.0),
    lambda f: f(ug=3.0),
], ids=["five-args", "twice", "unknown-U", "wrong-case"])
def test_bad_call_shapes_raise_type_error(f, call):
    with pytest.raises(TypeError):
        call(f)


def _numbers():
    out = [3, fractions.Fraction(3), decimal.Decimal("3")]
    try:
        import numpy
        out += [numpy.float64(3.0), numpy.int32(3)]
    except ImportError:
        pass
    return out


@ALL
@pytest.mark.parametrize("ug", _numbers(), ids=lambda v: type(v).__name__)
def test_any_real_number_is_accepted(f, ug):
    assert f(ug, 0.75, 0.2, 0.4) == f(3.0, 0.75, 0.2, 0.4)


@ALL
def test_bool_counts_as_a_number(f):
    assert f(True, True, False, False) == f(1.0, 1.0, 0.0, 0.0)


def test_help_documents_units_and_errors():
    for f in (EXT, INT, L45):
        doc = f.__doc__
        assert "W/(m2.K)" in doc and "fraction" in doc
        assert "ZeroDivisionError" in doc and "TypeError" in doc
        assert "Ug: float = 0.0" in doc and "R_eB: float = 0.1" in doc
