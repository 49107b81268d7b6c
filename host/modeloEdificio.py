# -*- coding: utf-8 -*-
"""Project objects of the host: the building (``Edificio``) with its input
data (``DatosIniciales``), envelope elements, openings, installations,
energy contributions and improvement-measure sets.

All of them are plain objects that ``copy.deepcopy`` and ``pickle`` copy
whole.  Results are computed by the module ``datosEdificio``.
"""
import copy

from datosEdificio import datosEdificioGlobales, datosEdificioResultados


class Variable(object):
    """A value the user entered in a form field; ``getValor()`` gives it."""

    def __init__(self, valor=0.0):
        self.valor = valor

    def getValor(self):
        """The stored value, unchanged."""
        return self.valor

    def __repr__(self):
        return "Variable(%r)" % (self.valor,)


class Registro(object):
    """An object whose attributes are given by keyword."""

    def __init__(self, **atributos):
        self.__dict__.update(atributos)

    def __repr__(self):
        campos = ", ".join("%s=%r" % kv for kv in sorted(self.__dict__.items())
                           if not isinstance(kv[1], (list, dict)))
        return "%s(%s)" % (type(self).__name__, campos)


class Cerramiento(Registro):
    """Opaque envelope element: ``nombre``, ``tipo`` (Fachada, Cubierta,
    Suelo, Partición Interior), ``enContactoCon``, ``orientacion``,
    ``superficieBruta`` (m², openings included), ``U`` (W/m²K),
    ``modoObtencion`` and ``listadoHuecos`` (its openings)."""


class Hueco(Registro):
    """Opening (window, door or rooflight).

    ``__tipo__`` is "HuecoConocidas" when the user entered its U-value
    (``U``) and solar factor (``FS``), "HuecoEstimadas" when they are
    estimated from glass and frame: ``Uvidrio``, ``gvidrio``, ``Umarco``,
    ``fraccionMarco`` and ``absortividadMarco``.  ``superficie`` in m²
    (a number or numeric text), ``orientacion`` or "Techo"."""

    def calculoUhueco(self):
        """Thermal transmittance of the opening (W/m²K): the entered U, or
        (1 - FM)·Uvidrio + FM·Umarco with FM the frame fraction."""
        if self.__tipo__ == "HuecoConocidas":
            return float(self.U)
        fm = float(self.fraccionMarco)
        return (1.0 - fm) * float(self.Uvidrio) + fm * float(self.Umarco)

    def calculoFShueco(self):
        """Solar factor of the opening: the entered value (kept as given,
        number or numeric text), or (1 - FM)·g + FM·0.04·Umarco·α of the
        Spanish building code, with α the frame's absorptivity."""
        if self.__tipo__ == "HuecoConocidas":
            return self.FS
        fm = float(self.fraccionMarco)
        return ((1.0 - fm) * float(self.gvidrio)
                + fm * 0.04 * float(self.Umarco) * float(self.absortividadMarco))


class InstalacionTermica(Registro):
    """Generator of one service: ``nombre``, ``generador`` (type text),
    ``combustible``, ``potencia`` (kW, "" when unknown),
    ``rendimientoNominal`` and ``rendimiento`` (seasonal) in percent,
    ``modoObtencion``; optionally ``superficieCubierta`` (m² served) and
    ``fraccion`` (share of the service's demand it covers)."""


class GrupoInstalaciones(object):
    """The installations of one service; ``listado`` holds them."""

    def __init__(self, listado=None):
        self.listado = list(listado or [])


class ContribucionesEnergeticas(Registro):
    """Renewable or heat-recovery system.  Its values are form variables:
    ``porcACS``, ``porcCal``, ``porcRef`` (percent of each service's
    demand covered), ``calorRecupACS``, ``calorRecupCal``,
    ``calorRecupRef`` (kWh/year of recovered heat), ``electricidadGen``
    (kWh/year generated and used on site) and ``enConsum`` (kWh/year of
    electricity the system uses)."""


class ListadoContribucionesEnergeticas(object):
    """The building's contribution systems; ``listado`` holds them."""

    def __init__(self, listado=None):
        self.listado = list(listado or [])


class Subgrupo(Registro):
    """Zone of the building: ``nombre`` and ``superficie`` (m²)."""


class DatosIniciales(Registro):
    """Input data of a building (location, geometry, envelope,
    installations, contributions and rating scales)."""

    def getListadoContribuciones(self):
        """A new contribution list holding the systems of
        ``sistemasContribuciones``."""
        return ListadoContribucionesEnergeticas(self.sistemasContribuciones)


class Edificio(object):
    """The host's building: ``programa``, ``subgrupos``, ``datosIniciales``,
    ``datosGlobales``, ``datosResultados`` and the reference building's
    ``datosInicialesEdifRef`` and ``datosResultadosEdifRef``."""

    def __init__(self, programa, datosIniciales, subgrupos=None,
                 datosInicialesEdifRef=None):
        self.programa = programa
        self.datosIniciales = datosIniciales
        self.subgrupos = list(subgrupos or [])
        self.datosInicialesEdifRef = datosInicialesEdifRef
        self.recargasBD = 0
        self.calcula()

    def recargarBD(self, datosIniciales=None):
        """Reloads the building's element database from ``datosIniciales``
        (which become the building's input data); counted in
        ``recargasBD``."""
        if datosIniciales is not None:
            self.datosIniciales = datosIniciales
        self.recargasBD += 1

    def calcula(self):
        """Recomputes the global data and the results of the building and,
        when it has one, of its reference building."""
        self.datosGlobales = datosEdificioGlobales(
            self, datosIniciales=self.datosIniciales)
        self.datosResultados = datosEdificioResultados(
            self, datosIniciales=self.datosIniciales,
            datosGlobales=self.datosGlobales)
        if self.datosInicialesEdifRef is not None:
            globalesRef = datosEdificioGlobales(
                self, datosIniciales=self.datosInicialesEdifRef)
            self.datosResultadosEdifRef = datosEdificioResultados(
                self, datosIniciales=self.datosInicialesEdifRef,
                datosGlobales=globalesRef)
        else:
            self.datosResultadosEdifRef = None


class Medida(Registro):
    """One improvement measure: ``descripcion`` and ``coste`` (euros)."""


class ConjuntoMedidas(object):
    """Set of improvement measures: ``nombre``, ``caracteristicas``
    (description), ``otrosDatos``, ``listadoMedidas`` and
    ``datosNuevoEdificio``, the building with the measures applied."""

    def __init__(self, nombre, caracteristicas, otrosDatos, listadoMedidas,
                 datosNuevoEdificio):
        self.nombre = nombre
        self.caracteristicas = caracteristicas
        self.otrosDatos = otrosDatos
        self.listadoMedidas = list(listadoMedidas)
        self.datosNuevoEdificio = datosNuevoEdificio

    def calculoInversionInicial(self):
        """Initial investment of the set (euros): the sum of its measures'
        costs."""
        return float(sum(float(m.coste) for m in self.listadoMedidas))


def aplicaCambios(edificio, cambios):
    """A copy of ``edificio`` with ``cambios`` applied and recomputed.

    ``cambios`` maps dotted paths below ``datosIniciales`` to new values:
    "demandaCalefaccion", "calefaccion.listado.0.rendimiento",
    "cerramientos.Cubierta.U" (an element of a list may also be named by
    its ``nombre``).  A path that does not exist raises ``KeyError``."""
    nuevo = copy.deepcopy(edificio)
    for ruta, valor in cambios.items():
        partes = ruta.split(".")
        objeto = nuevo.datosIniciales
        for parte in partes[:-1]:
            objeto = _paso(objeto, parte, ruta)
        ultimo = partes[-1]
        if isinstance(objeto, list):
            objeto[int(ultimo)] = valor
        elif not hasattr(objeto, ultimo):
            raise KeyError("ruta desconocida: %s" % ruta)
        else:
            setattr(objeto, ultimo, valor)
    nuevo.calcula()
    return nuevo


def _paso(objeto, parte, ruta):
    if isinstance(objeto, list):
        if parte.isdigit():
            return objeto[int(parte)]
        for elemento in objeto:
            if getattr(elemento, "nombre", None) == parte:
                return elemento
        raise KeyError("ruta desconocida: %s" % ruta)
    if parte == "cerramientos":
        return objeto.listadoCerramientos
    if not hasattr(objeto, parte):
        raise KeyError("ruta desconocida: %s" % ruta)
    return getattr(objeto, parte)
