# -*- coding: utf-8 -*-
"""The certificates of the samples kept in tests/certificados, which the
CPython 2.7 build must write the same (tests/py27/test_emisorInforme.py):
they are what this build writes, and the document writes them whatever the
order of the keywords of its calls."""
import collections
import os
import subprocess
import sys

from conftest import HOST
from ejemplos import EJEMPLOS
from modulos import ROOT, STAGE

CARPETA = os.path.join(ROOT, "tests", "certificados")
sys.path.insert(0, CARPETA)
import genera_certificados as genera  # noqa: E402


def test_the_kept_certificates_are_what_this_build_writes():
    entorno = dict(os.environ, PYTHONPATH=os.pathsep.join([STAGE, HOST]), QUIROVA_STAGE=STAGE)
    proc = subprocess.run([sys.executable, os.path.join(CARPETA, "genera_certificados.py"), "--comprueba"],
                          capture_output=True, text=True, env=entorno)
    assert proc.returncode == 0, proc.stdout + proc.stderr


def test_the_date_is_fixed_and_the_certificates_valid(tmp_path, shared_dir):
    from esquema_certificado import esquema
    from lxml import etree
    validador = esquema(shared_dir)
    for nombre in EJEMPLOS:
        with open(genera.ruta(nombre), "rb") as archivo:
            raiz = etree.fromstring(archivo.read())
        assert validador.validate(raiz.getroottree()), validador.error_log
        assert raiz.findtext("DatosPersonalizados/FechaGeneracion") == genera.FECHA
    # the house takes the certificate date from the host's today
    raiz = etree.parse(genera.ruta("vivienda_unifamiliar")).getroot()
    assert raiz.findtext("DatosDelCertificador/Fecha") == genera.FECHA


def test_the_file_does_not_depend_on_the_order_of_the_keywords(tmp_path):
    # CPython 2 hands keyword arguments over in no fixed order: the calls of
    # the samples made again with their fields (and the measures' value
    # dictionaries) sorted and reverse sorted write the same file.
    from moduloXML.archivoXML import ArchivoXML
    from ejemplos import cargaEdificio

    def ordenado(valor, orden):
        if isinstance(valor, dict):
            return collections.OrderedDict((k, ordenado(valor[k], orden)) for k in orden(valor))
        return valor
    for nombre in EJEMPLOS:
        xml, datos = genera.emite(nombre, cargaEdificio(nombre), str(tmp_path))
        for inverso in (False, True):
            otro = ArchivoXML(encoding="utf-8")
            for metodo, campos in xml.llamadas:
                otro._seccion(metodo, ordenado(campos,
                                               lambda ks: sorted(ks, reverse=inverso)))
            assert otro.generaXML() == datos, (nombre, inverso)
