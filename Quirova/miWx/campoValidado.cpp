// Quirova.miWx.campoValidado: CampoValidado, the toolkit's text control with
// a value check folded into its value accessor, for the host's dialogs.
//
// The class is made at import by the toolkit's own metaclass, as a class
// statement would make it, so isinstance, super(), the toolkit's events and
// host subclasses behave as with a class written in Python.  Its methods
// find the class through a cell, as zero-argument super() does, and read the
// module's globals (wx, tipoLetra) at call time.
#include "pyutil/binding.h"

#include "pyutil/module.h"

#include <algorithm>
#include <cstring>
#include <cwchar>

#include "pyutil/classes.h"
#include "pyutil/host.h"

namespace nb = nanobind;
namespace qp = quirova::py;

namespace {

// What the methods share: the class (set once it exists) and the module's
// namespace.  Each method holds its own reference to both, as a Python
// method holds its __class__ cell and its globals.
struct Contexto {
  nb::object celda;     // cell holding the class
  qp::ModuleGlobals globales;  // the module's globals, read at call time

  // super(CampoValidado, self).<nombre>: the attribute found after the class
  // in the order of type(self), bound to self as super() binds it.
  nb::object del_padre(nb::handle self, qp::Literal nombre) const {
    PyObject* clase = PyCell_GET(celda.ptr());
    if (!clase) throw nb::type_error("CampoValidado is not defined yet");
    PyTypeObject* tipo = Py_TYPE(self.ptr());
    PyObject* mro = tipo->tp_mro;
    const Py_ssize_t n = mro ? PyTuple_GET_SIZE(mro) : 0;
    Py_ssize_t i = 0;
    while (i < n && PyTuple_GET_ITEM(mro, i) != clase) ++i;
    if (i == n) {  // not an instance: let super() say so
      PyObject* s = PyObject_CallFunctionObjArgs((PyObject*)&PySuper_Type, clase, self.ptr(), nullptr);
      if (!s) throw nb::python_error();
      Py_DECREF(s);
      throw nb::type_error("super(type, obj): obj must be an instance or subtype of type");
    }
    const nb::str clave = qp::text(nombre);
    for (++i; i < n; ++i) {
      PyTypeObject* t = reinterpret_cast<PyTypeObject*>(PyTuple_GET_ITEM(mro, i));
#if PY_VERSION_HEX >= 0x030C0000
      nb::object dict = nb::steal(PyType_GetDict(t));  // built-in types keep theirs apart
#else
      nb::handle dict(t->tp_dict);
#endif
      if (!dict.ptr()) continue;
      PyObject* d = PyDict_GetItemWithError(dict.ptr(), clave.ptr());
      if (!d) {
        if (PyErr_Occurred()) throw nb::python_error();
        continue;
      }
      nb::object encontrado = nb::borrow(d);  // held: binding may run Python code
      descrgetfunc get = Py_TYPE(d)->tp_descr_get;
      if (!get) return encontrado;
      PyObject* r = get(d, self.ptr(), reinterpret_cast<PyObject*>(tipo));
      if (!r) throw nb::python_error();
      return nb::steal(r);
    }
    PyErr_Format(PyExc_AttributeError, "'super' object has no attribute '%s'", nombre.c_str());
    throw nb::python_error();
  }
};

// Pops `clave` from the call's keywords into self.<clave>; when absent, sets
// `defecto` unless `defecto` is null (the attribute is then left unset).
void toma_palabra(nb::handle self, nb::handle kwargs, qp::Literal clave, PyObject* defecto) {
  PyObject* nombre = qp::text(clave).ptr();
  PyObject* v = PyDict_GetItemWithError(kwargs.ptr(), nombre);
  if (!v && PyErr_Occurred()) throw nb::python_error();
  if (v) {
    nb::object valor = nb::borrow(v);
    if (PyDict_DelItem(kwargs.ptr(), nombre) < 0) throw nb::python_error();
    qp::set_attr(self, clave, valor);
  } else if (defecto) {
    qp::set_attr(self, clave, defecto);
  }
}

// Line feeds in n code units of width T (memchr, or wmemchr for 4-byte
// units: the modules are built for size, and these are the C library's
// vectorised searches).  Long
// texts are counted with the interpreter released: the text is immutable
// and held by the caller.
template <typename T>
Py_ssize_t cuenta_saltos(const void* datos, Py_ssize_t n) {
  auto cuenta = [datos, n]() -> Py_ssize_t {
    if constexpr (sizeof(T) == 1) {
      const char* p = static_cast<const char*>(datos);
      const char* fin = p + n;
      Py_ssize_t k = 0;
      while (p < fin) {
        const void* q = std::memchr(p, '\n', static_cast<size_t>(fin - p));
        if (!q) break;
        ++k;
        p = static_cast<const char*>(q) + 1;
      }
      return k;
    } else if constexpr (sizeof(T) == sizeof(wchar_t)) {
      const wchar_t* p = static_cast<const wchar_t*>(datos);
      const wchar_t* fin = p + n;
      Py_ssize_t k = 0;
      while (p < fin) {
        const wchar_t* q = std::wmemchr(p, L'\n', static_cast<size_t>(fin - p));
        if (!q) break;
        ++k;
        p = q + 1;
      }
      return k;
    } else {
      const T* p = static_cast<const T*>(datos);
      return static_cast<Py_ssize_t>(std::count(p, p + n, T('\n')));
    }
  };
  if (n < (Py_ssize_t(1) << 20)) return cuenta();
  nb::gil_scoped_release libre;
  return cuenta();
}

// Number of characters and number of lines (line feeds plus one) of a text:
// str and bytes are read directly, anything else through len(value) and
// value.split("\n").
void medida(nb::handle value, Py_ssize_t& caracteres, Py_ssize_t& lineas) {
  PyObject* v = value.ptr();
  if (PyUnicode_Check(v)) {
#if PY_MAJOR_VERSION < 3
    // Code units of the build's width (len() counts them too).
    caracteres = PyUnicode_GET_SIZE(v);
    lineas = cuenta_saltos<Py_UNICODE>(PyUnicode_AS_UNICODE(v), caracteres) + 1;
#else
    caracteres = PyUnicode_GET_LENGTH(v);
    const void* datos = PyUnicode_DATA(v);
    switch (PyUnicode_KIND(v)) {
      case PyUnicode_1BYTE_KIND: lineas = cuenta_saltos<Py_UCS1>(datos, caracteres) + 1; break;
      case PyUnicode_2BYTE_KIND: lineas = cuenta_saltos<Py_UCS2>(datos, caracteres) + 1; break;
      default: lineas = cuenta_saltos<Py_UCS4>(datos, caracteres) + 1; break;
    }
#endif
  } else if (PyBytes_Check(v)) {
    caracteres = PyBytes_GET_SIZE(v);
    lineas = cuenta_saltos<char>(PyBytes_AS_STRING(v), caracteres) + 1;
  } else {
    caracteres = PyObject_Length(v);
    if (caracteres < 0) throw nb::python_error();
    nb::object piezas = qp::call_method(value, "split", {qp::text("\n")});
    lineas = PyObject_Length(piezas.ptr());
    if (lineas < 0) throw nb::python_error();
  }
}

bool longitud_correcta(nb::handle longitudMax, nb::handle value) {
  Py_ssize_t caracteres = 0, lineas = 0;
  medida(value, caracteres, lineas);
  const double longitud = static_cast<double>(caracteres) + 100.0 * static_cast<double>(lineas);
  // longitud > longitudMax, compared by the interpreter (ints, floats and
  // numeric objects as in Python; text raises TypeError).
  nb::float_ l(longitud);
  nb::object mayor = nb::steal(PyObject_RichCompare(l.ptr(), longitudMax.ptr(), Py_GT));
  if (!mayor.ptr()) throw nb::python_error();
  return !qp::truth(mayor);
}

// Whether `valor` equals the empty text (by length for str, else by the
// interpreter's equality).
bool es_vacio(nb::handle valor) {
#if PY_MAJOR_VERSION < 3
  if (PyUnicode_CheckExact(valor.ptr())) return PyUnicode_GET_SIZE(valor.ptr()) == 0;
#else
  if (PyUnicode_CheckExact(valor.ptr())) return PyUnicode_GET_LENGTH(valor.ptr()) == 0;
#endif
  return qp::equal(valor, qp::text(""));
}

nb::object get_value(const Contexto& ctx, nb::handle self, nb::handle args, nb::handle kwargs) {
  nb::object valor = qp::call_args(ctx.del_padre(self, "GetValue"), args, kwargs);
  if (qp::attr(self, "mensajeError").is_none()) return valor;

  if (es_vacio(valor)) {
    nb::object puede = qp::attr(self, "puedeSerVacio");
    if (qp::equal(puede, Py_False)) return nb::none();
    if (qp::equal(puede, Py_True)) return valor;
  }
  nb::object longitudMax = qp::attr(self, "longitudMax");
  if (!longitudMax.is_none()) {
    // Through the instance, so a subclass's rule takes part.
    nb::object ok = qp::call_method(self, "getLongitudCorrecta", {longitudMax, valor});
    return qp::truth(ok) ? valor : nb::none();
  }
  return valor;
}

// Sets the font preset (point size, weight) with the face tipoLetra.
void pon_fuente(const Contexto& ctx, nb::handle self, int puntos, qp::Literal peso) {
  nb::object wx = ctx.globales["wx"];
  nb::object cara = ctx.globales["tipoLetra"];
  // Each constant read in turn, so a missing one is the AttributeError that
  // names it.
  nb::object familia = qp::attr(wx, "FONTFAMILY_SWISS");
  nb::object estilo = qp::attr(wx, "FONTSTYLE_NORMAL");
  nb::object grosor = qp::attr(wx, peso);
  nb::object fuente = qp::call(qp::attr(wx, "Font"),
                               {qp::int_value(puntos), familia, estilo, grosor, nb::handle(Py_False), cara});
  qp::call(qp::attr(self, "SetFont"), {fuente});
}

// CampoValidado.__init__: the control's own keywords taken out, the rest
// handed to the base constructor.
void inicia(const Contexto& ctx, nb::handle self, nb::args args, nb::kwargs kwargs) {
#if PY_MAJOR_VERSION < 3
  // CPython 2 hands a call made as f(**d) the caller's own dict d:
  // the keywords are taken out of a copy, as a Python function's
  // **kwargs is one.
  kwargs = nb::steal<nb::kwargs>(PyDict_Copy(kwargs.ptr()));
  if (!kwargs.ptr()) throw nb::python_error();
#endif
  toma_palabra(self, kwargs, "stringId", nullptr);
  toma_palabra(self, kwargs, "mensajeError", Py_None);
  toma_palabra(self, kwargs, "puedeSerVacio", Py_None);
  toma_palabra(self, kwargs, "longitudMax", Py_None);
  qp::call_args(ctx.del_padre(self, "__init__"), args, kwargs);
}

constexpr const char kDocCampoValidado[] = R"(Text control of the host's dialogs that checks its own content.

A wx.TextCtrl whose GetValue answers None instead of the text when the
content breaks the control's rules, so a dialog learns in one call
whether the field is acceptable.  Attributes, set from keywords of the
same name: stringId (not set when not given), mensajeError,
puedeSerVacio, longitudMax (None when not given).  The host may change
them at any time; the next GetValue uses the new values.)";

constexpr const char kDocInit[] = R"(Creates the control.

Keyword arguments taken by the control (the toolkit never sees them),
in this order:
  stringId       identifier kept for the host; when absent the attribute
                 is not set at all
  mensajeError   error message kept for the host (default None); None
                 means the content is never checked
  puedeSerVacio  whether an empty field is acceptable: True, False or
                 None (default, not stated); compared by equality
  longitudMax    largest approximate length (see getLongitudCorrecta),
                 None (default) for no limit
The four attributes exist before the base constructor runs.  Every other
positional and keyword argument goes unchanged to wx.TextCtrl (parent,
id, value, pos, size, style, validator, name).

Raises whatever wx.TextCtrl raises for its own arguments (TypeError for
an unknown keyword).  Needs a running wx.App, as every control does.

Reference: wxPython 4, wx.TextCtrl.__init__.)";

constexpr const char kDocGetValue[] = R"(The content as text when it is acceptable, None when it is not.

The content is read through the base accessor (the arguments are passed
on to it).  Then:
  mensajeError is None                  -> the content, unchecked
  empty and puedeSerVacio == False      -> None
  empty and puedeSerVacio == True       -> the empty text
  longitudMax is not None               -> the content if
      self.getLongitudCorrecta(longitudMax, content), else None
  otherwise                             -> the content
An empty field with puedeSerVacio None counts as one line (100) under
the length rule.

Returns str or None.  Raises nothing for invalid content (None is the
only signal); TypeError when longitudMax cannot be compared with a
number.

Reference: wxPython 4, wx.TextCtrl.GetValue.)";

constexpr const char kDocSetFormatoTextoTitulo[] = R"(Sets the title font on the control: face tipoLetra, 12 points, swiss
(sans-serif) family, normal style, bold, not underlined.

Returns None.  Raises NameError if the module's tipoLetra was deleted,
AttributeError naming a font constant the module's wx lacks.

Reference: wxPython 4, wx.Font and wx.Window.SetFont.)";

constexpr const char kDocSetFormatoTextoNormal[] = R"(Sets the normal font on the control: face tipoLetra, 10 points, swiss
(sans-serif) family, normal style, normal weight, not underlined.

Returns None.  Raises NameError if the module's tipoLetra was deleted,
AttributeError naming a font constant the module's wx lacks.

Reference: wxPython 4, wx.Font and wx.Window.SetFont.)";

constexpr const char kDocGetLongitudCorrecta[] = R"(Whether the approximate length of a text stays within a limit
(length in characters, lines weighing 100 each).

  L = number of characters + 100.0 * number of lines
where the number of lines is the number of line feeds plus one (a text
without line feed has one line).

  longitudMax  the limit, in the same units as L (int or float)
  value        the text (str; bytes are read as byte text)

Returns False if L > longitudMax, True otherwise (a length equal to the
limit is accepted): 20 characters on one line give 120, 30 characters
on two lines (the line feed included) give 230.
Raises TypeError when value has no length or cannot be split at "\n",
or when longitudMax cannot be compared with a float.

Reference: the host's length rule for dialog fields (a line counts as
100 characters).)";

// The class CampoValidado(wx.TextCtrl), its methods sharing one context.
nb::object clase_campo_validado(nb::module_& m, nb::handle wx) {
  PyObject* celda = PyCell_New(nullptr);
  if (!celda) throw nb::python_error();
  Contexto ctx{nb::steal(celda), qp::ModuleGlobals(m)};

  nb::object init = nb::cpp_function(
      [ctx](nb::handle self, nb::args args, nb::kwargs kwargs) {
        inicia(ctx, self, args, kwargs);
      },
      nb::is_method(), nb::name("__init__"),
      nb::sig("def __init__(self, *args, **kwargs) -> None"),
      kDocInit);

  nb::object get = nb::cpp_function(
      [ctx](nb::handle self, nb::args args, nb::kwargs kwargs) {
        return get_value(ctx, self, args, kwargs);
      },
      nb::is_method(), nb::name("GetValue"),
      nb::sig("def GetValue(self, *args, **kwargs) -> str | None"),
      kDocGetValue);

  nb::object titulo = nb::cpp_function(
      [ctx](nb::handle self) { pon_fuente(ctx, self, 12, "FONTWEIGHT_BOLD"); },
      nb::is_method(), nb::name("SetFormatoTextoTitulo"),
      nb::sig("def SetFormatoTextoTitulo(self) -> None"),
      kDocSetFormatoTextoTitulo);

  nb::object normal = nb::cpp_function(
      [ctx](nb::handle self) { pon_fuente(ctx, self, 10, "FONTWEIGHT_NORMAL"); },
      nb::is_method(), nb::name("SetFormatoTextoNormal"),
      nb::sig("def SetFormatoTextoNormal(self) -> None"),
      kDocSetFormatoTextoNormal);

  nb::object longitud = nb::cpp_function(
      [](nb::handle, nb::handle longitudMax, nb::handle value) {
        return longitud_correcta(longitudMax, value);
      },
      nb::is_method(), nb::name("getLongitudCorrecta"), nb::arg("longitudMax").none(),
      nb::arg("value").none(),
      nb::sig("def getLongitudCorrecta(self, longitudMax, value) -> bool"),
      kDocGetLongitudCorrecta);

  nb::object leer_correcto = nb::cpp_function(
      [](nb::handle self) { return !qp::call_method(self, "GetValue").is_none(); },
      nb::name("esCorrecto"), nb::sig("def esCorrecto(self) -> bool"));
  nb::object esCorrecto = qp::call(
      qp::builtin("property"),
      {leer_correcto, nb::none(), nb::none(),
       nb::str("True when GetValue() would return text, False when it would return\n"
               "None (read-only).")});

  nb::dict cuerpo;  // in the order the class defines its members
  cuerpo["__init__"] = init;
  cuerpo["GetValue"] = get;
  cuerpo["SetFormatoTextoTitulo"] = titulo;
  cuerpo["SetFormatoTextoNormal"] = normal;
  cuerpo["getLongitudCorrecta"] = longitud;
  cuerpo["esCorrecto"] = esCorrecto;
  nb::object clase = qp::make_class(
      "CampoValidado", nb::make_tuple(qp::attr(wx, "TextCtrl")), cuerpo, "Quirova.miWx.campoValidado",
      kDocCampoValidado);
  PyCell_Set(ctx.celda.ptr(), clase.ptr());
  return clase;
}

constexpr const char kDocModulo[] = R"(Validated text control for the host's dialogs.

CampoValidado
    wx.TextCtrl whose GetValue answers None when the content breaks the
    control's rules (mensajeError, puedeSerVacio, longitudMax), with two
    font presets (title, normal) in the host's face tipoLetra.
tipoLetra
    the font face, Brisolt.rutasFijas.tipoLetra as found at import.
wx
    the GUI toolkit module.)";

}  // namespace

QUIROVA_MODULE(campoValidado, m) {
  m.doc() = kDocModulo;

  // The toolkit and the host's font face, bound at import like the
  // statements `import wx` and `from Brisolt.rutasFijas import tipoLetra`.
  nb::object wx = qp::import_module("wx");
  nb::object tipoLetra = qp::from_import("Brisolt.rutasFijas", "tipoLetra");
  m.attr("wx") = wx;
  m.attr("tipoLetra") = tipoLetra;

  m.attr("CampoValidado") = clase_campo_validado(m, wx);
}
