# -*- coding: utf-8 -*-
"""What the two plain-Python writers of the certificate share that is not
their algorithm: the number formats, the certificate's tables (fuels,
conversion-factor rows, final-energy rows, opaque element types,
orientations, scale limits) and the document's section methods.

The two writers do different jobs: tests/python/test_host_writer.py derives
each certificate from the sample data, independently of the module, for the
differential test; bench/bench_emisorInforme.py is the module's own
algorithm in plain Python, on host objects, to time the module against."""
import math

# Empty-value sentinel, written where the host has no value.
VACIO = 99999999.99

# Two decimals: the "%0.2f" conversion (f2 converts with float() first).
DOS_DECIMALES = "%0.2f"


def f2(valor):
    return DOS_DECIMALES % float(valor)


def porcentaje_entero(valor):
    """Whole percent, halves away from zero."""
    return int(math.copysign(math.floor(abs(valor) + 0.5), valor))


# The date the writers take for today (the host's getFechaActualConFormatoAdecuado).
HOY = ["05", "03", "2026"]

NO_CALIFICABLE = "No calificable"

# The limits of a rating scale, written as its keywords A to F.
LIMITES = ("AB", "BC", "CD", "DE", "EF", "FG")

# Keyword of the glazed share -> the host's orientation.
ORIENTACIONES = (("N", "Norte"), ("NE", "NE"), ("E", "Este"), ("SE", "SE"),
                 ("S", "Sur"), ("SO", "SO"), ("O", "Oeste"), ("NO", "NO"))

# Host element type -> what it touches -> the certificate's element type.
TIPO_CERRAMIENTO = {
    u"Fachada": {u"aire": u"Fachada", u"edificio": u"Adiabatico", u"terreno": u"Fachada"},
    u"Cubierta": {u"aire": u"Cubierta", u"terreno": u"Cubierta"},
    u"Suelo": {u"aire": u"Suelo", u"terreno": u"Suelo"},
    u"Partición Interior": {u"vertical": u"ParticionInteriorVertical",
                            u"horizontal inferior": u"ParticionInteriorHorizontal",
                            u"horizontal superior": u"ParticionInteriorHorizontal"}}

# Fuel of a generator -> the certificate's energy vector (electricity's is
# the electricity system of the building's location).
VECTORES = {u"Gas Natural": "GasNatural", u"Gasóleo-C": "GasoleoC", u"GLP": "GLP",
            u"Carbón": "Carbon", u"BiomasaDens": "BiomasaPellet",
            u"Biomasa/Renovable": "BiomasaOtros", u"Biocarburante": "Biocarburante"}

# Rows of both conversion-factor elements, in keyword order: (keyword,
# fuel, province asked for; None for the building's own).
FACTORES = (("GasNatural", u"Gas Natural", None), ("GasoleoC", u"Gasóleo-C", None),
            ("GLP", u"GLP", None), ("Carbon", u"Carbón", None),
            ("BiomasaPellet", u"BiomasaDens", None),
            ("BiomasaOtros", u"Biomasa/Renovable", None),
            ("ElectricidadPeninsular", u"Electricidad", u"Navarra"),
            ("ElectricidadBaleares", u"Electricidad", u"Illes Balears"),
            ("ElectricidadCanarias", u"Electricidad", u"Las Palmas"),
            ("ElectricidadCeutayMelilla", u"Electricidad", u"Ceuta"),
            ("Biocarburante", u"Biocarburante", None))

# Final energy, in the order written: (energy vector, None for the
# electricity system of the location; suffix of the fuel's results).  The
# vectors are Unicode text, as the writer hands them (CPython 2 tells them
# from byte text).
FINALES = ((u"GasNatural", "GasNatural"), (None, "Electricidad"),
           (u"BiomasaOtros", "BiomasaNoDens"), (u"GasoleoC", "Gasoil"), (u"GLP", "GLP"),
           (u"Carbon", "Carbon"), (u"Biocarburante", "Biocarburante"),
           (u"BiomasaPellet", "BiomasaDens"))

# Every section method of the host document a writer may call.
METODOS = (
    "DatosDelCertificador", "IdentificacionEdificio", "PruebasComprobacionesInspecciones",
    "DatosPersonalizados", "DatosGeneralesyGeometria", "PorcentajeSuperficieAcristalada",
    "CerramientoOpaco", "Hueco", "PuenteTermico", "InstalacionACS", "GeneradorDeCalefaccion",
    "GeneradorDeRefrigeracion", "TorreRefrigeracion", "VentilacionYBombeo",
    "datosInstalacionesTermicas", "InstalacionIluminacion", "PotenciaTotalInstaladaIluminacion",
    "CondicionesFuncionamientoyOcupacion", "EnergiaRenovable", "EnergiaRenovableTermica",
    "EnergiaRenovableElectrica", "DemandaEdificioObjeto", "DemandaEdificioDeReferencia",
    "ConsumoEnergiaFinal", "ConsumoEnergiaPrimariaNoRenovable",
    "ConsumoFactoresdePasoFinalAPrimariaNoRenovable", "ConsumoFactoresdePasoFinalAEmisiones",
    "EmisionesCO2", "CalificacionDemanda", "CalificacionEnergiaPrimariaNoRenovable",
    "CalificacionEmisionesCO2", "EscalaDemandaCalefaccion", "EscalaDemandaRefrigeracion",
    "EscalaEnPrimNoRen", "EscalaEmisiones", "MedidaDeMejora")
