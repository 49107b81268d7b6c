"""Writes the corpus of calls and results (tests/corpus/<module>.json) from
the CPython 3 build: the case lists below are the source, the results are
what the modules give for them.  Run it again after changing a case or a
module's behaviour:

    QUIROVA_STAGE=build/stage .venv/bin/python tests/corpus/genera.py
    ... genera.py --comprueba     (exit 1 if a file differs from what it would write)

Where CPython 2.7 gives another result by the interpreter's nature, the
entry carries that result too; those entries and their reasons are listed
in one place, DIFERENCIAS below.  repite.py replays the corpus on both
interpreters.
"""
import io
import json
import math
import os
import random
import sys

CARPETA = os.path.dirname(os.path.abspath(__file__))
RAIZ = os.path.dirname(os.path.dirname(CARPETA))
sys.path.insert(0, CARPETA)
STAGE = os.environ.get("QUIROVA_STAGE", os.path.join(RAIZ, "build", "stage"))
for p in (os.path.join(RAIZ, "host"), STAGE):
    if p not in sys.path:
        sys.path.insert(0, p)

import naturaleza27  # noqa: E402
import repite  # noqa: E402
from repite import Marca as M  # noqa: E402

os.environ["QUIROVA_DIRECTORIO"] = repite.DIRECTORIO

r = math.radians
PI = math.pi
NAN = float("nan")
INF = float("inf")


def C(funcion, *args, **kw):
    """A call of the module's function."""
    return {"llamada": funcion, "args": list(args), "kw": kw}


def V(nombre, vista=None):
    """A module value (attribute path), optionally seen through a view of repite.VISTAS."""
    return {"valor": nombre, "vista": vista}


def _ident(caso):
    if "valor" in caso:
        return caso["valor"] + ("|" + caso["vista"] if caso["vista"] else "")
    partes = [repr(a) for a in caso["args"]]
    partes += ["%s=%r" % (k, v) for k, v in sorted(caso["kw"].items())]
    return "%s(%s)" % (caso["llamada"], ", ".join(partes))


# ---- vidrioSimplificado -------------------------------------------------------

UNA_U = ["rIw", "rOw", "rLw", "determineLayerThickness", "determineLayerThermalConductivity"]
U_SHGC = ["determineLayerSolarTransmittance", "rIs", "rOs", "inwardFlowingFraction",
          "solarReflectances"]
NUMEROS_RAROS = [True, M("np", "float64", 3.0), M("np", "int32", 3), M("fraction", 3, 1),
                 M("decimal", "3"), M("solo_indice", 3), M("solo_float", 3.0)]
NO_NUMEROS = ["3", b"3", None, [3.0], M("complex", 3.0, 0.0), M("object")]


def casos_vidrio():
    casos = [V("diasCaracteristicosDeCadaMes"), V("declinacionTipicasDeCadaMes")]
    # Day of the year.
    for a in [(2019, 1, 1), (2019, 2, 14), (2019, 12, 31), (2020, 12, 31), (2020, 3, 1),
              (2000, 2, 29), (1900, 12, 31)]:
        casos.append(C("diaDelAnno", M("date", *a)))
    casos += [C("diaDelAnno", M("datetime", 2020, 12, 31, 23, 59)),
              C("diaDelAnno", M("fecha_propia", 2020, 12, 31))]
    for malo in ["2019-01-01", b"2019", None, 45, 45.0, [2019, 1, 1]]:
        casos.append(C("diaDelAnno", malo))
    casos += [C("diaDelAnno"), C("diaDelAnno", fecha=M("date", 2019, 1, 1)),
              C("diaDelAnno", M("date", 2019, 1, 1), M("date", 2019, 1, 2))]
    # Declination.
    for d in [355, 355.0, 172, 1, 365, 366, 0, -10, 0.5, 10**20, 2**53, 2**53 + 1, -2**60, True,
              False, M("np", "int64", 172), M("np", "float64", 355.0), M("fraction", 355, 1),
              M("fraction", 1, 3), M("solo_float", 355.0), M("solo_indice", 172), INF, -INF, NAN,
              "1", b"1", None, M("decimal", "355"), M("complex", 1.0, 0.0), [1]]:
        casos.append(C("anguloDeclinacion", d))
    casos += [C("anguloDeclinacion"), C("anguloDeclinacion", nDia=1), C("anguloDeclinacion", 1, 2)]
    # Sunset, sunrise, day length.
    dec172 = -0.4092797095926703 * math.cos(2 * PI * (172 + 10) / 365.0)
    dec355 = r(-23.45)
    for f in ["anguloAnochecer", "anguloAmanecer", "duracionDia"]:
        casos += [C(f), C(f, r(40.0)), C(f, latitud=r(40.0), declinacion=r(0.0)),
                  C(f, declinacion=r(10.0)), C(f, r(-60.0), 0.0),
                  C(f, r(40.41), dec172), C(f, r(40.41), dec355), C(f, 0, 0), C(f, 1, 0.3),
                  C(f, r(66.0), r(23.0)), C(f, r(80.0), r(20.0)), C(f, r(-80.0), r(20.0)),
                  C(f, r(70.0), r(-23.0)), C(f, r(45.0), r(45.0)), C(f, NAN, 0.1),
                  C(f, INF, 0.1), C(f, 0.5, INF), C(f, [1]), C(f, "0.5"), C(f, b"0.5"),
                  C(f, None), C(f, 0.5, M("complex", 1.0, 0.0)), C(f, M("solo_indice", 1)),
                  C(f, M("solo_float", 0.5), M("np", "float64", 0.2)), C(f, M("fraction", 1, 2)),
                  C(f, M("decimal", "0.5")), C(f, True, False), C(f, M("potencia", 10, 400)),
                  C(f, lat=0.1), C(f, 0.1, latitud=0.1), C(f, 0.1, 0.2, 0.3)]
    # Angle of incidence.
    f = "anguloIncidenciaRadiacionSolar"
    casos += [C(f), C(f, r(40), 0, 0, 0, 0), C(f, r(40), 0, r(90), 0, 0),
              C(f, r(40), 0, r(90), PI, 0), C(f, 0, 0, 0, 0, 0), C(f, INF), C(f, NAN),
              C(f, r(40.41), -0.07, r(90), 0, 0), C(f, latitud=r(30), anguloHorario=r(-40)),
              C(f, r(40), 0, 0, 0, 0, 0), C(f, "1"), C(f, None), C(f, acimut=0.1),
              C(f, M("solo_indice", 1)), C(f, M("np", "float32", 0.5), 0.2, 1, 0.3, 0.4)]
    azar = random.Random(52016)
    for _ in range(40):
        casos.append(C(f, *[azar.uniform(-PI, PI) for _ in range(5)]))
    # The equivalent layer.
    for f in UNA_U:
        for u in [5.7, 1.4, 4.0, 5.85, 5.849, 0.3, 2, 7.0, 12.0, 1e-300, 0, 0.0, -0.0, -1.0,
                  M("potencia", 10, 400), NAN, INF, -INF] + NUMEROS_RAROS + NO_NUMEROS:
            casos.append(C(f, u))
        casos += [C(f), C(f, U=3.0), C(f, 3.0, 0.5)]
    for u in [azar.uniform(0.2, 8.0) for _ in range(25)]:
        for f in UNA_U:
            casos.append(C(f, u))
    pares = [(5.7, 0.82), (1.4, 0.6), (4, 0.6), (4.5, 0.6), (3.4, 0.6), (3, 0.15), (3.0, 0.1501),
             (5, 0.7206), (5.0, 0.7205), (2, 1), (6, 0), (0, 0.5), (-2, 0.5), (5, -1e200),
             (NAN, 0.5), (3, NAN), (INF, 0.5), (3, INF), (4.0, M("np", "float64", 0.6)),
             (M("solo_indice", 4), 0.6), ("3", 0.5), (3, None), (3, b"0.5"),
             (M("complex", 3.0, 0.0), 0.5)]
    pares += [(azar.uniform(0.2, 8.0), azar.uniform(0.01, 0.99)) for _ in range(25)]
    for f in U_SHGC:
        for u, s in pares:
            casos.append(C(f, u, s))
        casos += [C(f, SHGC=0.6, U=1.4), C(f, 1.4, SHGC=0.6), C(f, U=3.0, g=0.5), C(f, 3.0),
                  C(f, 3.0, 0.5, 0.1)]
    for f in ["transmisionNormalizada", "reflexionNormalizada"]:
        for u, s in [(4.54, 0.35), (5.7, 0.82), (3.41, 0.3499), (1.0, 0.1), (4.0, 0.6),
                     (3.0, 0.5), (NAN, 0.5), (3.0, NAN)]:
            for a in [0.0, PI / 2, 0.7, 1.3, -0.4, 3.0]:
                casos.append(C(f, u, s, a))
        casos += [C(f, 3.0, "x", 0.2), C(f, None, 0.5, 0.2), C(f, 3.0, 0.5, -INF),
                  C(f, 3.0, 0.5, NAN), C(f, "3", "0.5", 0.0), C(f, 3.0, 0.5, None),
                  C(f, U=4.0, SHGC=0.6, anguloIncidencia=0.3), C(f, 3.0, 0.5),
                  C(f, 3.0, 0.5, 0.1, 0.2), C(f, 3.0, 0.5, angulo=0.1)]
    # The monthly solar factor.
    f = "factorSolarCalculado"
    casos += [C(f, 3.0, 0.5), C(f, 3.0, 0.5, 0.0, 0.0), C(f, 5.7, 0.82), C(f, 1.4, 0.6),
              C(f, 3.0, 0.5, r(60)), C(f, 3.0, 0.5, r(-60)), C(f, 3.0, 0.5, PI), C(f, 3.0, 1, PI),
              C(f, 3.0, M("np", "float64", 0.3), PI), C(f, 3, 1), C(f, 0, 0.5),
              C(f, 3.0, 0.5, 0.0, r(90), r(80)), C(f, NAN, 0.5), C(f, 3.0, NAN),
              C(f, 3.0, 0.5, "sur"), C(f, 3.0, 0.5, None), C(f, latitud=r(40.41), g=0.5, U=3.0),
              C(f, 3.0, 0.5, r(0.0), r(90.0), r(40.41)), C(f, 3.0), C(f, 3.0, 0.5, orientacion=0.0),
              C(f, 3.0, 0.5, 0.0, 0.0, 0.0, 0.0), C(f, 3.0, 0.5, latitud=-r(40.41)),
              C(f, 3.0, 0.5, 0.0, r(90) - r(40.41) + 0.16, r(40.41))]
    for _ in range(40):
        casos.append(C(f, azar.uniform(0.3, 7.0), azar.uniform(0.01, 1.0),
                       azar.uniform(-PI, PI), azar.uniform(0, PI), azar.uniform(-1.1, 1.1)))
    # npmap2d.
    f = "npmap2d"
    casos += [C(f, M("funcion", "10x+y"), (0, 1, 3), (0, 2, 2)),
              C(f, M("funcion", "x*y+p"), [0, 1, 2], [1, 2, 2], True, 100),
              C(f, M("funcion", "p"), (0, 1), (0, 1, 4), puntoEvaluacion=0),
              C(f, M("funcion", "10x+y"), (0.5, -1.5, 4), (1, 1, 1), doPrint=1),
              C(f, M("funcion", "1/0"), (0, 1, 2), (0, 1, 2)),
              C(f, M("funcion", "x"), (0, 1, 2), (0, 1, 2)),
              C(f, None, (0, 1, 2), (0, 1, 2)),
              C(f, M("funcion", "'a'"), (0, 1, 2), (0, 1, 2)),
              C(f, M("funcion", "10x+y"), 3, (0, 1, 2)),
              C(f, M("funcion", "10x+y"), (0, 1, -1), (0, 1, 2)),
              C(f, M("funcion", "10x+y"), (0, 1)),
              C(f, M("funcion", "10x+y"), (0, 1, 2), (0, 1, 2), False, None, 1)]
    return casos


# ---- pantallasSolares ----------------------------------------------------------

EN13363 = ["dispositivoProteccionSolarExterior", "dispositivoProteccionSolarInterior",
           "dispositivoProteccionSolarInteriorLamas45"]


def casos_pantallas():
    casos = []
    azar = random.Random(13363)
    for f in EN13363:
        for args in [(3.0, 0.75, 0.2, 0.4), (1.4, 0.6, 0.1, 0.5), (2.7, 0.6, 0.7, 0.6), (3.0,),
                     (3.0, 0.6), (3.0, 0.6, 0.2), (3.0, 0.5, 0.0, 0.3), (3.0, 0.9, 0.0, 0.3),
                     (-30.0, 0.75, 0.2, 0.4), (1e-300, 0.5, 0.1, 0.1), (INF, 0.5, 0.2, 0.3),
                     (NAN, 0.5, 0.2, 0.3), (3.0, NAN, 0.2, 0.3), (1e308, 1e308, 1e308, 1e308),
                     (True, True, False, False), (3, 1, 0, 0), (M("potencia", 10, 400),)]:
            casos.append(C(f, *args))
        for _ in range(15):
            casos.append(C(f, azar.uniform(0.3, 6.0), azar.uniform(0, 1), azar.uniform(0, 0.6),
                           azar.uniform(0, 0.6)))
        casos += [C(f, R_eB=0.4, g=0.75, Ug=3.0, T_eB=0.2), C(f, 3.0, 0.75, R_eB=0.4, T_eB=0.2),
                  C(f, Ug=1.4), C(f), C(f, Ug=0.0), C(f, Ug=0), C(f, Ug=-0.0), C(f, g=0.75)]
        for numero in NUMEROS_RAROS:
            casos.append(C(f, numero, 0.75, 0.2, 0.4))
        for nombre in ["Ug", "g", "T_eB", "R_eB"]:
            for malo in NO_NUMEROS:
                kw = dict(Ug=3.0, g=0.75, T_eB=0.2, R_eB=0.4)
                kw[nombre] = malo
                casos.append(C(f, **kw))
        casos += [C(f, 3.0, 0.75, 0.2, 0.4, 0.1), C(f, 3.0, Ug=3.0), C(f, 3.0, U=3.0),
                  C(f, ug=3.0)]
    return casos


# ---- transmisionPersianas ------------------------------------------------------

def casos_persianas():
    f = "transmitanciaTotalDeEnergiaSolarAcristalamientosConPersianas"
    casos = [V("diccionarioIrradiacionJulio")]
    bordes = [(math.nextafter(5.0, INF), "oscuro"), (5.0, "oscuro"),
              (math.nextafter(2.5, INF), "pastel"), (2.5, "pastel"),
              (math.nextafter(1.8, INF), "negro"), (1.8, "negro"), (0.9, "blanco"), (0, "negro"),
              (-2.0, "pastel"), (INF, "blanco"), (-INF, "oscuro"), (5, "negro"), (2, "pastel")]
    for u in [5.7, 3.3, 2.0, 1.0]:
        for color in ["blanco", "pastel", "oscuro", "negro"]:
            bordes.append((u, color))
    for u, color in bordes:
        casos += [C(f, u, color), C(f, U=u, color=color)]
    casos += [C(f, 5.7), C(f, U=3), C(f, 3.0, b"negro"), C(f, M("np", "float64", 5.7), "negro"),
              C(f, True, "negro"), C(f, M("fraction", 5, 2), "pastel"),
              C(f, M("decimal", "2.5"), "pastel"), C(f, M("solo_indice", 3), "negro"),
              C(f, M("solo_float", 3.0), "negro"), C(f, M("potencia", 10, 400), "negro")]
    for color in ["Blanco", "NEGRO", "blanco ", "", "white", b"Negro", b"\xff", u"neg\xf1o", None,
                  1, 0.06, ("negro",)]:
        casos.append(C(f, 3.0, color))
    casos.append(C(f, 3.0, ["negro"]))
    for u in ["3.0", b"3", None, [3.0], M("complex", 3.0, 0.0), NAN]:
        casos.append(C(f, u, "blanco"))
    casos += [C(f), C(f, color="blanco"), C(f, 3.0, "blanco", 1), C(f, u=3.0)]
    return casos


# ---- fraccionCierre ------------------------------------------------------------

def casos_fraccion():
    f = "calculaFraccionesCierre"
    no_hay = "/corpus/no/existe.met"
    return [V("tablaStr"), V("tablaAux1"), V("encabezadoOrientaciones"),
            V("diccSuperficiesOrientaciones"), V("listadoInstanciasPersianasBajadas", "len"),
            V("listadoInstanciasPersianasBajadas", "campos"),
            C(f, no_hay, 300), C(f, archivoClima=no_hay, umbral=200, inclinacion=0, acimut=45),
            C(f, no_hay, NAN), C(f, no_hay, INF), C(f, no_hay, "300"), C(f, no_hay, None),
            C(f, no_hay, 300, 200), C(f, no_hay, 300, -1), C(f, no_hay, 300, NAN),
            C(f, no_hay, 300, 90, INF), C(f, no_hay, 300, 90, "sur"), C(f, None, 300),
            C(f, 3, 300), C(f, [no_hay], 300), C(f, no_hay), C(f, umbral=300),
            C(f, no_hay, 300, 90, 0, True, True, 1), C(f, no_hay, 300, azimut=0),
            C(f, M("clima", "cte2019"), 200), C(f, "zona\0D3.met", 200)] + casos_clima()


def casos_clima():
    """The on-demand computation on reference climate files (QUIROVA_SHARED)."""
    f = "calculaFraccionesCierre"
    d3 = M("clima", "cte2019/zonaD3.met")
    casos = []
    for inclinacion, acimut in [(0.0, 0.0), (90.0, 0.0), (90.0, -90.0), (90.0, 135.0),
                                (90.0, 180.0)]:
        for umbral in [200, 300, 500]:
            casos.append(C(f, d3, umbral, inclinacion, acimut))
    casos += [C(f, d3, 250, inclinacion=35.0, acimut=20.0),
              C(f, d3, 250, 35.0, 20.0, redondear=False),
              C(f, d3, 300, 90.0, 0.0, convencionesPublicadas=False),
              C(f, d3, 300, 90.0, 0.0, False, False),
              C(f, M("clima_bytes", "cte2019/zonaD3.met"), umbral=250.0, inclinacion=35, acimut=20),
              C(f, M("clima", "cte2019/zonaA1c.met"), 200, 0.0, 0.0),
              C(f, M("clima", "cte2019/zonaAlfa2c.met"), 500, 90.0, 45.0, redondear=False),
              C(f, M("clima", "cte2019/zonaE1c.met"), 300, 90.0, -45.0),
              C(f, M("clima", "cte2019/zonaC3.met"), 200, 90.0, 90.0, True, False),
              C(f, d3, 200, -1.0), C(f, d3, 200, 180.5), C(f, d3, 200, 90.0, NAN),
              C(f, d3, M("solo_indice", 200)), C(f, d3, 1e9, 90.0, 0.0, True, False)]
    return casos


# ---- rentabilidad ------------------------------------------------------------

VAN = ["inversionInicial", "ahorroEconomicoAnual", "tasaIncrementoPrecioEnergia",
       "costesMantenimientoAnual", "tasaRetornoInversion", "vidaUtil"]

REJILLAS = [(0.0, 200.0, 0.1), (0.1, 0.2, 0.01), (0.09, 0.1, 0.001), (0.15, 0.16, 0.001),
            (0.7, 1.0, 0.1), (0.1, 0.9, 0.1), (0.3, 0.6, 0.1), (0.0, 0.95, 0.05),
            (0.25, 0.75, 0.05), (0.001, 0.002, 0.0001), (0.0, 1.0, 1 / 3), (-0.5, 0.5, 0.3),
            (0, 1, 3), (0, 5, 1), (1.0, 0.0, -0.1), (0.5, -0.5, -0.15), (0.0, 1.0, -0.1),
            (0.2, 0.2, 0.01), (0.0, 1e-300, 1e300), (0.0, -1e-300, 1e300), (0.0, 1.0, INF)]

CONJUNTOS = [([12000], 900, 0.02, [0], [30]), ([4000], 650, 0.03, [80], [15]),
             ([6000], 700, 0.03, [60], [25]), ([1500], 450, 0.0, [0], [10]),
             ([8000, 3000], 1100, 0.02, [0, 20], [30, 20]),
             ([9000, 3500], 1500, 0.025, [120, 40], [20, 20]),
             ([15000, 4000, 1200], 2600, 0.02, [50, 100, 0], [40, 15, 10]),
             ([3000], 330, 0.05, [20], [20.5]), ([800], 1000, 0.0, [0], [12]),
             ([9000], 1200, -0.01, [50], [18]), ([1000, 500], 300, 0.0, [20, 10], [20, 10]),
             ([20000], 700, 0.03, [0], [50]), ([1000], 200, 0, [0], [10]),
             ([1000, 500], 300, 0, [20, 10], [20, 10]), ([1000], 300, 0, [0], [4]),
             ([1000.0], 300.0, 0.0, [0.0], [4.0]), ([5000], 100, 0, [0], [10]),
             ([1000], 200, 0, [300], [10]), ([1000, 500], 100, 0.02, [20, 10], [20, 10]),
             ([0], 100, 0, [0], [10]), ([1], 1000, 0, [0], [30]), ([0], 100, 0, [0], [150]),
             ([], 0, 0, [], [10]), ([1000, 500, 7777], 300, 0.01, [20, 10], [20, 10]),
             ([1000], 200, 0, [], [10]), ([0], 100, 0, [0], [10000]),
             ([1000], 100, 0, [0], [10000])]


def casos_rentabilidad():
    casos = []
    f = "formulaVan"
    for args in [(1000, 200, 0, 0, 0, 10), (1000, 200, 0, 0, 0.05, 10),
                 (1000, 200, 0.02, 10, 0.05, 10), (1000, 200, 0.02, 10, 0.05, 0),
                 (0, 100, 0, 10, 0, 10.5), (1000, 200, 0.02, 10, 0.05, 10.5),
                 (0, 1000, 0, 0, 1, 4), (0, 1000, 0, 0, 1, 1), (50, 100, 0, 10, 0.1, 0.99),
                 (50, 100, 0, 10, 0.1, -0.5), (10, 100, 0, 0, -1, 0.5), (0, 100, 0, 0, 150, 1000),
                 (0, 100, 1e-17, 0, 2.2e-16, 30), (0, 100, -1e-17, 0, 1e-17, 30), (), (1000,),
                 (1000, 200, 0.02, 10, 0.05, 10000)]:
        casos.append(C(f, *args))
    casos += [C(f, **dict(zip(VAN, (1000, 200, 0.02, 10, 0.05, 10)))),
              C(f, 1000, 200, vidaUtil=10, tasaRetornoInversion=0.05, costesMantenimientoAnual=10,
                tasaIncrementoPrecioEnergia=0.02)]
    for valor in [200.0, True, M("np", "float64", 200.0), M("np", "int32", 200),
                  M("np", "float32", 200.0), M("fraction", 400, 2), M("decimal", "200"),
                  M("array", 200.0), M("solo_indice", 200), M("solo_float", 200.0)]:
        casos.append(C(f, 1000, valor, 0.02, 10, 0.05, 10))
    for kw in [dict(tasaRetornoInversion=-1, vidaUtil=3),
               dict(tasaRetornoInversion=-1.0, vidaUtil=1, ahorroEconomicoAnual=0),
               dict(ahorroEconomicoAnual="200"), dict(ahorroEconomicoAnual=b"200"),
               dict(inversionInicial=None), dict(vidaUtil=[10]),
               dict(tasaRetornoInversion=M("complex", 0.05, 0.0)), dict(vidaUtil=NAN),
               dict(vidaUtil=1e6), dict(vidaUtil=1e300), dict(vidaUtil=INF),
               dict(vidaUtil=-INF), dict(ahorroEconomicoAnual=M("potencia", 10, 400)), dict(tasa=0.05)]:
        casos.append(C(f, **kw))
    casos.append(C(f, 1, 2, 3, 4, 5, 6, 7))
    azar = random.Random(16)
    for _ in range(150):
        incremento = azar.choice([0.0, 1e-17, -1e-17, azar.uniform(-0.05, 0.1)])
        tasa = azar.choice([0.0, 1e-17, 2.2e-16, azar.uniform(-0.5, 3.0)])
        vida = azar.choice([azar.randint(0, 80), azar.uniform(0, 80)])
        casos.append(C(f, azar.uniform(0, 30000), azar.uniform(-100, 5000), incremento,
                       azar.uniform(0, 200), tasa, vida))
    f = "funcionTirAproximacion"
    for inicio, fin, paso in REJILLAS:
        for umbral in [inicio - 0.5 * min(abs(paso), 1.0), inicio + 0.37 * (fin - inicio),
                       inicio + 0.91 * (fin - inicio), fin + 0.5 * min(abs(paso), 1.0)]:
            signo = -1.0 if paso < 0 else 1.0
            casos.append(C(f, inversionInicial=signo, ahorroEconomicoAnual=signo * (1 + umbral),
                           vidaUtil=1, tasaInicial=inicio, tasaFinal=fin, step=paso))
    casos += [C(f, 1000, 200, 0.0, 0.0, 10, 0.0, 200.0, 0.1),
              C(f, 1000, 200, 0.0, 0.0, 10, 0.1, 0.2, 0.01),
              C(f, 1000, 200, 0.0, 0.0, 10, 0.15, 0.16, 0.001),
              C(f, 1000, 200, vidaUtil=10), C(f), C(f, 2000, 300, 0, 30, 20, 0.0, 0.1, 0.01),
              C(f, 1000, 100, 0, 0, 10, 0.0, 1.0, 0.1)]
    for rejilla in [(0.0, 1.0, 0.0), (0.0, NAN, 0.1), (0.0, INF, 0.1), (0.0, 1e300, 1e-300),
                    (0.0, 1.0, 1e-9), (0.0, 200.0, 1e-6), ("0", 1.0, 0.1), (None, 1.0, 0.1)]:
        casos.append(C(f, 1000, 200, 0, 0, 10, *rejilla))
    casos += [C(f, 1, 2, 3, 4, 5, 6, 7, 8, 9), C(f, paso=0.1)]
    f = "tir"
    for conjunto in CONJUNTOS:
        casos.append(C(f, *conjunto))
    for tipo in ["tuple", "array", "array_int64", "array_float32", "generador"]:
        def conv(xs):
            if tipo == "tuple":
                return tuple(xs)
            if tipo == "generador":
                return M("generador", xs)
            return M("array", xs, {"array": None, "array_int64": "int64",
                                   "array_float32": "float32"}[tipo])
        casos.append(C(f, conv([1000, 500]), 300, 0.01, conv([20, 10]), conv([20, 10])))
    casos += [C(f, arrayVidaUtil=[20, 10], arrayInversionInicial=[1000, 500],
                arrayCostesMantenimientoAnual=[20, 10], ahorroEconomicoAnual=300,
                tasaIncrementoPrecioEnergia=0.01),
              C(f, arrayInversionInicial=[1000], ahorroEconomicoAnual=200, arrayVidaUtil=[10])]
    for kw in [dict(), dict(arrayInversionInicial=[1000], arrayVidaUtil=[]),
               dict(arrayInversionInicial=[1000], arrayVidaUtil=M("array", [])),
               dict(arrayInversionInicial=[1000], arrayVidaUtil=[0]),
               dict(arrayInversionInicial=[1000, 500], arrayVidaUtil=[10, 0.0]),
               dict(arrayInversionInicial=[1000], arrayVidaUtil=["10"]),
               dict(arrayInversionInicial=[1000], arrayVidaUtil=[b"10"]),
               dict(arrayInversionInicial=[1000], arrayVidaUtil=[None]),
               dict(arrayInversionInicial=[1000], arrayVidaUtil=10),
               dict(arrayInversionInicial=[1000], arrayVidaUtil="10"),
               dict(arrayInversionInicial=[1000], arrayVidaUtil=[[10]]),
               dict(arrayInversionInicial=M("array", [[1.0, 1.0], [1.0, 1.0]]),
                    arrayVidaUtil=[10, 10]),
               dict(arrayInversionInicial=1000, arrayVidaUtil=[10]),
               dict(arrayInversionInicial=[1000], arrayVidaUtil=[10], ahorroEconomicoAnual=None),
               dict(arrayInversionInicial=[1000], arrayVidaUtil=[10],
                    arrayCostesMantenimientoAnual=["5"]),
               dict(arrayInversionInicial=[1000], arrayVidaUtil=[NAN]),
               dict(arrayInversionInicial=[1000], arrayVidaUtil=[1e9]),
               dict(arrayInversionInicial=[1000], arrayVidaUtil=[INF]),
               dict(arrayInversionInicial=[1000], arrayVidaUtil=[M("potencia", 10, 400)]),
               dict(arrayInversionInicial=(1000, M("potencia", 10, 400)), arrayVidaUtil=[10, 10]),
               dict(arrayInversionInicial=[1000], arrayVidaUtil=[M("solo_indice", 10)]),
               dict(arrayInversionInicial=[1000], arrayVidaUtil=[M("solo_float", 10.0)]),
               dict(arrayInversionInicial=[M("fraction", 1000, 1)], arrayVidaUtil=[10]),
               dict(arrayInversionInicial=[1000], arrayVidaUtil=[10], vidaUtil=10)]:
        casos.append(C(f, **kw))
    for seq in [[10, "x"], (10.0, None), [10, 5, [1]]]:
        casos.append(C(f, [1000], 200, 0, [0], seq))
    casos.append(C(f, [1000], 200, 0, [0], [10], 1))
    return casos


# ---- Reference data --------------------------------------------------------------

ZONAS_HE1 = [letra + cifra for letra in "ABCDE" for cifra in "1234"]


def casos_rutas():
    return [V("modoDesarrollador"), V("nombreCarpetaPlugins"), V("Directorio"),
            V("DirectorioImagenes")]


def casos_combustible():
    return [V("diccCombustibles")]


def casos_coeficientes():
    f = "coeficienteGgradosHora"
    casos = [V("diccCoeficienteZonaClimatica")]
    casos += [C(f, z) for z in ZONAS_HE1]
    casos += [C(f, zonaClimaticaHE1="E2"), C(f, b"C4"), C(f)]
    for z in ["", "A3c", "alpha1", "c3", " C3", "C3 ", "F1", u"C\xf1", None, 3, 46.0, ("C3",)]:
        casos.append(C(f, z))
    casos += [C(f, ["C3"]), C(f, "C3", "C4"), C(f, zona="C3")]
    return casos


MODULOS = {
    "vidrioSimplificado": casos_vidrio,
    "pantallasSolares": casos_pantallas,
    "transmisionPersianas": casos_persianas,
    "fraccionCierre": casos_fraccion,
    "rentabilidad": casos_rentabilidad,
    "rutasFijas": casos_rutas,
    "listasCombustible": casos_combustible,
    "coeficientesZona": casos_coeficientes,
}


def diferencias():
    """{(module, entry id): (reason key, CPython 2.7 "espera")}, from naturaleza27."""
    d = {}
    for modulo, ident, razon, espera in naturaleza27.DIFERENCIAS:
        if (modulo, ident) in d or razon not in naturaleza27.RAZONES:
            raise SystemExit("naturaleza27: %s %s listed twice or without its reason" % (modulo, ident))
        d[(modulo, ident)] = (razon, espera)
    return d


# ---- Writing -----------------------------------------------------------------------

def genera(nombre):
    modulo = repite.importlib.import_module(repite.MODULOS[nombre])
    tabla = diferencias()
    usadas = set()
    entradas = []
    vistos = set()
    for caso in MODULOS[nombre]():
        ident = _ident(caso)
        if ident in vistos:  # the same call reached twice by the case lists
            continue
        vistos.add(ident)
        entrada = {"id": ident}
        if "valor" in caso:
            entrada["valor"] = caso["valor"]
            if caso["vista"]:
                entrada["vista"] = caso["vista"]
        else:
            entrada["llamada"] = caso["llamada"]
            entrada["args"] = [repite.codifica(a) for a in caso["args"]]
            entrada["kw"] = dict((k, repite.codifica(v)) for k, v in caso["kw"].items())
        espera = repite.ejecuta(modulo, entrada)
        if espera.get("error") == "TypeError" and espera["args"] and \
                "incompatible function arguments" in espera["args"][0].get("u", ""):
            # The binding library's own argument error: its first sentence.
            espera = {"error": "TypeError", "enlace": True,
                      "frase": repite._primera_frase(espera["args"])}
        entrada["espera"] = espera
        if (nombre, ident) in tabla:
            razon, espera27 = tabla[(nombre, ident)]
            entrada["py27"] = {"por": razon, "espera": espera27}
            usadas.add((nombre, ident))
        entradas.append(entrada)
    faltan = [k for k in tabla if k[0] == nombre and k not in usadas]
    if faltan:
        raise SystemExit("differences for entries that do not exist: %r" % faltan)
    corpus = {"modulo": nombre,
              "generado": "tests/corpus/genera.py on CPython 3 (nanobind build)",
              "diferencias": dict((k, naturaleza27.RAZONES[k]) for k in sorted(
                  set(e["py27"]["por"] for e in entradas if "py27" in e))),
              "entradas": entradas}
    return json.dumps(corpus, indent=1, sort_keys=True, ensure_ascii=False) + "\n"


def main(argv):
    comprueba = "--comprueba" in argv
    nombres = [a for a in argv if not a.startswith("--")] or sorted(MODULOS)
    distintos = []
    for nombre in nombres:
        texto = genera(nombre)
        ruta = os.path.join(CARPETA, nombre + ".json")
        if comprueba:
            try:
                with io.open(ruta, encoding="utf-8") as f:
                    actual = f.read()
            except IOError:
                actual = None
            if actual != texto:
                distintos.append(ruta)
        else:
            with io.open(ruta, "w", encoding="utf-8") as f:
                f.write(texto)
            print("%s: %d entries" % (ruta, len(json.loads(texto)["entradas"])))
    if distintos:
        print("out of date (run tests/corpus/genera.py): " + ", ".join(distintos))
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
