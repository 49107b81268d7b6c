"""Certifier, identification, personalised data, tests and inspections."""
import copy

import pytest

from Quirova import emisorInforme as ei
from emisor_dobles import Documento, Localizacion, datos_admin, edificio, sin


@pytest.fixture(autouse=True)
def host(monkeypatch):
    """The host's location service and version, replaced on the module."""
    monkeypatch.setattr(ei, "Localizacion", Localizacion)
    monkeypatch.setattr(ei, "programaVersion", u"VOK 2.3 (Certificación)".encode("cp1252"))
    monkeypatch.setattr(ei, "getFechaActualConFormatoAdecuado", lambda: ("9", "1", "2026"))


def test_certifier_fields_in_order():
    da = datos_admin()
    antes = copy.deepcopy(da)
    xml = Documento()
    assert ei.getDatosDelCertificador(xml, da, u"5/3/2020") is None
    assert xml.llamadas == [("DatosDelCertificador", dict(
        NombreyApellidos="dA11", NIF="dA19", RazonSocial="dA10", NIFEntidad="dA20",
        Domicilio="dA21", Municipio="dA23", CodigoPostal="dA24", Provincia="dA22",
        ComunidadAutonoma="CCAA de dA22", Email="dA13", Telefono="dA12",
        Titulacion="dA25", Fecha=u"5/3/2020"))]
    assert list(xml.llamadas[0][1]) == [
        "NombreyApellidos", "NIF", "RazonSocial", "NIFEntidad", "Domicilio", "Municipio",
        "CodigoPostal", "Provincia", "ComunidadAutonoma", "Email", "Telefono",
        "Titulacion", "Fecha"]
    assert da == antes


def test_certifier_values_pass_unchanged():
    da = datos_admin()
    da[11], da[24] = u"  Ana Pérez ", 46001
    xml = Documento()
    ei.getDatosDelCertificador(xml=xml, datosAdmin=da)
    kw = xml.de("DatosDelCertificador")[0]
    assert kw["NombreyApellidos"] == u"  Ana Pérez " and kw["CodigoPostal"] == 46001
    assert kw["Fecha"] == ""     # default date


@pytest.mark.parametrize("n", [0, 20, 25])
def test_short_admin_list_fails_the_certifier(n):
    xml = Documento()
    with pytest.raises(IndexError):
        ei.getDatosDelCertificador(xml, datos_admin(n), "1/1/2020")
    assert xml.llamadas == []


def test_failing_location_service_fails_the_section(monkeypatch):
    class Rota(object):
        def getCCAA(self, provincia):
            raise KeyError(provincia)
    monkeypatch.setattr(ei, "Localizacion", Rota)
    xml = Documento()
    with pytest.raises(KeyError):
        ei.getDatosDelCertificador(xml, datos_admin(), "")
    assert xml.llamadas == []


def test_identification_fields_in_order():
    da = datos_admin(16)
    da[15] = ["1234567AB1234C0001XY", "7654321"]
    obj = edificio()
    xml = Documento()
    assert ei.getIdentificacionEdificio(xml, obj, da) is None
    assert list(xml.de("IdentificacionEdificio")[0].items()) == [
        ("NombreDelEdificio", "dA0"), ("Direccion", "dA1"), ("Municipio", "dA2"),
        ("CodigoPostal", "dA14"), ("Provincia", "dA3"), ("ComunidadAutonoma", "CCAA de dA3"),
        ("ZonaClimatica", "C3"), ("AnoConstruccion", 2019),
        ("ReferenciaCatastral", ["1234567AB1234C0001XY", "7654321"]),
        ("TipoDeEdificio", "ViviendaUnifamiliar"), ("NormativaVigente", "CTE 2019"),
        ("Procedimiento", u"VOK 2.3 (Certificación)"),
        ("AlcanceInformacionXML", "CertificacionExistente")]
    assert xml.de("IdentificacionEdificio")[0]["ReferenciaCatastral"] is da[15]


@pytest.mark.parametrize("posicion2,municipio", [("Otro", "dA4"), ("otro", "otro"),
                                                 ("Otro ", "Otro "), ("Valencia", "Valencia")])
def test_identification_municipality(posicion2, municipio):
    da = datos_admin(16)
    da[2] = posicion2
    xml = Documento()
    ei.getIdentificacionEdificio(xml, edificio(), da, "CertificacionVerificacionExistente")
    kw = xml.de("IdentificacionEdificio")[0]
    assert kw["Municipio"] == municipio
    assert kw["AlcanceInformacionXML"] == "CertificacionVerificacionExistente"


@pytest.mark.parametrize("programa,tipo,uso,esperado", [
    ("Residencial", u"Unifamiliar", None, "ViviendaUnifamiliar"),
    ("Residencial", u"Bloque de Viviendas", None, "BloqueDeViviendaCompleto"),
    ("Residencial", u"Vivienda individual", None, "ViviendaIndividualEnBloque"),
    ("Residencial", u"unifamiliar", None, "ViviendaIndividualEnBloque"),
    ("Residencial", "", None, "ViviendaIndividualEnBloque"),
    ("Terciario", None, u"Edificio completo", "EdificioUsoTerciario"),
    ("Terciario", None, u"Local", "LocalUsoTerciario"),
    ("residencial", None, u"Edificio completo", "EdificioUsoTerciario"),
    (None, None, u"edificio completo", "LocalUsoTerciario"),
])
def test_building_type(programa, tipo, uso, esperado):
    obj = edificio(programa, tipoEdificio=tipo, tipoUsoTerciario=uso)
    # only the attribute of the building's use is read
    obj.datosIniciales = sin(obj.datosIniciales,
                             "tipoUsoTerciario" if uso is None else "tipoEdificio")
    xml = Documento()
    ei.getIdentificacionEdificio(xml, obj, datos_admin(16))
    assert xml.de("IdentificacionEdificio")[0]["TipoDeEdificio"] == esperado


@pytest.mark.parametrize("version,texto", [
    (u"VOK 2.3 ñ".encode("cp1252"), u"VOK 2.3 ñ"),
    (b"VOK \x80 \x93x\x94", u"VOK € “x”"),
    (bytearray(b"VOK"), u"VOK"),
    (u"VOK 2.3 ñ", u"VOK 2.3 ñ"),
])
def test_procedure_text_from_host_version(monkeypatch, version, texto):
    monkeypatch.setattr(ei, "programaVersion", version)
    xml = Documento()
    ei.getIdentificacionEdificio(xml, edificio(), datos_admin(16))
    assert xml.de("IdentificacionEdificio")[0]["Procedimiento"] == texto


@pytest.mark.parametrize("version,error", [(None, TypeError), (b"\x81", UnicodeDecodeError)])
def test_bad_host_version_fails_the_section(monkeypatch, version, error):
    monkeypatch.setattr(ei, "programaVersion", version)
    xml = Documento()
    with pytest.raises(error):
        ei.getIdentificacionEdificio(xml, edificio(), datos_admin(16))
    assert xml.llamadas == []


@pytest.mark.parametrize("obj,da,error", [
    (edificio(), datos_admin(15), IndexError),
    (edificio(), datos_admin(2), IndexError),
    (None, datos_admin(16), AttributeError),
    (sin(edificio(), "datosIniciales"), datos_admin(16), AttributeError),
])
def test_identification_failures_write_nothing(obj, da, error):
    xml = Documento()
    with pytest.raises(error):
        ei.getIdentificacionEdificio(xml, obj, da)
    assert xml.llamadas == []


def test_personalised_data(monkeypatch):
    xml = Documento()
    assert ei.getDatosPersonalizados(xml) is None
    assert xml.llamadas == [("DatosPersonalizados", dict(Aplicacion="VOKA",
                                                          FechaGeneracion="9/1/2026"))]
    monkeypatch.setattr(ei, "getFechaActualConFormatoAdecuado", lambda: [15, 12, b"2026"])
    ei.getDatosPersonalizados(xml)
    assert xml.de("DatosPersonalizados")[1]["FechaGeneracion"] == "15/12/2026"


@pytest.mark.parametrize("fecha,error", [(("9", "1"), ValueError), ("912", TypeError),
                                         (("9", "1", "2026", "x"), ValueError),
                                         (None, TypeError)])
def test_personalised_data_needs_three_date_parts(monkeypatch, fecha, error):
    monkeypatch.setattr(ei, "getFechaActualConFormatoAdecuado", lambda: fecha)
    xml = Documento()
    with pytest.raises(error):
        ei.getDatosPersonalizados(xml)
    assert xml.llamadas == []


@pytest.mark.parametrize("llamada", [lambda: ei.getDatosPersonalizados(xml=Documento()),
                                     lambda: ei.getDatosPersonalizados(),
                                     lambda: ei.getDatosPersonalizados(Documento(), 1)])
def test_personalised_data_takes_one_positional_argument(llamada):
    with pytest.raises(TypeError):
        llamada()


@pytest.mark.parametrize("visita,fecha", [
    ([1, 2, 2020], "1/2/2020"),
    (["01", "02", "2020", "extra"], "01/02/2020"),
    (["", "", ""], "//"),
    ([], "-"),
    (["1", "2"], "-"),
    (None, "-"),
    ("1/2/2020", "-"),      # a text is not cut into characters
])
def test_inspections_visit_date(visita, fecha):
    conf = ["a", "b", "c", u"Ensayo de estanqueidad", None, ["", "", ""], visita]
    antes = copy.deepcopy(conf)
    xml = Documento()
    assert ei.getPruebasComprobacionesInspecciones(xml, conf) is None
    assert xml.llamadas == [("PruebasComprobacionesInspecciones",
                             dict(FechaVisita=fecha, Datos=u"Ensayo de estanqueidad"))]
    assert conf == antes


def test_inspections_without_visit_position():
    xml = Documento()
    ei.getPruebasComprobacionesInspecciones(xml, configuracionInforme=["a", "b", "c", "texto"])
    assert xml.de("PruebasComprobacionesInspecciones") == [dict(FechaVisita="-", Datos="texto")]


@pytest.mark.parametrize("conf", [[], ["a", "b", "c"]])
def test_inspections_need_the_report_settings(conf):
    xml = Documento()
    with pytest.raises(IndexError):
        ei.getPruebasComprobacionesInspecciones(xml, conf)
    with pytest.raises(IndexError):
        ei.getPruebasComprobacionesInspecciones(xml)
    assert xml.llamadas == []
