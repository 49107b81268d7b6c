# -*- coding: utf-8 -*-
"""Improvement measures: one MedidaDeMejora per set, with its values, the
differences from the building as it is and the rating letters of the
building with the measures applied."""
from types import SimpleNamespace

import pytest

from Quirova import emisorInforme as ei
from emisor_dobles import Documento, DocumentoQueFalla

NC = "No calificable"
CLAVES = ["Nombre", "Descripcion", "CosteEstimado", "OtrosDatos", "Demanda",
          "CalificacionDemanda", "EnergiaFinal", "EnergiaPrimariaNoRenovable",
          "CalificacionEnergiaPrimariaNoRenovable", "EmisionesCO2",
          "CalificacionEmisionesCO2"]


def resultados(**kw):
    r = dict(ddaBrutaCal=24.0, ddaBrutaRef=8.9, ddaBrutaACS=17.8,
             enFinalMostrar=60.5, enFinalCal=30.25, enFinalRef=4.0, enFinalACS=21.0,
             enFinalIlum=5.25,
             enPrimNoRenMostrar=38.7, enPrimNoRenCal=20.5, enPrimNoRenRef=3.5,
             enPrimNoRenACS=12.0, enPrimNoRenIlum=2.7,
             emisionesMostrar=8.25, emisionesCal=4.5, emisionesRef=0.75, emisionesACS=2.5,
             emisionesIlum=0.5,
             ddaBrutaCal_nota="B", ddaBrutaRef_nota="C", enPrimNoRenCal_nota="D",
             enPrimNoRenRef_nota="E", enPrimNoRenACS_nota="F", enPrimNoRenIlum_nota="G",
             enPrimNoRen_nota="A", emisionesCal_nota="G", emisionesRef_nota="F",
             emisionesACS_nota="E", emisionesIlum_nota="D", emisiones_nota="C")
    r.update(kw)
    return SimpleNamespace(**r)


class Conjunto(object):
    """A measure set; counts the calls of calculoInversionInicial."""

    def __init__(self, nombre="Mejora de la envolvente", programa="Terciario", coste=16700.5,
                 **nuevos):
        self.nombre = nombre
        self.caracteristicas = u"Aislamiento de 6 cm y triple vidrio"
        self.otrosDatos = u"Plazo: dos meses"
        self.datosNuevoEdificio = SimpleNamespace(programa=programa,
                                                  datosResultados=resultados(**nuevos))
        self.coste = coste
        self.inversiones = 0

    def calculoInversionInicial(self):
        self.inversiones += 1
        if isinstance(self.coste, Exception):
            raise self.coste
        return self.coste


def edificio(programa="Residencial", **iniciales):
    base = dict(ddaBrutaCal=38.5, ddaBrutaRef=9.8, ddaBrutaACS=17.8,
                enPrimNoRenMostrar=52.9, emisionesMostrar=10.5)
    base.update(iniciales)
    return SimpleNamespace(programa=programa, datosResultados=SimpleNamespace(**base))


def test_one_set_gives_one_measure_with_every_value():
    conjunto = Conjunto()
    xml = Documento()
    assert ei.getMedidasMejora(xml, [conjunto], edificio()) is None
    (metodo, kw), = xml.llamadas
    assert metodo == "MedidaDeMejora" and list(kw) == CLAVES
    assert kw["Nombre"] is conjunto.nombre and kw["Descripcion"] is conjunto.caracteristicas
    assert kw["OtrosDatos"] is conjunto.otrosDatos
    assert kw["CosteEstimado"] == 16700.5 and conjunto.inversiones == 1   # unformatted
    assert list(kw["Demanda"].items()) == [
        ("Global", "50.70"), ("GlobalDiferenciaSituacionInicial", "15.40"),
        ("Calefaccion", "24.00"), ("Refrigeracion", "8.90")]
    assert list(kw["EnergiaFinal"].items()) == [
        ("Global", "60.50"), ("Calefaccion", "30.25"), ("Refrigeracion", "4.00"),
        ("ACS", "21.00"), ("Iluminacion", "5.25")]
    assert list(kw["EnergiaPrimariaNoRenovable"].items()) == [
        ("Global", "38.70"), ("GlobalDiferenciaSituacionInicial", "14.20"),
        ("Calefaccion", "20.50"), ("Refrigeracion", "3.50"), ("ACS", "12.00"),
        ("Iluminacion", "2.70")]
    assert list(kw["EmisionesCO2"].items()) == [
        ("Global", "8.25"), ("GlobalDiferenciaSituacionInicial", "2.25"),
        ("Calefaccion", "4.50"), ("Refrigeracion", "0.75"), ("ACS", "2.50"),
        ("Iluminacion", "0.50")]
    assert list(kw["CalificacionDemanda"].items()) == [("Calefaccion", "B"),
                                                       ("Refrigeracion", "C")]
    assert list(kw["CalificacionEnergiaPrimariaNoRenovable"].items()) == [
        ("Calefaccion", "D"), ("Refrigeracion", "E"), ("ACS", "F"), ("Iluminacion", "G"),
        ("Global", "A")]
    assert list(kw["CalificacionEmisionesCO2"].items()) == [
        ("Calefaccion", "G"), ("Refrigeracion", "F"), ("ACS", "E"), ("Iluminacion", "D"),
        ("Global", "C")]


def test_no_sets_no_call():
    xml = Documento()
    ei.getMedidasMejora(xml)
    ei.getMedidasMejora(xml, [], None)       # the building is not read
    ei.getMedidasMejora(xml, listadoConjuntosMMUsuario=(), objEdificio=edificio())
    assert xml.llamadas == []


def test_sets_in_list_order_and_differences_that_may_be_negative():
    # initial 50 and new 60 give -10.00
    obj = edificio(ddaBrutaCal=30.0, ddaBrutaRef=10.0, ddaBrutaACS=10.0,
                   enPrimNoRenMostrar=40.0, emisionesMostrar=9.0)
    conjuntos = [Conjunto("peor", ddaBrutaCal=40.0, ddaBrutaRef=10.0, ddaBrutaACS=10.0,
                          enPrimNoRenMostrar=45.5, emisionesMostrar=9.0),
                 Conjunto("igual", ddaBrutaCal=30.0, ddaBrutaRef=10.0, ddaBrutaACS=10.0),
                 Conjunto("peor")]                 # duplicates are written again
    xml = Documento()
    ei.getMedidasMejora(xml, conjuntos, obj)
    medidas = xml.de("MedidaDeMejora")
    assert [m["Nombre"] for m in medidas] == ["peor", "igual", "peor"]
    assert medidas[0]["Demanda"]["GlobalDiferenciaSituacionInicial"] == "-10.00"
    assert medidas[0]["EnergiaPrimariaNoRenovable"]["GlobalDiferenciaSituacionInicial"] == "-5.50"
    assert medidas[0]["EmisionesCO2"]["GlobalDiferenciaSituacionInicial"] == "0.00"
    assert medidas[1]["Demanda"]["GlobalDiferenciaSituacionInicial"] == "0.00"
    assert [c.inversiones for c in conjuntos] == [1, 1, 1]


@pytest.mark.parametrize("notas,demanda,primaria,emisiones", [
    # a new building that rates neither demand: an empty dictionary, still passed
    (dict(ddaBrutaCal_nota=NC, ddaBrutaRef_nota=NC), {}, None, None),
    (dict(ddaBrutaCal_nota=NC), {"Refrigeracion": "C"}, None, None),
    # global not rateable: the letter A
    (dict(enPrimNoRen_nota=NC, emisiones_nota=NC), None,
     {"Calefaccion": "D", "Refrigeracion": "E", "ACS": "F", "Iluminacion": "G", "Global": "A"},
     {"Calefaccion": "G", "Refrigeracion": "F", "ACS": "E", "Iluminacion": "D", "Global": "A"}),
    # nothing rateable at all
    (dict((n, NC) for n in ["ddaBrutaCal_nota", "ddaBrutaRef_nota", "enPrimNoRenCal_nota",
                            "enPrimNoRenRef_nota", "enPrimNoRenACS_nota",
                            "enPrimNoRenIlum_nota", "enPrimNoRen_nota", "emisionesCal_nota",
                            "emisionesRef_nota", "emisionesACS_nota", "emisionesIlum_nota",
                            "emisiones_nota"]),
     {}, {"Global": "A"}, {"Global": "A"}),
    (dict(enPrimNoRenRef_nota=NC, emisionesACS_nota="no calificable"), None,
     {"Calefaccion": "D", "ACS": "F", "Iluminacion": "G", "Global": "A"},
     {"Calefaccion": "G", "Refrigeracion": "F", "ACS": "no calificable", "Iluminacion": "D",
      "Global": "C"}),
])
def test_rating_dictionaries(notas, demanda, primaria, emisiones):
    xml = Documento()
    ei.getMedidasMejora(xml, [Conjunto(**notas)], edificio())
    kw = xml.de("MedidaDeMejora")[0]
    for clave, esperado in (("CalificacionDemanda", demanda),
                            ("CalificacionEnergiaPrimariaNoRenovable", primaria),
                            ("CalificacionEmisionesCO2", emisiones)):
        if esperado is not None:
            assert list(kw[clave].items()) == list(esperado.items()), clave
            assert type(kw[clave]) is dict


@pytest.mark.parametrize("programaEdificio,programaNuevo,iluminacion", [
    ("Residencial", "Terciario", True),
    ("Terciario", "Residencial", False),
    ("Residencial", "Residencial", False),
    ("Terciario", "residencial", True),
])
def test_lighting_ratings_follow_the_measures_own_building(programaEdificio, programaNuevo,
                                                           iluminacion):
    xml = Documento()
    ei.getMedidasMejora(xml, [Conjunto(programa=programaNuevo)], edificio(programaEdificio))
    kw = xml.de("MedidaDeMejora")[0]
    for clave in ("CalificacionEnergiaPrimariaNoRenovable", "CalificacionEmisionesCO2"):
        assert ("Iluminacion" in kw[clave]) is iluminacion
    # the values keep their lighting entries whatever the building
    assert "Iluminacion" in kw["EnergiaFinal"] and "Iluminacion" in kw["EmisionesCO2"]


@pytest.mark.parametrize("conjunto,error", [
    (Conjunto("malo", coste=OSError("sin presupuesto")), OSError),
    (Conjunto("malo", enFinalACS="21"), TypeError),
    (Conjunto("malo", emisionesRef=float("nan")), ValueError),
    (Conjunto("malo", ddaBrutaACS=None), TypeError),
])
def test_a_failing_set_stops_the_section(conjunto, error):
    buenos = [Conjunto("primero"), Conjunto("segundo")]
    xml = Documento()
    with pytest.raises(error):
        ei.getMedidasMejora(xml, [buenos[0], conjunto, buenos[1]], edificio())
    assert [kw["Nombre"] for kw in xml.de("MedidaDeMejora")] == ["primero"]
    assert buenos[1].inversiones == 0


def test_missing_results_of_the_building_fail():
    obj = edificio()
    del obj.datosResultados.emisionesMostrar
    xml = Documento()
    with pytest.raises(AttributeError):
        ei.getMedidasMejora(xml, [Conjunto()], obj)
    assert xml.llamadas == []


def test_the_method_is_fetched_before_the_cost_is_asked():
    class SinMedidas(Documento):
        def __getattr__(self, nombre):
            if nombre == "MedidaDeMejora":
                raise AttributeError(nombre)
            return Documento.__getattr__(self, nombre)
    conjunto = Conjunto()
    with pytest.raises(AttributeError):
        ei.getMedidasMejora(SinMedidas(), [conjunto], edificio())
    assert conjunto.inversiones == 0


def test_document_failure_on_the_second_set():
    xml = DocumentoQueFalla("MedidaDeMejora", n=2)
    with pytest.raises(RuntimeError):
        ei.getMedidasMejora(xml, [Conjunto("a"), Conjunto("b"), Conjunto("c")], edificio())
    assert [kw["Nombre"] for kw in xml.de("MedidaDeMejora")] == ["a"]


def test_arguments():
    xml = Documento()
    ei.getMedidasMejora(xml, [Conjunto()], edificio())
    ei.getMedidasMejora(xml=xml, listadoConjuntosMMUsuario=[Conjunto()], objEdificio=edificio())
    assert len(xml.llamadas) == 2
    with pytest.raises(AttributeError):         # objEdificio defaults to None
        ei.getMedidasMejora(Documento(), [Conjunto()])
    with pytest.raises(TypeError):              # not a list of sets
        ei.getMedidasMejora(Documento(), 3, edificio())
    for args, kw in [((), {}), ((Documento(), [], edificio(), 1), {}),
                     ((Documento(),), {"conjuntos": []})]:
        with pytest.raises(TypeError):
            ei.getMedidasMejora(*args, **kw)
