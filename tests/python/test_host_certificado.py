# -*- coding: utf-8 -*-
"""The stand-in host used by the certificate writer: the XML document
(layout, validation against the official v2.0 schema, recording of calls,
failing saves), the calculation functions, the conversion factors and
reference lists, and the sample buildings."""
import copy
import math
import os
import pickle
from xml.etree import ElementTree as etree

import pytest

import datosEdificio
from Calculos import coeficientesZona, funcionesCalculo, listados, listadosWeb
from certificado_comun import METODOS, TIPO_CERRAMIENTO, VACIO
from ejemplos import EJEMPLOS, cargaEdificio
from esquema_certificado import etree as lxml_etree
from modeloEdificio import aplicaCambios
from moduloXML import funcionesXML as fx
from moduloXML.archivoXML import ELEMENTOS_ENTEROS, SECCIONES, ArchivoXML


def lee(ruta):
    return etree.parse(ruta).getroot()


def textos(raiz, ruta):
    return [e.text for e in raiz.iterfind(ruta)]


# --------------------------------------------------------------------------
# the XML document: layout and validation

def test_official_samples_validate(esquema, shared_dir):
    """The validator itself accepts the two official sample certificates."""
    for nombre in ("EjemploResidencial.xml", "EjemploTerciario.xml"):
        doc = lxml_etree.parse(os.path.join(shared_dir, "certificate-xml", nombre))
        assert esquema.validate(doc), esquema.error_log


def test_single_keyword_rating_calls_combine_into_one_element():
    xml = ArchivoXML()
    xml.CalificacionEnergiaPrimariaNoRenovable(Calefaccion="B")
    xml.CalificacionEnergiaPrimariaNoRenovable(ACS="C")
    xml.EscalaEnPrimNoRen(F="6.00", E="5.00", D="4.00", C="3.00", B="2.00", A="1.00")
    xml.CalificacionEnergiaPrimariaNoRenovable(Global="A")
    xml.CalificacionDemanda()
    xml.CalificacionEmisionesCO2(Global="D")
    xml.CalificacionEmisionesCO2(Global="E")  # a repeated field is replaced
    raiz = etree.fromstring(xml.generaXML())
    ep = raiz.findall("Calificacion/EnergiaPrimariaNoRenovable")
    assert len(ep) == 1
    assert [h.tag for h in ep[0]] == ["Global", "Calefaccion", "ACS", "EscalaGlobal"]
    # the scale is a sequence in the schema: written A to F whatever the call
    assert [h.tag for h in ep[0].find("EscalaGlobal")] == list("ABCDEF")
    assert raiz.find("Calificacion/Demanda") is not None
    assert len(raiz.find("Calificacion/Demanda")) == 0
    assert textos(raiz, "Calificacion/EmisionesCO2/Global") == ["E"]


def test_repeated_calls_add_elements_and_sections_are_placed():
    xml = ArchivoXML()
    xml.PruebasComprobacionesInspecciones(FechaVisita="1/2/2026", Datos="a")
    xml.InstalacionIluminacion(Nombre="L1", PotenciaInstalada="1.00")
    xml.InstalacionIluminacion(Nombre="L2", PotenciaInstalada="2.00")
    xml.PotenciaTotalInstaladaIluminacion(PotenciaTotalInstalada="3.00")
    xml.PruebasComprobacionesInspecciones(FechaVisita="2/2/2026", Datos="b")
    xml.ConsumoEnergiaFinal(Combustible="GLP", Global="1.00")
    xml.ConsumoEnergiaFinal(Combustible="GasNatural", Global="2.00")
    xml.ConsumoEnergiaFinal(Combustible="GLP", ACS="0.50")
    xml.GeneradorDeRefrigeracion(Nombre="R")
    xml.GeneradorDeCalefaccion(Nombre="C1")
    xml.GeneradorDeCalefaccion(Nombre="C2")
    xml.DatosDelCertificador(Fecha="5/3/2026")
    raiz = etree.fromstring(xml.generaXML())
    assert [h.tag for h in raiz] == [
        "DatosDelCertificador", "InstalacionesTermicas",
        "InstalacionesIluminacion", "Consumo",
        "PruebasComprobacionesInspecciones"]
    assert textos(raiz, "PruebasComprobacionesInspecciones/Visita/Datos") == ["a", "b"]
    ilum = raiz.find("InstalacionesIluminacion")
    assert [h.tag for h in ilum] == ["PotenciaTotalInstalada", "Espacio", "Espacio"]
    assert textos(raiz, "InstalacionesIluminacion/Espacio/Nombre") == ["L1", "L2"]
    vectores = raiz.find("Consumo/EnergiaFinalVectores")
    assert [h.tag for h in vectores] == ["GasNatural", "GLP"]
    assert [(h.tag, h.text) for h in vectores.find("GLP")] == [
        ("Global", "1.00"), ("ACS", "0.50")]
    termicas = raiz.find("InstalacionesTermicas")
    assert [h.tag for h in termicas] == ["GeneradoresDeCalefaccion",
                                         "GeneradoresDeRefrigeracion"]
    assert textos(termicas, "GeneradoresDeCalefaccion/Generador/Nombre") == ["C1", "C2"]


def test_calls_are_recorded_in_order_and_keyword_only():
    xml = ArchivoXML(encoding="utf-8")
    assert xml.encoding == "utf-8" and xml.logErrores == [] and xml.llamadas == []
    for nombre in METODOS:
        assert callable(getattr(xml, nombre)), nombre
    assert set(METODOS) == set(SECCIONES) | {"DatosPersonalizados"}
    capas = []
    assert xml.CerramientoOpaco(Nombre="M", Capas=capas) is None
    xml.datosInstalacionesTermicas()
    xml.DatosPersonalizados(Aplicacion="VOKA", Otra="x")
    assert xml.llamadas == [
        ("CerramientoOpaco", {"Nombre": "M", "Capas": []}),
        ("datosInstalacionesTermicas", {}),
        ("DatosPersonalizados", {"Aplicacion": "VOKA", "Otra": "x"})]
    assert list(xml.llamadas[0][1]) == ["Nombre", "Capas"]
    assert xml.llamadas[0][1]["Capas"] is capas
    with pytest.raises(TypeError):
        xml.Hueco("posicional")
    with pytest.raises(TypeError):
        xml.DemandaEdificioDeReferencia(Ahorro08=VACIO)  # not in that element
    with pytest.raises(TypeError):
        xml.ConsumoEnergiaFinal(Global="1.00")            # which vector?
    with pytest.raises(ValueError):
        xml.ConsumoEnergiaFinal(Combustible="Electricidad")
    assert len(xml.llamadas) == 3   # rejected calls leave no trace


@pytest.mark.parametrize("valor, texto", [
    (VACIO, "99999999.99"),
    (24.0, "24.0"),
    (1e-05, "0.00001"),
    (1e16, "10000000000000000"),
    (-0.05, "-0.05"),
    (99999999, "99999999"),
    ("12.50", "12.50"),
    (u"Calefacción", u"Calefacción"),
    (u"VOKA \u2013 certificación".encode("cp1252"), u"VOKA \u2013 certificación"),
    (u"Rúa".encode("utf-8"), u"Rúa"),
    (True, "Si"),
    (["1234567VK", "7654321VK"], "1234567VK, 7654321VK"),
    ("a & b < c > d", "a & b < c > d"),
])
def test_value_rendering(valor, texto):
    xml = ArchivoXML()
    xml.IdentificacionEdificio(NombreDelEdificio=valor)
    raiz = etree.fromstring(xml.generaXML())
    assert raiz.find("IdentificacionEdificio/NombreDelEdificio").text == texto


@pytest.mark.parametrize("valor, texto", [
    (VACIO, "99999999"),          # the sentinel cannot be an integer: truncated
    (49.0, "49"),
    (-0.7, "0"),
    (12, "12"),
    ("13", "13"),                 # text is the writer's: written as given
])
def test_integer_elements_truncate_floats(valor, texto):
    xml = ArchivoXML()
    xml.DatosGeneralesyGeometria(NumeroDePlantasBajoRasante=valor,
                                 NumeroDePlantasSobreRasante=VACIO,
                                 PorcentajeSuperficieHabitableCalefactada=valor)
    xml.PorcentajeSuperficieAcristalada(SO=valor)
    raiz = etree.fromstring(xml.generaXML())
    for ruta in ("NumeroDePlantasBajoRasante", "PorcentajeSuperficieHabitableCalefactada",
                 "PorcentajeSuperficieAcristalada/SO"):
        assert raiz.find("DatosGeneralesyGeometria/" + ruta).text == texto
    # a text element keeps the float's digits
    assert raiz.find("DatosGeneralesyGeometria/NumeroDePlantasSobreRasante").text \
        == "99999999.99"
    with pytest.raises(ValueError):
        xml.PorcentajeSuperficieAcristalada(N=float("inf"))
        xml.generaXML()


def test_integer_elements_are_those_of_the_schema(shared_dir):
    """ELEMENTOS_ENTEROS names every xs:integer element of the schema."""
    ruta = os.path.join(shared_dir, "certificate-xml",
                        "DatosEnergeticosDelEdificioSchema20.xsd")
    if not os.path.exists(ruta):
        pytest.skip("official schema not available")
    xs = "{http://www.w3.org/2001/XMLSchema}"
    enteros = set()

    def recorre(nodo, padre):
        for hijo in nodo:
            nombre = padre
            if hijo.tag == xs + "element":
                if hijo.get("type") == "xs:integer":
                    enteros.add((padre, hijo.get("name")))
                nombre = hijo.get("name")
            recorre(hijo, nombre)
    recorre(etree.parse(ruta).getroot(), None)
    # the general data are a named type: its elements hang from the section
    enteros = set(("DatosGeneralesyGeometria", n) if p is None else (p, n)
                  for p, n in enteros)
    assert enteros == set(ELEMENTOS_ENTEROS)


def test_nested_values_and_cdata():
    xml = ArchivoXML()
    capa = {"CalorEspecifico": "1000.00", "Material": "EPS", "Densidad": "30.00",
            "FactorResistenciaVapor": "20.00", "Espesor": "0.0600",
            "ConductividadTermica": "0.037"}
    xml.CerramientoOpaco(Nombre="M", Capas=[capa, capa])
    xml.MedidaDeMejora(Nombre="m", Demanda={"Global": "1.00",
                                            "GlobalDiferenciaSituacionInicial": "-10.00"},
                       CalificacionDemanda={})
    imagen = "data:image/png;base64,iVBORw0KGgo="
    xml.DatosGeneralesyGeometria(Imagen=imagen, Plano=None)
    datos = xml.generaXML()
    assert b"<![CDATA[" + imagen.encode() + b"]]>" in datos
    raiz = etree.fromstring(datos)
    capas = raiz.findall("DatosEnvolventeTermica/CerramientosOpacos/Elemento/Capas/Capa")
    assert len(capas) == 2
    assert [h.tag for h in capas[0]] == [
        "Material", "Espesor", "ConductividadTermica", "Densidad",
        "FactorResistenciaVapor", "CalorEspecifico"]
    medida = raiz.find("MedidasDeMejora/Medida")
    assert textos(medida, "Demanda/GlobalDiferenciaSituacionInicial") == ["-10.00"]
    assert len(medida.find("CalificacionDemanda")) == 0
    assert raiz.find("DatosGeneralesyGeometria/Imagen").text == imagen
    assert raiz.find("DatosGeneralesyGeometria/Plano").text is None


def test_other_encoding_is_declared_and_used(tmp_path):
    xml = ArchivoXML(encoding="iso-8859-1")
    xml.IdentificacionEdificio(Municipio=u"Valdoviño", Direccion=u"Calle \u2013 1")
    destino = tmp_path / "c.xml"
    xml.grabaArchivo(str(destino))
    datos = destino.read_bytes()
    assert datos.startswith(b'<?xml version="1.0" encoding="ISO-8859-1"?>')
    assert u"Valdoviño".encode("iso-8859-1") in datos
    raiz = lee(str(destino))
    assert raiz.find("IdentificacionEdificio/Direccion").text == u"Calle \u2013 1"


@pytest.mark.parametrize("preparar, error", [
    (lambda x: None, FileNotFoundError),                     # missing folder
    (lambda x: x.EmisionesCO2(Global=float("nan")), ValueError),
    (lambda x: x.IdentificacionEdificio(Direccion=u"a\x01b"), ValueError),
])
def test_failing_save_raises_and_writes_nothing(tmp_path, preparar, error):
    xml = ArchivoXML()
    preparar(xml)
    carpeta = tmp_path / "no_existe" if error is FileNotFoundError else tmp_path
    destino = carpeta / "certificado.xml"
    with pytest.raises(error):
        xml.grabaArchivo(str(destino))
    assert not destino.exists()


def test_unknown_encoding_fails_on_save(tmp_path):
    xml = ArchivoXML(encoding="no-such-codec")
    with pytest.raises(LookupError):
        xml.grabaArchivo(str(tmp_path / "c.xml"))


# --------------------------------------------------------------------------
# calculation functions

class _C(object):
    def __init__(self, tipo, contacto, orientacion, bruta, huecos=()):
        self.tipo, self.enContactoCon, self.orientacion = tipo, contacto, orientacion
        self.superficieBruta = bruta
        self.listadoHuecos = [type("H", (), {"superficie": s})() for s in huecos]


class _I(object):
    def __init__(self, superficieCubierta=None):
        if superficieCubierta is not None:
            self.superficieCubierta = superficieCubierta


class _Grupo(object):
    def __init__(self, listado):
        self.listado = listado


ENVOLVENTE = [
    _C(u"Fachada", u"aire", "Sur", 40.0, huecos=(6.0, "4")),
    _C(u"Fachada", u"aire", "Sur", 10.0),
    _C(u"Fachada", u"aire", "Norte", 30.0, huecos=(3.0,)),
    _C(u"Fachada", u"edificio", "Oeste", 30.0),
    _C(u"Fachada", u"terreno", "Este", 20.0, huecos=(1.0,)),
    _C(u"Cubierta", u"aire", "Techo", 50.0, huecos=(2.5,)),
    _C(u"Suelo", u"terreno", "Techo", 50.0),
    _C(u"Partición Interior", u"vertical", "Este", 12.0),
]


@pytest.mark.parametrize("orientacion, esperado", [
    ("Sur", 20.0),     # (6 + 4) / (40 + 10)
    ("Norte", 10.0),
    ("Oeste", 0.0),    # party wall: no facade to outdoor air
    ("Este", 0.0),     # only a wall against the ground
    ("SE", 0.0),
    ("Techo", 5.0),    # rooflights over roof area
])
def test_glazed_share(orientacion, esperado):
    assert fx.calculoSuperficieAcristalada(
        listadoCerramientos=ENVOLVENTE, orientacion=orientacion) == \
        pytest.approx(esperado)


def test_volume_and_compactness():
    assert fx.calculoVolumenEspacioHabitable(superficie=120, altura="2.5") == 300.0
    # outside envelope: 40+10+30 facades to air, 20 against ground, 50 roof,
    # 50 slab; the party wall and the partition do not count
    assert fx.calculoCompacidad(listadoCerramientos=ENVOLVENTE,
                                volumenEspacioHabitable=400.0) == \
        pytest.approx(400.0 / 200.0)
    with pytest.raises(ValueError):
        fx.calculoCompacidad(listadoCerramientos=ENVOLVENTE[3:4],
                             volumenEspacioHabitable=400.0)
    with pytest.raises(TypeError):
        fx.calculoVolumenEspacioHabitable(120, 2.5)


@pytest.mark.parametrize("instalaciones, esperado", [
    ([], 0.0),
    ([_I(30.0)], 25.0),
    ([_I(30.0), _I("30")], 50.0),
    ([_I(100.0), _I(60.0)], 100.0),   # overlap is capped
    ([_I()], 100.0),                   # no served area: the whole building
])
def test_covered_share(instalaciones, esperado):
    assert fx.calculoPorcentajeCubiertoInstalacion(
        listadoInstalaciones=_Grupo(instalaciones), superficie=120.0) == \
        pytest.approx(esperado)
    assert fx.calculoPorcentajeCubiertoInstalacion(
        listadoInstalaciones=instalaciones, superficie=120.0) == \
        pytest.approx(esperado)


def test_covered_share_needs_an_area():
    with pytest.raises(ValueError):
        fx.calculoPorcentajeCubiertoInstalacion(listadoInstalaciones=[],
                                                superficie=0)


@pytest.mark.parametrize("extrapeninsular, cal, ref, esperado", [
    (False, 12.13, 12.82, 21.104),   # the official residential sample
    (True, 12.13, 12.82, 23.027),
    (0, 10, 0, 10.0),
    (1, 0, "10", 8.5),
])
def test_joint_demand(extrapeninsular, cal, ref, esperado):
    assert fx.calculoDemandaConjunta(extrapeninsular=extrapeninsular,
                                     ddaCal=cal, ddaRef=ref) == \
        pytest.approx(esperado)


class _ConValor(object):
    valor = "12,5"


class _ConGetValor(object):
    def getValor(self):
        return _ConValor()


@pytest.mark.parametrize("variable, esperado", [
    (60, 60.0), (0.5, 0.5), ("60", 60.0), (" 2,5 ", 2.5), ("", 0.0),
    (_ConValor(), 12.5), (_ConGetValor(), 12.5),
])
def test_getValorVariable(variable, esperado):
    assert fx.getValorVariable(variable=variable) == esperado


@pytest.mark.parametrize("variable, error", [
    ("abc", ValueError), (None, TypeError), ([1], TypeError),
])
def test_getValorVariable_rejects(variable, error):
    with pytest.raises(error):
        fx.getValorVariable(variable=variable)


# --------------------------------------------------------------------------
# conversion factors and reference lists

@pytest.mark.parametrize("combustible, provincia, extra, nren, co2", [
    (u"Gas Natural", "Madrid", False, 1.190, 0.252),
    (u"Gasóleo-C", "Madrid", False, 1.179, 0.311),
    (u"GLP", "Las Palmas", True, 1.201, 0.254),
    (u"Carbón", "León", False, 1.082, 0.472),
    (u"BiomasaDens", "Soria", False, 0.085, 0.018),
    (u"Biomasa/Renovable", "Soria", False, 0.034, 0.018),
    (u"Biocarburante", "Madrid", False, 0.085, 0.018),
    (u"Electricidad", u"Navarra", False, 1.954, 0.331),
    (u"Electricidad", u"Navarra", True, 1.954, 0.331),
    (u"Electricidad", u"Illes Balears", False, 2.968, 0.932),
    (u"Electricidad", u"Las Palmas", False, 2.924, 0.776),
    (u"Electricidad", u"Santa Cruz de Tenerife", True, 2.924, 0.776),
    (u"Electricidad", u"Ceuta", False, 2.718, 0.721),
    (u"Electricidad", u"Melilla", True, 2.718, 0.721),
])
def test_official_conversion_factors(combustible, provincia, extra, nren, co2):
    factores = funcionesCalculo.coeficienteDePasoEnergiaPrimaria(
        combustible, provincia, extra)
    assert factores[2] == nren
    assert factores[0] == pytest.approx(factores[1] + factores[2])
    assert funcionesCalculo.coeficienteDePasoEmisiones(
        combustible, provincia, extra) == co2


def test_conversion_factor_errors():
    with pytest.raises(KeyError):
        funcionesCalculo.coeficienteDePasoEnergiaPrimaria(u"Hidrógeno", "Madrid", False)
    with pytest.raises(ValueError):
        funcionesCalculo.coeficienteDePasoEmisiones(u"Electricidad", "Atlántida", True)


def test_every_province_has_its_community():
    loc = listados.Localizacion()
    assert len(listados.listadoProvincias) == 52
    comunidades = set(loc.getCCAA(p) for p in listados.listadoProvincias)
    assert len(comunidades) == 19   # 17 communities and 2 autonomous cities
    for provincia, ccaa in [
            (u"A Coruña", u"Galicia"), (u"La Coruña", u"Galicia"),
            (u"Alicante", u"Comunitat Valenciana"), (u"Bizkaia", u"País Vasco"),
            (u"alava", u"País Vasco"), (u"Illes Balears", u"Illes Balears"),
            (u"Santa Cruz de Tenerife", u"Canarias"), (u"Ceuta", u"Ceuta"),
            (u"Madrid", u"Comunidad de Madrid"), (u"Navarra", u"Comunidad Foral de Navarra")]:
        assert loc.getCCAA(provincia) == ccaa
    with pytest.raises(KeyError):
        loc.getCCAA(u"Otro")


def test_program_version_and_date(monkeypatch):
    assert isinstance(listados.programaVersion, bytes)
    assert u"\u2013" in listados.programaVersion.decode("cp1252")
    monkeypatch.setenv("QUIROVA_FECHA_ACTUAL", "05/03/2020")
    assert coeficientesZona.getFechaActualConFormatoAdecuado() == ["05", "03", "2020"]
    monkeypatch.delenv("QUIROVA_FECHA_ACTUAL")
    hoy = coeficientesZona.getFechaActualConFormatoAdecuado()
    assert len(hoy) == 3 and all(isinstance(p, str) for p in hoy)
    for nombre in ("listadoOpcionesTorreDeRefrigeracion", "listadoOpcionesVentiladores",
                   "listadoOpcionesServicioVentiladores", "listadoOpcionesBombas",
                   "listadoOpcionesServicioBombas"):
        assert all(isinstance(e[0], str) for e in getattr(listadosWeb, nombre))


# --------------------------------------------------------------------------
# rating and sample buildings

@pytest.mark.parametrize("valor, esperado", [
    (0.0, "A"), (9.99, "A"), (10.0, "B"), (35.0, "D"), (59.99, "F"),
    (60.0, "G"), (500.0, "G"),
])
def test_rating_letter(valor, esperado):
    assert datosEdificio.calificacion(valor, [10, 20, 30, 40, 50, 60]) == esperado
    assert datosEdificio.calificacion(valor, None) == "No calificable"


def test_samples_cover_every_envelope_case():
    cargas = [cargaEdificio(n) for n in EJEMPLOS]
    cerr = [c for g in cargas for c in g.edificio.datosIniciales.listadoCerramientos]
    huecos = [h for g in cargas for h in g.edificio.datosIniciales.listadoHuecos]
    puentes = [p for g in cargas for p in g.edificio.datosIniciales.puentesTermicos]
    assert set((c.tipo, c.enContactoCon) for c in cerr) == set(
        (tipo, contacto) for tipo, fila in TIPO_CERRAMIENTO.items() for contacto in fila)
    assert {"Techo", "Norte", "NE", "Este", "SE", "Sur", "SO", "Oeste", "NO"} <= \
        set(c.orientacion for c in cerr)
    assert any(c.tipo == u"Partición Interior" and c.orientacion not in
               ("Vertical", "Horizontal") for c in cerr)
    assert set(c.modoObtencion for c in cerr) == {"Conocidas", "Estimadas", "Por defecto"}
    assert set(h.__tipo__ for h in huecos) == {"HuecoConocidas", "HuecoEstimadas"}
    assert set(h.tipo for h in huecos) == {"Hueco", "Lucernario"}
    assert any(h.orientacion == "Techo" for h in huecos)
    assert any(isinstance(h.superficie, str) for h in huecos)
    assert any(isinstance(h.calculoFShueco(), str) for h in huecos)
    assert {p[5] for p in puentes} >= {"usuario_fi", "defecto", ""}
    assert any(isinstance(p[3], str) or isinstance(p[4], str) for p in puentes)
    assert any(float(p[3]) < 0 for p in puentes)
    # shares that end in exactly one half, where rounding to a whole
    # percent must go away from zero (38.5 -> 39, 14.5 -> 15)
    casa, oficinas = (g.edificio.datosIniciales for g in cargas)
    assert fx.calculoPorcentajeCubiertoInstalacion(
        listadoInstalaciones=casa.refrigeracion, superficie=casa.area) == 38.5
    assert fx.calculoSuperficieAcristalada(
        listadoCerramientos=oficinas.listadoCerramientos, orientacion="Oeste") == 14.5
    # every opening belongs to one of its building's elements
    for g in cargas:
        di = g.edificio.datosIniciales
        enCerramientos = [h for c in di.listadoCerramientos for h in c.listadoHuecos]
        assert sorted(map(id, enCerramientos)) == sorted(map(id, di.listadoHuecos))


@pytest.mark.parametrize("nombre,campo", [("vivienda_unifamiliar", "imagen"),
                                          ("edificio_terciario", "imagen"),
                                          ("edificio_terciario", "plano")])
def test_sample_pictures_are_real_pictures(nombre, campo):
    """The building's picture and plan reach the certificate unchanged: a
    PNG data URI of a drawing of a few hundred pixels, not a dot."""
    import base64
    import io
    imagen = pytest.importorskip("matplotlib.image")
    valor = getattr(cargaEdificio(nombre).edificio.datosIniciales, campo)
    prefijo = "data:image/png;base64,"
    assert valor.startswith(prefijo)
    png = base64.b64decode(valor[len(prefijo):], validate=True)
    assert len(png) < 20000
    pixeles = imagen.imread(io.BytesIO(png), format="png")
    alto, ancho = pixeles.shape[:2]
    assert 200 <= ancho <= 800 and 150 <= alto <= 600
    colores = set(map(tuple, pixeles.reshape(alto * ancho, -1).tolist()))
    assert len(colores) >= 8


def test_the_office_is_lit_per_space():
    """Each lighting system of the office lights one of its zones and bears
    its name; the power is per m2 of the space, so VEEI (W/m2 per 100 lx)
    is the power over a hundredth of the mean illuminance."""
    e = cargaEdificio("edificio_terciario").edificio
    zonas = dict((z.nombre, float(z.superficie)) for z in e.subgrupos)
    sistemas = e.datosIniciales.sistemasIluminacion
    assert [s[0] for s in sistemas] == list(zonas)
    for s in sistemas:
        assert s[1] == s[0] and float(s[9][0]) == zonas[s[0]]
        potencia, veei, iluminancia = float(s[2]), float(s[3]), float(s[9][1])
        assert 2.0 <= potencia <= 15.0
        assert veei == pytest.approx(potencia * 100.0 / iluminancia, abs=0.005)
    # the lighting's final energy, without the photovoltaic field that
    # covers part of it: W/m2 x m2 x the hours of 12 h a day, 260 days
    sin = copy.deepcopy(e)
    sin.datosIniciales.sistemasContribuciones = []
    sin.datosIniciales.contribuciones = sin.datosIniciales.getListadoContribuciones()
    r = datosEdificio.datosEdificioResultados(sin, datosIniciales=sin.datosIniciales)
    potencia = sum(float(s[2]) * zonas[s[0]] for s in sistemas)
    assert r.enFinalIlum_Electricidad == pytest.approx(
        potencia * 12 * 260 / 1000.0 / e.datosIniciales.area)
    assert 0.0 < e.datosResultados.enFinalIlum_Electricidad < r.enFinalIlum_Electricidad


_LETRAS_NIF = "TRWAGMYFPDXBNJZSQVHLCKE"
_ALFABETO_CATASTRO = u"ABCDEFGHIJKLMNÑOPQRSTUVWXYZ0123456789"


def _control_catastro(parte):
    pesos = (13, 15, 12, 5, 4, 17, 9, 21, 3, 7, 1)
    suma = sum(p * (int(c) if c.isdigit() else _ALFABETO_CATASTRO.index(c) + 1)
               for p, c in zip(pesos, parte))
    return "MQWERTYUIOPASDFGHJKLBZX"[suma % 23]


def _control_cif(digitos):
    impares = sum(sum(divmod(2 * int(c), 10)) for c in digitos[0::2])
    pares = sum(int(c) for c in digitos[1::2])
    return str((10 - (impares + pares) % 10) % 10)


@pytest.mark.parametrize("nombre", EJEMPLOS)
def test_sample_identifiers_are_well_formed(nombre):
    """What a registry validates of the administrative data: the
    certifier's NIF letter, the company's CIF control digit, the 20
    characters of every cadastral reference with their two control letters,
    five-digit postal codes of the building's and the certifier's
    provinces, and the dates as dd/mm/aaaa."""
    import re
    m = cargaEdificio(nombre)
    admin = m.datosAdmin
    nif, cif = admin[19], admin[20]
    assert re.match(r"^\d{8}[A-Z]$", nif) and nif[8] == _LETRAS_NIF[int(nif[:8]) % 23]
    assert re.match(r"^[ABCDEFGHJUV]\d{8}$", cif) and cif[8] == _control_cif(cif[1:8])
    for rc in admin[15]:
        assert re.match(u"^[0-9]{7}[A-ZÑ]{2}[0-9]{4}[A-ZÑ][0-9]{4}[A-ZÑ]{2}$", rc), rc
        assert rc[18:] == (_control_catastro(rc[:7] + rc[14:18])
                           + _control_catastro(rc[7:14] + rc[14:18])), rc
    prefijos = {"Madrid": "28", "Santa Cruz de Tenerife": "38", "Las Palmas": "35"}
    for provincia, postal in ((admin[3], admin[14]), (admin[22], admin[24])):
        assert re.match(r"^\d{5}$", postal) and postal[:2] == prefijos[provincia]
    for fecha in m.configuracionInforme[5:7]:
        assert fecha == ["", "", ""] or re.match(r"^\d{2}/\d{2}/\d{4}$", "/".join(fecha))


def test_sample_loader_returns_host_objects(muestra):
    e = muestra.edificio
    di = e.datosIniciales
    assert len(muestra.datosAdmin) == 26
    assert isinstance(muestra.datosAdmin[15], list)
    assert len(muestra.configuracionInforme) == 7
    for grupo in (di.calefaccion, di.refrigeracion, di.ACS):
        assert grupo.listado
    assert di.contribuciones.listado
    assert e.datosResultados.enPrimNoRenMostrar > 0
    assert e.datosResultadosEdifRef.ddaBrutaCal > 0
    for c in muestra.conjuntosMedidas:
        assert c.calculoInversionInicial() > 0
        assert c.datosNuevoEdificio is not e
        assert c.datosNuevoEdificio.datosResultados.enPrimNoRenMostrar >= 0
    copia = copy.deepcopy(e)
    copia.datosIniciales.listadoCerramientos.pop()
    assert len(copia.datosIniciales.listadoCerramientos) == \
        len(di.listadoCerramientos) - 1
    pickle.loads(pickle.dumps(muestra.conjuntosMedidas))
    assert cargaEdificio(muestra.ruta).edificio.programa == e.programa


def test_measure_sets_change_results():
    carga = cargaEdificio("vivienda_unifamiliar")
    r0 = carga.edificio.datosResultados
    porNombre = dict((c.nombre, c) for c in carga.conjuntosMedidas)
    assert set(carga.configuracionInforme[:3]) < set(porNombre)   # one not chosen
    mejor = porNombre["Mejora de la envolvente"].datosNuevoEdificio.datosResultados
    peor = porNombre[u"Más caudal de ventilación"].datosNuevoEdificio.datosResultados
    assert mejor.enPrimNoRenMostrar < r0.enPrimNoRenMostrar
    assert peor.ddaBrutaCal > r0.ddaBrutaCal          # a set may raise demand
    assert porNombre["Mejora de la envolvente"].calculoInversionInicial() == 16700.5
    for ruta in ("noExiste", "calefaccion.listado.7.rendimiento",
                 "cerramientos.Ninguno.U"):
        with pytest.raises((KeyError, IndexError)):
            aplicaCambios(carga.edificio, {ruta: 1})


def test_recalculation_without_contributions(muestra):
    """Removing the contribution systems from a copy, as the certificate's
    renewable section does, raises primary energy and emissions and leaves
    the original untouched."""
    e = muestra.edificio
    antes = e.datosResultados
    copia = copy.deepcopy(e)
    copia.datosIniciales.sistemasContribuciones = []
    copia.datosIniciales.contribuciones = copia.datosIniciales.getListadoContribuciones()
    copia.recargarBD(datosIniciales=copia.datosIniciales)
    assert copia.recargasBD == 1 and e.recargasBD == 0
    copia.datosGlobales = datosEdificio.datosEdificioGlobales(
        copia, datosIniciales=copia.datosIniciales)
    copia.datosResultados = datosEdificio.datosEdificioResultados(
        copia, datosIniciales=copia.datosIniciales, datosGlobales=copia.datosGlobales)
    assert copia.datosResultados.enPrimNoRenMostrar > antes.enPrimNoRenMostrar
    assert copia.datosResultados.emisionesMostrar > antes.emisionesMostrar
    assert e.datosResultados is antes
    assert e.datosIniciales.contribuciones.listado


@pytest.mark.parametrize("nombre, atributo, esperado", [
    ("vivienda_unifamiliar", "ddaBrutaRef_nota", "No calificable"),
    ("vivienda_unifamiliar", "ddaBrutaCal_nota", "B"),
    ("edificio_terciario", "ddaBrutaCal_nota", "No calificable"),
    ("edificio_terciario", "enPrimNoRenRef_nota", "No calificable"),
])
def test_sample_ratings(nombre, atributo, esperado):
    assert getattr(cargaEdificio(nombre).edificio.datosResultados, atributo) == esperado


def test_results_use_official_factors():
    r = cargaEdificio("vivienda_unifamiliar").edificio.datosResultados
    esperado = (r.enFinal_GasNatural * 1.190 + r.enFinal_Electricidad * 1.954
                + r.enFinal_BiomasaDens * 0.085)
    assert r.enPrimNoRen == pytest.approx(esperado)
    assert r.emisiones_Electricidad == pytest.approx(r.enFinal_Electricidad * 0.331)
    assert math.isclose(r.enFinalCal + r.enFinalRef + r.enFinalACS + r.enFinalIlum,
                        r.enFinalMostrar, abs_tol=0.01)


def test_translation_function_is_installed(python_subprocess):
    proc = python_subprocess("""
        import builtins
        assert not hasattr(builtins, "_")
        import moduloXML.archivoXML
        print(_(u"No se ha podido grabar el archivo .xml"))
    """)
    assert proc.stdout.strip() == u"No se ha podido grabar el archivo .xml"
