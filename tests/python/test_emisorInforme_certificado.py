# -*- coding: utf-8 -*-
"""The whole certificate: the demo's certificates of the sample buildings
against the official schema, and the driver over a building that lacks
one attribute group at a time."""
import builtins
import copy
import importlib.util
import os

import pytest

from Quirova import emisorInforme as ei
from conftest import ROOT
from ejemplos import EJEMPLOS, cargaEdificio

# (builders of the step, message), in step order.
PASOS = [
    ("getDatosDelCertificador",
     "No se han generado los datos del certificador porque faltan o son incorrectos"),
    ("getIdentificacionEdificio",
     "No se han generado los datos de identificación del edificio porque faltan o son "
     "incorrectos"),
    ("getDatosGeneralesYGeometria",
     "No se han generado los datos generales y la geometría porque faltan datos o son "
     "incorrectos"),
    ("getCerramientosOpacos",
     "No se han generado los datos de los cerramientos opacos porque faltan o son incorrectos"),
    ("getHuecosyLucernarios",
     "No se han generado los datos de huecos y lucernarios porque faltan o son incorrectos"),
    ("getPuentesTermicos",
     "No se han generado los datos de Puentes térmicos porque faltan o son incorrectos"),
    ("getGeneradores",
     "No se han generado los datos de Instalaciones térmicas porque faltan o son incorrectos"),
    ("getTorresRefrigeracion",
     "No se han generado los datos de las torres de refrigeración porque faltan o son "
     "incorrectos"),
    ("getVentiladoresyBombas",
     "No se han generado los datos de ventiladores y bombas porque faltan o son incorrectos"),
    ("getInstalacionesIluminacion",
     "No se han generado los datos de la instalación de iluminación porque faltan o son "
     "incorrectos"),
    ("getCondicionesFuncionamientoyOcupacion",
     "No se han generado los datos de las condiciones de funcionamiento y ocupación porque "
     "faltan o son incorrectos"),
    ("getContribucionesEnergeticas",
     "No se han generado los datos de Contribuciones energéticas porque faltan o son "
     "incorrectos"),
    ("getDemanda",
     "No se han generado los datos de Resultados de la calificación porque se ha producido "
     "algún error"),
    ("getMedidasMejora",
     "No se han generado los datos de las medidas de mejora porque faltan o son incorrectos"),
    ("getPruebasComprobacionesInspecciones",
     "No se han generado los datos de pruebas, comprobaciones e inspecciones porque faltan o "
     "son incorrectos. Genere previamente el informe de certificación y después el .xml."),
    ("getDatosPersonalizados",
     "No se han generado los datos personalizados porque faltan o son incorrectos"),
]
RESULTADOS = ("getDemanda", "getConsumo", "getEmisionesCO2", "getNotasCalificacion")


def sin_escribir():
    """Steps whose builders this module does not have: they fail under
    their guards."""
    return set(b for b, _ in PASOS
               if any(not hasattr(ei, n) for n in (RESULTADOS if b == "getDemanda" else (b,))))


@pytest.fixture
def esquema(shared_dir):
    """Validates a file against the official schema; None when the schema
    or lxml is not available."""
    try:
        from lxml import etree
    except ImportError:  # pragma: no cover
        return None
    ruta = os.path.join(shared_dir, "certificate-xml", "DatosEnergeticosDelEdificioSchema20.xsd")
    if not os.path.exists(ruta):
        return None
    validador = etree.XMLSchema(etree.parse(ruta))

    def valida(archivo):
        return validador.validate(etree.parse(archivo)), [e.message for e in validador.error_log]
    return valida


@pytest.fixture(autouse=True)
def traduccion(monkeypatch):
    monkeypatch.setattr(builtins, "_", lambda texto: texto, raising=False)


def test_every_certificate_of_the_demo_validates(tmp_path, esquema):
    pytest.importorskip("matplotlib")
    ruta = os.path.join(ROOT, "demo", "sections", "20_certificate.py")
    spec = importlib.util.spec_from_file_location("demo_certificado", ruta)
    demo = importlib.util.module_from_spec(spec)
    spec.loader.exec_module(demo)
    resultados = demo.run(str(tmp_path), str(tmp_path / "proyectos"))
    assert len(resultados) == len(EJEMPLOS) == 2
    faltan = [m for b, m in PASOS if b in sin_escribir()]
    for r, nombre in zip(resultados, EJEMPLOS):
        # the certificate goes next to the project file
        assert r.xml == str(tmp_path / "proyectos" / (nombre + ".xml"))
        assert os.path.dirname(r.proyecto) == os.path.dirname(r.xml)
        assert r.errores == faltan
        if esquema is not None:
            valido, errores = esquema(r.xml)
            assert valido, errores
            assert r.valido is True
            # and as a registry's viewer reads it
            assert r.revision.hallazgos == []
        with open(r.png, "rb") as f:
            assert f.read(8) == b"\x89PNG\r\n\x1a\n"
        # both samples carry improvement measures and every rating
        raiz = r.raiz
        assert len(raiz.findall("MedidasDeMejora/Medida")) == 3
        assert raiz.find("Calificacion/EnergiaPrimariaNoRenovable/EscalaGlobal") is not None


# Attribute removed -> steps that fail, for the house (R) and the office
# building (T).  Both samples have contribution systems, whose step
# recomputes a copy of the building with the host's own calculation and so
# reads most of the input data too.
GRUPOS = [
    ("programa", ["getIdentificacionEdificio", "getDatosGeneralesYGeometria",
                  "getInstalacionesIluminacion", "getCondicionesFuncionamientoyOcupacion",
                  "getContribucionesEnergeticas", "getDemanda"], None),
    ("subgrupos", ["getCondicionesFuncionamientoyOcupacion"], None),
    ("datosIniciales", ["getIdentificacionEdificio", "getDatosGeneralesYGeometria",
                        "getCerramientosOpacos", "getHuecosyLucernarios", "getPuentesTermicos",
                        "getGeneradores", "getTorresRefrigeracion", "getVentiladoresyBombas",
                        "getCondicionesFuncionamientoyOcupacion",
                        "getContribucionesEnergeticas", "getDemanda"],
     ["getInstalacionesIluminacion"]),
    ("datosGlobales", ["getDatosGeneralesYGeometria"], None),
    ("datosResultados", ["getContribucionesEnergeticas", "getDemanda", "getMedidasMejora"], None),
    ("datosInicialesEdifRef", [], ["getDemanda"]),
    ("datosResultadosEdifRef", [], ["getDemanda"]),
    ("datosIniciales.area", ["getDatosGeneralesYGeometria",
                             "getCondicionesFuncionamientoyOcupacion",
                             "getContribucionesEnergeticas", "getDemanda"],
     ["getInstalacionesIluminacion"]),
    ("datosIniciales.provincia", ["getContribucionesEnergeticas", "getDemanda"],
     ["getGeneradores"]),
    ("datosIniciales.extrapeninsular", ["getGeneradores", "getContribucionesEnergeticas",
                                        "getDemanda"], None),
    ("datosIniciales.tipoEdificio", [], None),   # by use, below
    ("datosIniciales.listadoCerramientos", ["getDatosGeneralesYGeometria",
                                            "getCerramientosOpacos"], None),
    ("datosIniciales.listadoHuecos", ["getHuecosyLucernarios"], None),
    ("datosIniciales.puentesTermicos", ["getPuentesTermicos"], None),
    ("datosIniciales.calefaccion", ["getDatosGeneralesYGeometria", "getGeneradores",
                                    "getContribucionesEnergeticas"], None),
    ("datosIniciales.sistemasTorresRefrigeracion", ["getTorresRefrigeracion",
                                                    "getContribucionesEnergeticas"], None),
    ("datosIniciales.sistemasVentiladores", ["getVentiladoresyBombas",
                                             "getContribucionesEnergeticas"], None),
    ("datosIniciales.sistemasBombas", ["getVentiladoresyBombas",
                                       "getContribucionesEnergeticas"], None),
    ("datosIniciales.sistemasIluminacion", [], ["getInstalacionesIluminacion",
                                                "getContribucionesEnergeticas"]),
    ("datosIniciales.contribuciones", ["getContribucionesEnergeticas"], None),
]
# Read by use: the house's type names its identification, the office's
# usage profile names its operating conditions and its lighting hours.
POR_USO = {("datosIniciales.tipoEdificio", "vivienda_unifamiliar"): ["getIdentificacionEdificio"],
           ("datosIniciales.tipoEdificio", "edificio_terciario"): [
               "getCondicionesFuncionamientoyOcupacion", "getContribucionesEnergeticas"]}


@pytest.mark.parametrize("nombre", EJEMPLOS)
@pytest.mark.parametrize("grupo,comunes,solo_terciario", GRUPOS, ids=[g[0] for g in GRUPOS])
def test_a_missing_attribute_group_fails_exactly_its_sections(tmp_path, nombre, grupo, comunes,
                                                              solo_terciario):
    muestra = cargaEdificio(nombre)
    edificio = copy.deepcopy(muestra.edificio)
    objeto = edificio
    partes = grupo.split(".")
    for parte in partes[:-1]:
        objeto = getattr(objeto, parte)
    delattr(objeto, partes[-1])
    fallan = set(comunes) | set(POR_USO.get((grupo, nombre), []))
    if muestra.edificio.programa != "Residencial":
        fallan |= set(solo_terciario or [])
    fallan |= sin_escribir()
    xml = ei.emisorInforme(str(tmp_path / (nombre + ".vok")), edificio, muestra.datosAdmin,
                           muestra.conjuntosMedidas, muestra.configuracionInforme,
                           "CertificacionNuevo")
    # each message once, in step order, and nothing else
    assert xml.logErrores == [m for b, m in PASOS if b in fallan]
    assert (tmp_path / (nombre + ".xml")).exists()


def test_the_complete_building_fails_no_section(tmp_path):
    for nombre in EJEMPLOS:
        muestra = cargaEdificio(nombre)
        xml = ei.emisorInforme(str(tmp_path / (nombre + ".vok")), muestra.edificio,
                               muestra.datosAdmin, muestra.conjuntosMedidas,
                               muestra.configuracionInforme, "CertificacionNuevo")
        assert xml.logErrores == [m for b, m in PASOS if b in sin_escribir()]
