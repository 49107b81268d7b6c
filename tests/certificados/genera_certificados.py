# -*- coding: utf-8 -*-
"""The certificates of the sample buildings (host/ejemplos) as the CPython 3
build writes them, kept as tests/certificados/<sample>.xml: the CPython 2.7
build must write the same files (tests/py27/test_emisorInforme.py).  The
host's date is fixed (FECHA), so the files do not change from day to day.
Run it again after changing the writer, the stand-in host or a sample:

    QUIROVA_STAGE=build/stage .venv/bin/python tests/certificados/genera_certificados.py
    ... genera_certificados.py --comprueba     (exit 1 if a file differs from what it would write)

The module runs on both interpreters: ``certificado`` is what the tests of
both call.
"""
import io
import os
import shutil
import sys
import tempfile

CARPETA = os.path.dirname(os.path.abspath(__file__))
RAIZ = os.path.dirname(os.path.dirname(CARPETA))
STAGE = os.environ.get("QUIROVA_STAGE", os.path.join(RAIZ, "build", "stage"))
for _p in (os.path.join(RAIZ, "host"), STAGE):
    if _p not in sys.path:
        sys.path.insert(0, _p)

try:
    import builtins
except ImportError:  # CPython 2
    import __builtin__ as builtins

# The host's "today" (Calculos.coeficientesZona reads it at call time).
FECHA = "18/12/2026"
PROCEDIMIENTO = "CertificacionNuevo"


def ruta(nombre):
    return os.path.join(CARPETA, nombre + ".xml")


def emite(nombre, muestra, carpeta):
    """Runs the writer on a loaded sample (host/ejemplos ``Muestra``) with the
    fixed date and no translation; returns the document and the bytes of
    the saved certificate."""
    from Quirova import emisorInforme as ei
    fecha = os.environ.get("QUIROVA_FECHA_ACTUAL")
    traduccion = getattr(builtins, "_", None)
    os.environ["QUIROVA_FECHA_ACTUAL"] = FECHA
    if traduccion is None:
        builtins._ = lambda texto: texto
    try:
        proyecto = os.path.join(carpeta, nombre + ".vok")
        xml = ei.emisorInforme(proyecto, muestra.edificio, muestra.datosAdmin,
                               muestra.conjuntosMedidas, muestra.configuracionInforme,
                               PROCEDIMIENTO)
    finally:
        if fecha is None:
            del os.environ["QUIROVA_FECHA_ACTUAL"]
        else:
            os.environ["QUIROVA_FECHA_ACTUAL"] = fecha
        if traduccion is None:
            del builtins._
    with io.open(os.path.join(carpeta, nombre + ".xml"), "rb") as archivo:
        return xml, archivo.read()


def certificado(nombre):
    """The saved certificate of the sample ``nombre``, as bytes."""
    from ejemplos import cargaEdificio
    carpeta = tempfile.mkdtemp()
    try:
        return emite(nombre, cargaEdificio(nombre), carpeta)[1]
    finally:
        shutil.rmtree(carpeta)


def main(argv):
    from ejemplos import EJEMPLOS
    comprueba = "--comprueba" in argv
    distintos = []
    for nombre in EJEMPLOS:
        datos = certificado(nombre)
        actual = None
        if os.path.exists(ruta(nombre)):
            with io.open(ruta(nombre), "rb") as archivo:
                actual = archivo.read()
        if actual == datos:
            continue
        distintos.append(nombre)
        if not comprueba:
            with io.open(ruta(nombre), "wb") as archivo:
                archivo.write(datos)
    for nombre in distintos:
        print(("differs: " if comprueba else "written: ") + ruta(nombre))
    return 1 if comprueba and distintos else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
