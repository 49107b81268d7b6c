"""What every section of the certificate writer shares: two-decimal texts
identical to the interpreter's "%0.2f", and tracebacks that name the C++
source a failure passed through."""
import math
import os
import random
import traceback
from types import SimpleNamespace

import pytest

from Quirova import emisorInforme as ei
from modulos import ROOT


def dos_decimales(valores):
    """The writer's two-decimal texts of `valores` (floats), read from the
    thermal-bridge section, which writes length and transmittance so."""
    salida = []
    xml = SimpleNamespace(PuenteTermico=lambda **kw: salida.append(kw))
    pares = [valores[i:i + 2] for i in range(0, len(valores) - 1, 2)]
    ei.getPuentesTermicos(xml, [("P", None, "T", a, b, "") for a, b in pares])
    textos = []
    for kw in salida:
        textos += [kw["Transmitancia"], kw["Longitud"]]
    return [v for par in pares for v in par], textos


def vecinos(x):
    return (math.nextafter(x, -math.inf), x, math.nextafter(x, math.inf))


def halves_decimales():
    # n/100 + 0.005 is never exact in binary: one ulp decides the side.
    return [v for n in range(-150000, 150000) for v in vecinos(n / 100.0 + 0.005)]


def halves_binarios():
    # k/8 are exact ties at the second decimal for odd k: ties go to even.
    return [v for k in range(-50000, 50000) for v in vecinos(k / 8.0 + (k % 7) * 1024.0)]


def aleatorios():
    rnd = random.Random(20260305)
    return [rnd.choice((-1, 1)) * 10.0 ** rnd.uniform(-8, 16) for _ in range(200000)]


ESPECIALES = [0.0, -0.0, 5e-324, -5e-324, 1e-300, 0.005, 0.015, 0.125, 0.375, 2.675,
              1.005, 99999999.99, 4.5e13, -4.5e13, math.nextafter(4.5e13, 0),
              2.0 ** 52 / 100, 2.0 ** 53, 1e22, 1.7976931348623157e308]


@pytest.mark.parametrize("nombre, valores", [
    ("decimal halves and their neighbours", halves_decimales),
    ("binary halves and their neighbours", halves_binarios),
    ("random values from 1e-8 to 1e16", aleatorios),
    ("special values", lambda: ESPECIALES + ESPECIALES[::-1]),
])
def test_two_decimals_equal_the_interpreter(nombre, valores):
    valores, textos = dos_decimales(valores())
    esperados = ["%0.2f" % v for v in valores]
    distintos = [(v, t, e) for v, t, e in zip(valores, textos, esperados) if t != e]
    assert not distintos[:5], nombre
    assert len(textos) == len(valores)


def test_two_decimals_of_other_numbers_follow_the_interpreter():
    class Real(float):
        pass
    valores = [3, -7, True, Real(2.675), Real(0.125), 10 ** 20, "2.5", u"1e3"]
    _, textos = dos_decimales(valores)
    assert textos == ["%0.2f" % float(v) for v in valores]


def test_traceback_names_the_builder_source_file():
    xml = SimpleNamespace()   # no PuenteTermico method
    with pytest.raises(AttributeError) as info:
        ei.getPuentesTermicos(xml, [("P", None, "T", 1.0, 2.0, "")])
    marcos = traceback.extract_tb(info.value.__traceback__)
    assert [(m.filename, m.name) for m in marcos][-1] == \
        ("src/emisorInforme/envolvente.cpp", "getPuentesTermicos")
    # The line is one of the builder's own in that file.
    with open(os.path.join(ROOT, marcos[-1].filename), encoding="utf-8") as f:
        lineas = f.read().splitlines()
    assert 0 < marcos[-1].lineno <= len(lineas)
    assert "QUIROVA_FRAME(e)" in lineas[marcos[-1].lineno - 1]


class SinMetodos(object):
    """A document that has none of the section methods."""

    def __getattr__(self, nombre):
        raise AttributeError(nombre)


def _generador(**kw):
    datos = dict(nombre="G1", generador="Caldera", combustible=u"Gas Natural", potencia=24,
                 rendimientoNominal=95, rendimiento=92, modoObtencion="Conocidas")
    datos.update(kw)
    return SimpleNamespace(**datos)


def _hueco_que_falla():
    def falla():
        raise ZeroDivisionError("U del hueco")
    return SimpleNamespace(__tipo__="HuecoConocidas", orientacion="Sur", descripcion="H1",
                           tipo="Hueco", superficie=1.5, calculoUhueco=falla,
                           calculoFShueco=falla)


# Each call hands the document a record one of whose values fails to convert
# inside the document call itself.
LLAMADAS_QUE_FALLAN_DOS_VECES = [
    ("TorreRefrigeracion", lambda xml: ei.getTorresRefrigeracion(xml, [["T1", "", "x", 0]])),
    ("VentilacionYBombeo", lambda xml: ei.getVentiladoresyBombas(
        xml, [["V1", "ventiladores", "x", 0] + ["x%d" % i for i in range(4, 12)] + [0]], [])),
    ("GeneradorDeCalefaccion", lambda xml: ei.getGeneradoreTermicos(
        xml, [_generador(rendimiento="x")], 1,
        SimpleNamespace(datosIniciales=SimpleNamespace(provincia="Madrid",
                                                       extrapeninsular=False)))),
    ("CerramientoOpaco", lambda xml: ei.getCerramientosOpacos(xml, [SimpleNamespace(
        tipo=u"Ninguno", orientacion="Sur", nombre="C1", enContactoCon="aire",
        superficieBruta=10, U=0.5, modoObtencion="Conocidas")])),
    ("Hueco", lambda xml: ei.getHuecosyLucernarios(xml, [_hueco_que_falla()])),
    ("PuenteTermico", lambda xml: ei.getPuentesTermicos(xml, [("P1", None, "T", "x", 2.0, "")])),
    ("CondicionesFuncionamientoyOcupacion", lambda xml: ei.getCondicionesFuncionamientoyOcupacion(
        xml, SimpleNamespace(programa="Residencial",
                             subgrupos=[SimpleNamespace(nombre="Z1", superficie="x")]))),
]


@pytest.mark.parametrize("metodo, llamada", LLAMADAS_QUE_FALLAN_DOS_VECES,
                         ids=[m for m, _ in LLAMADAS_QUE_FALLAN_DOS_VECES])
def test_the_method_is_looked_up_before_its_values(metodo, llamada):
    # As xml.M(a=f(x)) in the interpreter: M is read first, so when both the
    # lookup and a value fail, the lookup's error is the one raised.
    with pytest.raises(AttributeError) as info:
        llamada(SinMetodos())
    assert str(info.value) == metodo
