"""Net present value, bracketing search and internal rate of return of
Quirova.librerias.interfazVok_v23447.rentabilidad."""
import decimal
import fractions
import math

import numpy as np
import pytest

from Quirova.librerias.interfazVok_v23447 import rentabilidad as rent

INF = float("inf")
NAN = float("nan")


# --------------------------------------------------------------------------
# formulaVan

@pytest.mark.parametrize("args, expected, tol", [
    ((1000, 200, 0, 0, 0, 10), 1000.0, 0),
    ((1000, 200, 0, 0, 0.05, 10), 544.347, 1e-3),
    ((1000, 200, 0.02, 10, 0.05, 10), 611.174, 1e-3),
    ((1000, 200, 0.02, 10, 0.05, 0), -1000.0, 0),
    # Ten whole years of savings, 10.5 years of maintenance.
    ((0, 100, 0, 10, 0, 10.5), 895.0, 0),
    ((1000, 200, 0.02, 10, 0.05, 10.5), 611.1735530963165 - 5, 1e-9),
    # Integers divide as reals: 500 + 250 + 125 + 62.5.
    ((0, 1000, 0, 0, 1, 4), 937.5, 0),
    ((0, 1000, 0, 0, 1, 1), 500.0, 0),
    # Lives below one year have no saving at all.
    ((50, 100, 0, 10, 0.1, 0.99), -59.9, 1e-12),
    ((50, 100, 0, 10, 0.1, -0.5), -45.0, 1e-12),
])
def test_formula_van_values(args, expected, tol):
    assert rent.formulaVan(*args) == pytest.approx(expected, abs=tol)


def test_formula_van_arguments():
    names = ("inversionInicial", "ahorroEconomicoAnual", "tasaIncrementoPrecioEnergia",
             "costesMantenimientoAnual", "tasaRetornoInversion", "vidaUtil")
    args = (1000, 200, 0.02, 10, 0.05, 10)
    by_keyword = rent.formulaVan(**dict(zip(names, args)))
    assert isinstance(by_keyword, float)
    assert rent.formulaVan(*args) == by_keyword
    assert rent.formulaVan(1000, 200, vidaUtil=10, tasaRetornoInversion=0.05,
                           costesMantenimientoAnual=10,
                           tasaIncrementoPrecioEnergia=0.02) == by_keyword
    assert rent.formulaVan() == 0.0
    assert rent.formulaVan(1000) == -1000.0


@pytest.mark.parametrize("value", [
    200, 200.0, True * 200, np.float64(200), np.int32(200), np.float32(200),
    fractions.Fraction(400, 2), decimal.Decimal("200"), np.array(200.0),
])
def test_formula_van_takes_any_real_number(value):
    assert rent.formulaVan(1000, value, 0.02, 10, 0.05, 10) == \
        rent.formulaVan(1000.0, 200.0, 0.02, 10.0, 0.05, 10.0)


@pytest.mark.parametrize("kwargs, error", [
    (dict(tasaRetornoInversion=-1, vidaUtil=3), ZeroDivisionError),
    (dict(tasaRetornoInversion=-1.0, vidaUtil=1, ahorroEconomicoAnual=0), ZeroDivisionError),
    (dict(ahorroEconomicoAnual="200"), TypeError),
    (dict(inversionInicial=None), TypeError),
    (dict(vidaUtil=[10]), TypeError),
    (dict(tasaRetornoInversion=0.05 + 0j), TypeError),
    (dict(vidaUtil=NAN), ValueError),
    (dict(vidaUtil=1e6), ValueError),
    (dict(vidaUtil=1e300), ValueError),
    (dict(vidaUtil=INF), OverflowError),
    (dict(ahorroEconomicoAnual=10 ** 400), OverflowError),
    (dict(tasa=0.05), TypeError),
])
def test_formula_van_errors(kwargs, error):
    with pytest.raises(error):
        rent.formulaVan(**kwargs)


def test_formula_van_errors_name_the_argument():
    with pytest.raises(TypeError, match="ahorroEconomicoAnual"):
        rent.formulaVan(ahorroEconomicoAnual="200")
    with pytest.raises(TypeError):
        rent.formulaVan(1, 2, 3, 4, 5, 6, 7)


def _interpreter_van(inversion, ahorro, incremento, costes, tasa, vida):
    """formulaVan in the interpreter's own float arithmetic."""
    suma = 0.0
    for i in range(1, int(vida + 1)):
        suma += ahorro * (1.0 + incremento) ** i / (1.0 + tasa) ** i
    return -inversion + suma - costes * vida


def test_formula_van_is_the_interpreters_arithmetic_bit_for_bit():
    """The powers are the interpreter's: the C library's pow, skipped only
    for a base of exactly 1.0 (no escalation, or a rate too small to move
    1 + rate), where the interpreter returns 1.0 itself."""
    rng = np.random.default_rng(16)
    for _ in range(3000):
        incremento = rng.choice([0.0, 1e-17, -1e-17, rng.uniform(-0.05, 0.1)])
        tasa = rng.choice([0.0, 1e-17, 2.2e-16, rng.uniform(-0.5, 3.0)])
        args = (float(rng.uniform(0, 30000)), float(rng.uniform(-100, 5000)), float(incremento),
                float(rng.uniform(0, 200)), float(tasa), float(rng.choice([rng.integers(0, 80),
                                                                           rng.uniform(0, 80)])))
        assert rent.formulaVan(*args) == _interpreter_van(*args), args


def test_rate_of_minus_one_without_years_is_no_error():
    assert rent.formulaVan(10, 100, 0, 0, -1, 0.5) == -10.0


def test_long_life_at_high_rate_stays_finite():
    # 151 ** i leaves the doubles after 141 years; the terms only shrink.
    v = rent.formulaVan(0, 100, 0, 0, 150, 1000)
    assert v == pytest.approx(100 / 150, rel=1e-12)


# --------------------------------------------------------------------------
# funcionTirAproximacion and its rate grids

def _bracket_at(threshold, descending=False, **grid):
    """funcionTirAproximacion on a one-year value whose sign changes at
    `threshold`: positive below it (above it for a descending grid)."""
    sign = -1.0 if descending else 1.0
    return rent.funcionTirAproximacion(
        inversionInicial=sign, ahorroEconomicoAnual=sign * (1 + threshold),
        vidaUtil=1, **grid)


AWKWARD_GRIDS = [
    (0.0, 200.0, 0.1),
    (0.1, 0.2, 0.01),
    (0.09, 0.1, 0.001),
    (0.15, 0.16, 0.001),
    (0.7, 1.0, 0.1),
    (0.1, 0.9, 0.1),
    (0.3, 0.6, 0.1),
    (0.0, 0.95, 0.05),
    (0.25, 0.75, 0.05),
    (0.001, 0.002, 0.0001),
    (0.0, 1.0, 1 / 3),
    (-0.5, 0.5, 0.3),
    (0, 1, 3),
    (0, 5, 1),
    (1.0, 0.0, -0.1),
    (0.5, -0.5, -0.15),
    (0.0, 1.0, -0.1),
    (0.2, 0.2, 0.01),
    (0.0, 1e-300, 1e300),
    (0.0, -1e-300, 1e300),
    (0.0, 1.0, INF),
]


@pytest.mark.parametrize("start, stop, step", AWKWARD_GRIDS)
def test_grid_is_numpy_arange(start, stop, step):
    """Every step of numpy.arange's rates is found as a bracket, with the
    same values, and there is no rate beyond its last one."""
    rates = [float(x) for x in np.arange(start, stop, step)]
    grid = dict(tasaInicial=start, tasaFinal=stop, step=step)
    descending = step < 0
    for lower, upper in zip(rates, rates[1:]):
        got = _bracket_at((lower + upper) / 2, descending, **grid)
        assert got == (lower, upper)
        assert all(type(x) is float for x in got)
    past = min(abs(step), 1.0) / 2
    if rates:
        before = rates[0] + (past if descending else -past)
        assert _bracket_at(before, descending, **grid) == (rates[0], rates[0])
        beyond = rates[-1] + (-past if descending else past)
    else:
        beyond = start
    assert _bracket_at(beyond, descending, **grid) == (None, None)


def test_bracket_reference_stages():
    van = dict(inversionInicial=1000, ahorroEconomicoAnual=200, vidaUtil=10)
    assert rent.funcionTirAproximacion(tasaInicial=0.0, tasaFinal=200.0, step=0.1, **van) \
        == (0.1, 0.2)
    lower, upper = rent.funcionTirAproximacion(1000, 200, 0.0, 0.0, 10, 0.1, 0.2, 0.01)
    assert (lower, upper) == pytest.approx((0.15, 0.16), abs=1e-12)
    assert rent.funcionTirAproximacion(1000, 200, 0.0, 0.0, 10, lower, upper, 0.001) \
        == pytest.approx((0.150, 0.151), abs=1e-12)
    # Defaults: the grid 0, 0.1, ..., 0.9.
    assert rent.funcionTirAproximacion(1000, 200, vidaUtil=10) == (0.1, 0.2)
    assert rent.funcionTirAproximacion() == (None, None)


def test_bracket_keeps_its_grid_short_of_the_final_rate():
    # The sign changes near 0.097, after the last rate 0.09 of this grid.
    assert rent.funcionTirAproximacion(2000, 300, 0, 30, 20, 0.0, 0.1, 0.01) == (None, None)


def test_zero_value_leaves_the_lower_rate():
    # Savings exactly pay the investment back at rate 0.
    assert rent.funcionTirAproximacion(1000, 100, 0, 0, 10, 0.0, 1.0, 0.1) == (0.0, 0.1)


@pytest.mark.parametrize("grid, error", [
    ((0.0, 1.0, 0.0), ZeroDivisionError),
    ((0.0, NAN, 0.1), ValueError),
    ((0.0, INF, 0.1), ValueError),
    ((0.0, 1e300, 1e-300), ValueError),
    # Millions of rates times ten years: refused at once, not searched.
    ((0.0, 1.0, 1e-9), ValueError),
    ((0.0, 200.0, 1e-6), ValueError),
    (("0", 1.0, 0.1), TypeError),
])
def test_bracket_errors(grid, error):
    with pytest.raises(error):
        rent.funcionTirAproximacion(1000, 200, 0, 0, 10, *grid)


# --------------------------------------------------------------------------
# tir

def test_tir_one_measure():
    assert rent.tir([1000], 200, 0, [0], [10]) == pytest.approx(0.150984, abs=1e-6)


def test_tir_sign_change_in_the_last_step_of_a_stage():
    assert rent.tir([1000, 500], 300, 0, [20, 10], [20, 10]) == pytest.approx(0.0974, abs=1e-4)


def test_tir_integers_divide_as_reals():
    assert rent.tir([1000], 300, 0, [0], [4]) == rent.tir([1000.0], 300.0, 0.0, [0.0], [4.0])


@pytest.mark.parametrize("args", [
    # Never pays back: negative already at rate 0.
    ([5000], 100, 0, [0], [10]),
    ([1000], 200, 0, [300], [10]),
    ([1000, 500], 100, 0.02, [20, 10], [20, 10]),
    # Still profitable at every rate below 200.
    ([0], 100, 0, [0], [10]),
    ([1], 1000, 0, [0], [30]),
    ([0], 100, 0, [0], [150]),
    # No investment and no saving.
    ([], 0, 0, [], [10]),
])
def test_tir_none(args):
    assert rent.tir(*args) is None


@pytest.mark.parametrize("convert", [
    list, tuple, np.array, lambda xs: np.array(xs, dtype=np.int64),
    lambda xs: np.array(xs, dtype=np.float32), lambda xs: (x for x in xs),
], ids=["list", "tuple", "ndarray", "int-array", "float32-array", "generator"])
def test_tir_takes_any_sequence_of_numbers(convert):
    expected = rent.tir([1000, 500], 300, 0.01, [20, 10], [20, 10])
    assert rent.tir(convert([1000, 500]), 300, 0.01, convert([20, 10]),
                    convert([20, 10])) == expected


def test_tir_keywords_and_pairing():
    expected = rent.tir([1000, 500], 300, 0.01, [20, 10], [20, 10])
    assert rent.tir(arrayVidaUtil=[20, 10], arrayInversionInicial=[1000, 500],
                    arrayCostesMantenimientoAnual=[20, 10], ahorroEconomicoAnual=300,
                    tasaIncrementoPrecioEnergia=0.01) == expected
    # The 10-year measure counts twice over 20 years; costs are summed.
    assert rent.tir([2000], 300, 0.01, [30], [20]) == expected
    # Investments without a life are ignored; every cost counts.
    assert rent.tir([1000, 500, 7777], 300, 0.01, [20, 10], [20, 10]) == expected
    assert rent.tir([1000], 200, 0, [], [10]) == rent.tir([1000], 200, 0, [0], [10])
    assert rent.tir(arrayInversionInicial=[1000], ahorroEconomicoAnual=200,
                    arrayVidaUtil=[10]) == pytest.approx(0.150984, abs=1e-6)


@pytest.mark.parametrize("kwargs, error", [
    (dict(), ValueError),
    (dict(arrayInversionInicial=[1000], arrayVidaUtil=[]), ValueError),
    (dict(arrayInversionInicial=[1000], arrayVidaUtil=np.array([])), ValueError),
    (dict(arrayInversionInicial=[1000], arrayVidaUtil=[0]), ZeroDivisionError),
    (dict(arrayInversionInicial=[1000, 500], arrayVidaUtil=[10, 0.0]), ZeroDivisionError),
    (dict(arrayInversionInicial=[1000], arrayVidaUtil=["10"]), TypeError),
    (dict(arrayInversionInicial=[1000], arrayVidaUtil=[None]), TypeError),
    (dict(arrayInversionInicial=[1000], arrayVidaUtil=10), TypeError),
    (dict(arrayInversionInicial=[1000], arrayVidaUtil="10"), TypeError),
    (dict(arrayInversionInicial=[1000], arrayVidaUtil=[[10]]), TypeError),
    (dict(arrayInversionInicial=np.ones((2, 2)), arrayVidaUtil=[10, 10]), TypeError),
    (dict(arrayInversionInicial=1000, arrayVidaUtil=[10]), TypeError),
    (dict(arrayInversionInicial=[1000], arrayVidaUtil=[10], ahorroEconomicoAnual=None),
     TypeError),
    (dict(arrayInversionInicial=[1000], arrayVidaUtil=[10],
          arrayCostesMantenimientoAnual=["5"]), TypeError),
    (dict(arrayInversionInicial=[1000], arrayVidaUtil=[NAN]), ValueError),
    (dict(arrayInversionInicial=[1000], arrayVidaUtil=[1e9]), ValueError),
    (dict(arrayInversionInicial=[1000], arrayVidaUtil=[INF]), OverflowError),
    (dict(arrayInversionInicial=[1000], arrayVidaUtil=[10 ** 400]), OverflowError),
    (dict(arrayInversionInicial=(1000, 10 ** 400), arrayVidaUtil=[10, 10]), OverflowError),
])
def test_tir_errors(kwargs, error):
    with pytest.raises(error):
        rent.tir(**kwargs)


@pytest.mark.parametrize("seq", [[10, "x"], (10.0, None), np.array([10, 5]).tolist() + [[1]]])
def test_tir_item_errors_name_the_argument(seq):
    with pytest.raises(TypeError, match="^arrayVidaUtil items must be a real number"):
        rent.tir([1000], 200, 0, [0], seq)


def test_tir_item_that_mutates_its_list():
    """Reading an item may run Python code; the list changing under the
    read must not matter."""
    lives = [10.0]

    class Shrinking:
        def __float__(self):
            lives.clear()
            return 10.0

    lives.append(Shrinking())
    assert rent.tir([1000], 200, 0, [0], lives) == rent.tir([1000], 200, 0, [0], [10, 10])


def test_tir_at_the_longest_life_accepted():
    # Profitable at every rate: all 2000 rates of the first stage, 10000 years each.
    assert rent.tir([0], 100, 0, [0], [10000]) is None
    assert rent.tir([1000], 100, 0, [0], [10000]) == pytest.approx(0.1, abs=1e-5)


def _exact_root(inversiones, ahorro, incremento, costes, vidas):
    """Rate where the net present value of the set's cash flows is 0, from
    the roots of its polynomial in x = 1 / (1 + rate)."""
    vida = max(vidas)
    inversion = sum(i * vida / v for i, v in zip(inversiones, vidas))
    years = int(vida + 1) - 1
    coef = [-(inversion + sum(costes) * vida)]
    coef += [ahorro * (1 + incremento) ** i for i in range(1, years + 1)]
    roots = np.polynomial.polynomial.polyroots(coef)
    real = [x.real for x in roots if abs(x.imag) < 1e-9 and x.real > 0]
    assert len(real) == 1  # one sign change of the coefficients
    return 1 / real[0] - 1


REALISTIC_SETS = {
    "insulation": ([12000], 900, 0.02, [0], [30]),
    "boiler": ([4000], 650, 0.03, [80], [15]),
    "photovoltaics": ([6000], 700, 0.03, [60], [25]),
    "lighting": ([1500], 450, 0.0, [0], [10]),
    "windows-and-insulation": ([8000, 3000], 1100, 0.02, [0, 20], [30, 20]),
    "heat-pump-and-solar": ([9000, 3500], 1500, 0.025, [120, 40], [20, 20]),
    "package": ([15000, 4000, 1200], 2600, 0.02, [50, 100, 0], [40, 15, 10]),
    "fractional-life": ([3000], 330, 0.05, [20], [20.5]),
    "quick-payback": ([800], 1000, 0.0, [0], [12]),
    "falling-prices": ([9000], 1200, -0.01, [50], [18]),
    "last-step-of-stage": ([1000, 500], 300, 0.0, [20, 10], [20, 10]),
    "slow-payback": ([20000], 700, 0.03, [0], [50]),
}


@pytest.mark.parametrize("args", REALISTIC_SETS.values(), ids=REALISTIC_SETS.keys())
def test_tir_matches_the_exact_root(args):
    assert rent.tir(*args) == pytest.approx(_exact_root(*args), abs=1e-5)
