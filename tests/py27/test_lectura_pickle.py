# -*- coding: utf-8 -*-
"""The plain-data reading of the add-on's pickle reader on CPython 2.7, as
the element data files take it (almacenElementos.extraeInformacionJsonDB):
2.7's own pickles of plain data load with their text kinds, and a file that
names anything else is refused before anything it names is called."""
import collections
import cPickle
import datetime
import decimal
import os
import pickle

import pytest

from Quirova.librerias.interfazVok_v23447.libreriaVOKA import almacenElementos as ae


def _carpeta(tmp_path):
    os.mkdir(os.path.join(str(tmp_path), "bd"))
    return str(tmp_path)


def _escribe(tmp_path, datos):
    carpeta = _carpeta(tmp_path)
    with open(os.path.join(carpeta, "bd", "datos.dat"), "wb") as f:
        f.write(datos)
    return carpeta


def _lee(carpeta):
    return ae.extraeInformacionJsonDB(carpeta, "datos.dat")


PLANO = {
    "nombre": "Ladrillo",                       # byte text stays byte text
    u"descripci\xf3n": u"Ladrillo cer\xe1mico",  # unicode stays unicode
    "lambda": 0.85, "capas": 3, "grande": 40000000000L, "hueco": None, "activo": True,
    "tupla": (1, "a"), "conjunto": set([1, 2]), "fijo": frozenset(["x"]), "complejo": 1 + 2j,
    "fecha": datetime.date(2021, 3, 4), "momento": datetime.datetime(2021, 3, 4, 5, 6, 7, 8),
    "hora": datetime.time(5, 6), "lapso": datetime.timedelta(days=2), "precio": decimal.Decimal("1.50"),
    "bytes latin1": "\xe1\xff\x00",
}


def _tipos(v):
    if isinstance(v, dict):
        return sorted((_tipos(k), _tipos(x)) for k, x in v.items())
    if isinstance(v, (list, tuple)):
        return (type(v).__name__, [_tipos(x) for x in v])
    return (type(v).__name__, v)


@pytest.mark.parametrize("protocolo, modulo", [(0, pickle), (1, pickle), (2, pickle),
                                               (0, cPickle), (2, cPickle)])
def test_plain_data_of_the_hosts_pickle_loads_with_its_kinds(tmp_path, protocolo, modulo):
    carpeta = _escribe(tmp_path, modulo.dumps(PLANO, protocolo) + modulo.dumps("sobrante", 0))
    leido = _lee(carpeta)
    assert leido == PLANO
    assert _tipos(leido) == _tipos(PLANO)


def test_text_mode_windows_file_loads(tmp_path):
    datos = pickle.dumps([u"E1", "D3", datetime.date(2020, 1, 2)], 0).replace(b"\n", b"\r\n")
    assert _tipos(_lee(_escribe(tmp_path, datos))) == _tipos([u"E1", "D3", datetime.date(2020, 1, 2)])


class Nueva(object):
    def __init__(self):
        self.a = 1


class Clasica:
    def __init__(self):
        self.a = 1


# Every global that is not plain data is refused, with 2.7's C unpickler's
# own error class (cPickle.UnpicklingError), before anything is called.
NO_PLANOS = [
    ("clase", pickle.dumps(collections.OrderedDict([("a", 1)]), 2), "collections.OrderedDict"),
    ("objeto nuevo, protocolo 0", pickle.dumps(Nueva(), 0), "copy_reg._reconstructor"),
    ("objeto nuevo, protocolo 2", pickle.dumps(Nueva(), 2), "test_lectura_pickle.Nueva"),
    ("objeto clásico (INST)", pickle.dumps(Clasica(), 0), "test_lectura_pickle.Clasica"),
    ("objeto clásico (OBJ)", pickle.dumps(Clasica(), 2), "test_lectura_pickle.Clasica"),
    ("función", pickle.dumps(os.path.join, 0), "posixpath.join"),
    ("zona horaria de 3", b"cdatetime\ntimezone\n(cdatetime\ntimedelta\n(I0\nI3600\nI0\ntRtR.",
     "datetime.timezone"),
    ("eval", b"c__builtin__\neval\n(S'1+1'\ntR.", "__builtin__.eval"),
    # Bytes beyond ASCII are escaped in the message.
    ("nombre no ASCII", b"cm\xf3dulo\nx\xc3\xa1\n.", "m\\xf3dulo.x\\xc3\\xa1"),
]


@pytest.mark.parametrize("nombre, datos, global_", NO_PLANOS, ids=[c[0] for c in NO_PLANOS])
def test_a_file_naming_anything_else_is_refused(tmp_path, nombre, datos, global_):
    carpeta = _escribe(tmp_path, datos)
    with pytest.raises(cPickle.UnpicklingError) as e:
        _lee(carpeta)
    assert str(e.value).startswith("the data names %s," % global_)
    assert "not plain data" in str(e.value)


def test_nothing_the_file_names_is_called(tmp_path):
    marca = os.path.join(str(tmp_path), "marca")
    datos = b"cos\nsystem\n(S'touch %s'\ntR." % marca
    with pytest.raises(cPickle.UnpicklingError):
        _lee(_escribe(tmp_path, datos))
    assert not os.path.exists(marca)


@pytest.mark.parametrize("datos, error", [
    (b"", EOFError),
    (pickle.dumps(PLANO, 2)[:-7], cPickle.UnpicklingError),      # cut inside a value
    (b"esto no es un pickle", cPickle.UnpicklingError),
    (b"\x80\x02c__builtin__\nbytes\nK\x01\x85R.", cPickle.UnpicklingError),   # bytes(1): no plain data
])
def test_bad_files_raise_the_unpicklers_errors(tmp_path, datos, error):
    with pytest.raises(error):
        _lee(_escribe(tmp_path, datos))


def test_a_missing_file_is_ioerror_with_errno_and_path(tmp_path):
    # CPython 2's open() raises IOError (no FileNotFoundError).
    carpeta = _carpeta(tmp_path)
    with pytest.raises(IOError) as e:
        _lee(carpeta)
    assert e.value.errno == 2 and e.value.filename == os.path.join(carpeta, "bd", "datos.dat")
