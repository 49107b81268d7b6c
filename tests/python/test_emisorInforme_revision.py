# -*- coding: utf-8 -*-
"""The demo's check of a certificate as a registry's viewer reads it
(revisaCertificado of demo/sections/20_certificate.py): the certificates
of both sample buildings pass it, and small faults put into a good
certificate are caught, each by its own finding."""
import builtins
import importlib.util
import os

import pytest

from Quirova import emisorInforme as ei
from conftest import ROOT
from ejemplos import EJEMPLOS, cargaEdificio

etree = pytest.importorskip("lxml.etree")


@pytest.fixture(scope="module")
def demo():
    ruta = os.path.join(ROOT, "demo", "sections", "20_certificate.py")
    spec = importlib.util.spec_from_file_location("demo_certificado_revision", ruta)
    modulo = importlib.util.module_from_spec(spec)
    spec.loader.exec_module(modulo)
    return modulo


@pytest.fixture(scope="module")
def certificados(tmp_path_factory):
    """The certificate file of each sample, written by the module."""
    carpeta = tmp_path_factory.mktemp("certificados")
    habia = hasattr(builtins, "_")
    if not habia:
        builtins._ = lambda texto: texto
    try:
        rutas = {}
        for nombre in EJEMPLOS:
            m = cargaEdificio(nombre)
            xml = ei.emisorInforme(str(carpeta / (nombre + ".vok")), m.edificio, m.datosAdmin,
                                   m.conjuntosMedidas, m.configuracionInforme,
                                   "CertificacionNuevo")
            assert xml.logErrores == []
            rutas[nombre] = str(carpeta / (nombre + ".xml"))
    finally:
        if not habia:
            del builtins._
    return rutas


def test_the_sample_certificates_pass(demo, certificados):
    casa = demo.revisaCertificado(certificados["vivienda_unifamiliar"])
    oficinas = demo.revisaCertificado(certificados["edificio_terciario"])
    assert casa.hallazgos == [] and oficinas.hallazgos == []
    # the office is lit in every space; the house has no lighting section
    assert (oficinas.iluminados, oficinas.espacios) == (2, 2)
    assert (casa.iluminados, casa.espacios) == (0, 4)
    assert casa.vectores == oficinas.vectores == 8
    # the building's two global ratings and, for the house, the heating
    # demand; each of the three measures the same
    assert (casa.calificaciones, oficinas.calificaciones) == (12, 8)


def mas(delta):
    return lambda texto: "%.2f" % (float(texto) + delta)


T, R = "edificio_terciario", "vivienda_unifamiliar"
ELECTRICIDAD_T = "Consumo/EnergiaFinalVectores/ElectricidadCanarias"
# (sample, element changed, new text or a function of the old one, what the
# finding says; None: the change is within the rounding and passes)
MUTACIONES = [
    (T, "InstalacionesIluminacion/Espacio[1]/Nombre", u"Iluminación de oficinas",
     u"lit space 'Iluminación de oficinas' is not a space of the building"),
    (T, "CondicionesFuncionamientoyOcupacion/Espacio[2]/Superficie", "260.00",
     "the spaces add up to 860.00 m2, more than the habitable 850.00 m2"),
    (R, "CondicionesFuncionamientoyOcupacion/Espacio[4]/Superficie", mas(0.10),
     "the spaces add up to 120.10 m2"),
    (R, "CondicionesFuncionamientoyOcupacion/Espacio[4]/Superficie", "abc",
     "a space or the building has no surface"),
    (T, "Consumo/EnergiaPrimariaNoRenovable/Global", mas(0.10),
     "Consumo/EnergiaPrimariaNoRenovable/Global is"),
    (T, "Consumo/EnergiaPrimariaNoRenovable/Global", mas(0.01), None),
    (T, ELECTRICIDAD_T + "/Iluminacion", mas(1.0),
     "Consumo/EnergiaPrimariaNoRenovable/Iluminacion is"),
    (T, ELECTRICIDAD_T + "/Iluminacion", mas(1.0), "EmisionesCO2/Iluminacion is"),
    (T, ELECTRICIDAD_T + "/Global", mas(1.0), "EmisionesCO2/ConsumoElectrico is"),
    (R, "Consumo/FactoresdePaso/FinalAPrimariaNoRenovable/GasNatural", "1.5",
     "Consumo/EnergiaPrimariaNoRenovable/Calefaccion is"),
    (R, "Consumo/FactoresdePaso/FinalAEmisiones/BiomasaPellet", "",
     "no FinalAEmisiones factor of BiomasaPellet"),
    (R, "EmisionesCO2/Calefaccion", mas(0.20), "EmisionesCO2/Calefaccion is"),
    (R, "Consumo/EnergiaPrimariaNoRenovable/ACS", "", "Consumo/EnergiaPrimariaNoRenovable/ACS "
     "is missing"),
    (T, "EmisionesCO2/ConsumoOtros", mas(0.50), "do not add up to the global emissions"),
    (T, "EmisionesCO2/TotalConsumoOtros", mas(100.0), "EmisionesCO2/TotalConsumoOtros is"),
    (R, "Calificacion/EnergiaPrimariaNoRenovable/Global", "C",
     "Calificacion/EnergiaPrimariaNoRenovable/Global is C, but 52.90 is B on its scale"),
    (T, "Calificacion/EmisionesCO2/Global", "H",
     "Calificacion/EmisionesCO2/Global is 'H', not a letter A to G"),
    (R, "Calificacion/EmisionesCO2/EscalaGlobal/C", "10.00",
     "Calificacion/EmisionesCO2/EscalaGlobal: the limits A to F do not increase"),
    (R, "Calificacion/Demanda/Calefaccion", "A", "Calificacion/Demanda/Calefaccion is A, but"),
    (R, "MedidasDeMejora/Medida[2]/CalificacionEnergiaPrimariaNoRenovable/Global", "G",
     "MedidasDeMejora/Medida/CalificacionEnergiaPrimariaNoRenovable/Global is G, but"),
    (T, "MedidasDeMejora/Medida[1]/EmisionesCO2/Global", mas(30.0),
     "MedidasDeMejora/Medida/CalificacionEmisionesCO2/Global is "),
    (R, "Calificacion/Demanda/EscalaCalefaccion", None,
     "Calificacion/Demanda/Calefaccion has no scale"),
    (T, "DatosEnvolventeTermica/HuecosyLucernarios/Elemento[1]/Transmitancia", "99999999.99",
     "DatosEnvolventeTermica/HuecosyLucernarios/Elemento/Transmitancia holds the empty-value "
     "sentinel"),
    (T, "InstalacionesTermicas/GeneradoresDeRefrigeracion/Generador[2]/PotenciaNominal",
     "99999999.99", "Generador/PotenciaNominal holds the empty-value sentinel"),
    (R, "DatosGeneralesyGeometria/PorcentajeSuperficieAcristalada/N", "99999999",
     "PorcentajeSuperficieAcristalada/N holds the empty-value sentinel"),
]


@pytest.mark.parametrize("nombre,ruta,nuevo,hallazgo", MUTACIONES,
                         ids=["%s:%s" % (m[0][0], m[1]) for m in MUTACIONES])
def test_a_broken_certificate_is_caught(demo, certificados, tmp_path, nombre, ruta, nuevo,
                                        hallazgo):
    arbol = etree.parse(certificados[nombre])
    elemento = arbol.getroot().find(ruta)
    assert elemento is not None, ruta
    if nuevo is None:
        elemento.getparent().remove(elemento)
    else:
        elemento.text = nuevo(elemento.text) if callable(nuevo) else nuevo
    roto = str(tmp_path / "roto.xml")
    arbol.write(roto, encoding="UTF-8", xml_declaration=True)
    hallazgos = demo.revisaCertificado(roto).hallazgos
    if hallazgo is None:
        assert hallazgos == []
    else:
        assert any(hallazgo in h for h in hallazgos), hallazgos
