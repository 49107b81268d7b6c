# -*- coding: utf-8 -*-
"""Quirova.miWx.campoValidado on CPython 2.7 with wxPython 4.0.7 (the host's
toolkit), as real wx controls in a real frame under Xvfb.  The control's
text is unicode there."""
import pickle
import pydoc

import pytest

wx = pytest.importorskip("wx")

from conftest import run_python  # noqa: E402
from Quirova.miWx import campoValidado  # noqa: E402
from Quirova.miWx.campoValidado import CampoValidado  # noqa: E402


@pytest.fixture(scope="module", autouse=True)
def app():
    # Connected first and for the whole module: the virtual X server resets
    # when its last client leaves.
    return wx.GetApp() or wx.App(False)


@pytest.fixture
def frame(app):
    f = wx.Frame(None, title="campoValidado")
    yield f
    f.Destroy()
    wx.SafeYield()


def campo(frame, valor=u"", **kwargs):
    c = CampoValidado(frame, **kwargs)
    c.ChangeValue(valor)
    return c


MIEMBROS = ["__init__", "GetValue", "SetFormatoTextoTitulo", "SetFormatoTextoNormal",
            "getLongitudCorrecta", "esCorrecto"]


# --- the class as the interpreter sees it ------------------------------------

def test_class_is_a_real_textctrl_subclass_made_by_the_toolkit_metaclass():
    assert issubclass(CampoValidado, wx.TextCtrl)
    assert type(CampoValidado) is type(wx.TextCtrl)            # sip's wrapper type
    assert CampoValidado.__mro__[1] is wx.TextCtrl
    # Names are byte text, as a class statement of 2.7 makes them (2.7
    # classes have no __qualname__).
    assert CampoValidado.__name__ == "CampoValidado" and type(CampoValidado.__name__) is str
    assert CampoValidado.__module__ == "Quirova.miWx.campoValidado"
    assert type(CampoValidado.__module__) is str
    assert not hasattr(CampoValidado, "__qualname__")
    assert repr(CampoValidado) == "<class 'Quirova.miWx.campoValidado.CampoValidado'>"
    for protocolo in (0, 2):
        assert pickle.loads(pickle.dumps(CampoValidado, protocolo)) is CampoValidado
    assert isinstance(CampoValidado.__dict__["esCorrecto"], property)
    # A 2.7 class dict has no order; its keys are byte text.
    propios = [n for n in CampoValidado.__dict__ if not n.startswith("__") or n == "__init__"]
    assert sorted(propios) == sorted(MIEMBROS)
    assert all(type(n) is str for n in CampoValidado.__dict__)
    assert campoValidado.tipoLetra == __import__("Brisolt.rutasFijas").rutasFijas.tipoLetra


def test_help_shows_where_the_class_lives_and_its_members():
    text = pydoc.plain(pydoc.render_doc(CampoValidado))     # 2.7's pydoc has no renderer
    assert "class CampoValidado(wx._core.TextCtrl)" in text
    assert "Quirova.miWx.campoValidado" in text
    for member in MIEMBROS:
        assert member in text
        assert getattr(CampoValidado, member).__doc__
    assert "100.0" in CampoValidado.getLongitudCorrecta.__doc__


def test_import_needs_no_wx_app_and_fails_without_the_host_font_module():
    _, salida, _ = run_python("""
        from __future__ import print_function
        import wx
        import Quirova.miWx.campoValidado as cv
        print(wx.GetApp() is None, cv.CampoValidado.__module__)
    """)
    assert salida.split() == ["True", "Quirova.miWx.campoValidado"]

    # CPython 2 has no ModuleNotFoundError: a missing module is ImportError.
    codigo, _, errores = run_python("""
        import sys
        sys.modules["Brisolt.rutasFijas"] = None
        import Quirova.miWx.campoValidado
    """, check=False)
    assert codigo != 0
    assert "ImportError" in errores and "rutasFijas" in errores

    codigo, _, errores = run_python("""
        import Brisolt.rutasFijas
        del Brisolt.rutasFijas.tipoLetra
        try:
            import Quirova.miWx.campoValidado
        finally:
            import sys
            assert "Quirova.miWx.campoValidado" not in sys.modules, "left behind half made"
    """, check=False)
    assert codigo != 0
    assert "ImportError: cannot import name 'tipoLetra' from 'Brisolt.rutasFijas'" in errores
    assert "left behind" not in errores


def test_class_outlives_its_module():
    # The host may keep the class after the module is dropped: the methods
    # hold what they need (CPython 2 empties a freed module's namespace).
    _, salida, _ = run_python("""
        from __future__ import print_function
        import gc, sys
        import wx
        from Quirova.miWx.campoValidado import CampoValidado
        for name in [n for n in sys.modules if n.startswith("Quirova")]:
            del sys.modules[name]
        gc.collect()
        app = wx.App(False)
        f = wx.Frame(None)
        c = CampoValidado(f, value="", mensajeError="m", puedeSerVacio=False)
        print(c.GetValue(), c.getLongitudCorrecta(120, "x" * 20))
        f.Destroy()
    """)
    assert salida.split() == ["None", "True"]


# --- construction -------------------------------------------------------------

def test_keywords_become_attributes_and_the_rest_reaches_the_toolkit(frame):
    c = CampoValidado(frame, wx.ID_ANY, "hola", (5, 6), (200, -1), wx.TE_MULTILINE,
                      stringId="nombre", mensajeError="Falta el nombre", puedeSerVacio=False,
                      longitudMax=300, name="campoNombre")
    assert isinstance(c, CampoValidado) and isinstance(c, wx.TextCtrl)
    assert (c.stringId, c.mensajeError, c.puedeSerVacio, c.longitudMax) == \
        ("nombre", "Falta el nombre", False, 300)
    # The host's values are kept as given: byte text stays byte text.
    assert type(c.stringId) is str and type(c.mensajeError) is str
    assert c.GetParent() is frame
    assert c.GetName() == "campoNombre"
    assert c.IsMultiLine()
    assert c.GetPosition() == wx.Point(5, 6)
    assert wx.TextCtrl.GetValue(c) == u"hola"


def test_keywords_in_unicode_and_a_unicode_message(frame):
    # Keyword names given as unicode (a **dict built with u"" keys) are
    # taken as well, and a Spanish message keeps its kind.
    c = CampoValidado(frame, **{u"mensajeError": u"Tama\xf1o excesivo", u"longitudMax": 101,
                                u"value": u"\xf1"})
    assert c.mensajeError == u"Tama\xf1o excesivo" and type(c.mensajeError) is unicode
    assert c.GetValue() == u"\xf1"


def test_defaults_and_absent_stringId(frame):
    c = CampoValidado(frame)
    assert (c.mensajeError, c.puedeSerVacio, c.longitudMax) == (None, None, None)
    with pytest.raises(AttributeError) as e:
        c.stringId
    assert "stringId" in str(e.value)
    assert not hasattr(c, "stringId")


def test_the_callers_keyword_dict_is_left_alone(frame):
    opciones = {"mensajeError": "m", "longitudMax": 120, "value": "x"}
    c = CampoValidado(frame, **opciones)
    assert opciones == {"mensajeError": "m", "longitudMax": 120, "value": "x"}
    assert c.GetValue() == u"x"


def test_methods_refuse_objects_that_are_not_controls_of_the_class(frame):
    otro = wx.TextCtrl(frame, value="x")
    for objeto in (otro, 5, None):
        with pytest.raises(TypeError):
            CampoValidado.GetValue(objeto)
    with pytest.raises(TypeError):
        CampoValidado.__init__(otro, frame)


def test_unknown_keywords_still_reach_the_toolkit(frame):
    with pytest.raises(TypeError):
        CampoValidado(frame, mensajeError="x", noExiste=1)


class Espia(wx.TextCtrl):
    """Stands next to wx.TextCtrl in a host class's order: its constructor is
    the base constructor CampoValidado calls."""
    visto = None

    def __init__(self, *args, **kwargs):
        Espia.visto = {"atributos": {n: getattr(self, n, "<unset>") for n in
                                     ("stringId", "mensajeError", "puedeSerVacio", "longitudMax")},
                       "kwargs": dict(kwargs)}
        super(Espia, self).__init__(*args, **kwargs)


def test_attributes_exist_before_the_base_constructor_runs(frame):
    class CampoHost(CampoValidado, Espia):
        pass

    c = CampoHost(frame, value="x", stringId="id1", mensajeError="m", longitudMax=120)
    assert Espia.visto == {
        "atributos": {"stringId": "id1", "mensajeError": "m", "puedeSerVacio": None,
                      "longitudMax": 120},
        "kwargs": {"value": "x"}}
    assert c.GetValue() == u"x"

    CampoHost(frame)
    assert Espia.visto["atributos"]["stringId"] == "<unset>"


def test_host_subclass_initialises_through_super_and_reads_attributes(frame):
    class CampoHost(CampoValidado):
        def __init__(self, parent, **kwargs):
            super(CampoHost, self).__init__(parent, value="inicial", **kwargs)
            self.visto = (self.mensajeError, self.longitudMax)

    c = CampoHost(frame, mensajeError="m", longitudMax=50)
    assert isinstance(c, CampoValidado)
    assert c.visto == ("m", 50)
    assert c.GetValue() is None          # 7 characters + 100 > 50
    c.longitudMax = 107
    assert c.GetValue() == u"inicial"


# --- GetValue and esCorrecto ---------------------------------------------------

VEINTE = u"a" * 20
DOS_LINEAS = u"a" * 14 + u"\n" + u"b" * 15      # 30 characters, two lines: 230

# (keywords, content, expected GetValue)
REGLAS = [
    # No mensajeError: no check at all.
    ({}, u"", u""),
    ({"puedeSerVacio": False}, u"", u""),
    ({"longitudMax": 10}, u"x" * 500, u"x" * 500),
    ({"puedeSerVacio": False, "longitudMax": 0}, u"texto", u"texto"),
    # Emptiness rule, equality tests (2.7's long 0L equals False too).
    ({"mensajeError": "m", "puedeSerVacio": False}, u"", None),
    ({"mensajeError": "m", "puedeSerVacio": 0}, u"", None),
    ({"mensajeError": "m", "puedeSerVacio": 0L}, u"", None),
    ({"mensajeError": "m", "puedeSerVacio": 0.0}, u"", None),
    ({"mensajeError": "m", "puedeSerVacio": True}, u"", u""),
    ({"mensajeError": "m", "puedeSerVacio": 1}, u"", u""),
    ({"mensajeError": "m", "puedeSerVacio": True, "longitudMax": 50}, u"", u""),
    ({"mensajeError": "m", "puedeSerVacio": False, "longitudMax": 50}, u"", None),
    # puedeSerVacio neither equal to True nor to False: the length rule.
    ({"mensajeError": "m"}, u"", u""),
    ({"mensajeError": "m", "longitudMax": 50}, u"", None),       # empty counts 100
    ({"mensajeError": "m", "longitudMax": 100}, u"", u""),
    ({"mensajeError": "m", "puedeSerVacio": "si", "longitudMax": 99}, u"", None),
    # A non-empty field goes to the length rule whatever puedeSerVacio says.
    ({"mensajeError": "m", "puedeSerVacio": False}, u"algo", u"algo"),
    ({"mensajeError": "m", "puedeSerVacio": True, "longitudMax": 120}, u"a" * 21, None),
    # Length rule: equal to the limit is accepted.
    ({"mensajeError": "m", "longitudMax": 120}, VEINTE, VEINTE),
    ({"mensajeError": "m", "longitudMax": 120}, VEINTE + u"a", None),
    ({"mensajeError": "m", "longitudMax": 120L}, VEINTE, VEINTE),
    ({"mensajeError": "m", "longitudMax": 120.0}, VEINTE, VEINTE),
    ({"mensajeError": "m", "longitudMax": 119.5}, VEINTE, None),
    ({"mensajeError": "m", "longitudMax": 230}, DOS_LINEAS, DOS_LINEAS),
    ({"mensajeError": "m", "longitudMax": 229}, DOS_LINEAS, None),
    ({"mensajeError": "m", "longitudMax": 130}, u"a" * 29 + u"\n", None),   # 30 + 200
    # Characters, not bytes: the control's text is unicode.
    ({"mensajeError": "m", "longitudMax": 103}, u"a\xf1o", u"a\xf1o"),
    ({"mensajeError": "m", "longitudMax": 102}, u"a\xf1o", None),
    # An empty message still switches the checks on (only None does not).
    ({"mensajeError": "", "puedeSerVacio": False}, u"", None),
    ({"mensajeError": u"", "puedeSerVacio": False}, u"", None),
    ({"mensajeError": 0, "longitudMax": 100}, u"x", None),
]


@pytest.mark.parametrize("kwargs,contenido,esperado", REGLAS)
def test_rules(frame, kwargs, contenido, esperado):
    estilo = wx.TE_MULTILINE if u"\n" in contenido else 0
    c = campo(frame, contenido, style=estilo, **kwargs)
    assert wx.TextCtrl.GetValue(c) == contenido
    r = c.GetValue()
    assert r == esperado
    # The text the toolkit gives, unicode on 2.7, comes back as it is.
    assert r is None or type(r) is unicode
    assert c.esCorrecto is (esperado is not None)


def test_byte_text_set_by_the_host_reads_back_as_unicode(frame):
    # SetValue/ChangeValue take the host's byte text (ASCII); the toolkit
    # answers unicode, and so does the control.
    c = campo(frame, "Madrid", mensajeError="m", longitudMax=106)
    assert c.GetValue() == u"Madrid" and type(c.GetValue()) is unicode
    c.SetValue(u"Le\xf3n")
    assert c.GetValue() == u"Le\xf3n"
    c.ChangeValue(u"Le\xf3n" + u"x" * 3)
    assert c.GetValue() is None


def test_attributes_changed_later_apply_to_the_next_read(frame):
    c = campo(frame, u"", mensajeError="m", puedeSerVacio=False)
    assert c.GetValue() is None
    c.puedeSerVacio = True
    assert c.GetValue() == u""
    c.ChangeValue(VEINTE)
    c.longitudMax = 119
    assert c.GetValue() is None and not c.esCorrecto
    c.longitudMax = None
    assert c.GetValue() == VEINTE
    c.longitudMax = 119
    c.mensajeError = None
    assert c.GetValue() == VEINTE and c.esCorrecto


def test_the_content_typed_by_the_user_is_checked(frame):
    c = campo(frame, mensajeError="m", longitudMax=103)
    c.SetFocus()
    c.WriteText(u"abc")
    assert c.GetValue() == u"abc"
    c.AppendText(u"d")
    assert c.GetValue() is None


def test_getvalue_replaces_the_base_accessor_for_every_caller(frame):
    c = campo(frame, u"", mensajeError="m", puedeSerVacio=False)
    assert c.GetValue() is None
    assert CampoValidado.GetValue(c) is None
    acceso = getattr(c, "GetValue")
    assert acceso() is None
    assert wx.TextCtrl.GetValue(c) == u""
    # Arguments go to the base accessor, which takes none.
    with pytest.raises(TypeError):
        c.GetValue(1)


def test_escorrecto_is_read_only(frame):
    c = campo(frame, u"x", mensajeError="m")
    assert c.esCorrecto is True
    with pytest.raises(AttributeError):
        c.esCorrecto = False
    with pytest.raises(AttributeError):
        del c.esCorrecto
    assert c.esCorrecto is True


def test_host_subclass_overrides_getvalue_and_calls_the_parent(frame):
    class CampoMayusculas(CampoValidado):
        def GetValue(self):
            valor = super(CampoMayusculas, self).GetValue()
            return None if valor is None else valor.upper()

    c = CampoMayusculas(frame, value="abc", mensajeError="m", longitudMax=103)
    assert c.GetValue() == u"ABC"
    assert c.esCorrecto
    c.ChangeValue(u"abcd")
    assert c.GetValue() is None
    assert not c.esCorrecto

    class CampoNunca(CampoValidado):
        def GetValue(self):
            return None

    assert CampoNunca(frame, value="abc").esCorrecto is False


def test_host_subclass_length_rule_takes_part_in_getvalue(frame):
    class CampoSinSaltos(CampoValidado):
        def getLongitudCorrecta(self, longitudMax, value):
            return u"\n" not in value and \
                super(CampoSinSaltos, self).getLongitudCorrecta(longitudMax, value)

    c = CampoSinSaltos(frame, style=wx.TE_MULTILINE, mensajeError="m", longitudMax=1000)
    c.ChangeValue(u"una")
    assert c.GetValue() == u"una"
    c.ChangeValue(u"una\ndos")
    assert c.GetValue() is None


def test_longitudmax_that_is_not_a_number(frame):
    # CPython 2 orders a float before any text instead of refusing the
    # comparison (a number is "less" than a str): 120.0 > "120" is False,
    # so the limit given as text accepts everything, as a Python 2 `>`
    # would.  CPython 3 raises TypeError.
    c = campo(frame, u"x" * 500, mensajeError="m", longitudMax="120")
    assert c.GetValue() == u"x" * 500
    assert (120.0 > "120") is False


# --- getLongitudCorrecta -------------------------------------------------------

# (longitudMax, value, expected)
LONGITUDES = [
    (120, VEINTE, True),
    (120, VEINTE + u"a", False),
    (119.99, VEINTE, False),
    (230, DOS_LINEAS, True),
    (229.9, DOS_LINEAS, False),
    (100, u"", True),
    (99, u"", False),
    (201, u"\n", True),                 # 1 character, two lines
    (200, u"\n", False),
    (302, u"\n\n", True),
    (-1, u"", False),
    (10 ** 30, u"x" * 1000, True),      # a long limit
    (103, u"5 \u20ac", True),           # characters of every width
    (102, u"5 \u20ac", False),
    # 2.7 here is a wide (UCS-4) build: a character beyond the BMP is one.
    (204, u"x\U0001f600\n\U0001f600", True),
    (203, u"x\U0001f600\n\U0001f600", False),
    (2 ** 21 + 100 * (2 ** 20 + 1), u"a\n" * 2 ** 20, True),     # a long text
    (2 ** 21 + 100 * (2 ** 20 + 1) - 1, u"a\n" * 2 ** 20, False),
    # Byte text, the host's plain literals: its length is its bytes, as
    # len() counts them on 2.7 (the UTF-8 "a\xc3\xb1o" has four).
    (103, "abc", True),
    (202, "a\nb", False),
    (203, "a\nb", True),
    (104, "a\xc3\xb1o", True),
    (103, "a\xc3\xb1o", False),
    (2 ** 21 + 100 * (2 ** 20 + 1), "a\n" * 2 ** 20, True),
]


@pytest.mark.parametrize("longitudMax,value,esperado", LONGITUDES)
def test_getLongitudCorrecta(frame, longitudMax, value, esperado):
    c = campo(frame)
    assert c.getLongitudCorrecta(longitudMax, value) is esperado
    assert c.getLongitudCorrecta(longitudMax=longitudMax, value=value) is esperado


@pytest.mark.parametrize("longitudMax,value", [(120, None), (120, 5), (120, 5L)])
def test_getLongitudCorrecta_bad_arguments(frame, longitudMax, value):
    c = campo(frame)
    with pytest.raises(TypeError):
        c.getLongitudCorrecta(longitudMax, value)


@pytest.mark.parametrize("longitudMax, esperado", [("120", True), (None, False), (u"1", True)])
def test_getLongitudCorrecta_limits_that_are_not_numbers(frame, longitudMax, esperado):
    # CPython 2 compares a float with anything (a number is less than text
    # and greater than None), where CPython 3 raises TypeError: the answer
    # is that of a Python 2 `longitud > longitudMax`.
    c = campo(frame)
    assert c.getLongitudCorrecta(longitudMax, u"x") is esperado
    assert (not (101.0 > longitudMax)) is esperado


def test_getLongitudCorrecta_argument_count(frame):
    c = campo(frame)
    with pytest.raises(TypeError):
        c.getLongitudCorrecta(120)
    with pytest.raises(TypeError):
        c.getLongitudCorrecta(120, u"x", u"y")


# --- fonts ------------------------------------------------------------------------

@pytest.mark.parametrize("metodo,puntos,peso", [
    ("SetFormatoTextoTitulo", 12, wx.FONTWEIGHT_BOLD),
    ("SetFormatoTextoNormal", 10, wx.FONTWEIGHT_NORMAL),
])
def test_font_presets(frame, metodo, puntos, peso):
    c = campo(frame, u"texto")
    assert getattr(c, metodo)() is None
    f = c.GetFont()
    assert f.GetFaceName() == campoValidado.tipoLetra
    assert f.GetPointSize() == puntos
    assert f.GetWeight() == peso
    assert f.GetFamily() == wx.FONTFAMILY_SWISS
    assert f.GetStyle() == wx.FONTSTYLE_NORMAL
    assert f.GetUnderlined() is False


def test_presets_follow_the_host_face_and_switch_back_and_forth(frame, monkeypatch):
    monkeypatch.setattr(campoValidado, "tipoLetra", "DejaVu Serif")
    c = campo(frame)
    c.SetFormatoTextoTitulo()
    assert (c.GetFont().GetFaceName(), c.GetFont().GetPointSize()) == (u"DejaVu Serif", 12)
    c.SetFormatoTextoNormal()
    f = c.GetFont()
    assert (f.GetFaceName(), f.GetPointSize(), f.GetWeight()) == \
        (u"DejaVu Serif", 10, wx.FONTWEIGHT_NORMAL)
    # A unicode face name is taken as well.
    monkeypatch.setattr(campoValidado, "tipoLetra", u"DejaVu Sans Mono")
    c.SetFormatoTextoNormal()
    assert c.GetFont().GetFaceName() == u"DejaVu Sans Mono"


@pytest.mark.parametrize("metodo, constante", [
    (metodo, constante) for metodo, peso in (("SetFormatoTextoTitulo", "FONTWEIGHT_BOLD"),
                                             ("SetFormatoTextoNormal", "FONTWEIGHT_NORMAL"))
    for constante in ("Font", "FONTFAMILY_SWISS", "FONTSTYLE_NORMAL", peso)])
def test_a_font_name_the_toolkit_lacks_is_named_and_the_font_kept(frame, monkeypatch, metodo,
                                                                   constante):
    c = campo(frame)
    antes = c.GetFont().GetNativeFontInfoDesc()
    monkeypatch.delattr(wx, constante)
    with pytest.raises(AttributeError) as e:
        getattr(c, metodo)()
    # CPython 2's text for a module without the attribute.
    assert str(e.value) == "'module' object has no attribute '%s'" % constante
    assert c.GetFont().GetNativeFontInfoDesc() == antes


def test_face_comes_from_the_host_module_at_import():
    _, salida, _ = run_python("""
        from __future__ import print_function
        import wx
        import Brisolt.rutasFijas
        Brisolt.rutasFijas.tipoLetra = "DejaVu Sans Mono"
        from Quirova.miWx.campoValidado import CampoValidado
        app = wx.App(False)
        f = wx.Frame(None)
        c = CampoValidado(f)
        c.SetFormatoTextoTitulo()
        print(c.GetFont().GetFaceName())
        f.Destroy()
    """)
    assert salida.strip() == "DejaVu Sans Mono"


# --- inside a dialog -----------------------------------------------------------------

def test_control_inside_a_dialog(frame):
    dlg = wx.Dialog(frame, title="Datos")
    try:
        nombre = CampoValidado(dlg, stringId="nombre", mensajeError="Falta el nombre",
                               puedeSerVacio=False, longitudMax=130)
        nombre.SetFormatoTextoTitulo()
        notas = CampoValidado(dlg, style=wx.TE_MULTILINE, stringId="notas",
                              mensajeError="Notas demasiado largas", puedeSerVacio=True,
                              longitudMax=230)
        notas.SetFormatoTextoNormal()
        sizer = wx.BoxSizer(wx.VERTICAL)
        for c in (nombre, notas):
            sizer.Add(c, 0, wx.EXPAND | wx.ALL, 4)
        sizer.Add(dlg.CreateButtonSizer(wx.OK | wx.CANCEL))
        dlg.SetSizerAndFit(sizer)
        dlg.Show()
        wx.SafeYield()

        campos = [w for w in dlg.GetChildren() if isinstance(w, CampoValidado)]
        assert campos == [nombre, notas]

        def errores():
            return [c.mensajeError for c in campos if not c.esCorrecto]

        assert errores() == ["Falta el nombre"]
        nombre.ChangeValue(u"Ana")
        notas.ChangeValue(u"a" * 14 + u"\n" + u"b" * 16)        # 231
        assert errores() == ["Notas demasiado largas"]
        notas.ChangeValue(u"a" * 14 + u"\n" + u"b" * 15)        # 230
        assert errores() == []
        assert {c.stringId: c.GetValue() for c in campos} == \
            {"nombre": u"Ana", "notas": u"a" * 14 + u"\n" + u"b" * 15}

        # The toolkit's own events reach the control's handlers.
        vistos = []
        nombre.Bind(wx.EVT_TEXT, lambda ev: vistos.append(ev.GetEventObject().GetValue()))
        nombre.SetValue(u"x" * 31)                              # 131 > 130
        nombre.SetValue(u"Berta")
        assert vistos == [None, u"Berta"]
    finally:
        dlg.Destroy()


def test_modal_dialog_reads_the_control_after_closing(frame):
    dlg = wx.Dialog(frame, title="Modal")
    try:
        c = CampoValidado(dlg, value=u"x" * 21, mensajeError="Demasiado largo", longitudMax=120)
        resultado = {}

        def cerrar():
            resultado["dentro"] = c.GetValue()
            c.ChangeValue(u"x" * 20)
            dlg.EndModal(wx.ID_OK)

        wx.CallAfter(cerrar)
        assert dlg.ShowModal() == wx.ID_OK
        assert resultado["dentro"] is None
        assert c.GetValue() == u"x" * 20
    finally:
        dlg.Destroy()


# --- odd values never crash the interpreter ---------------------------------------

class Raro(object):
    def __eq__(self, otro):
        raise RuntimeError("eq")

    def __gt__(self, otro):
        raise RuntimeError("gt")

    __lt__ = __gt__

    def __nonzero__(self):
        raise RuntimeError("bool")

    def __len__(self):
        return -1

    __hash__ = object.__hash__


class ComparaRaro(object):
    """Compares to anything, with a result whose truth cannot be told."""
    def __lt__(self, otro):
        return Raro()

    __gt__ = __le__ = __ge__ = __eq__ = __lt__
    __hash__ = object.__hash__


class Clasica:
    """A classic class of 2.7, compared by its __cmp__."""
    def __cmp__(self, otro):
        raise RuntimeError("cmp")


RAROS = [None, 0, 0L, -1, 1.5, float("nan"), float("inf"), 10 ** 400, True, False, "", u"",
         "x", u"x", "\xff", [], ["a"], {}, object(), Raro(), ComparaRaro(), Clasica(), 2 ** 63]


def test_odd_attribute_values_and_arguments_raise_or_answer(frame):
    c = campo(frame, u"texto")
    for mensaje in (None, "m", Raro()):
        for puede in RAROS:
            for limite in RAROS:
                c.mensajeError, c.puedeSerVacio, c.longitudMax = mensaje, puede, limite
                for contenido in (u"", u"texto"):
                    c.ChangeValue(contenido)
                    try:
                        r = c.GetValue()
                    except Exception:
                        continue
                    assert r is None or r == contenido
                    assert c.esCorrecto is (r is not None)
    for limite in RAROS:
        for value in RAROS:
            try:
                r = c.getLongitudCorrecta(limite, value)
            except Exception:
                continue
            assert r is True or r is False
    for objeto in RAROS:
        for metodo in ("GetValue", "SetFormatoTextoTitulo", "getLongitudCorrecta"):
            with pytest.raises(Exception):
                getattr(CampoValidado, metodo)(objeto, 1, 2, 3, 4)
