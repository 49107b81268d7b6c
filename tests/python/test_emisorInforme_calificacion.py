# -*- coding: utf-8 -*-
"""Rating section: letters of demand, non-renewable primary energy and
emissions, the "No calificable" rules and the letter scales."""
from types import SimpleNamespace

import pytest

from Quirova import emisorInforme as ei
from emisor_dobles import Documento, DocumentoQueFalla

NC = "No calificable"
LIMITES = ["AB", "BC", "CD", "DE", "EF", "FG"]
NOTAS = ["ddaBrutaCal_nota", "ddaBrutaRef_nota", "enPrimNoRenCal_nota", "enPrimNoRenRef_nota",
         "enPrimNoRenACS_nota", "enPrimNoRenIlum_nota", "enPrimNoRen_nota", "emisionesCal_nota",
         "emisionesRef_nota", "emisionesIlum_nota", "emisionesACS_nota", "emisiones_nota"]
ESCALAS = ["ddaBrutaCal", "ddaBrutaRef", "enPrimNoRen", "emisiones"]


class Sucesivos(object):
    """Values of an attribute on successive reads; the last one stays."""

    def __init__(self, *valores):
        self.valores = list(valores)


class Resultados(object):
    """Results whose attributes may change from one read to the next."""

    def __init__(self, **valores):
        self.__dict__["_valores"] = valores

    def __getattr__(self, nombre):
        try:
            v = self._valores[nombre]
        except KeyError:
            raise AttributeError(nombre)
        if isinstance(v, Sucesivos):
            return v.valores.pop(0) if len(v.valores) > 1 else v.valores[0]
        return v

    def __delattr__(self, nombre):
        del self._valores[nombre]


def edificio(programa="Terciario", **notas):
    """Every rating a distinct text named after its attribute (letters are
    passed on unchanged); limits 1.00, 2.00 ... per scale."""
    valores = dict((n, n.replace("_nota", "")) for n in NOTAS)
    for i, escala in enumerate(ESCALAS):
        for j, limite in enumerate(LIMITES):
            valores["%s_limite%s" % (escala, limite)] = 10.0 * i + j + 1
    valores.update(notas)
    return SimpleNamespace(programa=programa, datosResultados=Resultados(**valores))


def escala(i):
    return dict(("ABCDEF"[j], "%0.2f" % (10.0 * i + j + 1)) for j in range(6))


def test_every_rating_and_scale_of_a_tertiary_building():
    xml = Documento()
    assert ei.getNotasCalificacion(xml, edificio()) is None
    assert xml.llamadas == [
        ("CalificacionDemanda", {"Calefaccion": "ddaBrutaCal"}),
        ("CalificacionDemanda", {"Refrigeracion": "ddaBrutaRef"}),
        ("EscalaDemandaCalefaccion", escala(0)),
        ("EscalaDemandaRefrigeracion", escala(1)),
        ("CalificacionEnergiaPrimariaNoRenovable", {"Calefaccion": "enPrimNoRenCal"}),
        ("CalificacionEnergiaPrimariaNoRenovable", {"Refrigeracion": "enPrimNoRenRef"}),
        ("CalificacionEnergiaPrimariaNoRenovable", {"ACS": "enPrimNoRenACS"}),
        ("CalificacionEnergiaPrimariaNoRenovable", {"Iluminacion": "enPrimNoRenIlum"}),
        ("CalificacionEnergiaPrimariaNoRenovable", {"Global": "enPrimNoRen"}),
        ("EscalaEnPrimNoRen", escala(2)),
        # emissions: lighting before hot water
        ("CalificacionEmisionesCO2", {"Calefaccion": "emisionesCal"}),
        ("CalificacionEmisionesCO2", {"Refrigeracion": "emisionesRef"}),
        ("CalificacionEmisionesCO2", {"Iluminacion": "emisionesIlum"}),
        ("CalificacionEmisionesCO2", {"ACS": "emisionesACS"}),
        ("CalificacionEmisionesCO2", {"Global": "emisiones"}),
        ("EscalaEmisiones", escala(3)),
    ]
    for metodo, kw in xml.llamadas:
        if metodo.startswith("Escala"):
            assert list(kw) == list("ABCDEF")


@pytest.mark.parametrize("cal,ref,esperado", [
    ("B", "C", [("CalificacionDemanda", {"Calefaccion": "B"}),
                ("CalificacionDemanda", {"Refrigeracion": "C"}),
                ("EscalaDemandaCalefaccion", escala(0)),
                ("EscalaDemandaRefrigeracion", escala(1))]),
    ("B", NC, [("CalificacionDemanda", {"Calefaccion": "B"}),
               ("EscalaDemandaCalefaccion", escala(0))]),
    (NC, "G", [("CalificacionDemanda", {"Refrigeracion": "G"}),
               ("EscalaDemandaRefrigeracion", escala(1))]),
    (NC, NC, [("CalificacionDemanda", {})]),
    # only the exact text is the marker
    ("no calificable", NC, [("CalificacionDemanda", {"Calefaccion": "no calificable"}),
                            ("EscalaDemandaCalefaccion", escala(0))]),
])
def test_demand_ratings_and_scales(cal, ref, esperado):
    obj = edificio(ddaBrutaCal_nota=cal, ddaBrutaRef_nota=ref)
    for nota, prefijo in ((cal, "ddaBrutaCal"), (ref, "ddaBrutaRef")):
        if nota == NC:     # the limits of an unrated demand are never read
            for limite in LIMITES:
                delattr(obj.datosResultados, "%s_limite%s" % (prefijo, limite))
    xml = Documento()
    ei.getNotasCalificacion(xml, obj)
    demanda = [(m, kw) for m, kw in xml.llamadas if "Demanda" in m]
    assert demanda == esperado
    assert xml.metodos()[:len(esperado)] == [m for m, _ in esperado]


def test_residential_building_never_gets_the_lighting_ratings():
    xml = Documento()
    ei.getNotasCalificacion(xml, edificio("Residencial", enPrimNoRenIlum_nota="A",
                                          emisionesIlum_nota="A"))
    for metodo in ("CalificacionEnergiaPrimariaNoRenovable", "CalificacionEmisionesCO2"):
        assert [list(kw) for kw in xml.de(metodo)] == [["Calefaccion"], ["Refrigeracion"],
                                                       ["ACS"], ["Global"]]


@pytest.mark.parametrize("programa", ["Terciario", "residencial", ""])
def test_any_other_use_gets_the_rated_lighting(programa):
    xml = Documento()
    ei.getNotasCalificacion(xml, edificio(programa, emisionesIlum_nota=NC))
    assert {"Iluminacion": "enPrimNoRenIlum"} in xml.de("CalificacionEnergiaPrimariaNoRenovable")
    assert "Iluminacion" not in [k for kw in xml.de("CalificacionEmisionesCO2") for k in kw]


def test_nothing_rated_still_writes_global_A_and_both_scales():
    xml = Documento()
    ei.getNotasCalificacion(xml, edificio(**dict((n, NC) for n in NOTAS)))
    assert xml.llamadas == [
        ("CalificacionDemanda", {}),
        ("CalificacionEnergiaPrimariaNoRenovable", {"Global": "A"}),
        ("EscalaEnPrimNoRen", escala(2)),
        ("CalificacionEmisionesCO2", {"Global": "A"}),
        ("EscalaEmisiones", escala(3)),
    ]


@pytest.mark.parametrize("limite,texto", [
    (24.5, "24.50"),
    (2.675, "2.67"),      # the stored double lies just below 2.675
    (7, "7.00"),
    (-0.125, "-0.12"),
    (1e-9, "0.00"),
])
def test_scale_limits_are_written_with_two_decimals(limite, texto):
    xml = Documento()
    ei.getNotasCalificacion(xml, edificio(enPrimNoRen_limiteDE=limite, emisiones_limiteAB=limite))
    assert xml.de("EscalaEnPrimNoRen")[0]["D"] == texto
    assert xml.de("EscalaEmisiones")[0]["A"] == texto


def test_each_rating_is_read_afresh_at_each_test_and_use():
    obj = edificio(
        ddaBrutaCal_nota=Sucesivos("B", "C"),              # tested B, written C
        ddaBrutaRef_nota=Sucesivos(NC, "D"),               # not written, scale written
        enPrimNoRen_nota=Sucesivos("B", NC),               # tested B, written as read
        emisiones_nota=Sucesivos(NC, "E"),                 # untested again: "A"
        emisionesACS_nota=Sucesivos(NC, "F"))
    xml = Documento()
    ei.getNotasCalificacion(xml, obj)
    assert xml.de("CalificacionDemanda") == [{"Calefaccion": "C"}]
    assert xml.de("EscalaDemandaRefrigeracion") == [escala(1)]
    assert {"Global": NC} in xml.de("CalificacionEnergiaPrimariaNoRenovable")
    assert xml.de("CalificacionEmisionesCO2")[-1] == {"Global": "A"}
    assert "ACS" not in [k for kw in xml.de("CalificacionEmisionesCO2") for k in kw]


@pytest.mark.parametrize("cambio,error,ultimo", [
    (dict(emisionesACS_nota=None), None, "CalificacionEmisionesCO2"),   # missing
    (dict(enPrimNoRen_limiteCD="24.5"), TypeError, "CalificacionEnergiaPrimariaNoRenovable"),
    (dict(ddaBrutaCal_limiteFG=float("nan")), ValueError, "CalificacionDemanda"),
])
def test_failures_keep_the_calls_already_made(cambio, error, ultimo):
    obj = edificio(**cambio)
    if error is None:
        error = AttributeError
        for nombre in cambio:
            delattr(obj.datosResultados, nombre)
    xml = Documento()
    with pytest.raises(error):
        ei.getNotasCalificacion(xml, obj)
    assert xml.metodos()[-1] == ultimo


def test_document_failure_propagates():
    xml = DocumentoQueFalla("EscalaEnPrimNoRen")
    with pytest.raises(RuntimeError):
        ei.getNotasCalificacion(xml, edificio())
    assert "CalificacionEmisionesCO2" not in xml.metodos()


def test_arguments():
    xml = Documento()
    ei.getNotasCalificacion(xml=xml, objEdificio=edificio())
    assert len(xml.llamadas) == 16
    with pytest.raises(AttributeError):        # objEdificio defaults to None
        ei.getNotasCalificacion(Documento())
    for args, kw in [((), {}), ((Documento(), edificio(), 1), {}),
                     ((Documento(),), {"edificio": edificio()})]:
        with pytest.raises(TypeError):
            ei.getNotasCalificacion(*args, **kw)
