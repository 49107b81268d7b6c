# -*- coding: utf-8 -*-
"""Calculation functions of the host used while filling the certificate.

Every function takes keyword arguments only and returns a float.
"""

import functools

__all__ = [
    "calculoVolumenEspacioHabitable", "calculoPorcentajeCubiertoInstalacion",
    "calculoCompacidad", "calculoSuperficieAcristalada",
    "calculoDemandaConjunta", "getValorVariable",
]

# Weight of the cooling demand in the joint heating-and-cooling demand of
# the Spanish building code (DB-HE1 2013): peninsula and off-peninsula.
PESO_REFRIGERACION_PENINSULAR = 0.70
PESO_REFRIGERACION_EXTRAPENINSULAR = 0.85

# Opaque element types and contacts that exchange heat with the outside
# (outdoor air or ground); they make up the envelope area of compactness.
_TIPOS_ENVOLVENTE = (u"Fachada", u"Cubierta", u"Suelo")
_CONTACTOS_EXTERIOR = (u"aire", u"terreno")


def _solo_palabras(funcion):
    """The function's arguments as keyword-only ones, on both interpreters
    (CPython 2 has no ``*,``): a positional argument, an unknown keyword or
    a missing one raise TypeError with the interpreter's texts."""
    codigo = funcion.__code__
    nombres = codigo.co_varnames[:codigo.co_argcount]

    @functools.wraps(funcion)
    def llamada(*args, **kw):
        if args:
            raise TypeError("%s() takes 0 positional arguments but %d %s given"
                            % (funcion.__name__, len(args), "was" if len(args) == 1 else "were"))
        for clave in kw:
            if clave not in nombres:
                raise TypeError("%s() got an unexpected keyword argument '%s'"
                                % (funcion.__name__, clave))
        faltan = ["'%s'" % n for n in nombres if n not in kw]
        if faltan:
            lista = faltan[0] if len(faltan) == 1 else "%s and %s" % (", ".join(faltan[:-1]), faltan[-1])
            raise TypeError("%s() missing %d required keyword-only argument%s: %s"
                            % (funcion.__name__, len(faltan), "" if len(faltan) == 1 else "s", lista))
        return funcion(**kw)
    return llamada


def _numero(valor, nombre):
    """Float of a number or numeric text (a decimal comma is accepted)."""
    if isinstance(valor, (bytes, str)):
        texto = valor.decode("utf-8") if isinstance(valor, bytes) else valor
        texto = texto.strip().replace(u",", u".")
        try:
            return float(texto)
        except ValueError:
            raise ValueError("%s no es un número: %r" % (nombre, valor))
    if isinstance(valor, bool) or valor is None:
        raise TypeError("%s no es un número: %r" % (nombre, valor))
    return float(valor)


def _elementos(listado):
    """The items of a host list: a group object with ``listado`` or a
    plain sequence."""
    return list(getattr(listado, "listado", listado))


@_solo_palabras
def calculoVolumenEspacioHabitable(superficie, altura):
    """Habitable volume (m³): floor area ``superficie`` (m²) times the
    mean height ``altura`` (m).  Numeric text is accepted; anything else
    that is not a number raises ``TypeError`` or ``ValueError``."""
    return _numero(superficie, "superficie") * _numero(altura, "altura")


@_solo_palabras
def calculoPorcentajeCubiertoInstalacion(listadoInstalaciones, superficie):
    """Share (percent, 0 to 100) of the habitable floor area ``superficie``
    (m²) served by the installations of ``listadoInstalaciones`` (a group
    with ``listado`` or a plain list).

    Each installation serves ``superficieCubierta`` m²; an installation
    without that attribute serves the whole area.  Areas served by several
    installations count once at most: the share is capped at 100.  An empty
    list gives 0.  A ``superficie`` of zero or less raises ``ValueError``.
    """
    area = _numero(superficie, "superficie")
    if area <= 0.0:
        raise ValueError("la superficie habitable debe ser positiva")
    servida = 0.0
    for instalacion in _elementos(listadoInstalaciones):
        parte = getattr(instalacion, "superficieCubierta", None)
        servida += area if parte is None else _numero(parte, "superficieCubierta")
    return 100.0 * min(servida, area) / area


@_solo_palabras
def calculoCompacidad(listadoCerramientos, volumenEspacioHabitable):
    """Compactness (m³/m²): habitable volume divided by the area of the
    envelope that exchanges heat with the outside, i.e. the gross area
    (``superficieBruta``, openings included) of the facades, roofs and
    floors in contact with outdoor air or the ground.  Party walls
    (contact with another building) and interior partitions do not count.
    Raises ``ValueError`` when no element is in contact with the outside.
    """
    volumen = _numero(volumenEspacioHabitable, "volumenEspacioHabitable")
    area = 0.0
    for cerramiento in listadoCerramientos:
        if (cerramiento.tipo in _TIPOS_ENVOLVENTE
                and cerramiento.enContactoCon in _CONTACTOS_EXTERIOR):
            area += _numero(cerramiento.superficieBruta, "superficieBruta")
    if area <= 0.0:
        raise ValueError("no hay cerramientos en contacto con el exterior")
    return volumen / area


@_solo_palabras
def calculoSuperficieAcristalada(listadoCerramientos, orientacion):
    """Glazed share (percent) of the orientation ``orientacion`` ("Norte",
    "NE", ..., "NO", or "Techo" for roofs): the area of the openings
    (``listadoHuecos`` of each element, ``superficie`` in m²) of the
    facades to outdoor air of that orientation, divided by the facades'
    gross area.  For "Techo" the roofs to outdoor air are used instead.
    An orientation without such elements gives 0.
    """
    tipo = u"Cubierta" if orientacion == u"Techo" else u"Fachada"
    bruta = 0.0
    acristalada = 0.0
    for cerramiento in listadoCerramientos:
        if (cerramiento.tipo != tipo or cerramiento.enContactoCon != u"aire"
                or cerramiento.orientacion != orientacion):
            continue
        bruta += _numero(cerramiento.superficieBruta, "superficieBruta")
        for hueco in getattr(cerramiento, "listadoHuecos", ()):
            acristalada += _numero(hueco.superficie, "superficie")
    if bruta <= 0.0:
        return 0.0
    return 100.0 * acristalada / bruta


@_solo_palabras
def calculoDemandaConjunta(extrapeninsular, ddaCal, ddaRef):
    """Joint heating-and-cooling demand (kWh/m²·year) of the Spanish
    building code: ``ddaCal + 0.70 * ddaRef`` on the peninsula and
    ``ddaCal + 0.85 * ddaRef`` off the peninsula (``extrapeninsular``
    true: Balearic and Canary Islands, Ceuta and Melilla)."""
    peso = (PESO_REFRIGERACION_EXTRAPENINSULAR if extrapeninsular
            else PESO_REFRIGERACION_PENINSULAR)
    return _numero(ddaCal, "ddaCal") + peso * _numero(ddaRef, "ddaRef")


@_solo_palabras
def getValorVariable(variable):
    """Number held by a host variable.

    ``variable`` is a number, numeric text (a decimal comma is accepted,
    empty text is 0), or a host value object: one with a ``getValor()``
    method or a ``valor`` attribute, evaluated in turn.  Raises
    ``TypeError`` or ``ValueError`` when no number can be obtained.
    """
    valor = variable
    for _ in range(8):
        if hasattr(valor, "getValor"):
            valor = valor.getValor()
        elif hasattr(valor, "valor"):
            valor = valor.valor
        else:
            break
    if isinstance(valor, (bytes, str)) and not valor.strip():
        return 0.0
    return _numero(valor, "variable")
