# -*- coding: utf-8 -*-
"""Global data and energy results of a building.

``datosEdificioGlobales(edificio, datosIniciales=...)`` and
``datosEdificioResultados(edificio, datosIniciales=..., datosGlobales=...)``
build, from a building's input data, the objects the host keeps as
``edificio.datosGlobales`` and ``edificio.datosResultados``.

The results follow the usual steps of a Spanish certificate: the gross
demand of heating and cooling (from the host's demand calculation, kept in
the input data as ``demandaCalefaccion`` and ``demandaRefrigeracion``,
kWh/m²·year) and of domestic hot water (from the daily volume ``Q_ACS``),
less what the contribution systems cover, is delivered by the
installations of each service with their seasonal efficiency; lighting of
non-residential buildings uses the installed power of each lit space (W/m²
of the space times its floor area) and the usage hours;
fans, pumps and cooling towers add their electricity.  Final energy per
fuel is converted with the official factors to non-renewable primary
energy and CO2 emissions, and each indicator is rated on the scale the
input data give (``escalasCalificacion``).  All results are per m² of
floor area and year.
"""
from Calculos import listadosWeb
from Calculos.funcionesCalculo import (coeficienteDePasoEmisiones,
                                       coeficienteDePasoEnergiaPrimaria)
from moduloXML.funcionesXML import getValorVariable

__all__ = ["datosEdificioGlobales", "datosEdificioResultados",
           "DatosGlobales", "DatosResultados", "SUFIJOS_COMBUSTIBLE",
           "calificacion", "NO_CALIFICABLE"]

NO_CALIFICABLE = "No calificable"
LETRAS = ("A", "B", "C", "D", "E", "F", "G")
LIMITES = ("AB", "BC", "CD", "DE", "EF", "FG")

# Fuel of an installation -> suffix of its result attributes.
SUFIJOS_COMBUSTIBLE = {
    u"Gas Natural": u"GasNatural",
    u"Electricidad": u"Electricidad",
    u"Biomasa/Renovable": u"BiomasaNoDens",
    u"Gasóleo-C": u"Gasoil",
    u"GLP": u"GLP",
    u"Carbón": u"Carbon",
    u"Biocarburante": u"Biocarburante",
    u"BiomasaDens": u"BiomasaDens",
}
_COMBUSTIBLE_DE_SUFIJO = dict((v, k) for k, v in SUFIJOS_COMBUSTIBLE.items())
SERVICIOS = ("Cal", "Ref", "ACS", "Ilum")

# Installations used where a service has demand but no installation
# (the code's default systems): fuel and seasonal efficiency in percent.
_SISTEMA_POR_DEFECTO = {
    "Cal": (u"Gas Natural", 92.0),
    "Ref": (u"Electricidad", 200.0),
    "ACS": (u"Gas Natural", 92.0),
}

# Hot water: heat of one litre from the mains (15 °C) to 60 °C, kWh.
_KWH_POR_LITRO_ACS = 4.18 * (60.0 - 15.0) / 3600.0

# Yearly hours of use of a non-residential building by daily hours.
_HORAS_ANUALES = {"8h": 8 * 260, "12h": 12 * 260, "16h": 16 * 260,
                  "24h": 24 * 365}

# Service of the option codes of fans, pumps and cooling towers; "climatizacion"
# is split between heating and cooling.
_SERVICIO_DE_OPCION = {"calefaccion": {"Cal": 1.0}, "refrigeracion": {"Ref": 1.0},
                       "acs": {"ACS": 1.0}, "ventilacion": {"Cal": 1.0},
                       "climatizacion": {"Cal": 0.5, "Ref": 0.5}}


class DatosGlobales(object):
    """Global data of a building: ``area`` (m²), ``altura`` (m),
    ``volumen`` (m³), ``renh`` (ventilation and infiltration air flow per
    m² of floor, m³/h·m²: its quotient by the height is the total air
    change rate), ``demandaACSAnual`` (kWh/year of hot water)."""


class DatosResultados(object):
    """Energy results of a building, per m² of floor area and year.

    Demand ``ddaBrutaCal``, ``ddaBrutaRef``, ``ddaBrutaACS``; final energy
    per fuel ``enFinal_<sufijo>`` and per service ``enFinalCal_<sufijo>``
    ... ``enFinalIlum_<sufijo>``, totals ``enFinalMostrar``,
    ``enFinalCal`` ...; non-renewable primary energy
    ``enPrimNoRenMostrar``, ``enPrimNoRenCal`` ...; emissions
    ``emisiones``, ``emisionesMostrar``, ``emisiones_Electricidad``,
    ``emisionesCal`` ...; rating letters ``<indicador>_nota`` and scale
    limits ``<indicador>_limiteAB`` ... ``_limiteFG``."""


def _numero(valor):
    return getValorVariable(variable=valor)


def datosEdificioGlobales(edificio, datosIniciales=None):
    """Global data (``DatosGlobales``) of ``edificio`` computed from
    ``datosIniciales`` (default: the building's own).  Missing input
    data raise ``AttributeError``."""
    di = edificio.datosIniciales if datosIniciales is None else datosIniciales
    globales = DatosGlobales()
    globales.area = _numero(di.area)
    globales.altura = _numero(di.altura)
    globales.volumen = globales.area * globales.altura
    renovaciones = _numero(di.tasaVentilacion) + _numero(
        getattr(di, "infiltraciones", 0.0))
    globales.renh = renovaciones * globales.altura
    globales.demandaACSAnual = _numero(di.Q_ACS) * 365.0 * _KWH_POR_LITRO_ACS
    return globales


def calificacion(valor, limites):
    """Rating letter of ``valor`` on a scale of six limits (the upper,
    excluded, bound of letters A to F): below the first limit "A", ...,
    the sixth limit or more "G".  A missing scale (``None``) gives
    "No calificable"."""
    if limites is None:
        return NO_CALIFICABLE
    for letra, limite in zip(LETRAS, limites):
        if valor < limite:
            return letra
    return "G"


def _demandasNetas(di, area, ddaACS):
    """Demand left for the installations after the contribution systems,
    per service (kWh/m²·year), and the electricity those systems generate
    and use (kWh/m²·year)."""
    brutas = {"Cal": _numero(di.demandaCalefaccion),
              "Ref": _numero(di.demandaRefrigeracion), "ACS": ddaACS}
    cubierto = {"Cal": 0.0, "Ref": 0.0, "ACS": 0.0}
    recuperado = {"Cal": 0.0, "Ref": 0.0, "ACS": 0.0}
    generada = consumida = 0.0
    for sistema in di.contribuciones.listado:
        for s in cubierto:
            cubierto[s] += _numero(getattr(sistema, "porc" + s))
            recuperado[s] += _numero(getattr(sistema, "calorRecup" + s))
        generada += _numero(sistema.electricidadGen)
        consumida += _numero(sistema.enConsum)
    netas = {}
    for s, bruta in brutas.items():
        neta = bruta * (1.0 - min(cubierto[s], 100.0) / 100.0) - recuperado[s] / area
        netas[s] = max(neta, 0.0)
    return brutas, netas, generada / area, consumida / area


def _finalPorServicio(di, netas, area, residencial):
    """Final energy (kWh/m²·year) by fuel suffix and service."""
    final = dict((suf, dict((s, 0.0) for s in SERVICIOS))
                 for suf in SUFIJOS_COMBUSTIBLE.values())
    grupos = {"Cal": di.calefaccion.listado, "Ref": di.refrigeracion.listado,
              "ACS": di.ACS.listado}
    for servicio, instalaciones in grupos.items():
        demanda = netas[servicio]
        if not instalaciones:
            if demanda > 0.0:
                combustible, rendimiento = _SISTEMA_POR_DEFECTO[servicio]
                final[SUFIJOS_COMBUSTIBLE[combustible]][servicio] += (
                    demanda * 100.0 / rendimiento)
            continue
        fracciones = [getattr(i, "fraccion", None) for i in instalaciones]
        if any(f is None for f in fracciones):
            fracciones = [1.0 / len(instalaciones)] * len(instalaciones)
        for instalacion, fraccion in zip(instalaciones, fracciones):
            sufijo = SUFIJOS_COMBUSTIBLE[instalacion.combustible]
            rendimiento = _numero(instalacion.rendimiento)
            final[sufijo][servicio] += demanda * _numero(fraccion) * 100.0 / rendimiento
    electricidad = final[u"Electricidad"]
    if not residencial:
        # each lighting system lights one space: its power is given per m2
        # of the space (item 2, W/m2), whose floor area is item 0 of item 9
        potencia = sum(_numero(s[2]) * _numero(s[9][0]) for s in di.sistemasIluminacion)
        horas = _HORAS_ANUALES.get(di.tipoEdificio.rsplit("- ", 1)[-1], 0)
        electricidad["Ilum"] += potencia * horas / 1000.0 / area
    # fans, pumps and towers: yearly electricity (kWh) of their service
    for registro in list(di.sistemasVentiladores) + list(di.sistemasBombas):
        if registro[1] == "ventiladores":
            opciones = listadosWeb.listadoOpcionesServicioVentiladores
        else:
            opciones = listadosWeb.listadoOpcionesServicioBombas
        reparto = _SERVICIO_DE_OPCION[opciones[int(registro[12])][1]]
        for servicio, parte in reparto.items():
            electricidad[servicio] += _numero(registro[2]) * parte / area
    for torre in di.sistemasTorresRefrigeracion:
        electricidad["Ref"] += _numero(torre[2]) / area
    return final


def datosEdificioResultados(edificio, datosIniciales=None, datosGlobales=None):
    """Energy results (``DatosResultados``) of ``edificio`` computed from
    ``datosIniciales`` and ``datosGlobales`` (default: the building's own;
    global data are recomputed when missing).

    Errors of the input data propagate: a fuel outside the factor tables
    (``KeyError``), a zero seasonal efficiency or floor area
    (``ZeroDivisionError``), a missing attribute (``AttributeError``)."""
    di = edificio.datosIniciales if datosIniciales is None else datosIniciales
    globales = datosGlobales
    if globales is None:
        globales = datosEdificioGlobales(edificio, datosIniciales=di)
    area = globales.area
    residencial = edificio.programa == "Residencial"
    provincia, extrapeninsular = di.provincia, di.extrapeninsular

    brutas, netas, generada, consumida = _demandasNetas(
        di, area, globales.demandaACSAnual / area)
    final = _finalPorServicio(di, netas, area, residencial)

    # Contribution systems: their own electricity counts for hot water;
    # what they generate is used on site, up to the building's electricity
    # consumption, in proportion to each service's share of it.
    electricidad = final[u"Electricidad"]
    electricidad["ACS"] += consumida
    totalElectrico = sum(electricidad.values())
    if totalElectrico > 0.0 and generada > 0.0:
        resto = max(totalElectrico - generada, 0.0) / totalElectrico
        for servicio in SERVICIOS:
            electricidad[servicio] *= resto

    r = DatosResultados()
    r.ddaBrutaCal = brutas["Cal"]
    r.ddaBrutaRef = brutas["Ref"]
    r.ddaBrutaACS = brutas["ACS"]
    r.electricidadGenerada = generada

    primaria = dict((s, 0.0) for s in SERVICIOS)
    emisiones = dict((s, 0.0) for s in SERVICIOS)
    emisionesElectricidad = 0.0
    totalesServicio = dict((s, 0.0) for s in SERVICIOS)
    for sufijo, porServicio in final.items():
        combustible = _COMBUSTIBLE_DE_SUFIJO[sufijo]
        fp = coeficienteDePasoEnergiaPrimaria(combustible, provincia, extrapeninsular)[2]
        fe = coeficienteDePasoEmisiones(combustible, provincia, extrapeninsular)
        for servicio, valor in porServicio.items():
            setattr(r, "enFinal%s_%s" % (servicio, sufijo), valor)
            totalesServicio[servicio] += valor
            primaria[servicio] += valor * fp
            emisiones[servicio] += valor * fe
            if sufijo == u"Electricidad":
                emisionesElectricidad += valor * fe
        setattr(r, "enFinal_%s" % sufijo, sum(porServicio.values()))

    for servicio in SERVICIOS:
        setattr(r, "enFinal" + servicio, totalesServicio[servicio])
        setattr(r, "enPrimNoRen" + servicio, primaria[servicio])
        setattr(r, "emisiones" + servicio, emisiones[servicio])
    r.enFinalMostrar = round(sum(totalesServicio.values()), 2)
    r.enPrimNoRen = sum(primaria.values())
    r.enPrimNoRenMostrar = round(r.enPrimNoRen, 2)
    r.emisiones = sum(emisiones.values())
    r.emisionesMostrar = round(r.emisiones, 2)
    r.emisiones_Electricidad = emisionesElectricidad

    _califica(r, di)
    return r


def _califica(r, di):
    """Rating letters and scale limits.  Demand is rated on its own
    scales; primary energy and emissions globally on theirs and per
    service on the global scale weighted by ``pesosServicio``."""
    escalas = getattr(di, "escalasCalificacion", {}) or {}
    pesos = getattr(di, "pesosServicio", {}) or {}
    for indicador, valor in (("ddaBrutaCal", r.ddaBrutaCal),
                             ("ddaBrutaRef", r.ddaBrutaRef),
                             ("enPrimNoRen", r.enPrimNoRen),
                             ("emisiones", r.emisiones)):
        limites = escalas.get(indicador)
        if limites is not None:
            limites = [float(x) for x in limites]
            if len(limites) != 6:
                raise ValueError("la escala de %s no tiene seis límites" % indicador)
        setattr(r, indicador + "_nota", calificacion(valor, limites))
        for nombre, limite in zip(LIMITES, limites or [0.0] * 6):
            setattr(r, "%s_limite%s" % (indicador, nombre), limite)
    for indicador in ("enPrimNoRen", "emisiones"):
        limites = escalas.get(indicador)
        for servicio in SERVICIOS:
            peso = pesos.get(servicio)
            valor = getattr(r, indicador + servicio)
            escala = (None if limites is None or peso is None
                      else [float(x) * float(peso) for x in limites])
            setattr(r, "%s%s_nota" % (indicador, servicio),
                    calificacion(valor, escala))
