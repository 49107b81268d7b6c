"""pantallasSolares (EN 13363-1 simplified method) and transmisionPersianas
(glazing with blinds) against a plain-Python version of the same work.
Every case checks first that both give the same result."""
from __future__ import division

import benchlib
from Quirova.librerias.interfazVok_v23447 import transmisionPersianas as tp
from Quirova.librerias.interfazVok_v23447.EN13363 import pantallasSolares as ps


# ---------------------------------------------------------------------------
# BASELINE: the plain-Python version of the same work (not the add-on), as
# the documented formulas read; the blinds table is made at every call, as
# the module's function makes it.

def dispositivoProteccionSolarExterior(Ug=0.0, g=0.0, T_eB=0.0, R_eB=0.1):
    alpha_eB = 1 - T_eB - R_eB
    G = 1.0 / (1.0 / Ug + 0.2 + 0.1)
    return T_eB * g + alpha_eB * G / 10.0 + T_eB * (1.0 - g) * G / 5.0


def dispositivoProteccionSolarInterior(Ug=0.0, g=0.0, T_eB=0.0, R_eB=0.1):
    alpha_eB = 1 - T_eB - R_eB
    G = 1.0 / (1.0 / Ug + 1 / 30)
    return g * (1 - g * R_eB - alpha_eB * G / 30.0)


def dispositivoProteccionSolarInteriorLamas45(Ug=0.0, g=0.0, T_eB=0.0, R_eB=0.1):
    T_eBcorr = 0.65 * T_eB + 0.15 * R_eB
    R_eBcorr = R_eB * (0.75 + 0.7 * T_eB)
    alpha_eB = 1 - T_eBcorr - R_eBcorr
    G = 1.0 / (1.0 / Ug + 1 / 30)
    return g * (1 - g * R_eBcorr - alpha_eB * G / 30.0)


def transmitanciaTotalDeEnergiaSolarAcristalamientosConPersianas(U, color="blanco"):
    diccionarioPersianas = {
        "Vidrio sencillo": {"blanco": 0.06, "pastel": 0.11, "oscuro": 0.15, "negro": 0.19},
        "Vidrio doble": {"blanco": 0.05, "pastel": 0.08, "oscuro": 0.11, "negro": 0.14},
        "Vidrio triple": {"blanco": 0.04, "pastel": 0.06, "oscuro": 0.09, "negro": 0.11},
        "Vidrio doble bajo emisivo": {"blanco": 0.03, "pastel": 0.05, "oscuro": 0.08,
                                      "negro": 0.1},
    }
    if U > 5.0:
        tipoDeVidrio = "Vidrio sencillo"
    elif U > 2.5:
        tipoDeVidrio = "Vidrio doble"
    elif U > 1.8:
        tipoDeVidrio = "Vidrio triple"
    else:
        tipoDeVidrio = "Vidrio doble bajo emisivo"
    return diccionarioPersianas[tipoDeVidrio][color]

# END OF BASELINE
# ---------------------------------------------------------------------------


CASES = [
    # module, name, case, arguments, keyword arguments
    (ps, "dispositivoProteccionSolarExterior", "4 arguments", (3.0, 0.75, 0.2, 0.4), {}),
    (ps, "dispositivoProteccionSolarExterior", "4 keywords", (),
     dict(Ug=1.4, g=0.6, T_eB=0.1, R_eB=0.5)),
    (ps, "dispositivoProteccionSolarInterior", "4 arguments", (3.0, 0.75, 0.2, 0.4), {}),
    (ps, "dispositivoProteccionSolarInterior", "Ug alone (defaults)", (3.0,), {}),
    (ps, "dispositivoProteccionSolarInteriorLamas45", "4 arguments", (3.0, 0.75, 0.2, 0.4), {}),
    (ps, "dispositivoProteccionSolarInteriorLamas45", "4 keywords", (),
     dict(Ug=1.4, g=0.6, T_eB=0.1, R_eB=0.5)),
    (tp, "transmitanciaTotalDeEnergiaSolarAcristalamientosConPersianas",
     "U 5.7, default colour", (5.7,), {}),
    (tp, "transmitanciaTotalDeEnergiaSolarAcristalamientosConPersianas",
     "U 1.8, 'negro' by keyword", (1.8,), dict(color="negro")),
]


def rows():
    baseline = globals()
    for mod, name, case, args, kwargs in CASES:
        fn, ref = getattr(mod, name), baseline[name]
        assert fn(*args, **kwargs) == ref(*args, **kwargs), (name, case)
        t, b = benchlib.compare(lambda: fn(*args, **kwargs), lambda: ref(*args, **kwargs))
        benchlib.row(mod.__name__.rsplit(".", 1)[1] + "." + name, case, t, b, 1)


if __name__ == "__main__":
    benchlib.run(rows)
