# -*- coding: utf-8 -*-
"""A sample building's certificate as a writer writes it through the stand-in
host's document, in a form two writers can be compared by: the document
calls with the type of every value at every level (1 and 1.0, text and
number, and on CPython 2.7 byte text and Unicode, differ), the messages
logged and the saved file's bytes.  Used on both interpreters by the checks
that the benchmarks' plain-Python writer writes what the module writes."""
import io
import os
import sys

PY2 = sys.version_info[0] < 3
PROCEDIMIENTO = "CertificacionNuevo"


def forma(valor):
    """`valor` with its type at every level; a dict's keys with theirs too
    (in key order on CPython 2.7, whose dicts keep none)."""
    if isinstance(valor, dict):
        pares = sorted(valor.items()) if PY2 else valor.items()
        return ("dict", [(k, type(k).__name__, forma(v)) for k, v in pares])
    if isinstance(valor, (list, tuple)):
        return (type(valor).__name__, [forma(v) for v in valor])
    return (type(valor).__name__, valor)


def escribe(escritor, muestra, carpeta, nombre):
    """(calls in `forma`, messages, saved bytes) of `escritor.emisorInforme`
    on `muestra`, saved as <carpeta>/<nombre>.xml."""
    xml = escritor.emisorInforme(os.path.join(carpeta, nombre + ".vok"), muestra.edificio,
                                 muestra.datosAdmin, muestra.conjuntosMedidas,
                                 muestra.configuracionInforme, PROCEDIMIENTO)
    with io.open(os.path.join(carpeta, nombre + ".xml"), "rb") as archivo:
        guardado = archivo.read()
    return [(m, forma(c)) for m, c in xml.llamadas], list(xml.logErrores), guardado


def escribe_ambos(escritores, cargaEdificio, nombre, fechas, carpeta):
    """{side: escribe(...)} for each (side, writer) of `escritores`, each on
    a freshly loaded sample `nombre` whose certificate and visit dates
    (report settings 5 and 6) are `fechas` (None keeps the sample's own),
    each saved in a folder of its own below `carpeta`."""
    escrito = {}
    for lado, escritor in escritores:
        muestra = cargaEdificio(nombre)
        for posicion, fecha in zip((5, 6), fechas):
            if fecha is not None:
                muestra.configuracionInforme[posicion] = list(fecha)
        destino = os.path.join(carpeta, lado)
        os.mkdir(destino)
        escrito[lado] = escribe(escritor, muestra, destino, nombre)
    return escrito
