# -*- coding: utf-8 -*-
"""Sample projects of the host, kept as JSON files beside this module:
"vivienda_unifamiliar" (a semi-detached single-family house in Madrid) and
"edificio_terciario" (an office building in Santa Cruz de Tenerife).

``cargaEdificio(nombre_o_ruta)`` turns one into host objects.

File layout (keys are the host's attribute names):

* ``programa``, ``subgrupos`` (zones ``nombre``/``superficie``);
* ``datosIniciales``: plain values, plus ``calefaccion``, ``refrigeracion``
  and ``ACS`` (lists of installations), ``cerramientos`` (opaque elements),
  ``huecos`` (openings, each naming its element in ``cerramiento``),
  ``puentesTermicos``, ``sistemasTorresRefrigeracion``,
  ``sistemasVentiladores``, ``sistemasBombas``, ``sistemasIluminacion``
  (records as lists; a lighting record lights one space and bears its
  name: name, zone, power in W/m² of the space, VEEI, hours, control, -,
  -, how the values were obtained, [floor area, mean illuminance]),
  ``sistemasContribuciones`` (contribution systems; a value written
  ``{"valor": x}`` becomes a form variable), ``escalasCalificacion`` and
  ``pesosServicio`` (rating scales), ``imagen`` and ``plano`` (the
  building's picture and plan as the certificate carries them: data URIs
  of PNG drawings that tools/dibuja_ejemplos.py makes from the sample's
  geometry);
* ``edificioReferencia``: input values of the reference building that
  differ from the building's own;
* ``datosAdmin``: the administrative-data list;
* ``configuracionInforme``: report settings (set names, tests text,
  dates);
* ``conjuntosMedidas``: improvement-measure sets, each with ``nombre``,
  ``caracteristicas``, ``otrosDatos``, ``medidas`` (``descripcion``,
  ``coste``) and ``cambios`` (paths below ``datosIniciales`` to new values,
  see ``modeloEdificio.aplicaCambios``).
"""
import copy
import io
import json
import os

from modeloEdificio import (Cerramiento, ConjuntoMedidas,
                            ContribucionesEnergeticas, DatosIniciales,
                            Edificio, GrupoInstalaciones, Hueco,
                            InstalacionTermica, Medida, Subgrupo, Variable,
                            aplicaCambios)

__all__ = ["cargaEdificio", "EJEMPLOS", "DIRECTORIO_EJEMPLOS"]

DIRECTORIO_EJEMPLOS = os.path.dirname(os.path.abspath(__file__))
EJEMPLOS = ("vivienda_unifamiliar", "edificio_terciario")


def _variables(valor):
    """Turns ``{"valor": x}`` into a form variable."""
    if isinstance(valor, dict) and set(valor) == {"valor"}:
        return Variable(valor["valor"])
    return valor


def _datosIniciales(datos):
    d = dict(datos)
    cerramientos = [Cerramiento(listadoHuecos=[], **c)
                    for c in d.pop("cerramientos")]
    porNombre = dict((c.nombre, c) for c in cerramientos)
    huecos = []
    for h in d.pop("huecos"):
        hueco = Hueco(**h)
        huecos.append(hueco)
        if hueco.cerramiento not in porNombre:
            raise ValueError("el hueco %r está en un cerramiento desconocido %r"
                             % (hueco.descripcion, hueco.cerramiento))
        porNombre[hueco.cerramiento].listadoHuecos.append(hueco)
    for servicio in ("calefaccion", "refrigeracion", "ACS"):
        d[servicio] = GrupoInstalaciones(
            [InstalacionTermica(**i) for i in d.get(servicio, [])])
    sistemas = [ContribucionesEnergeticas(**dict(
        (k, _variables(v)) for k, v in s.items()))
        for s in d.pop("sistemasContribuciones", [])]
    di = DatosIniciales(listadoCerramientos=cerramientos, listadoHuecos=huecos,
                        sistemasContribuciones=sistemas, **d)
    for nombre in ("puentesTermicos", "sistemasTorresRefrigeracion",
                   "sistemasVentiladores", "sistemasBombas",
                   "sistemasIluminacion"):
        if not hasattr(di, nombre):
            setattr(di, nombre, [])
    di.contribuciones = di.getListadoContribuciones()
    return di


def _ruta(nombre_o_ruta):
    if os.path.sep in nombre_o_ruta or nombre_o_ruta.endswith(".json"):
        return nombre_o_ruta
    return os.path.join(DIRECTORIO_EJEMPLOS, nombre_o_ruta + ".json")


class Muestra(object):
    """A loaded sample: its parts as attributes (what ``cargaEdificio``
    lists)."""

    def __init__(self, **partes):
        self.__dict__.update(partes)

    def __repr__(self):
        return "Muestra(%s)" % ", ".join("%s=%r" % kv for kv in sorted(self.__dict__.items()))


def cargaEdificio(nombre_o_ruta):
    """Loads a sample project and returns a namespace with:

    * ``edificio``: the host building object (``modeloEdificio.Edificio``,
      deep-copyable), with global data and results already computed;
    * ``datosAdmin``: the administrative-data list (26 positions);
    * ``conjuntosMedidas``: the improvement-measure sets
      (``ConjuntoMedidas``), each with its own recomputed building in
      ``datosNuevoEdificio``;
    * ``configuracionInforme``: the report settings list;
    * ``nombre`` and ``ruta``: the sample's name and JSON file.

    ``nombre_o_ruta`` is a sample name ("vivienda_unifamiliar",
    "edificio_terciario") or the path of a JSON file of the same layout.
    Raises ``OSError`` for a missing file, ``ValueError`` for malformed
    JSON or inconsistent data and ``KeyError``/``TypeError`` for missing
    or unknown keys.  Every call builds new objects.
    """
    ruta = _ruta(nombre_o_ruta)
    with io.open(ruta, encoding="utf-8") as archivo:
        datos = json.load(archivo)
    di = _datosIniciales(datos["datosIniciales"])
    diRef = copy.deepcopy(di)
    for clave, valor in datos.get("edificioReferencia", {}).items():
        if not hasattr(diRef, clave):
            raise KeyError("dato desconocido del edificio de referencia: %s" % clave)
        setattr(diRef, clave, valor)
    edificio = Edificio(datos["programa"], di,
                        subgrupos=[Subgrupo(**z) for z in datos.get("subgrupos", [])],
                        datosInicialesEdifRef=diRef)
    conjuntos = []
    for c in datos.get("conjuntosMedidas", []):
        conjuntos.append(ConjuntoMedidas(
            c["nombre"], c["caracteristicas"], c.get("otrosDatos", u""),
            [Medida(**m) for m in c.get("medidas", [])],
            aplicaCambios(edificio, dict(
                (k, _variables(v)) for k, v in c.get("cambios", {}).items()))))
    return Muestra(
        edificio=edificio,
        datosAdmin=list(datos["datosAdmin"]),
        conjuntosMedidas=conjuntos,
        configuracionInforme=list(datos.get("configuracionInforme", [])),
        nombre=os.path.splitext(os.path.basename(ruta))[0],
        ruta=ruta)
