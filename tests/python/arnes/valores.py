# -*- coding: utf-8 -*-
"""The hostile values and their kinds: odd numbers, odd text, containers
that refer to themselves, numpy values and host-like objects whose protocol
methods raise, return the wrong type or change the list being read.
`make_values` names every kind; a run draws kinds by name."""
from __future__ import absolute_import, division, print_function

from .comun import PY2

if PY2:
    # The classes below are new-style, as on CPython 3 (classic ones are
    # values of their own, in make_values).
    __metaclass__ = type


class Falla(Exception):
    """What the hostile objects raise."""


def lanza(*_a, **_k):
    raise Falla("hostile")


class FloatRaises:
    __float__ = lanza
    __index__ = lanza
    __int__ = lanza
    __long__ = lanza


class FloatWrongType:
    def __float__(self):
        return "1.5"

    def __index__(self):
        return 2.5


class EqRaises:
    __eq__ = lanza
    __ne__ = lanza
    __hash__ = object.__hash__


class BoolRaises:
    __bool__ = __nonzero__ = lanza


class EqOdd:
    """== returns an object whose truth value raises."""

    def __eq__(self, other):
        return BoolRaises()

    __hash__ = object.__hash__


class StrRaises:
    __str__ = lanza
    __repr__ = lanza
    __format__ = lanza
    __unicode__ = lanza


class StrWrongType:
    def __str__(self):
        return 5

    def __repr__(self):
        return None

    __unicode__ = __str__


class LenOdd:
    def __init__(self, n):
        self.n = n

    def __len__(self):
        return self.n

    def __getitem__(self, i):
        if 0 <= i < 3:
            return 1.0
        raise IndexError(i)


class IterRaises:
    __iter__ = lanza
    __len__ = lambda self: 3
    __getitem__ = lanza


class IterYieldsThenRaises:
    def __iter__(self):
        yield 1.0
        yield "x"
        raise Falla("mid-iteration")


class GetattrRaises:
    __getattr__ = lanza


class GetattrNone:
    def __getattr__(self, name):
        return None


class GetattrSelf:
    def __getattr__(self, name):
        return self

    def __call__(self, *a, **k):
        return self

    def __iter__(self):
        return iter([self, self])

    def __getitem__(self, i):
        if isinstance(i, int) and i > 40:
            raise IndexError(i)
        return self


class DeepcopyRaises:
    __deepcopy__ = lanza
    __reduce_ex__ = lanza


class MutatingList(list):
    """A list that empties itself while it is being read."""

    def __iter__(self):
        it = list.__iter__(list(self))
        del self[:]
        return it

    def __getitem__(self, i):
        v = list.__getitem__(self, i)
        del self[:]
        return v


class FloatClears:
    """A number that empties the list it sits in when read."""

    def __init__(self):
        self.host = None

    def __float__(self):
        if self.host is not None:
            del self.host[:]
        return 1.0


class TextoRaro(str):
    """Text whose string methods answer None (a host's str subclass)."""


for _m in ("rfind", "find", "rindex", "index", "split", "rsplit", "partition", "rpartition",
           "encode", "lower", "upper", "strip", "replace", "startswith", "endswith", "join",
           "count", "format"):
    setattr(TextoRaro, _m, lambda self, *a, **k: None)


class Entero:
    """Integer-like: __index__ and __int__ give n (a descriptor of the
    process, or 0); with `al_leer`, that is called first (a value that calls
    back into the module while it is being read)."""

    def __init__(self, n, al_leer=None):
        self.n = n
        self.al_leer = al_leer

    def __index__(self):
        if self.al_leer is not None:
            self.al_leer()
        return self.n

    __int__ = __long__ = __index__


if PY2:
    # Classic classes (made as such: the module's metaclass above makes the
    # others new-style).
    import types

    def _clasica_texto(self):
        return "C:\\img\\c.png"

    Clasica = types.ClassType("Clasica", (), {"__getattr__": lambda self, name: lanza()})
    ClasicaTexto = types.ClassType("ClasicaTexto", (), {
        "__str__": _clasica_texto, "__float__": lambda self: 1.5})


class ComoExcepcion:
    """Has the attributes of a codec error (start, end, object, reason,
    encoding) but is no exception."""

    def __init__(self, start, end):
        self.start, self.end = start, end
        self.object, self.reason, self.encoding = b"a\x81b", "undefined", "cp1252"


def _unicode_error(cls):
    if cls is UnicodeDecodeError:
        e = UnicodeDecodeError("cp1252", b"a\x81b", 1, 2, "undefined")
        e.start, e.end = 7, 1                 # beyond the data, end before start
        return e
    return UnicodeEncodeError("latin1", u"a\u20acb", 1, 2, "not latin1")


def _self_list():
    a = [1.0, "x"]
    a.append(a)
    return a


def _self_dict():
    d = {"a": 1}
    d["self"] = d
    return d


def _clearing_list():
    f = FloatClears()
    lst = [f, f, f, 2.0, 3.0]
    f.host = lst
    return lst


def _deep(n):
    v = 1.0
    for _ in range(n):
        v = [v]
    return v


class Hostil:
    """A value every protocol of which raises: attributes, numbers, text,
    length, iteration, items, comparison, truth, copying."""
    __getattr__ = __float__ = __index__ = __int__ = __str__ = __repr__ = __format__ = lanza
    __len__ = __iter__ = __getitem__ = __eq__ = __ne__ = __bool__ = __deepcopy__ = lanza
    __nonzero__ = __long__ = __unicode__ = lanza
    __hash__ = object.__hash__


def make_values(urls, descriptor):
    import fractions
    import datetime
    import decimal
    vals = {
        "none": lambda: None,
        "true": lambda: True,
        "false": lambda: False,
        "int0": lambda: 0,
        "int_neg": lambda: -7,
        "int_big": lambda: 2 ** 70,
        "int_neg_big": lambda: -2 ** 70,
        "int_huge": lambda: 10 ** 400,
        "float": lambda: 2.5,
        "float_neg": lambda: -1e6,
        "nan": lambda: float("nan"),
        "inf": lambda: float("inf"),
        "ninf": lambda: -float("inf"),
        "negzero": lambda: -0.0,
        "subnormal": lambda: 5e-324,
        "tiny": lambda: 1e-300,
        "huge": lambda: 1e308,
        "text_empty": lambda: "",
        "text_ascii": lambda: "x",
        "text_num": lambda: "3.5",
        "text_num2": lambda: "1_0",
        "text_zone": lambda: "D3",
        "text_nonascii": lambda: u"Peñíscola ÁÉÍÓÚ €",
        "text_surrogate": lambda: u"\ud800",
        "text_mega": lambda: u"é" * (1 << 20),
        "bytes_empty": lambda: b"",
        "bytes_bad": lambda: b"\xff\xfe\x81",
        "bytes_num": lambda: b"2.5",
        "bytearray": lambda: bytearray(b"12"),
        "list_empty": lambda: [],
        "list_floats": lambda: [1.0, 2.0, 3.0],
        "list_mixed": lambda: [1, "2", None, b"3"],
        "list_self": _self_list,
        "list_deep": lambda: _deep(200),
        "list_long": lambda: [0.5] * 5000,
        "tuple3": lambda: (2020, 5, 3),
        "tuple_empty": lambda: (),
        "dict_empty": lambda: {},
        "dict_mixed": lambda: {"a": 1, 2: "b", None: []},
        "dict_self": _self_dict,
        "set": lambda: {1, 2},
        "fraction": lambda: fractions.Fraction(1, 3),
        "decimal": lambda: decimal.Decimal("NaN"),
        "date": lambda: datetime.date(2024, 2, 29),
        "object": lambda: object(),
        "lambda": lambda: (lambda *a, **k: 1.0),
        "float_raises": FloatRaises,
        "float_wrong": FloatWrongType,
        "eq_raises": EqRaises,
        "eq_odd": EqOdd,
        "bool_raises": BoolRaises,
        "str_raises": StrRaises,
        "str_wrong": StrWrongType,
        "len_neg": lambda: LenOdd(-1),
        "len_huge": lambda: LenOdd(2 ** 62),
        "iter_raises": IterRaises,
        "iter_mid": IterYieldsThenRaises,
        "getattr_raises": GetattrRaises,
        "getattr_none": GetattrNone,
        "getattr_self": GetattrSelf,
        "deepcopy_raises": DeepcopyRaises,
        "list_mutating": lambda: MutatingList([1.0, 2.0, 3.0, 4.0]),
        "list_clearing": _clearing_list,
        "list_hostile": lambda: [FloatRaises(), EqRaises(), StrRaises()],
        "text_odd": lambda: TextoRaro("C:\\img\\a.png"),
        "int_like": lambda: Entero(descriptor),
        "exc_like": lambda: ComoExcepcion(1.5, 2),
        "exc_like_int": lambda: ComoExcepcion(1, 2),
        "exc_decode": lambda: _unicode_error(UnicodeDecodeError),
        "exc_encode": lambda: _unicode_error(UnicodeEncodeError),
        "exc_plain": lambda: ValueError("plain"),
        "records": lambda: [{"pk": 1, "fields": {"nombre": "a", "imagen": TextoRaro("C:\\b.png")}},
                            {"pk": 2, "fields": {"imagen": b"x\\y.png"}}],
    }
    if PY2:
        # Text of both kinds (the plain literals above are byte text there),
        # and classic instances, whose every special method is looked up
        # through __getattr__.
        vals.update({
            "unicode_ascii": lambda: u"x",
            "unicode_num": lambda: u"3.5",
            "unicode_zone": lambda: u"D3",
            "bytes_nonascii": lambda: u"Peñíscola €".encode("cp1252"),
            "bytes_utf8": lambda: u"Peñíscola".encode("utf-8"),
            "classic_raises": Clasica,
            "classic_text": lambda: ClasicaTexto(),
        })
    try:
        import numpy as np
        vals.update({
            "np_f64": lambda: np.float64(1.5),
            "np_f32_nan": lambda: np.float32("nan"),
            "np_i64": lambda: np.int64(-3),
            "np_bool": lambda: np.bool_(True),
            "np_arr": lambda: np.linspace(0.0, 1.0, 12),
            "np_arr_empty": lambda: np.zeros(0),
            "np_arr_2d": lambda: np.ones((3, 4)),
            "np_arr_0d": lambda: np.array(2.0),
            "np_arr_obj": lambda: np.array([None, "a", 1.0], dtype=object),
            "np_arr_int": lambda: np.arange(5),
        })
    except ImportError:  # pragma: no cover
        pass
    for i, u in enumerate(urls):
        vals["url%d" % i] = (lambda u=u: u)
    return vals
