# -*- coding: utf-8 -*-
"""Certificate document of the host: collects the sections of the energy
performance certificate and saves them as XML in the layout of the official
format "DatosEnergeticosDelEdificio", version 2.0.

The content writer calls one method per element (``DatosDelCertificador``,
``CerramientoOpaco``, ``Hueco``, ...), always with keyword arguments named
after the XML elements.  The document

* records every call in ``llamadas`` as ``(nombreMetodo, campos)``, in call
  order, so the calls can be inspected without reading the file; ``campos``
  holds the values themselves, as given, so their kind (byte text or
  Unicode on CPython 2, int or long, float ...) can be checked too;
* places each call in the certificate tree: list-like sections (opaque
  elements, openings, generators, spaces, measures, visits ...) get a new
  element per call; single sections (certifier, identification, demand,
  ratings ...) are one element, and further calls add or replace fields in
  it, so the rating letters that arrive one keyword per call end up in one
  element;
* writes the tree with ``grabaArchivo(filename)``, each element's fields in
  the official schema's order, whatever the order of the keywords.

Values are kept as given and turned into text when the file is written: text unchanged (byte text is decoded as UTF-8,
or Windows-1252 when it is not UTF-8), integers in decimal, floats in plain
fixed notation with their shortest exact digits (99999999.99 stays
99999999.99), dictionaries and the layer list ``Capas`` as nested elements,
lists of plain values as comma-separated text.

Elements the official schema types as integers (the number of floors below
ground and the percentages, ``ELEMENTOS_ENTEROS``) cannot hold a fraction:
a float given for one of them is written truncated toward zero, the way
the writer itself turns the empty-value sentinel into an integer, so the
sentinel 99999999.99 is written 99999999 and 49.0 is written 49.  Text
and integers given for them are written as given.
"""
import decimal
import math
import re
import sys

# The interpreter's Unicode text and integer types (CPython 2: unicode,
# int and long).
if sys.version_info[0] >= 3:
    _TEXTO = str
    _ENTEROS = (int,)
else:
    _TEXTO = unicode  # noqa: F821
    _ENTEROS = (int, long)  # noqa: F821


def _finito(valor):
    return not (math.isinf(valor) or math.isnan(valor))

__all__ = ["ArchivoXML", "SECCIONES", "VECTORES_ENERGETICOS",
           "ELEMENTOS_ENTEROS"]

RAIZ = "DatosEnergeticosDelEdificio"
VERSION = "2.0"

VECTORES_ENERGETICOS = (
    "GasNatural", "GasoleoC", "GLP", "Carbon", "BiomasaPellet", "BiomasaOtros",
    "ElectricidadPeninsular", "ElectricidadBaleares", "ElectricidadCanarias",
    "ElectricidadCeutayMelilla", "Biocarburante",
)
_SERVICIOS = ("Global", "Calefaccion", "Refrigeracion", "ACS", "Iluminacion")
_ESCALA = ("A", "B", "C", "D", "E", "F")
_GENERADOR = ("Nombre", "Tipo", "PotenciaNominal", "RendimientoNominal",
              "RendimientoEstacional", "VectorEnergetico", "ModoDeObtencion")
_SISTEMA_CONSUMO = ("Nombre", "Tipo", "ServicioAsociado", "ConsumoDeEnergia")
_CALIFICACION = ("Global", "Calefaccion", "Refrigeracion", "ACS", "Iluminacion")
_DEMANDA_REF = ("Global", "Calefaccion", "Refrigeracion", "ACS", "Conjunta",
                "Calefaccion08", "Refrigeracion08", "Conjunta08")

# Section methods: method name -> (path of the parent element, element name,
# kind, accepted keywords).  Kind "lista" adds an element per call, "unico"
# keeps one element per document and merges the fields of every call,
# "vector" keeps one element per energy vector (keyword ``Combustible``).
# Accepted keywords ``None`` means any.
SECCIONES = {
    # certifier, identification, tests and personalised data
    "DatosDelCertificador": ((), "DatosDelCertificador", "unico", (
        "NombreyApellidos", "NIF", "RazonSocial", "NIFEntidad", "Domicilio",
        "Municipio", "CodigoPostal", "Provincia", "ComunidadAutonoma", "Email",
        "Telefono", "Titulacion", "Fecha")),
    "IdentificacionEdificio": ((), "IdentificacionEdificio", "unico", (
        "NombreDelEdificio", "Direccion", "Municipio", "CodigoPostal",
        "Provincia", "ComunidadAutonoma", "ZonaClimatica", "AnoConstruccion",
        "ReferenciaCatastral", "TipoDeEdificio", "NormativaVigente",
        "Procedimiento", "AlcanceInformacionXML")),
    "PruebasComprobacionesInspecciones": (
        ("PruebasComprobacionesInspecciones",), "Visita", "lista",
        ("FechaVisita", "Datos")),
    "DatosPersonalizados": ((), "DatosPersonalizados", "unico", None),
    # general data and geometry
    "DatosGeneralesyGeometria": ((), "DatosGeneralesyGeometria", "unico", (
        "NumeroDePlantasSobreRasante", "NumeroDePlantasBajoRasante",
        "SuperficieHabitable", "VolumenEspacioHabitable", "Compacidad",
        "PorcentajeSuperficieHabitableCalefactada",
        "PorcentajeSuperficieHabitableRefrigerada", "Imagen", "Plano",
        "DensidadFuentesInternas", "VentilacionUsoResidencial",
        "VentilacionTotal", "DemandaDiariaACS")),
    "PorcentajeSuperficieAcristalada": (
        ("DatosGeneralesyGeometria",), "PorcentajeSuperficieAcristalada",
        "unico", ("N", "NE", "E", "SE", "S", "SO", "O", "NO")),
    # envelope
    "CerramientoOpaco": (("DatosEnvolventeTermica", "CerramientosOpacos"),
                         "Elemento", "lista", (
        "Nombre", "Tipo", "Superficie", "Orientacion", "Transmitancia",
        "ModoDeObtencion", "Capas")),
    "Hueco": (("DatosEnvolventeTermica", "HuecosyLucernarios"), "Elemento",
              "lista", (
        "Nombre", "Tipo", "Superficie", "Orientacion", "Transmitancia",
        "FactorSolar", "ModoDeObtencionTransmitancia",
        "ModoDeObtencionFactorSolar")),
    "PuenteTermico": (("DatosEnvolventeTermica", "PuentesTermicos"),
                      "Elemento", "lista", (
        "Nombre", "Tipo", "Longitud", "Transmitancia", "ModoDeObtencion")),
    # thermal installations
    "datosInstalacionesTermicas": ((), "InstalacionesTermicas", "unico", ()),
    "GeneradorDeCalefaccion": (
        ("InstalacionesTermicas", "GeneradoresDeCalefaccion"), "Generador",
        "lista", _GENERADOR),
    "GeneradorDeRefrigeracion": (
        ("InstalacionesTermicas", "GeneradoresDeRefrigeracion"), "Generador",
        "lista", _GENERADOR),
    "InstalacionACS": (("InstalacionesTermicas", "InstalacionesACS"),
                       "Instalacion", "lista", _GENERADOR),
    "TorreRefrigeracion": (("InstalacionesTermicas", "TorresyRefrigeracion"),
                           "Sistema", "lista", _SISTEMA_CONSUMO),
    "VentilacionYBombeo": (("InstalacionesTermicas", "VentilacionyBombeo"),
                           "Sistema", "lista", _SISTEMA_CONSUMO),
    # lighting and operating conditions
    "PotenciaTotalInstaladaIluminacion": ((), "InstalacionesIluminacion",
                                          "unico", ("PotenciaTotalInstalada",)),
    "InstalacionIluminacion": (("InstalacionesIluminacion",), "Espacio",
                               "lista", (
        "Nombre", "PotenciaInstalada", "VEEI", "IluminanciaMedia",
        "ModoDeObtencion")),
    "CondicionesFuncionamientoyOcupacion": (
        ("CondicionesFuncionamientoyOcupacion",), "Espacio", "lista", (
            "Nombre", "Superficie", "NivelDeAcondicionamiento", "PerfilDeUso")),
    # renewable energy
    "EnergiaRenovable": ((), "EnergiasRenovables", "unico", (
        "ReduccionGlobalEnergiaPrimariaNoRenovable",
        "ReduccionGlobalEmisionesCO2")),
    "EnergiaRenovableTermica": (("EnergiasRenovables", "Termica"), "Sistema",
                                "lista", (
        "Nombre", "ConsumoFinalCalefaccion", "ConsumoFinalRefrigeracion",
        "ConsumoFinalACS", "DemandaACS")),
    "EnergiaRenovableElectrica": (("EnergiasRenovables", "Electrica"),
                                  "Sistema", "lista", (
        "Nombre", "EnergiaGeneradaAutoconsumida")),
    # demand, consumption and emissions
    "DemandaEdificioObjeto": (("Demanda",), "EdificioObjeto", "unico",
                              _DEMANDA_REF + ("Ahorro08",)),
    "DemandaEdificioDeReferencia": (("Demanda",), "EdificioDeReferencia",
                                    "unico", _DEMANDA_REF),
    "ConsumoFactoresdePasoFinalAPrimariaNoRenovable": (
        ("Consumo", "FactoresdePaso"), "FinalAPrimariaNoRenovable", "unico",
        VECTORES_ENERGETICOS),
    "ConsumoFactoresdePasoFinalAEmisiones": (
        ("Consumo", "FactoresdePaso"), "FinalAEmisiones", "unico",
        VECTORES_ENERGETICOS),
    "ConsumoEnergiaFinal": (("Consumo", "EnergiaFinalVectores"), None,
                            "vector", ("Combustible",) + _SERVICIOS),
    "ConsumoEnergiaPrimariaNoRenovable": (("Consumo",),
                                          "EnergiaPrimariaNoRenovable",
                                          "unico", _SERVICIOS),
    "EmisionesCO2": ((), "EmisionesCO2", "unico", _SERVICIOS + (
        "ConsumoElectrico", "ConsumoOtros", "TotalConsumoElectrico",
        "TotalConsumoOtros")),
    # rating
    "CalificacionDemanda": (("Calificacion",), "Demanda", "unico",
                            ("Calefaccion", "Refrigeracion")),
    "CalificacionEnergiaPrimariaNoRenovable": (
        ("Calificacion",), "EnergiaPrimariaNoRenovable", "unico", _CALIFICACION),
    "CalificacionEmisionesCO2": (("Calificacion",), "EmisionesCO2", "unico",
                                 _CALIFICACION),
    "EscalaDemandaCalefaccion": (("Calificacion", "Demanda"),
                                 "EscalaCalefaccion", "unico", _ESCALA),
    "EscalaDemandaRefrigeracion": (("Calificacion", "Demanda"),
                                   "EscalaRefrigeracion", "unico", _ESCALA),
    "EscalaEnPrimNoRen": (("Calificacion", "EnergiaPrimariaNoRenovable"),
                          "EscalaGlobal", "unico", _ESCALA),
    "EscalaEmisiones": (("Calificacion", "EmisionesCO2"), "EscalaGlobal",
                        "unico", _ESCALA),
    # improvement measures
    "MedidaDeMejora": (("MedidasDeMejora",), "Medida", "lista", (
        "Nombre", "Descripcion", "CosteEstimado", "OtrosDatos", "Demanda",
        "CalificacionDemanda", "EnergiaFinal", "EnergiaPrimariaNoRenovable",
        "CalificacionEnergiaPrimariaNoRenovable", "EmisionesCO2",
        "CalificacionEmisionesCO2")),
}

# Order of the children of an element in the written file, by the element's
# path.  Elements not listed keep the order in which they arrived, after the
# listed ones.  The official format fixes the order of the rating scales,
# the lighting section and the layers; everywhere else the order follows
# the official documentation for readability.
_ORDEN_RUTA = {
    (): ("DatosDelCertificador", "IdentificacionEdificio",
         "DatosGeneralesyGeometria", "DatosEnvolventeTermica",
         "InstalacionesTermicas", "InstalacionesIluminacion",
         "CondicionesFuncionamientoyOcupacion", "EnergiasRenovables",
         "Demanda", "Consumo", "EmisionesCO2", "Calificacion",
         "MedidasDeMejora", "PruebasComprobacionesInspecciones",
         "DatosPersonalizados"),
    ("DatosGeneralesyGeometria",): SECCIONES["DatosGeneralesyGeometria"][3][:7]
    + ("PorcentajeSuperficieAcristalada",)
    + SECCIONES["DatosGeneralesyGeometria"][3][7:],
    ("DatosPersonalizados",): ("Aplicacion", "FechaGeneracion"),
    ("DatosEnvolventeTermica",): ("CerramientosOpacos", "HuecosyLucernarios",
                                  "PuentesTermicos"),
    ("InstalacionesTermicas",): (
        "GeneradoresDeCalefaccion", "GeneradoresDeRefrigeracion",
        "InstalacionesACS", "SistemasSecundariosCalefaccionRefrigeracion",
        "TorresyRefrigeracion", "VentilacionyBombeo"),
    ("InstalacionesIluminacion",): ("PotenciaTotalInstalada", "Espacio"),
    ("EnergiasRenovables",): ("ReduccionGlobalEnergiaPrimariaNoRenovable",
                              "ReduccionGlobalEmisionesCO2", "Termica",
                              "Electrica"),
    ("Demanda",): ("EdificioObjeto", "EdificioDeReferencia", "Exigencias"),
    ("Consumo",): ("FactoresdePaso", "EnergiaFinalVectores",
                   "EnergiaPrimariaNoRenovable", "Exigencias"),
    ("Consumo", "FactoresdePaso"): ("FinalAPrimariaNoRenovable",
                                    "FinalAEmisiones"),
    ("Consumo", "FactoresdePaso", "FinalAPrimariaNoRenovable"):
        VECTORES_ENERGETICOS,
    ("Consumo", "FactoresdePaso", "FinalAEmisiones"): VECTORES_ENERGETICOS,
    ("Consumo", "EnergiaFinalVectores"): VECTORES_ENERGETICOS,
    ("Calificacion",): ("Demanda", "EnergiaPrimariaNoRenovable",
                        "EmisionesCO2"),
    ("Calificacion", "Demanda"): ("Calefaccion", "Refrigeracion",
                                  "EscalaCalefaccion", "EscalaRefrigeracion"),
    ("Calificacion", "EnergiaPrimariaNoRenovable"): _CALIFICACION
    + ("EscalaGlobal",),
    ("Calificacion", "EmisionesCO2"): _CALIFICACION + ("EscalaGlobal",),
}
# Every section element writes its fields in the order of its keywords in
# SECCIONES, which is the official schema's, and the measures' value
# dictionaries in the schema's order too: CPython 2 hands keyword arguments
# (and the writer's dictionaries) over in no fixed order, and the file must
# not depend on the order in which the fields arrive.
_MEDIDA_VALORES = ("Global", "GlobalDiferenciaSituacionInicial", "Calefaccion",
                   "Refrigeracion", "ACS", "Iluminacion")
for _ruta, _elemento, _tipo, _campos in SECCIONES.values():
    if not _campos:
        continue
    if _tipo == "vector":
        for _vector in VECTORES_ENERGETICOS:
            _ORDEN_RUTA.setdefault(_ruta + (_vector,), _campos[1:])
    else:
        _ORDEN_RUTA.setdefault(_ruta + (_elemento,), _campos)
for _campo in ("Demanda", "CalificacionDemanda", "EnergiaFinal",
               "EnergiaPrimariaNoRenovable",
               "CalificacionEnergiaPrimariaNoRenovable", "EmisionesCO2",
               "CalificacionEmisionesCO2"):
    _ORDEN_RUTA[("MedidasDeMejora", "Medida", _campo)] = _MEDIDA_VALORES
del _ruta, _elemento, _tipo, _campos, _vector, _campo

# The same, by the element's own name wherever it stands.
_ORDEN_NOMBRE = {
    "EscalaGlobal": _ESCALA,
    "EscalaCalefaccion": _ESCALA,
    "EscalaRefrigeracion": _ESCALA,
    "Capa": ("Material", "Espesor", "ConductividadTermica",
             "ResistenciaTermica", "Densidad", "FactorResistenciaVapor",
             "CalorEspecifico"),
}
# Elements of type xs:integer in the official schema, by the end of their
# path: a float given for them is written truncated toward zero.
ELEMENTOS_ENTEROS = frozenset(
    [("DatosGeneralesyGeometria", "NumeroDePlantasBajoRasante"),
     ("DatosGeneralesyGeometria", "PorcentajeSuperficieHabitableCalefactada"),
     ("DatosGeneralesyGeometria", "PorcentajeSuperficieHabitableRefrigerada")]
    + [("PorcentajeSuperficieAcristalada", o)
       for o in ("N", "NE", "E", "SE", "S", "SO", "O", "NO")])

# Lists whose items are written as nested elements of this name.
_ELEMENTO_DE_LISTA = {"Capas": "Capa"}

_CARACTERES_NO_XML = re.compile(
    u"[\x00-\x08\x0b\x0c\x0e-\x1f\ufffe\uffff\ud800-\udfff]")


_SIN_VALOR = object()


class _Nodo(object):
    """One element of the certificate tree: a name and either children or
    a value as the host gave it (turned into text or nested elements when
    the file is written)."""

    __slots__ = ("nombre", "valor", "texto", "hijos")

    def __init__(self, nombre, valor=_SIN_VALOR):
        self.nombre = nombre
        self.valor = valor
        self.texto = None
        self.hijos = []

    def busca(self, nombre):
        for hijo in self.hijos:
            if hijo.nombre == nombre:
                return hijo
        return None

    def hijo(self, nombre):
        """The first child of that name, created when missing."""
        hijo = self.busca(nombre)
        if hijo is None:
            hijo = _Nodo(nombre)
            self.hijos.append(hijo)
        return hijo

    def ponCampo(self, nombre, valor):
        """Sets the field ``nombre`` to ``valor``; a field already present
        is replaced in place."""
        nuevo = _Nodo(nombre, valor)
        for i, hijo in enumerate(self.hijos):
            if hijo.nombre == nombre:
                self.hijos[i] = nuevo
                return
        self.hijos.append(nuevo)

    def expandido(self, ruta=()):
        """This element (at ``ruta``) with its value turned into text or
        children."""
        if self.valor is _SIN_VALOR:
            return self
        nodo = _Nodo(self.nombre)
        _rellena(nodo, self.valor, ruta)
        return nodo


def _texto(valor):
    """Text of a plain value as written in the certificate."""
    if valor is None:
        return u""
    if isinstance(valor, bool):
        return u"Si" if valor else u"No"
    if isinstance(valor, bytes):
        try:
            return valor.decode("utf-8")
        except UnicodeDecodeError:
            return valor.decode("cp1252")
    if isinstance(valor, _TEXTO):
        return valor
    if isinstance(valor, _ENTEROS):
        return _TEXTO(valor)
    if isinstance(valor, float):
        if not _finito(valor):
            raise ValueError("valor no numérico en el certificado: %r" % valor)
        texto = format(decimal.Decimal(repr(valor)), "f")
        return _TEXTO(texto)
    if isinstance(valor, decimal.Decimal):
        if not valor.is_finite():
            raise ValueError("valor no numérico en el certificado: %r" % valor)
        return _TEXTO(format(valor, "f"))
    return _TEXTO(valor)


def _entero(valor):
    """Text of a value of an integer element: a float (or decimal)
    truncated toward zero, anything else as ``_texto`` writes it."""
    if isinstance(valor, (float, decimal.Decimal)) and not isinstance(valor, bool):
        if isinstance(valor, float) and not _finito(valor):
            raise ValueError("valor no numérico en el certificado: %r" % valor)
        return str(int(valor))
    return _texto(valor)


def _esCompuesto(valor):
    return isinstance(valor, (dict, list, tuple))


def _rellena(nodo, valor, ruta=()):
    """Puts ``valor`` into ``nodo`` (at ``ruta``): text, or nested elements
    for dictionaries and for lists of records."""
    if ruta[-2:] in ELEMENTOS_ENTEROS and not _esCompuesto(valor):
        nodo.texto = _entero(valor)
    elif isinstance(valor, dict):
        for clave, sub in valor.items():
            nodo.ponCampo(_texto(clave), sub)
    elif isinstance(valor, (list, tuple)):
        nombreElemento = _ELEMENTO_DE_LISTA.get(nodo.nombre)
        if nombreElemento is None and any(_esCompuesto(v) for v in valor):
            nombreElemento = "Elemento"
        if nombreElemento is None:
            nodo.texto = u", ".join(_texto(v) for v in valor)
        else:
            for sub in valor:
                nodo.hijos.append(_Nodo(nombreElemento, sub))
    else:
        nodo.texto = _texto(valor)


def _escapa(texto, nombre):
    if _CARACTERES_NO_XML.search(texto):
        raise ValueError(
            "el elemento %s contiene caracteres que no admite XML" % nombre)
    if texto.startswith(u"data:") and u"]]>" not in texto:
        return u"<![CDATA[" + texto + u"]]>"
    return (texto.replace(u"&", u"&amp;").replace(u"<", u"&lt;")
            .replace(u">", u"&gt;"))


def _ordenados(nodo, ruta):
    orden = _ORDEN_RUTA.get(ruta) or _ORDEN_NOMBRE.get(nodo.nombre)
    if not orden:
        return list(nodo.hijos)
    posicion = dict((nombre, i) for i, nombre in enumerate(orden))
    return sorted(nodo.hijos, key=lambda h: posicion.get(h.nombre, len(orden)))


def _escribe(nodo, ruta, nivel, partes):
    nodo = nodo.expandido(ruta)
    sangria = u"\t" * nivel
    if nodo.hijos:
        partes.append(u"%s<%s>\n" % (sangria, nodo.nombre))
        for hijo in _ordenados(nodo, ruta):
            _escribe(hijo, ruta + (hijo.nombre,), nivel + 1, partes)
        partes.append(u"%s</%s>\n" % (sangria, nodo.nombre))
    elif nodo.texto:
        partes.append(u"%s<%s>%s</%s>\n" % (
            sangria, nodo.nombre, _escapa(nodo.texto, nodo.nombre), nodo.nombre))
    else:
        partes.append(u"%s<%s/>\n" % (sangria, nodo.nombre))


class ArchivoXML(object):
    """The host's certificate document.

    ``ArchivoXML(encoding="utf-8")`` makes an empty certificate whose file
    will be written in ``encoding``.  ``logErrores`` is the list of messages
    the content writer leaves for the user; ``llamadas`` the list of section
    calls received, each ``(nombreMetodo, campos)`` with ``campos`` the dict
    of keyword arguments, in call order.  Section methods take keyword
    arguments only (positional arguments raise ``TypeError``), reject
    keywords that are not fields of their element with ``TypeError`` and
    return ``None``.
    """

    def __init__(self, encoding="utf-8"):
        self.encoding = encoding
        self.logErrores = []
        self.llamadas = []
        self._raiz = _Nodo(RAIZ)

    # -- building the tree -------------------------------------------------
    def _seccion(self, nombreMetodo, campos):
        ruta, nombre, tipo, admitidos = SECCIONES[nombreMetodo]
        if admitidos is not None:
            sobrantes = [c for c in campos if c not in admitidos]
            if sobrantes:
                raise TypeError("%s() got unexpected keyword arguments: %s" % (
                    nombreMetodo, ", ".join(sobrantes)))
        if tipo == "vector":
            if "Combustible" not in campos:
                raise TypeError("%s() needs the keyword Combustible"
                                % nombreMetodo)
            nombre = _texto(campos["Combustible"])
            if nombre not in VECTORES_ENERGETICOS:
                raise ValueError("vector energético desconocido: %r" % nombre)
        self.llamadas.append((nombreMetodo, dict(campos)))
        padre = self._raiz
        for paso in ruta:
            padre = padre.hijo(paso)
        if tipo == "lista":
            elemento = _Nodo(nombre)
            padre.hijos.append(elemento)
        else:
            elemento = padre.hijo(nombre)
        for campo, valor in campos.items():
            if tipo == "vector" and campo == "Combustible":
                continue
            elemento.ponCampo(campo, valor)

    # -- output ------------------------------------------------------------
    def generaXML(self):
        """The certificate as XML bytes in the document's encoding.

        Raises ``ValueError`` for a value that cannot be written (a float
        that is not finite, characters XML does not allow) and
        ``LookupError`` for an unknown encoding."""
        partes = [u'<?xml version="1.0" encoding="%s"?>\n' % self.encoding.upper()]
        partes.append(u'<%s version="%s">\n' % (RAIZ, VERSION))
        for hijo in _ordenados(self._raiz, ()):
            _escribe(hijo, (hijo.nombre,), 1, partes)
        partes.append(u"</%s>\n" % RAIZ)
        return u"".join(partes).encode(self.encoding, "xmlcharrefreplace")

    def grabaArchivo(self, filename):
        """Writes the certificate to the file ``filename`` (overwritten if
        present).  Raises on failure: ``OSError`` when the file cannot be
        written (missing folder, no permission), ``ValueError`` or
        ``LookupError`` as ``generaXML``; nothing is written then."""
        datos = self.generaXML()
        with open(filename, "wb") as archivo:
            archivo.write(datos)


def _metodoSeccion(nombreMetodo):
    ruta, nombre, tipo, admitidos = SECCIONES[nombreMetodo]

    def metodo(self, **campos):
        self._seccion(nombreMetodo, campos)

    metodo.__name__ = nombreMetodo
    metodo.__qualname__ = "ArchivoXML." + nombreMetodo
    destino = "/".join(ruta + ((nombre,) if nombre else ("<Combustible>",)))
    metodo.__doc__ = (
        "Adds the certificate element %s%s from keyword arguments%s; "
        "returns None." % (
            destino,
            " (a new element per call)" if tipo == "lista" else
            " (one element; later calls add or replace fields)",
            "" if admitidos is None else ": " + ", ".join(admitidos)))
    return metodo


for _nombre in SECCIONES:
    setattr(ArchivoXML, _nombre, _metodoSeccion(_nombre))
del _nombre
