# -*- coding: utf-8 -*-
"""Thermal installations: generators of heating, cooling and hot water,
cooling towers, fans and pumps."""
import copy
from types import SimpleNamespace

import pytest

from Quirova import emisorInforme as ei
from certificado_comun import VACIO
from emisor_dobles import Documento, DocumentoQueFalla
from esquema_certificado import fuera_de_lugar

CAMPOS = ["Nombre", "Tipo", "PotenciaNominal", "RendimientoNominal",
          "RendimientoEstacional", "VectorEnergetico", "ModoDeObtencion"]
SISTEMA = ["Nombre", "Tipo", "ServicioAsociado", "ConsumoDeEnergia"]
METODO = {0: "InstalacionACS", 1: "GeneradorDeCalefaccion", 2: "GeneradorDeRefrigeracion"}


def generador(**kw):
    datos = dict(nombre="G1", generador="Caldera", combustible=u"Gas Natural", potencia=24,
                 rendimientoNominal=95, rendimiento=92, modoObtencion="Conocidas")
    datos.update(kw)
    return SimpleNamespace(**datos)


def edificio(calefaccion=(), refrigeracion=(), acs=(), provincia="Madrid",
             extrapeninsular=False):
    grupo = lambda l: SimpleNamespace(listado=list(l))
    return SimpleNamespace(programa="Residencial", datosIniciales=SimpleNamespace(
        calefaccion=grupo(calefaccion), refrigeracion=grupo(refrigeracion), ACS=grupo(acs),
        provincia=provincia, extrapeninsular=extrapeninsular))


def ubicacion(provincia="Madrid", extrapeninsular=False):
    return SimpleNamespace(datosIniciales=SimpleNamespace(provincia=provincia,
                                                          extrapeninsular=extrapeninsular))


# -- getGeneradores ----------------------------------------------------------------------

def test_no_generator_at_all_writes_only_the_empty_section():
    xml = Documento()
    assert ei.getGeneradores(xml, edificio()) is None
    assert xml.llamadas == [("datosInstalacionesTermicas", {})]


def test_services_in_order_heating_cooling_hot_water():
    obj = edificio(acs=[generador(nombre="A1"), generador(nombre="A2")],
                   calefaccion=[generador(nombre="C1")],
                   refrigeracion=[generador(nombre="R1", combustible=u"Electricidad")])
    xml = Documento()
    ei.getGeneradores(xml, objEdificio=obj)
    assert [(m, kw["Nombre"]) for m, kw in xml.llamadas] == [
        ("GeneradorDeCalefaccion", "C1"), ("GeneradorDeRefrigeracion", "R1"),
        ("InstalacionACS", "A1"), ("InstalacionACS", "A2")]
    assert "datosInstalacionesTermicas" not in xml.metodos()


@pytest.mark.parametrize("servicio,metodo", [
    ("acs", "InstalacionACS"),
    ("calefaccion", "GeneradorDeCalefaccion"),
    ("refrigeracion", "GeneradorDeRefrigeracion"),
])
def test_one_service_alone(servicio, metodo):
    xml = Documento()
    ei.getGeneradores(xml, edificio(**{servicio: [generador(), generador(nombre="G2")]}))
    assert xml.metodos() == [metodo, metodo]


def test_generators_go_through_the_module_function(monkeypatch):
    llamadas = []
    monkeypatch.setattr(ei, "getGeneradoreTermicos",
                        lambda *a, **kw: llamadas.append((a, kw)))
    obj = edificio(acs=[generador()])
    xml = Documento()
    ei.getGeneradores(xml, obj)
    d = obj.datosIniciales
    assert llamadas == [
        ((xml,), dict(instalaciones=d.calefaccion.listado, contador=1, objEdificio=obj)),
        ((xml,), dict(instalaciones=d.refrigeracion.listado, contador=2, objEdificio=obj)),
        ((xml,), dict(instalaciones=d.ACS.listado, contador=0, objEdificio=obj))]
    assert [list(kw) for _, kw in llamadas] == [["instalaciones", "contador", "objEdificio"]] * 3


def test_failing_service_keeps_the_generators_before_it():
    # heating is not empty, so the emptiness test stops there; the cooling
    # group without a list fails only when its generators are written
    obj = edificio(calefaccion=[generador(nombre="C1")])
    obj.datosIniciales.refrigeracion = SimpleNamespace()
    xml = Documento()
    with pytest.raises(AttributeError):
        ei.getGeneradores(xml, obj)
    assert xml.llamadas == [("GeneradorDeCalefaccion", xml.de("GeneradorDeCalefaccion")[0])]


@pytest.mark.parametrize("llamada", [
    lambda: ei.getGeneradores(Documento()),
    lambda: ei.getGeneradores(objEdificio=edificio()),
    lambda: ei.getGeneradores(Documento(), edificio(), 1),
    lambda: ei.getGeneradoreTermicos(Documento(), [], 0, None, 5),
    lambda: ei.getGeneradoreTermicos(Documento(), instalacion=[]),
    lambda: ei.getTorresRefrigeracion(),
    lambda: ei.getVentiladoresyBombas(Documento(), [], [], []),
])
def test_argument_errors(llamada):
    with pytest.raises(TypeError):
        llamada()


# -- getGeneradoreTermicos -------------------------------------------------------------

def test_generator_fields_in_order():
    g = generador(nombre="Caldera de condensación", generador="Caldera", potencia=24,
                  rendimientoNominal=95, rendimiento=250, modoObtencion="Estimadas")
    antes = dict(vars(g))
    xml = Documento()
    assert ei.getGeneradoreTermicos(xml, [g], 1, ubicacion()) is None
    assert xml.llamadas == [("GeneradorDeCalefaccion", dict(
        Nombre="Caldera de condensación", Tipo="Caldera", PotenciaNominal="24.00",
        RendimientoNominal="0.95", RendimientoEstacional="2.50",
        VectorEnergetico="GasNatural", ModoDeObtencion="Estimado"))]
    assert list(xml.llamadas[0][1]) == CAMPOS
    assert vars(g) == antes


def test_defaults_write_nothing_and_hot_water_is_service_zero():
    xml = Documento()
    ei.getGeneradoreTermicos(xml)
    assert xml.llamadas == []
    # a non-electric fuel needs no building
    ei.getGeneradoreTermicos(xml, instalaciones=[generador()])
    assert xml.metodos() == ["InstalacionACS"]


@pytest.mark.parametrize("combustible,vector", [
    (u"Gas Natural", "GasNatural"),
    (u"Gasóleo-C", "GasoleoC"),
    (u"GLP", "GLP"),
    (u"Carbón", "Carbon"),
    (u"BiomasaDens", "BiomasaPellet"),
    (u"Biomasa/Renovable", "BiomasaOtros"),
    (u"Biocarburante", "Biocarburante"),
])
def test_fuel_table(combustible, vector):
    xml = Documento()
    ei.getGeneradoreTermicos(xml, [generador(combustible=combustible)], 2)
    assert xml.de("GeneradorDeRefrigeracion")[0]["VectorEnergetico"] == vector


@pytest.mark.parametrize("extrapeninsular,provincia,vector", [
    (False, "Madrid", u"ElectricidadPeninsular"),
    (False, "Illes Balears", u"ElectricidadPeninsular"),      # the flag decides first
    (False, "Santa Cruz de Tenerife", u"ElectricidadPeninsular"),
    (0, "Las Palmas", u"ElectricidadPeninsular"),              # compares equal to False
    (True, "Illes Balears", u"ElectricidadBaleares"),
    (True, "Las Palmas", u"ElectricidadCanarias"),
    (True, "Santa Cruz de Tenerife", u"ElectricidadCanarias"),
    (1, "Santa Cruz de Tenerife", u"ElectricidadCanarias"),
    (True, "Ceuta", u"ElectricidadCeutayMelilla"),
    (True, "Melilla", u"ElectricidadCeutayMelilla"),
    (True, "Madrid", u"ElectricidadCeutayMelilla"),            # any other province
    (True, "Baleares", u"ElectricidadCeutayMelilla"),          # names match exactly
])
def test_electricity_system(extrapeninsular, provincia, vector):
    xml = Documento()
    ei.getGeneradoreTermicos(xml, [generador(combustible=u"Electricidad")], 0,
                             ubicacion(provincia, extrapeninsular))
    assert xml.de("InstalacionACS")[0]["VectorEnergetico"] == vector


def test_peninsular_electricity_does_not_read_the_province():
    obj = SimpleNamespace(datosIniciales=SimpleNamespace(extrapeninsular=False))
    xml = Documento()
    ei.getGeneradoreTermicos(xml, [generador(combustible=u"Electricidad")], 0, obj)
    assert xml.de("InstalacionACS")[0]["VectorEnergetico"] == u"ElectricidadPeninsular"


@pytest.mark.parametrize("cambio,error", [
    (dict(combustible=u"Gasoil"), KeyError),              # outside the table
    (dict(combustible=u"gas natural"), KeyError),
    (dict(combustible=None), KeyError),
    (dict(combustible=[u"GLP"]), TypeError),              # cannot be a key
    (dict(rendimiento=""), TypeError),                    # no fallback for the seasonal value
    (dict(rendimiento="92"), TypeError),                  # numeric text is not divided
    (dict(rendimiento=float("nan")), ValueError),         # not a number a certificate holds
    (dict(modoObtencion=None), TypeError),
])
def test_failing_generator_keeps_the_ones_before(cambio, error):
    lista = [generador(nombre="G1"), generador(nombre="G2"), generador(nombre="G3", **cambio),
             generador(nombre="G4")]
    xml = Documento()
    with pytest.raises(error):
        ei.getGeneradoreTermicos(xml, lista, 1, ubicacion())
    assert [kw["Nombre"] for kw in xml.de("GeneradorDeCalefaccion")] == ["G1", "G2"]


def test_electric_generator_of_a_building_without_location_fails():
    xml = Documento()
    with pytest.raises(AttributeError):
        ei.getGeneradoreTermicos(xml, [generador(combustible=u"Electricidad")], 0)
    assert xml.llamadas == []


class Flotante(object):
    """A host number whose float() fails with the given error."""

    def __init__(self, error):
        self.error = error

    def __float__(self):
        raise self.error


@pytest.mark.parametrize("potencia,esperado", [
    ("", VACIO),
    ("abc", VACIO),
    (None, VACIO),
    ([24], VACIO),
    (float("nan"), VACIO),
    (float("inf"), VACIO),
    (Flotante(RuntimeError("host")), VACIO),
    (24, "24.00"),
    ("24", "24.00"),
    (" 9.5 ", "9.50"),
    (0, "0.00"),
    (-3.256, "-3.26"),
    (True, "1.00"),
])
def test_nominal_power(potencia, esperado):
    xml = Documento()
    ei.getGeneradoreTermicos(xml, [generador(potencia=potencia)])
    valor = xml.de("InstalacionACS")[0]["PotenciaNominal"]
    assert valor == esperado and type(valor) is type(esperado)


@pytest.mark.parametrize("rendimiento,esperado", [
    ("", VACIO),
    ("x", VACIO),
    (None, VACIO),
    (Flotante(ZeroDivisionError()), VACIO),
    (95, "0.95"),
    ("95", "0.95"),
    (320, "3.20"),
    (1, "0.01"),
    (0.5, "0.01"),    # 0.005 -> "%0.2f" gives 0.01
])
def test_nominal_efficiency(rendimiento, esperado):
    xml = Documento()
    ei.getGeneradoreTermicos(xml, [generador(rendimientoNominal=rendimiento)])
    valor = xml.de("InstalacionACS")[0]["RendimientoNominal"]
    assert valor == esperado and type(valor) is type(esperado)


@pytest.mark.parametrize("rendimiento,esperado", [
    (250, "2.50"), (92.5, "0.93"), (100, "1.00"), (0, "0.00"), (5, "0.05"),
])
def test_seasonal_efficiency_true_division(rendimiento, esperado):
    xml = Documento()
    ei.getGeneradoreTermicos(xml, [generador(rendimiento=rendimiento)])
    assert xml.de("InstalacionACS")[0]["RendimientoEstacional"] == esperado


class Igualdad(object):
    """A host value whose comparison with "" fails."""

    def __eq__(self, otro):
        raise LookupError("comparison")

    __hash__ = object.__hash__


@pytest.mark.parametrize("campo,valor,error", [
    ("potencia", Igualdad(), LookupError),          # the emptiness test is not guarded
    ("rendimientoNominal", Igualdad(), LookupError),
    ("potencia", Flotante(KeyboardInterrupt()), KeyboardInterrupt),
    ("rendimientoNominal", Flotante(SystemExit(3)), SystemExit),
])
def test_guarded_conversions_swallow_only_their_own_failures(campo, valor, error):
    xml = Documento()
    with pytest.raises(error):
        ei.getGeneradoreTermicos(xml, [generador(**{campo: valor})])
    assert xml.llamadas == []


@pytest.mark.parametrize("contador,metodo", [
    (0, "InstalacionACS"), (1, "GeneradorDeCalefaccion"), (2, "GeneradorDeRefrigeracion"),
    (2.0, "GeneradorDeRefrigeracion"), (True, "GeneradorDeCalefaccion"),
    (3, None), (-1, None), ("1", None), (None, None),
])
def test_service_counter(contador, metodo):
    xml = Documento()
    ei.getGeneradoreTermicos(xml, [generador(), generador(nombre="G2")], contador)
    assert xml.metodos() == ([metodo] * 2 if metodo else [])


def test_counter_outside_the_services_still_checks_fuel_power_and_efficiency():
    xml = Documento()
    # what only the written element needs is not read: no seasonal value, no mode
    ei.getGeneradoreTermicos(xml, [generador(rendimiento="", modoObtencion=None,
                                             potencia="abc", rendimientoNominal="")], 3)
    assert xml.llamadas == []
    with pytest.raises(KeyError):
        ei.getGeneradoreTermicos(xml, [generador(), generador(combustible=u"Leña")], 3)
    with pytest.raises(AttributeError):
        ei.getGeneradoreTermicos(xml, [generador(combustible=u"Electricidad")], 3, None)
    with pytest.raises(LookupError):
        ei.getGeneradoreTermicos(xml, [generador(potencia=Igualdad())], 3)


@pytest.mark.parametrize("modo,esperado", [
    ("Conocidas", "Usuario"), ("Estimadas", "Estimado"), ("Por defecto", "PorDefecto"),
    ("", "PorDefecto"),
])
def test_obtaining_mode(modo, esperado):
    xml = Documento()
    ei.getGeneradoreTermicos(xml, [generador(modoObtencion=modo)])
    assert xml.de("InstalacionACS")[0]["ModoDeObtencion"] == esperado


def test_generator_document_failure_propagates():
    xml = DocumentoQueFalla("GeneradorDeRefrigeracion", n=2)
    with pytest.raises(RuntimeError):
        ei.getGeneradoreTermicos(xml, [generador(), generador(nombre="G2"),
                                       generador(nombre="G3")], 2)
    assert len(xml.de("GeneradorDeRefrigeracion")) == 1


def test_installation_list_that_is_not_iterable():
    with pytest.raises(TypeError):
        ei.getGeneradoreTermicos(Documento(), 5)


# -- cooling towers ----------------------------------------------------------------------

TIPOS_TORRE = [u"Torre de refrigeración de circuito abierto",
               u"Torre de refrigeración de circuito cerrado", u"Condensador evaporativo"]


@pytest.fixture
def opciones(monkeypatch):
    """Option lists of the host forms, read from the module at call time."""
    listas = SimpleNamespace(
        listadoOpcionesTorreDeRefrigeracion=[[t, "t%d" % i] for i, t in enumerate(TIPOS_TORRE)],
        listadoOpcionesVentiladores=[["V0"], ["V1"], ["V2"]],
        listadoOpcionesServicioVentiladores=[["SV0"], ["SV1"], ["SV2"], ["SV3"]],
        listadoOpcionesBombas=[["B0"], ["B1"]],
        listadoOpcionesServicioBombas=[["SB0"], ["SB1"], ["SB2"], ["SB3"]])
    monkeypatch.setattr(ei, "listadosWeb", listas)
    return listas


def test_towers_with_the_host_option_list():
    xml = Documento()
    torres = [["T1", object(), 5200, 1], ("T2", None, "310.456", 0, "extra")]
    antes = copy.deepcopy(torres[0][2:])
    assert ei.getTorresRefrigeracion(xml, torres) is None
    assert xml.llamadas == [
        ("TorreRefrigeracion", dict(Nombre="T1", Tipo=TIPOS_TORRE[1],
                                    ServicioAsociado=u"Refrigeración",
                                    ConsumoDeEnergia="5200.00")),
        ("TorreRefrigeracion", dict(Nombre="T2", Tipo=TIPOS_TORRE[0],
                                    ServicioAsociado=u"Refrigeración",
                                    ConsumoDeEnergia="310.46"))]
    assert all(list(kw) == SISTEMA for kw in xml.de("TorreRefrigeracion"))
    assert torres[0][2:] == antes


def test_towers_default_to_none(opciones):
    xml = Documento()
    ei.getTorresRefrigeracion(xml)
    ei.getTorresRefrigeracion(xml, datosTorresRefrigeracion=[])
    assert xml.llamadas == []


def test_tower_list_is_read_at_call_time(opciones):
    opciones.listadoOpcionesTorreDeRefrigeracion[2] = [u"Otra torre"]
    xml = Documento()
    ei.getTorresRefrigeracion(xml, [["T", "", 1, 2]])
    assert xml.de("TorreRefrigeracion")[0]["Tipo"] == u"Otra torre"


@pytest.mark.parametrize("malo,error", [
    (["T3", "", 10, 3], IndexError),      # past the end of the options
    (["T3", "", 10, -1], IndexError),     # "no choice" never picks the last option
    (["T3", "", 10, "1"], TypeError),
    (["T3", "", 10, 1.0], TypeError),
    (["T3", "", "diez", 1], ValueError),
    (["T3", "", None, 1], TypeError),
    (["T3", "", float("inf"), 1], ValueError),
    (["T3", "", 10], IndexError),
    (None, TypeError),
])
def test_failing_tower_keeps_the_ones_before(opciones, malo, error):
    xml = Documento()
    with pytest.raises(error):
        ei.getTorresRefrigeracion(xml, [["T1", "", 1, 0], ["T2", "", 2, 2], malo, ["T4", "", 4, 0]])
    assert [kw["Nombre"] for kw in xml.de("TorreRefrigeracion")] == ["T1", "T2"]


def test_tower_document_failure_propagates(opciones):
    xml = DocumentoQueFalla("TorreRefrigeracion")
    with pytest.raises(RuntimeError):
        ei.getTorresRefrigeracion(xml, [["T1", "", 1, 0]])


# -- fans and pumps ----------------------------------------------------------------------

def registro(nombre, tipo, consumo=100, indice=0, servicio=0, largo=13):
    r = [nombre, tipo, consumo, indice] + ["x%d" % i for i in range(4, 12)] + [servicio]
    return r[:largo]


def test_fans_first_then_pumps(opciones):
    xml = Documento()
    ventiladores = [registro("F1", "ventiladores", 3400, 1, 2),
                    registro("F2", "ventiladores", "850.5", 2, 3)]
    bombas = [registro("P1", "bombas", 1250, 1, 3)]
    assert ei.getVentiladoresyBombas(xml, ventiladores, bombas) is None
    assert xml.llamadas == [
        ("VentilacionYBombeo", dict(Nombre="F1", Tipo="V1", ServicioAsociado="SV2",
                                    ConsumoDeEnergia="3400.00")),
        ("VentilacionYBombeo", dict(Nombre="F2", Tipo="V2", ServicioAsociado="SV3",
                                    ConsumoDeEnergia="850.50")),
        ("VentilacionYBombeo", dict(Nombre="P1", Tipo="B1", ServicioAsociado="SB3",
                                    ConsumoDeEnergia="1250.00"))]
    assert all(list(kw) == SISTEMA for kw in xml.de("VentilacionYBombeo"))


def test_fan_and_pump_defaults(opciones):
    xml = Documento()
    ei.getVentiladoresyBombas(xml)
    ei.getVentiladoresyBombas(xml, datosBombas=[registro("P", "bombas")])
    ei.getVentiladoresyBombas(xml, datosVentiladores=[registro("F", "ventiladores")])
    assert [kw["Nombre"] for kw in xml.de("VentilacionYBombeo")] == ["P", "F"]


def test_the_record_kind_chooses_the_lists(opciones):
    # a pump among the fans is still written with the pump options
    xml = Documento()
    ei.getVentiladoresyBombas(xml, [registro("P", "bombas", indice=1, servicio=2)], [])
    assert xml.de("VentilacionYBombeo")[0]["Tipo"] == "B1"
    assert xml.de("VentilacionYBombeo")[0]["ServicioAsociado"] == "SB2"


@pytest.mark.parametrize("tipo", ["Ventiladores", "bomba", "", None, 3])
@pytest.mark.parametrize("primero", [True, False])
def test_record_of_another_kind_fails_naming_it(opciones, tipo, primero):
    # never written with the texts of the record before it
    previos = [registro("F1", "ventiladores", indice=1, servicio=1)] if primero else []
    xml = Documento()
    with pytest.raises(ValueError) as info:
        ei.getVentiladoresyBombas(xml, previos + [registro("Raro", tipo)],
                                  [registro("P1", "bombas")])
    assert "Raro" in str(info.value) and repr(tipo) in str(info.value)
    assert [kw["Nombre"] for kw in xml.de("VentilacionYBombeo")] == ["F1"] * primero


@pytest.mark.parametrize("malo,error", [
    (registro("M", "bombas", largo=12), IndexError),        # needs item 12
    (registro("M", "bombas", indice=2), IndexError),        # two pump types only
    (registro("M", "bombas", servicio=4), IndexError),
    (registro("M", "ventiladores", indice=-1), IndexError),
    (registro("M", "ventiladores", servicio=-2), IndexError),
    (registro("M", "bombas", indice="0"), TypeError),
    (registro("M", "bombas", consumo=""), ValueError),
    (registro("M", "bombas", consumo=float("nan")), ValueError),
    (registro("M", "bombas", largo=1), IndexError),
    (5, TypeError),
])
def test_failing_fan_or_pump_keeps_the_ones_before(opciones, malo, error):
    xml = Documento()
    with pytest.raises(error):
        ei.getVentiladoresyBombas(xml, [registro("F1", "ventiladores")],
                                  [registro("P1", "bombas"), malo, registro("P3", "bombas")])
    assert [kw["Nombre"] for kw in xml.de("VentilacionYBombeo")] == ["F1", "P1"]


def test_lists_that_cannot_be_joined_fail_before_any_record(opciones):
    xml = Documento()
    with pytest.raises(TypeError):
        ei.getVentiladoresyBombas(xml, [registro("F1", "ventiladores")], None)
    assert xml.llamadas == []


def test_fan_document_failure_propagates(opciones):
    xml = DocumentoQueFalla("VentilacionYBombeo", n=2)
    with pytest.raises(RuntimeError):
        ei.getVentiladoresyBombas(xml, [registro("F1", "ventiladores")],
                                  [registro("P1", "bombas"), registro("P2", "bombas")])
    assert len(xml.de("VentilacionYBombeo")) == 1


# -- the sample buildings through the host document --------------------------------------

def test_sample_installations_in_the_host_document():
    from ejemplos import cargaEdificio
    from moduloXML.archivoXML import ArchivoXML
    from Calculos import listadosWeb

    oficinas = cargaEdificio("edificio_terciario").edificio
    di = oficinas.datosIniciales
    xml = ArchivoXML()
    ei.getGeneradores(xml, oficinas)
    ei.getTorresRefrigeracion(xml, di.sistemasTorresRefrigeracion)
    ei.getVentiladoresyBombas(xml, di.sistemasVentiladores, di.sistemasBombas)
    metodos = [m for m, _ in xml.llamadas]
    assert metodos == (["GeneradorDeCalefaccion"] * 2 + ["GeneradorDeRefrigeracion"] * 2
                       + ["InstalacionACS"] * 2 + ["TorreRefrigeracion"]
                       + ["VentilacionYBombeo"] * 4)
    campos = dict((kw["Nombre"], kw) for m, kw in xml.llamadas if m != "GeneradorDeRefrigeracion")
    assert campos["Caldera de apoyo"]["PotenciaNominal"] == "35.00"
    assert campos["Caldera de apoyo"]["VectorEnergetico"] == "GasoleoC"
    assert campos["Sistema VRF"]["VectorEnergetico"] == u"ElectricidadCanarias"
    assert campos["Sistema VRF"]["RendimientoEstacional"] == "3.10"
    assert campos["Torre de la enfriadora"]["Tipo"] == \
        listadosWeb.listadoOpcionesTorreDeRefrigeracion[1][0]
    assert campos["Extracción de aseos"]["ConsumoDeEnergia"] == "850.50"
    enfriadora = xml.llamadas[3][1]
    assert enfriadora["PotenciaNominal"] == "45.00" and enfriadora["RendimientoNominal"] == "3.40"
    texto = xml.generaXML().decode("utf-8")
    assert texto.count("<Generador>") == 4 and texto.count("<Instalacion>") == 2
    assert "<TorresyRefrigeracion>" in texto and "<VentilacionyBombeo>" in texto

    casa = cargaEdificio("vivienda_unifamiliar").edificio
    xml = ArchivoXML()
    ei.getGeneradores(xml, casa)
    assert [kw["VectorEnergetico"] for _, kw in xml.llamadas] == [
        "GasNatural", "BiomasaPellet", u"ElectricidadPeninsular", "GasNatural"]
    assert xml.llamadas[2][1]["PotenciaNominal"] == "3.50"
    assert xml.llamadas[1][1]["RendimientoNominal"] == "0.90"


@pytest.mark.parametrize("nombre", ["edificio_terciario", "vivienda_unifamiliar"])
def test_sections_sit_where_the_schema_declares_them(nombre, shared_dir):
    from ejemplos import cargaEdificio
    from moduloXML.archivoXML import ArchivoXML

    e = cargaEdificio(nombre).edificio
    di = e.datosIniciales
    xml = ArchivoXML()
    ei.getGeneradores(xml, e)
    ei.getTorresRefrigeracion(xml, di.sistemasTorresRefrigeracion)
    ei.getVentiladoresyBombas(xml, di.sistemasVentiladores, di.sistemasBombas)
    assert fuera_de_lugar(shared_dir, xml) == []
    vacio = ArchivoXML()
    ei.getGeneradores(vacio, SimpleNamespace(datosIniciales=SimpleNamespace(
        calefaccion=SimpleNamespace(listado=[]), refrigeracion=SimpleNamespace(listado=[]),
        ACS=SimpleNamespace(listado=[]))))
    assert b"<InstalacionesTermicas/>" in vacio.generaXML()
    assert fuera_de_lugar(shared_dir, vacio) == []


def test_failing_section_in_the_whole_certificate_keeps_what_it_wrote(tmp_path, monkeypatch):
    # through the driver: the heating and cooling generators written before a
    # hot-water generator of an unknown fuel stay in the saved file, the
    # section's message is recorded once, and the towers, fans and pumps of
    # the next sections are still written
    import builtins
    import logging
    from ejemplos import cargaEdificio
    from moduloXML.archivoXML import ArchivoXML
    from Calculos.listados import Localizacion
    monkeypatch.setattr(ei, "ArchivoXML", ArchivoXML)
    monkeypatch.setattr(ei, "Localizacion", Localizacion)
    monkeypatch.setattr(builtins, "_", lambda t: t, raising=False)
    logging.disable(logging.CRITICAL)
    try:
        s = cargaEdificio("edificio_terciario")
        s.edificio.datosIniciales.ACS.listado[1].combustible = u"Leña"
        xml = ei.emisorInforme(str(tmp_path / "oficinas.vok"), s.edificio, s.datosAdmin,
                               s.conjuntosMedidas, s.configuracionInforme)
    finally:
        logging.disable(logging.NOTSET)
    mensaje = ("No se han generado los datos de Instalaciones térmicas porque faltan o son "
               "incorrectos")
    assert xml.logErrores.count(mensaje) == 1
    texto = (tmp_path / "oficinas.xml").read_text(encoding="utf-8")
    assert texto.count("<Generador>") == 4 and texto.count("<Instalacion>") == 1
    assert "<TorresyRefrigeracion>" in texto and texto.count("<VentilacionyBombeo>") == 1
