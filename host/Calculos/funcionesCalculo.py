# -*- coding: utf-8 -*-
"""Conversion factors from final energy to primary energy and to CO2
emissions.

Values of the recognised document of the Spanish thermal-installations
regulation (RITE) "Factores de emisión de CO2 y coeficientes de paso a
energía primaria de diferentes fuentes de energía final consumidas en el
sector de edificios en España" (version of 20/07/2014, in force since
2016), in kWh of primary energy per kWh of final energy and kg CO2 per
kWh of final energy.
"""
import unicodedata

from Calculos.listados import Localizacion

# fuel -> (renewable primary, non-renewable primary, kg CO2) per kWh final
_FACTORES_COMBUSTIBLE = {
    u"Gas Natural": (0.005, 1.190, 0.252),
    u"Gasóleo-C": (0.003, 1.179, 0.311),
    u"GLP": (0.003, 1.201, 0.254),
    u"Carbón": (0.002, 1.082, 0.472),
    u"BiomasaDens": (1.028, 0.085, 0.018),        # densified biomass (pellets)
    u"Biomasa/Renovable": (1.003, 0.034, 0.018),  # other biomass
    # The document gives no separate biofuel row; like the official tools,
    # biofuel takes the factors of densified biomass.
    u"Biocarburante": (1.028, 0.085, 0.018),
}

# electricity system -> (renewable primary, non-renewable primary, kg CO2)
_FACTORES_ELECTRICIDAD = {
    u"ElectricidadPeninsular": (0.414, 1.954, 0.331),
    u"ElectricidadBaleares": (0.082, 2.968, 0.932),
    u"ElectricidadCanarias": (0.070, 2.924, 0.776),
    u"ElectricidadCeutayMelilla": (0.072, 2.718, 0.721),
}

_PROVINCIAS_SISTEMA = {
    u"illes balears": u"ElectricidadBaleares",
    u"islas baleares": u"ElectricidadBaleares",
    u"baleares": u"ElectricidadBaleares",
    u"las palmas": u"ElectricidadCanarias",
    u"santa cruz de tenerife": u"ElectricidadCanarias",
    u"ceuta": u"ElectricidadCeutayMelilla",
    u"melilla": u"ElectricidadCeutayMelilla",
}


def _texto(valor):
    return valor.decode("cp1252") if isinstance(valor, bytes) else valor


# Longer than any province name: not one.  Such a text is not normalised
# (normalising a megabyte of text is quadratic under the sanitizers'
# allocator, where realloc always copies).
_LARGO_MAXIMO = 64


def _clave(nombre):
    texto = _texto(nombre).strip().lower()
    if len(texto) > _LARGO_MAXIMO:
        return texto
    texto = unicodedata.normalize("NFKD", texto)
    return u"".join(c for c in texto if not unicodedata.combining(c))


def sistemaElectrico(provincia, extrapeninsular):
    """Electricity system (the certificate's energy vector name) that
    supplies a building in ``provincia``.

    The province decides, whatever ``extrapeninsular`` says: the Balearic
    provinces, the two Canary provinces and Ceuta and Melilla have their
    own systems, every other Spanish province is on the peninsular system.
    A name that is not a province is taken as peninsular unless
    ``extrapeninsular`` is true; then it cannot be assigned and raises
    ``ValueError``."""
    sistema = _PROVINCIAS_SISTEMA.get(_clave(provincia))
    if sistema is not None:
        return sistema
    try:
        Localizacion().getCCAA(provincia)
        return u"ElectricidadPeninsular"
    except KeyError:
        pass
    if extrapeninsular:
        raise ValueError(u"no se conoce el sistema eléctrico extrapeninsular "
                         u"de la provincia %r" % (provincia,))
    return u"ElectricidadPeninsular"


def _factores(combustible, provincia, extrapeninsular):
    nombre = _texto(combustible)
    if nombre == u"Electricidad":
        return _FACTORES_ELECTRICIDAD[sistemaElectrico(provincia, extrapeninsular)]
    try:
        return _FACTORES_COMBUSTIBLE[nombre]
    except KeyError:
        raise KeyError(u"combustible desconocido: %r" % (combustible,))


def coeficienteDePasoEnergiaPrimaria(combustible, provincia, extrapeninsular):
    """Final-to-primary energy factors of ``combustible`` for a building in
    ``provincia``, as the list ``[total, renovable, noRenovable]`` (kWh of
    primary energy per kWh of final energy); item 2 is the non-renewable
    factor.

    ``combustible`` is one of "Gas Natural", "Gasóleo-C", "GLP", "Carbón",
    "BiomasaDens", "Biomasa/Renovable", "Biocarburante" or "Electricidad";
    for electricity the system follows from the province (see
    ``sistemaElectrico``).  An unknown fuel raises ``KeyError``."""
    renovable, noRenovable, _ = _factores(combustible, provincia, extrapeninsular)
    return [round(renovable + noRenovable, 3), renovable, noRenovable]


def coeficienteDePasoEmisiones(combustible, provincia, extrapeninsular):
    """CO2 emission factor (kg CO2 per kWh of final energy) of
    ``combustible`` for a building in ``provincia``; arguments and errors
    as ``coeficienteDePasoEnergiaPrimaria``."""
    return _factores(combustible, provincia, extrapeninsular)[2]
