"""The official certificate schema (v2.0) for the writer's section tests:
a section written alone is not a whole certificate, but every element it
writes must sit where the schema declares it."""
import functools
import os

import pytest

try:
    from lxml import etree
except ImportError:  # pragma: no cover
    etree = None


@functools.lru_cache(maxsize=None)
def _esquema(ruta):
    return etree.XMLSchema(etree.parse(ruta))


def esquema(shared_dir):
    """The v2.0 schema, or a skip when lxml or the schema file is missing."""
    if etree is None:
        pytest.skip("lxml is needed to validate against the schema")
    ruta = os.path.join(shared_dir, "certificate-xml", "DatosEnergeticosDelEdificioSchema20.xsd")
    if not os.path.exists(ruta):
        pytest.skip("official schema not available")
    return _esquema(ruta)


def fuera_de_lugar(shared_dir, xml):
    """Schema errors of the host document `xml` other than the sections it
    lacks: elements of the wrong name, place, order or content."""
    validador = esquema(shared_dir)
    raiz = etree.fromstring(xml.generaXML())
    validador.validate(raiz.getroottree())
    return [e.message for e in validador.error_log
            if "Missing child element" not in e.message and "is not complete" not in e.message]
