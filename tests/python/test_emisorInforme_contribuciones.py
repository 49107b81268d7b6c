# -*- coding: utf-8 -*-
"""Energy contributions: the savings of the renewable systems (the
building recomputed without them on a private copy) and one thermal and
one electrical element per system."""
import copy
import pickle
import threading
from types import SimpleNamespace

import pytest

from Quirova import emisorInforme as ei
from emisor_dobles import Documento, DocumentoQueFalla
from esquema_certificado import fuera_de_lugar

VALORES = ("porcACS", "porcCal", "porcRef", "calorRecupACS", "calorRecupCal",
           "calorRecupRef", "electricidadGen", "enConsum")
TERMICA = ["Nombre", "ConsumoFinalCalefaccion", "ConsumoFinalRefrigeracion",
           "ConsumoFinalACS", "DemandaACS"]

# What the recalculation doubles saw, in order (shared by every copy).
SUCESOS = []


def sistema(nombre="S1", **valores):
    datos = dict((v, 0) for v in VALORES)
    datos.update(valores)
    return SimpleNamespace(nombre=nombre, **datos)


class Variable(object):
    """A form value of the host, read through getValorVariable."""

    def __init__(self, valor):
        self.valor = valor

    def getValor(self):
        return self.valor


class DatosIniciales(object):
    def __init__(self, sistemas):
        self.sistemasContribuciones = list(sistemas)
        self.contribuciones = self.getListadoContribuciones()

    def getListadoContribuciones(self):
        listado = SimpleNamespace(listado=list(self.sistemasContribuciones))
        SUCESOS.append(("getListadoContribuciones", self, listado))
        return listado


class Edificio(object):
    """A deep-copyable building whose results say how much primary energy
    and CO2 it needs."""

    def __init__(self, programa, sistemas, enPrim=100.0, emisiones=20.0):
        self.programa = programa
        self.datosIniciales = DatosIniciales(sistemas)
        self.datosGlobales = SimpleNamespace(area=100.0)
        self.datosResultados = SimpleNamespace(enPrimNoRenMostrar=enPrim,
                                               emisionesMostrar=emisiones)

    def recargarBD(self, **kw):
        SUCESOS.append(("recargarBD", self, kw))


@pytest.fixture
def recalculo(monkeypatch):
    """The host's calculation classes replaced by doubles: the results
    without contributions are `sin` (primary energy, emissions)."""
    SUCESOS.clear()
    estado = SimpleNamespace(sin=(130.456, 26.25), falla=None)

    def globales(edificio, **kw):
        SUCESOS.append(("datosEdificioGlobales", edificio, kw))
        if estado.falla == "globales":
            raise RuntimeError("recalculation")
        return SimpleNamespace(de=edificio)

    def resultados(edificio, **kw):
        SUCESOS.append(("datosEdificioResultados", edificio, kw))
        if estado.falla == "resultados":
            raise RuntimeError("recalculation")
        return SimpleNamespace(enPrimNoRenMostrar=estado.sin[0], emisionesMostrar=estado.sin[1])

    monkeypatch.setattr(ei, "datosEdificioGlobales", globales)
    monkeypatch.setattr(ei, "datosEdificioResultados", resultados)
    yield estado
    SUCESOS.clear()


def fotografia(obj):
    """The identities and pickled state of what the section must not change."""
    di = obj.datosIniciales
    ids = (id(obj.datosIniciales), id(obj.datosResultados), id(obj.datosGlobales),
           id(di.sistemasContribuciones), id(di.contribuciones),
           [id(s) for s in di.sistemasContribuciones])
    return ids, pickle.dumps(vars(obj.datosResultados)), pickle.dumps(
        [vars(s) for s in di.sistemasContribuciones])


# -- the savings ---------------------------------------------------------------------------

@pytest.mark.parametrize("programa,recargas", [("Terciario", 1), ("Residencial", 0),
                                                ("residencial", 1)])
def test_recalculation_on_a_copy(recalculo, programa, recargas):
    obj = Edificio(programa, [sistema(porcACS=60)])
    antes = fotografia(obj)
    SUCESOS.clear()
    xml = Documento()
    assert ei.getContribucionesEnergeticas(xml, obj.datosIniciales.contribuciones, obj) is None
    nombres = [s[0] for s in SUCESOS]
    assert nombres == (["getListadoContribuciones"] + ["recargarBD"] * recargas
                       + ["datosEdificioGlobales", "datosEdificioResultados"])
    copia = SUCESOS[-1][1]
    assert isinstance(copia, Edificio) and copia is not obj
    assert all(s[1] is copia for s in SUCESOS if s[0] != "getListadoContribuciones")
    # the copy lost its systems before it was recomputed
    assert SUCESOS[0][1] is copia.datosIniciales
    assert copia.datosIniciales.sistemasContribuciones == []
    assert copia.datosIniciales.contribuciones is SUCESOS[0][2]
    assert copia.datosIniciales.contribuciones.listado == []
    if recargas:
        assert SUCESOS[1][2] == dict(datosIniciales=copia.datosIniciales)
    assert SUCESOS[-2][2] == dict(datosIniciales=copia.datosIniciales)
    assert list(SUCESOS[-1][2]) == ["datosIniciales", "datosGlobales"]
    assert SUCESOS[-1][2]["datosIniciales"] is copia.datosIniciales
    assert SUCESOS[-1][2]["datosGlobales"] is copia.datosGlobales
    assert copia.datosGlobales.de is copia
    # the building passed in is the same as before
    assert fotografia(obj) == antes
    assert xml.de("EnergiaRenovable") == [dict(ReduccionGlobalEnergiaPrimariaNoRenovable="30.46",
                                              ReduccionGlobalEmisionesCO2="6.25")]


@pytest.mark.parametrize("sin,con,esperado", [
    ((130.456, 26.25), (100.0, 20.0), ("30.46", "6.25")),
    ((100.0, 20.0), (100.0, 20.0), ("0.00", "0.00")),
    ((95, 19), (100.0, 20.0), ("-5.00", "-1.00")),     # a system that costs more than it gives
    ((100, 20), (40, 5), ("60.00", "15.00")),           # integers subtract exactly
])
def test_reductions_without_minus_with(recalculo, sin, con, esperado):
    recalculo.sin = sin
    obj = Edificio("Terciario", [sistema(electricidadGen=10)], *con)
    xml = Documento()
    ei.getContribucionesEnergeticas(xml, listadoContribuciones=obj.datosIniciales.contribuciones,
                                    objEdificio=obj)
    assert xml.llamadas[0] == ("EnergiaRenovable", dict(
        ReduccionGlobalEnergiaPrimariaNoRenovable=esperado[0],
        ReduccionGlobalEmisionesCO2=esperado[1]))
    assert list(xml.llamadas[0][1]) == ["ReduccionGlobalEnergiaPrimariaNoRenovable",
                                        "ReduccionGlobalEmisionesCO2"]


def test_no_systems_no_call_no_recalculation(recalculo):
    obj = Edificio("Terciario", [])
    obj.candado = threading.Lock()       # a deep copy would fail
    SUCESOS.clear()
    xml = Documento()
    ei.getContribucionesEnergeticas(xml, obj.datosIniciales.contribuciones, obj)
    ei.getContribucionesEnergeticas(xml, SimpleNamespace(listado=[]))
    assert xml.llamadas == [] and SUCESOS == []


@pytest.mark.parametrize("romper,error", [
    (lambda obj: setattr(obj, "candado", threading.Lock()), TypeError),   # cannot be copied
    (lambda obj: setattr(obj, "datosIniciales", SimpleNamespace()), AttributeError),
    (lambda obj: setattr(obj, "datosResultados", SimpleNamespace()), AttributeError),
    (lambda obj: setattr(obj.datosResultados, "emisionesMostrar", "20"), TypeError),
    (lambda obj: setattr(obj.datosResultados, "enPrimNoRenMostrar", float("nan")), ValueError),
])
def test_failing_savings_write_nothing_and_leave_the_building(recalculo, romper, error):
    obj = Edificio("Terciario", [sistema(porcACS=50)])
    lista = obj.datosIniciales.contribuciones
    romper(obj)
    antes = (id(obj.datosIniciales), id(obj.datosResultados), id(obj.datosGlobales),
             list(vars(obj.datosResultados).items()))
    xml = Documento()
    with pytest.raises(error):
        ei.getContribucionesEnergeticas(xml, lista, obj)
    assert xml.llamadas == []
    assert antes == (id(obj.datosIniciales), id(obj.datosResultados), id(obj.datosGlobales),
                     list(vars(obj.datosResultados).items()))


@pytest.mark.parametrize("fase", ["globales", "resultados"])
def test_failing_host_recalculation(recalculo, fase):
    recalculo.falla = fase
    obj = Edificio("Residencial", [sistema(porcACS=50)])
    antes = fotografia(obj)
    xml = Documento()
    with pytest.raises(RuntimeError):
        ei.getContribucionesEnergeticas(xml, obj.datosIniciales.contribuciones, obj)
    assert xml.llamadas == [] and fotografia(obj) == antes


# -- the elements of each system -----------------------------------------------------------

@pytest.mark.parametrize("valores,termica,electrica", [
    # solar thermal covering 60 % of hot water
    (dict(porcACS=60), ("0.00", "0.00", "60.00", "60.00"), None),
    (dict(porcCal=25, porcRef=Variable("12.5")), ("25.00", "12.50", "0.00", "0.00"), None),
    (dict(porcRef=0.001), ("0.00", "0.00", "0.00", "0.00"), None),    # positive, printed 0.00
    # photovoltaic
    (dict(electricidadGen=Variable(14500)), None, "14500.00"),
    # heat recovery and consumption-only systems are reported as electrical
    (dict(calorRecupCal="2500"), None, "0.00"),
    (dict(calorRecupACS=1), None, "0.00"),
    (dict(calorRecupRef=Variable(3)), None, "0.00"),
    (dict(enConsum=150), None, "0.00"),
    # both kinds
    (dict(porcACS=30, electricidadGen=2000.456, enConsum=10),
     ("0.00", "0.00", "30.00", "30.00"), "2000.46"),
    # nothing positive
    (dict(), None, None),
    (dict(porcACS=-10, electricidadGen=-5, enConsum=""), None, None),
])
def test_elements_of_one_system(recalculo, valores, termica, electrica):
    s = sistema("Sistema", **valores)
    obj = Edificio("Residencial", [s])
    xml = Documento()
    ei.getContribucionesEnergeticas(xml, obj.datosIniciales.contribuciones, obj)
    assert xml.metodos()[0] == "EnergiaRenovable"
    esperado = []
    if termica:
        esperado.append(("EnergiaRenovableTermica", dict(zip(TERMICA, ("Sistema",) + termica))))
    if electrica:
        esperado.append(("EnergiaRenovableElectrica", dict(
            Nombre="Sistema", EnergiaGeneradaAutoconsumida=electrica)))
    assert xml.llamadas[1:] == esperado
    if termica:
        assert list(xml.llamadas[1][1]) == TERMICA
    if electrica:
        assert list(xml.llamadas[-1][1]) == ["Nombre", "EnergiaGeneradaAutoconsumida"]


def test_systems_in_list_order_with_their_values_read_in_order(recalculo, monkeypatch):
    leidos = []

    def getValorVariable(*, variable):
        leidos.append(variable)
        return float(variable[1])

    monkeypatch.setattr(ei, "getValorVariable", getValorVariable)
    sistemas = [sistema("S%d" % i, **dict((v, ("S%d.%s" % (i, v), 1.0 + i)) for v in VALORES))
                for i in range(2)]
    obj = Edificio("Residencial", sistemas)
    xml = Documento()
    ei.getContribucionesEnergeticas(xml, obj.datosIniciales.contribuciones, obj)
    assert [(m, kw["Nombre"]) for m, kw in xml.llamadas[1:]] == [
        ("EnergiaRenovableTermica", "S0"), ("EnergiaRenovableElectrica", "S0"),
        ("EnergiaRenovableTermica", "S1"), ("EnergiaRenovableElectrica", "S1")]
    assert [v[0] for v in leidos] == ["S%d.%s" % (i, v) for i in range(2) for v in VALORES]


def test_positive_tests_stop_at_the_first_positive_value(recalculo, monkeypatch):
    comparados = []

    class Valor(float):
        def __gt__(self, otro):
            comparados.append(float(self))
            return float.__gt__(self, otro)

    monkeypatch.setattr(ei, "getValorVariable", lambda *, variable: Valor(variable))
    s = sistema(porcACS=0, porcCal=7, porcRef=8, calorRecupACS=0, calorRecupCal=0,
                calorRecupRef=9, electricidadGen=10, enConsum=11)
    obj = Edificio("Residencial", [s])
    ei.getContribucionesEnergeticas(Documento(), obj.datosIniciales.contribuciones, obj)
    assert comparados == [0, 7, 0, 0, 9]


@pytest.mark.parametrize("malo,error,escritos", [
    (dict(porcCal="mucho"), ValueError, []),                  # the host cannot evaluate it
    (dict(enConsum=Variable(None)), TypeError, ["EnergiaRenovableTermica"]),
    (dict(electricidadGen=float("inf")), ValueError, ["EnergiaRenovableTermica"]),
    (dict(porcACS=0, porcRef=float("nan")), None, []),        # nan is not positive
])
def test_failing_system_keeps_the_elements_before(recalculo, malo, error, escritos):
    valores = dict(porcACS=50)
    valores.update(malo)
    sistemas = [sistema("S1", electricidadGen=100), sistema("S2", **valores), sistema("S3")]
    obj = Edificio("Residencial", sistemas)
    xml = Documento()
    if error is None:
        ei.getContribucionesEnergeticas(xml, obj.datosIniciales.contribuciones, obj)
        assert xml.metodos() == ["EnergiaRenovable", "EnergiaRenovableElectrica"]
        return
    with pytest.raises(error):
        ei.getContribucionesEnergeticas(xml, obj.datosIniciales.contribuciones, obj)
    assert xml.metodos() == ["EnergiaRenovable", "EnergiaRenovableElectrica"] + escritos


def test_value_that_cannot_be_compared(recalculo, monkeypatch):
    monkeypatch.setattr(ei, "getValorVariable", lambda *, variable: None)
    obj = Edificio("Residencial", [sistema()])
    xml = Documento()
    with pytest.raises(TypeError):
        ei.getContribucionesEnergeticas(xml, obj.datosIniciales.contribuciones, obj)
    assert xml.metodos() == ["EnergiaRenovable"]


def test_contribution_document_failure_propagates(recalculo):
    obj = Edificio("Residencial", [sistema("S1", porcACS=1), sistema("S2", porcACS=2)])
    xml = DocumentoQueFalla("EnergiaRenovableTermica", n=2)
    with pytest.raises(RuntimeError):
        ei.getContribucionesEnergeticas(xml, obj.datosIniciales.contribuciones, obj)
    assert xml.metodos() == ["EnergiaRenovable", "EnergiaRenovableTermica"]


@pytest.mark.parametrize("llamada,error", [
    (lambda: ei.getContribucionesEnergeticas(Documento()), AttributeError),   # None has no listado
    (lambda: ei.getContribucionesEnergeticas(), TypeError),
    (lambda: ei.getContribucionesEnergeticas(Documento(), None, None, None), TypeError),
    (lambda: ei.getContribucionesEnergeticas(Documento(), contribuciones=None), TypeError),
])
def test_argument_errors(llamada, error):
    with pytest.raises(error):
        llamada()


# -- the sample buildings with the host's own recalculation ---------------------------------

@pytest.mark.parametrize("nombre,recargas", [("edificio_terciario", 1),
                                             ("vivienda_unifamiliar", 0)])
def test_samples_with_the_host_recalculation(nombre, recargas, monkeypatch, shared_dir):
    import datosEdificio
    from ejemplos import cargaEdificio
    from moduloXML.archivoXML import ArchivoXML
    from moduloXML.funcionesXML import getValorVariable

    copias = []

    def globales(edificio, **kw):
        copias.append(edificio)
        return datosEdificio.datosEdificioGlobales(edificio, **kw)

    monkeypatch.setattr(ei, "datosEdificioGlobales", globales)
    e = cargaEdificio(nombre).edificio
    di = e.datosIniciales
    antes = (e.datosResultados, di.sistemasContribuciones, list(di.sistemasContribuciones),
             di.contribuciones, e.datosGlobales, pickle.dumps(vars(e.datosResultados)))
    xml = ArchivoXML()
    ei.getContribucionesEnergeticas(xml, di.contribuciones, e)
    assert (e.datosResultados, di.sistemasContribuciones, list(di.sistemasContribuciones),
            di.contribuciones, e.datosGlobales, pickle.dumps(vars(e.datosResultados))) == antes
    assert e.recargasBD == 0 and len(copias) == 1 and copias[0].recargasBD == recargas

    # the same recalculation done here
    sin = copy.deepcopy(e)
    sin.datosIniciales.sistemasContribuciones = []
    sin.datosIniciales.contribuciones = sin.datosIniciales.getListadoContribuciones()
    r = datosEdificio.datosEdificioResultados(sin, datosIniciales=sin.datosIniciales)
    ahorro = (r.enPrimNoRenMostrar - e.datosResultados.enPrimNoRenMostrar,
              r.emisionesMostrar - e.datosResultados.emisionesMostrar)
    assert ahorro[0] > 0 and ahorro[1] > 0
    assert xml.llamadas[0] == ("EnergiaRenovable", dict(
        ReduccionGlobalEnergiaPrimariaNoRenovable="%0.2f" % ahorro[0],
        ReduccionGlobalEmisionesCO2="%0.2f" % ahorro[1]))
    termicas = [kw["Nombre"] for m, kw in xml.llamadas if m == "EnergiaRenovableTermica"]
    electricas = [kw for m, kw in xml.llamadas if m == "EnergiaRenovableElectrica"]
    valor = lambda s, v: getValorVariable(variable=getattr(s, v))
    assert termicas == [s.nombre for s in di.contribuciones.listado
                        if any(valor(s, v) > 0 for v in VALORES[:3])]
    assert [kw["Nombre"] for kw in electricas] == [
        s.nombre for s in di.contribuciones.listado if any(valor(s, v) > 0 for v in VALORES[3:])]
    texto = xml.generaXML().decode("utf-8")
    assert "<EnergiasRenovables>" in texto
    assert fuera_de_lugar(shared_dir, xml) == []
    if nombre == "edificio_terciario":
        # photovoltaic, heat recovery and solar thermal with its own consumption
        assert termicas == [u"Solar térmica de ACS"]
        assert [(kw["Nombre"], kw["EnergiaGeneradaAutoconsumida"]) for kw in electricas] == [
            (u"Instalación fotovoltaica", "14500.00"), (u"Recuperador de calor", "0.00"),
            (u"Solar térmica de ACS", "0.00")]
