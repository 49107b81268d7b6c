# -*- coding: utf-8 -*-
"""The stand-in host on CPython 2.7, where byte text and Unicode text are
different kinds: the samples load, the certificate document writes both
kinds as UTF-8, the keyword-only calculation functions keep their rule,
the translation function is installed in the built-in namespace."""
import pytest
from lxml import etree

import ejemplos
import traduccion
from moduloXML import funcionesXML as fx
from moduloXML.archivoXML import ArchivoXML


@pytest.mark.parametrize("nombre", ejemplos.EJEMPLOS)
def test_the_samples_load_with_their_texts_as_unicode(nombre):
    m = ejemplos.cargaEdificio(nombre)
    # JSON gives Unicode text on CPython 2 as on 3.
    assert all(isinstance(p, unicode) for p in m.datosAdmin if isinstance(p, basestring))
    assert m.edificio.datosIniciales is not None
    assert m.nombre == nombre


@pytest.mark.parametrize("valor, texto", [
    (u"Jos\xe9", u"Jos\xe9"),                 # unicode, non-ASCII
    ("Caf\xc3\xa9", u"Caf\xe9"),              # byte text in UTF-8
    ("Cami\xf3n", u"Cami\xf3n"),              # byte text in Windows-1252
    ("12345678Z", u"12345678Z"),              # ASCII byte text
    (12, u"12"),
    (10 ** 20, u"100000000000000000000"),     # a long
    (99999999.99, u"99999999.99"),
])
def test_the_document_writes_byte_and_unicode_text_as_utf8(tmp_path, valor, texto):
    d = ArchivoXML()
    d.DatosDelCertificador(NombreyApellidos=valor)
    ruta = str(tmp_path / "c.xml")
    d.grabaArchivo(ruta)
    raiz = etree.parse(ruta).getroot()
    assert raiz.findtext("DatosDelCertificador/NombreyApellidos") == texto
    assert d.llamadas == [("DatosDelCertificador", {"NombreyApellidos": valor})]


def test_the_calculation_functions_take_keywords_only():
    assert fx.calculoVolumenEspacioHabitable(superficie=120, altura="2.5") == 300.0
    for llamada, texto in [
        (lambda: fx.calculoVolumenEspacioHabitable(120, 2.5), "takes 0 positional arguments"),
        (lambda: fx.calculoVolumenEspacioHabitable(superficie=1), "missing 1 required keyword-only"),
        (lambda: fx.calculoVolumenEspacioHabitable(superficie=1, altura=2, otra=3),
         "unexpected keyword argument 'otra'"),
    ]:
        with pytest.raises(TypeError) as e:
            llamada()
        assert texto in str(e.value)


def test_the_translation_function_is_a_builtin():
    import __builtin__
    _ = traduccion.instalaTraduccion()
    assert __builtin__._ is _ and _("Texto") == "Texto"
