# -*- coding: utf-8 -*-
"""The certificate writer on the host's CPython 2.7: the kind of text of
every value it hands to the document (byte text for plain literals and
formatted numbers, Unicode for u"..." literals and translated messages,
the host's own kind for the host's values handed on), the saved
certificate against the official schema and against the certificate the
CPython 3 build writes for the same building (tests/certificados), on the
sample buildings and on the same buildings with their texts turned into
byte text and into ASCII."""
import copy
import io
import logging
import os
import sys
import unicodedata

import pytest

from conftest import RAIZ, SHARED

sys.path.insert(0, os.path.join(RAIZ, "tests", "certificados"))
import genera_certificados as genera  # noqa: E402

from ejemplos import EJEMPLOS, cargaEdificio  # noqa: E402
from Quirova import emisorInforme as ei  # noqa: E402

# Host texts the writer looks up or compares with its own u"..." literals:
# Python 2 tells a non-ASCII byte text from such a literal, so a host gives
# these as Unicode in every variant below.
CODIGOS = frozenset([u"Partición Interior", u"Gasóleo-C", u"Carbón"])


def _ascii(texto):
    return u"".join(c for c in unicodedata.normalize("NFKD", texto)
                    if ord(c) < 128)


def variante(valor, como, vistos=None):
    """``valor`` with every Unicode text of the host (other than CODIGOS)
    turned by ``como`` (a function of a Unicode text), through lists,
    tuples, dictionaries and the host's objects (in place: call it on a
    deep copy)."""
    if vistos is None:
        vistos = {}
    if isinstance(valor, unicode):  # noqa: F821
        return valor if valor in CODIGOS else como(valor)
    if id(valor) in vistos:
        return vistos[id(valor)]
    if isinstance(valor, list):
        vistos[id(valor)] = valor
        valor[:] = [variante(v, como, vistos) for v in valor]
    elif isinstance(valor, tuple):
        return tuple(variante(v, como, vistos) for v in valor)
    elif isinstance(valor, dict):
        vistos[id(valor)] = valor
        for k in list(valor):
            valor[k] = variante(valor[k], como, vistos)
    elif hasattr(valor, "__dict__") and type(valor).__module__ in ("modeloEdificio",):
        vistos[id(valor)] = valor
        for k, v in list(vars(valor).items()):
            setattr(valor, k, variante(v, como, vistos))
    return valor


# How each variant turns the sample's texts: Unicode as loaded, byte text in
# the host's code page (cp1252) and in UTF-8, and both kinds made ASCII.
VARIANTES = {
    "unicode": None,
    "cp1252": lambda t: t.encode("cp1252"),
    "utf8": lambda t: t.encode("utf-8"),
    "ascii_unicode": _ascii,
    "ascii_bytes": lambda t: _ascii(t).encode("ascii"),
}


def muestra_variante(nombre, clave):
    muestra = cargaEdificio(nombre)
    como = VARIANTES[clave]
    if como is not None:
        partes = copy.deepcopy((muestra.edificio, muestra.datosAdmin, muestra.conjuntosMedidas,
                                muestra.configuracionInforme))
        vistos = {}
        (muestra.edificio, muestra.datosAdmin, muestra.conjuntosMedidas,
         muestra.configuracionInforme) = [variante(p, como, vistos) for p in partes]
    return muestra


@pytest.fixture
def traduccion(monkeypatch):
    import __builtin__
    monkeypatch.setattr(__builtin__, "_", lambda texto: texto, raising=False)


def emite(tmpdir, nombre, clave):
    return genera.emite(nombre, muestra_variante(nombre, clave), str(tmpdir))


# ---- kinds of the values handed to the document ----------------------------
#
# Text fields whose value is the host's own, handed on unchanged: they keep
# the kind the host gave.  (method, keyword); "*" is every keyword.
DEL_HOST = {
    "DatosDelCertificador": {"NombreyApellidos", "NIF", "RazonSocial", "NIFEntidad",
                             "Domicilio", "Municipio", "CodigoPostal", "Provincia", "Email",
                             "Telefono", "Titulacion"},
    "IdentificacionEdificio": {"NombreDelEdificio", "Direccion", "Municipio", "CodigoPostal",
                               "Provincia", "ZonaClimatica", "AnoConstruccion",
                               "ReferenciaCatastral", "NormativaVigente"},
    "DatosGeneralesyGeometria": {"Imagen", "Plano", "VentilacionUsoResidencial"},
    "CerramientoOpaco": {"Nombre", "Orientacion"},
    "Hueco": {"Nombre", "Tipo", "Orientacion"},
    "PuenteTermico": {"Nombre", "Tipo"},
    "GeneradorDeCalefaccion": {"Nombre", "Tipo"},
    "GeneradorDeRefrigeracion": {"Nombre", "Tipo"},
    "InstalacionACS": {"Nombre", "Tipo"},
    "TorreRefrigeracion": {"Nombre"},
    "VentilacionYBombeo": {"Nombre"},
    "InstalacionIluminacion": {"Nombre"},
    "CondicionesFuncionamientoyOcupacion": {"Nombre"},
    "EnergiaRenovableTermica": {"Nombre"},
    "EnergiaRenovableElectrica": {"Nombre"},
    "MedidaDeMejora": {"Nombre", "Descripcion", "OtrosDatos"},
    # the visit date joins the host's parts as plain text: byte text of
    # byte parts, Unicode of Unicode ones
    "PruebasComprobacionesInspecciones": {"Datos", "FechaVisita"},
}
# Text fields whose value a host service gives (the option lists of
# Calculos.listadosWeb, Localizacion().getCCAA): the kind that service gives.
DEL_SERVICIO = {
    "DatosDelCertificador": {"ComunidadAutonoma"},
    "IdentificacionEdificio": {"ComunidadAutonoma"},
    "TorreRefrigeracion": {"Tipo"},
    "VentilacionYBombeo": {"Tipo", "ServicioAsociado"},
}
# Text fields the writer makes as Unicode: its u"..." literals and the
# dates it joins.  Every other text it makes is byte text.
UNICODE = {
    "DatosDelCertificador": {"Fecha"},
    "IdentificacionEdificio": {"Procedimiento"},   # the host's cp1252 bytes decoded
    "CerramientoOpaco": {"Tipo"},
    "CondicionesFuncionamientoyOcupacion": set(),   # tertiary profiles: below
    "TorreRefrigeracion": {"ServicioAsociado"},
    "ConsumoEnergiaFinal": {"Combustible"},
}


def _servicios():
    """Kind of each text the host services give, by text."""
    from Calculos import listadosWeb
    from Calculos.listados import Localizacion
    tipos = {}
    for nombre in dir(listadosWeb):
        if nombre.startswith("listado"):
            for entrada in getattr(listadosWeb, nombre):
                tipos[entrada[0]] = type(entrada[0])
    for provincia in (u"Madrid", u"Santa Cruz de Tenerife", u"Las Palmas"):
        ccaa = Localizacion().getCCAA(provincia)
        tipos[ccaa] = type(ccaa)
    return tipos


def _esperado(metodo, campo, valor, host):
    """The kind (str or unicode) the text ``valor`` of ``campo`` must have,
    ``host`` being the kind of the building's texts."""
    if campo == "Orientacion" and valor in ("Horizontal", "Vertical"):
        return str   # the writer's own, for roofs and partitions
    if (metodo, campo, valor) == ("CondicionesFuncionamientoyOcupacion", "Nombre",
                                  "Edificio Objeto"):
        return str   # the writer's own: the floor area no zone covers
    if campo in DEL_HOST.get(metodo, ()):
        return host
    if campo in DEL_SERVICIO.get(metodo, ()):
        return _servicios()[valor]
    if campo in UNICODE.get(metodo, ()):
        return unicode  # noqa: F821
    if metodo.startswith("Generador") or metodo == "InstalacionACS":
        if campo == "VectorEnergetico":
            # electricity's vector is u"Electricidad...", the fuels' plain
            return unicode if valor.startswith("Electricidad") else str  # noqa: F821
    if metodo == "CondicionesFuncionamientoyOcupacion" and campo == "PerfilDeUso":
        # the tertiary profiles are u"noresidencial-...", the housing one plain
        return unicode if valor.startswith("noresidencial") else str  # noqa: F821
    return str


def textos(valor):
    """The texts inside a value handed to the document."""
    if isinstance(valor, basestring):  # noqa: F821
        yield valor
    elif isinstance(valor, (list, tuple)):
        for v in valor:
            for t in textos(v):
                yield t
    elif isinstance(valor, dict):
        for v in valor.values():
            for t in textos(v):
                yield t


@pytest.mark.parametrize("clave", sorted(VARIANTES))
@pytest.mark.parametrize("nombre", EJEMPLOS)
def test_every_value_handed_to_the_document_has_its_kind(tmpdir, traduccion, nombre, clave):
    xml, _ = emite(tmpdir, nombre, clave)
    assert xml.logErrores == []
    host = str if clave in ("cp1252", "utf8", "ascii_bytes") else unicode  # noqa: F821
    malos = []
    for metodo, campos in xml.llamadas:
        for campo, valor in campos.items():
            # numbers stay numbers (the sentinel a float, percents whole)
            if isinstance(valor, (int, long, float)):  # noqa: F821
                continue
            for texto in textos(valor):
                # a host text that is one of CODIGOS stays Unicode in every variant
                esperado = unicode if texto in CODIGOS else _esperado(  # noqa: F821
                    metodo, campo, texto, host)
                if type(texto) is not esperado:
                    malos.append((metodo, campo, texto, type(texto).__name__))
    assert malos == []


@pytest.mark.parametrize("nombre", EJEMPLOS)
def test_the_same_values_whatever_the_kind_of_the_host_texts(tmpdir, traduccion, nombre):
    # Byte text and Unicode of the same characters give equal calls once
    # byte text is read as the document reads it (UTF-8, else cp1252).
    def llamadas(clave):
        xml, _ = emite(tmpdir.mkdir(clave), nombre, clave)
        return [(m, _normal(c)) for m, c in xml.llamadas]

    unicode_ = llamadas("unicode")
    assert llamadas("cp1252") == unicode_
    assert llamadas("utf8") == unicode_
    assert llamadas("ascii_bytes") == llamadas("ascii_unicode")


def _normal(v):
    if isinstance(v, str):
        try:
            return v.decode("utf-8")
        except UnicodeDecodeError:
            return v.decode("cp1252")
    if isinstance(v, (list, tuple)):
        return [_normal(x) for x in v]
    if isinstance(v, dict):
        return dict((k, _normal(x)) for k, x in v.items())
    return v


# ---- the saved certificate --------------------------------------------------

@pytest.fixture(scope="module")
def esquema():
    from lxml import etree
    ruta = os.path.join(SHARED, "certificate-xml", "DatosEnergeticosDelEdificioSchema20.xsd")
    return etree.XMLSchema(etree.parse(ruta))


@pytest.mark.parametrize("clave", sorted(VARIANTES))
@pytest.mark.parametrize("nombre", EJEMPLOS)
def test_the_saved_certificate_is_valid_and_the_cpython3_one(tmpdir, traduccion, esquema,
                                                             nombre, clave):
    from lxml import etree
    _, datos = emite(tmpdir, nombre, clave)
    raiz = etree.fromstring(datos)
    assert esquema.validate(raiz.getroottree()), [e.message for e in esquema.error_log]
    if clave.startswith("ascii"):
        # the same ASCII building, whatever the kind of its texts
        _, otro = emite(tmpdir.mkdir(clave), nombre,
                        "ascii_unicode" if clave == "ascii_bytes" else "ascii_bytes")
        assert datos == otro
    else:
        # byte texts are read back (UTF-8, else the host's cp1252) as the
        # same characters: the certificate CPython 3 writes for the sample
        with io.open(genera.ruta(nombre), "rb") as archivo:
            assert datos == archivo.read()


# ---- failures: the log and the translated messages --------------------------

def test_a_failed_section_logs_its_traceback_and_a_unicode_message(tmpdir, monkeypatch):
    import __builtin__
    recibidos = []

    def traduce(texto):
        recibidos.append(texto)
        return texto
    monkeypatch.setattr(__builtin__, "_", traduce, raising=False)
    muestra = cargaEdificio("vivienda_unifamiliar")
    del muestra.edificio.datosIniciales.puentesTermicos
    registros = []

    class Recoge(logging.Handler):
        def emit(self, record):
            registros.append((record.getMessage(), self.format(record)))
    manejador = Recoge()
    logging.getLogger().addHandler(manejador)
    try:
        xml, _ = genera.emite("vivienda_unifamiliar", muestra, str(tmpdir))
    finally:
        logging.getLogger().removeHandler(manejador)
    mensaje = u"No se han generado los datos de Puentes térmicos porque faltan o son incorrectos"
    assert xml.logErrores == [mensaje]
    # the message reaches the translation function as Unicode, and so the list
    assert [type(t) for t in recibidos] == [unicode]  # noqa: F821
    assert type(xml.logErrores[0]) is unicode  # noqa: F821
    # the warning carries the traceback of the failure, as logging.exception
    # in a Python 2 except block writes it
    assert len(registros) == 1
    texto, formateado = registros[0]
    assert texto == "Exception"
    assert "Traceback (most recent call last):" in formateado
    assert "AttributeError" in formateado and "puentesTermicos" in formateado
    assert "emisorInforme" in formateado
    # and nothing is left as the handled exception afterwards
    assert sys.exc_info() == (None, None, None)


def test_a_unicode_message_joins_the_host_texts_of_either_kind(tmpdir, monkeypatch):
    # A host that joins the error list with its own Unicode text, as the
    # real one shows it, works with the writer's messages.
    import __builtin__
    monkeypatch.setattr(__builtin__, "_", lambda t: t, raising=False)
    muestra = cargaEdificio("vivienda_unifamiliar")
    del muestra.edificio.datosIniciales.listadoHuecos
    xml, _ = genera.emite("vivienda_unifamiliar", muestra, str(tmpdir))
    for cabecera in (u"Avisos del edificio «Los Robles»:\n", "Avisos:\n"):
        assert (cabecera + u"\n".join(xml.logErrores)).endswith(u"incorrectos")


# ---- the writer's own texts, on small buildings -----------------------------

class R(object):
    def __init__(self, **atributos):
        self.__dict__.update(atributos)


def _cerramiento(tipo, contacto, orientacion=u"Sur"):
    return R(nombre=u"Muro ñ", tipo=tipo, enContactoCon=contacto, orientacion=orientacion,
             superficieBruta=10, U=0.5, modoObtencion=u"Estimadas")


def _generador(combustible):
    return R(combustible=combustible, potencia=10.0, rendimientoNominal=90,
             rendimiento=85, nombre=u"Gen", generador=u"Caldera", modoObtencion=u"Conocidas")


def _edificio(programa, **iniciales):
    return R(programa=programa, subgrupos=[R(nombre=u"Zona", superficie=40.0)],
             datosIniciales=R(**dict(dict(area=100.0), **iniciales)))


U, B = unicode, str  # noqa: F821
# (builder, arguments, method, {keyword: (kind, value)})
CASOS = [
    ("getCerramientosOpacos", ([],), "CerramientoOpaco",
     {"Nombre": (B, "99999999.99"), "Tipo": (U, u"Adiabatico"), "Orientacion": (B, "Vertical"),
      "ModoDeObtencion": (B, "PorDefecto")}),
    ("getCerramientosOpacos", ([_cerramiento(u"Partición Interior", u"horizontal inferior")],),
     "CerramientoOpaco",
     {"Nombre": (U, u"Muro ñ"), "Tipo": (U, u"ParticionInteriorHorizontal"),
      "Orientacion": (B, "Horizontal"), "Superficie": (B, "10.00"),
      "ModoDeObtencion": (B, "Estimado")}),
    # a host number that is a long formats as an int does
    ("getCerramientosOpacos", ([R(nombre="Muro", tipo=u"Suelo", enContactoCon=u"terreno",
                                  orientacion="Suelo", superficieBruta=long(10),  # noqa: F821
                                  U=long(2), modoObtencion="Conocidas")],),  # noqa: F821
     "CerramientoOpaco",
     {"Nombre": (B, "Muro"), "Tipo": (U, u"Suelo"), "Superficie": (B, "10.00"),
      "Transmitancia": (B, "2.00"), "Orientacion": (B, "Suelo"),
      "ModoDeObtencion": (B, "Usuario")}),
    ("getCerramientosOpacos", ([_cerramiento(u"Cubierta", u"aire", u"Techo")],),
     "CerramientoOpaco", {"Tipo": (U, u"Cubierta"), "Orientacion": (B, "Horizontal")}),
    ("getCerramientosOpacos", ([_cerramiento(u"Fachada", u"edificio", "Norte")],),
     "CerramientoOpaco", {"Tipo": (U, u"Adiabatico"), "Orientacion": (B, "Norte")}),
    ("getHuecosyLucernarios", ([],), "Hueco",
     {"Tipo": (B, "Hueco"), "Orientacion": (B, "Norte"),
      "ModoDeObtencionTransmitancia": (U, u"Estimado"),
      "ModoDeObtencionFactorSolar": (U, u"Estimado")}),
    ("getTorresRefrigeracion", ([[u"Torre", 0, 3, 0]],), "TorreRefrigeracion",
     {"Nombre": (U, u"Torre"), "ServicioAsociado": (U, u"Refrigeración"),
      "ConsumoDeEnergia": (B, "3.00")}),
    ("getGeneradoreTermicos", ([_generador(u"Electricidad")], 1,
                               _edificio("Residencial", extrapeninsular=True,
                                         provincia="Illes Balears")),
     "GeneradorDeCalefaccion",
     {"VectorEnergetico": (U, u"ElectricidadBaleares"), "PotenciaNominal": (B, "10.00"),
      "RendimientoNominal": (B, "0.90"), "ModoDeObtencion": (B, "Usuario")}),
    ("getGeneradoreTermicos", ([_generador("Electricidad")], 2,
                               _edificio("Residencial", extrapeninsular=False)),
     "GeneradorDeRefrigeracion", {"VectorEnergetico": (U, u"ElectricidadPeninsular")}),
    ("getGeneradoreTermicos", ([_generador(u"Carbón")], 0, None), "InstalacionACS",
     {"VectorEnergetico": (B, "Carbon")}),
    ("getGeneradoreTermicos", ([_generador(u"Gasóleo-C")], 0, None), "InstalacionACS",
     {"VectorEnergetico": (B, "GasoleoC")}),
    ("getCondicionesFuncionamientoyOcupacion",
     (_edificio("Terciario", tipoEdificio=u"Intensidad Media - 12h"),),
     "CondicionesFuncionamientoyOcupacion",
     {"PerfilDeUso": (U, u"noresidencial-12h-media"), "Superficie": (B, "40.00"),
      "NivelDeAcondicionamiento": (B, "Acondicionado")}),
    ("getCondicionesFuncionamientoyOcupacion", (_edificio("Residencial"),),
     "CondicionesFuncionamientoyOcupacion", {"PerfilDeUso": (B, "residencial-24h-baja")}),
    ("getPruebasComprobacionesInspecciones", ([u"", u"", u"", "Sin datos", u"", u"",
                                               ["12", "03", 2026]],),
     "PruebasComprobacionesInspecciones",
     {"FechaVisita": (B, "12/03/2026"), "Datos": (B, "Sin datos")}),
    ("getPruebasComprobacionesInspecciones", ([u"", u"", u"", u"Visita ñ", u"", u"",
                                               [u"12", "03", 2026]],),
     "PruebasComprobacionesInspecciones",
     {"FechaVisita": (U, u"12/03/2026"), "Datos": (U, u"Visita ñ")}),
    ("getPruebasComprobacionesInspecciones", ([u"", u"", u"", "x", u"", u"", [1]],),
     "PruebasComprobacionesInspecciones", {"FechaVisita": (B, "-")}),
    ("getDatosPersonalizados", (), "DatosPersonalizados",
     {"Aplicacion": (B, "VOKA"), "FechaGeneracion": (B, genera.FECHA)}),
]


@pytest.mark.parametrize("builder, args, metodo, esperado", CASOS,
                         ids=["%s-%d" % (c[0], i) for i, c in enumerate(CASOS)])
def test_the_writers_texts_have_their_kind(monkeypatch, builder, args, metodo, esperado):
    from moduloXML.archivoXML import ArchivoXML
    monkeypatch.setenv("QUIROVA_FECHA_ACTUAL", genera.FECHA)
    xml = ArchivoXML(encoding="utf-8")
    getattr(ei, builder)(xml, *args)
    llamadas = [c for m, c in xml.llamadas if m == metodo]
    assert llamadas
    obtenido = dict((k, (type(llamadas[0][k]), llamadas[0][k])) for k in esperado)
    assert obtenido == esperado
    # and the document writes them
    xml.generaXML()


def test_whole_percents_are_int_not_long(tmpdir, traduccion):
    # round() of Python 2 gives a float and int() of it an int: a percent
    # written as a long would print as 100L in a host's %r.
    xml, _ = emite(tmpdir, "vivienda_unifamiliar", "unicode")
    enteros = [(m, k, v) for m, c in xml.llamadas for k, v in c.items()
               if isinstance(v, (int, long)) and not isinstance(v, bool)]  # noqa: F821
    assert enteros and all(type(v) is int for _, _, v in enteros), enteros


@pytest.mark.parametrize("proyecto, salida", [
    ("casa.vok", "casa.xml"),
    (u"casa ñ.VOK", u"casa ñ.xml"),
    (u"casa ñ.vok".encode("utf-8"), u"casa ñ.xml".encode("utf-8")),
])
def test_the_certificate_goes_next_to_the_project_in_the_kind_of_its_path(
        tmpdir, traduccion, proyecto, salida):
    muestra = cargaEdificio("vivienda_unifamiliar")
    carpeta = str(tmpdir) if isinstance(proyecto, str) else unicode(str(tmpdir))  # noqa: F821
    guardados = []
    from moduloXML.archivoXML import ArchivoXML
    original = ArchivoXML.grabaArchivo

    def grabaArchivo(self, filename):
        guardados.append(filename)
        return original(self, filename)
    try:
        ArchivoXML.grabaArchivo = grabaArchivo
        xml = ei.emisorInforme(os.path.join(carpeta, proyecto), muestra.edificio,
                               muestra.datosAdmin, muestra.conjuntosMedidas,
                               muestra.configuracionInforme, "CertificacionNuevo")
    finally:
        ArchivoXML.grabaArchivo = original
    assert xml.logErrores == []
    assert guardados == [os.path.join(carpeta, salida)]
    assert type(guardados[0]) is type(proyecto)
    assert os.path.exists(guardados[0])
