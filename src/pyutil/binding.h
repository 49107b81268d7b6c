// The binding library, chosen in one place.  Every file includes this
// header instead of <nanobind/nanobind.h> (and pyutil/binding_stl.h instead
// of nanobind's STL casters).
//
// By default it is nanobind (the CPython 3 build): this header only
// includes it.  When the build defines QUIROVA_PYBIND11 (CMake:
// -DQUIROVA_BINDING=pybind11), the same sources build with pybind11 2.9,
// the last release for the host's CPython 2.7.  The code keeps nanobind's
// spelling: under pybind11 the namespace `nanobind` (which every file knows
// as `nb`) is pybind11's names plus the few that differ, here:
//
//   nb::steal<T>(p) / nb::borrow<T>(p)   reinterpret_steal / reinterpret_borrow
//   nb::python_error                     error_already_set (the same type, so
//                                        errors pybind11 itself raises are caught)
//   nb::module_::import_(name)           module_::import
//   nb::sig("def f(...)")                accepted and ignored (pybind11 writes its
//                                        own signature line)
//   nb::is_method()                      a function that binds like a Python
//                                        function (pybind11's needs the class)
//   nb::register_exception_translator    nanobind's form (function, payload),
//                                        kept per module
//   nb::arg(...).none(), nb::arg(...) = v, nb::name, nb::cpp_function, nb::args,
//   nb::kwargs, nb::gil_scoped_release, nb::builtin_exception, nb::value_error,
//   nb::cast_error, ...                  pybind11's own, same meaning
//
// A validity test is written `x.ptr()` (null or not), which both libraries
// have.  This is the one exception to the rule against aliases of the
// binding library's names: it is the binding library.
#pragma once

#if !defined(QUIROVA_PYBIND11)

#include <nanobind/nanobind.h>

#else

#include <pybind11/pybind11.h>

#include "pyutil/cpython2.h"

#include <climits>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

namespace nanobind {

using namespace ::pybind11;

template <typename T = object>
T steal(handle h) {
  return reinterpret_steal<T>(h);
}
template <typename T = object>
T borrow(handle h) {
  return reinterpret_borrow<T>(h);
}

using python_error = ::pybind11::error_already_set;

#if PY_MAJOR_VERSION < 3
// pybind11's int_ made from a C++ integer is always a CPython 2 `long`
// (PyLong_FromLong), which the interpreter itself never makes for a value
// that fits an `int`: `long` shows in repr ("0L"), type() and messages
// ("... and 'long'").  nb::int_ gives what CPython 2 gives, an `int` while
// the value fits one and a `long` beyond.
class int_ : public ::pybind11::int_ {
 public:
  using ::pybind11::int_::int_;
  int_() : ::pybind11::int_(reinterpret_steal<object>(PyInt_FromLong(0))) {}
  template <typename T, std::enable_if_t<std::is_integral_v<T>, int> = 0>
  int_(T value)  // NOLINT: implicit, as pybind11's
      : ::pybind11::int_(reinterpret_steal<object>(make(value))) {
    if (!ptr()) pybind11_fail("Could not allocate int object!");
  }

 private:
  template <typename T>
  static PyObject* make(T value) {
    if constexpr (std::is_signed_v<T>) {
      if (value >= LONG_MIN && value <= LONG_MAX) return PyInt_FromLong(static_cast<long>(value));
      return PyLong_FromLongLong(static_cast<long long>(value));
    } else {
      return PyInt_FromSize_t(static_cast<size_t>(value));  // a long beyond LONG_MAX
    }
  }
};
#endif

// nanobind's signature of a function ("def f(x: float = 0.0) -> float"):
// the first line of its docstring, in place of the one pybind11 writes.
struct sig {
  explicit sig(const char* text) : text(text) {}
  std::string text;
};

namespace quirova_detail {
inline const sig* find_sig() { return nullptr; }
template <typename T, typename... R>
const sig* find_sig(const T& a, const R&... rest) {
  if constexpr (std::is_same_v<T, sig>) {
    return &a;
  } else {
    return find_sig(rest...);
  }
}
PyObject* builtin_of(::pybind11::handle fn);
PyMethodDef* method_def(::pybind11::handle fn);
void set_signature(::pybind11::handle fn, const sig* signature);
void guard(::pybind11::handle fn);
template <typename F, typename... Extra>
void install_direct_call(::pybind11::handle fn);
}  // namespace quirova_detail

class module_ : public ::pybind11::module_ {
 public:
  using ::pybind11::module_::module_;
  module_(::pybind11::module_ m) : ::pybind11::module_(std::move(m)) {}  // NOLINT: implicit
  static module_ import_(const char* name) { return module_(::pybind11::module_::import(name)); }
  template <typename F, typename... Extra>
  module_& def(const char* name, F&& f, const Extra&... extra) {
    ::pybind11::module_::def(name, std::forward<F>(f), extra...);
    object fn = attr(name);
    quirova_detail::set_signature(fn, quirova_detail::find_sig(extra...));
    quirova_detail::guard(fn);
    quirova_detail::install_direct_call<std::decay_t<F>, Extra...>(fn);
    return *this;
  }
};

// A method of a class made from C++ (pyutil/classes.h): bound to the
// instance as a Python function is.
struct is_method {};

namespace quirova_detail {
// pybind11 takes a function named __init__ for the constructor of one of its
// own classes (it checks `self` against the class it was defined in), so
// such a function is made under another name, which is then put back.
constexpr const char* kInitStandIn = "quirova_init_";
template <typename T>
const T& attribute(const T& a) {
  return a;
}
inline ::pybind11::is_method attribute(const nanobind::is_method&) {
  return ::pybind11::is_method(::pybind11::handle());
}
inline ::pybind11::name attribute(const ::pybind11::name& n) {
  return ::pybind11::name(std::strcmp(n.value, "__init__") == 0 ? kInitStandIn : n.value);
}
void restore_init_name(::pybind11::handle fn);
}  // namespace quirova_detail

// nanobind's cpp_function(f, nb::is_method(), nb::name(...), ...).
template <typename F, typename... Extra>
object cpp_function(F&& f, const Extra&... extra) {
  ::pybind11::cpp_function fn(std::forward<F>(f), quirova_detail::attribute(extra)...);
  quirova_detail::restore_init_name(fn);
  quirova_detail::set_signature(fn, quirova_detail::find_sig(extra...));
  quirova_detail::guard(fn);
  quirova_detail::install_direct_call<std::decay_t<F>, Extra...>(fn);
  return std::move(fn);
}

namespace quirova_detail {
// The built-in function pybind11 made, unwrapped from its method object
// (null for anything else).
inline PyObject* builtin_of(::pybind11::handle fn) {
  PyObject* f = fn.ptr();
#if PY_MAJOR_VERSION >= 3
  if (PyInstanceMethod_Check(f)) f = PyInstanceMethod_GET_FUNCTION(f);
#else
  if (PyMethod_Check(f)) f = PyMethod_GET_FUNCTION(f);
#endif
  return PyCFunction_Check(f) ? f : nullptr;
}

inline PyMethodDef* method_def(::pybind11::handle fn) {
  PyObject* f = builtin_of(fn);
  return f ? reinterpret_cast<PyCFunctionObject*>(f)->m_ml : nullptr;
}

inline void set_signature(::pybind11::handle fn, const sig* signature) {
  PyMethodDef* def = method_def(fn);
  if (!signature || !def || !def->ml_doc) return;
  std::string text = signature->text;
  if (text.compare(0, 4, "def ") == 0) text.erase(0, 4);
  const std::string doc(def->ml_doc);
  const std::size_t line_end = doc.find('\n');
  text += line_end == std::string::npos ? std::string() : doc.substr(line_end);
  std::free(const_cast<char*>(def->ml_doc));  // the library's, made with strdup
  def->ml_doc = strdup(text.c_str());
}

// pybind11 2.9's call of a function lets a C++ exception out when writing
// the message of an argument error fails (a keyword name that has no UTF-8
// form): past the interpreter's frames that ends the process.  Every
// function's call goes through this guard, which makes such a failure the
// TypeError of an argument error.  What the function itself raises never
// reaches it: pybind11 translates that inside.
inline PyCFunction& original_dispatcher() {
  static PyCFunction f = nullptr;
  return f;
}
inline PyObject* guarded_dispatcher(PyObject* self, PyObject* args, PyObject* kwargs) {
  try {
    return reinterpret_cast<PyCFunctionWithKeywords>(original_dispatcher())(self, args, kwargs);
  } catch (...) {
    PyErr_Clear();
    auto* rec = static_cast<detail::function_record*>(PyCapsule_GetPointer(self, nullptr));
    PyErr_Clear();
    PyErr_Format(PyExc_TypeError, "%s(): incompatible function arguments",
                 rec && rec->name ? rec->name : "function");
    return nullptr;
  }
}
inline void guard(::pybind11::handle fn) {
  PyMethodDef* def = method_def(fn);
  if (!def || !(def->ml_flags & METH_KEYWORDS)) return;
  PyCFunction& original = original_dispatcher();
  if (def->ml_meth == reinterpret_cast<PyCFunction>(&guarded_dispatcher)) return;
  if (!original) original = def->ml_meth;
  if (def->ml_meth != original) return;  // not pybind11's dispatcher
  def->ml_meth = reinterpret_cast<PyCFunction>(&guarded_dispatcher);
}

// The direct call.  pybind11's dispatcher costs about half a microsecond a
// call on CPython 2.7 (argument vectors, the keyword dictionary copied,
// overloads tried in two passes), more than the plain-Python version of a
// small function costs altogether.  A module function whose parameters are
// all nb::handle or nb::object converts nothing, so its call needs none of
// that (nor does a method taking (self, *args, **kwargs) as nb::handle,
// nb::args and nb::kwargs): its built-in function gets a dispatcher of its
// own that places the arguments as pybind11 would (by position, then by keyword, then the
// defaults; None where the argument refuses it, a keyword given twice or
// unknown, too many or too few arguments all go to pybind11's dispatcher,
// which raises its own error), calls the function and translates its
// exceptions with the same translators.  The function object, its name,
// docstring and record stay pybind11's.  The callable is found where
// pybind11 2.9 stores it (function_record::data, `struct capture { F f; }`).
static_assert(PYBIND11_VERSION_MAJOR == 2 && PYBIND11_VERSION_MINOR == 9,
              "the direct call reads pybind11 2.9's function record");
constexpr std::size_t kMaxDirectArgs = 12;

template <typename T>
constexpr bool is_object() {
  using D = std::decay_t<T>;
  return std::is_same_v<D, ::pybind11::handle> || std::is_same_v<D, ::pybind11::object>;
}
template <typename T>
constexpr bool is_simple_extra() {
  using D = std::decay_t<T>;
  return std::is_same_v<D, ::pybind11::arg> || std::is_same_v<D, ::pybind11::arg_v> ||
         std::is_same_v<D, sig> || std::is_same_v<D, const char*> || std::is_same_v<D, char*> ||
         std::is_same_v<D, nanobind::is_method> || std::is_same_v<D, ::pybind11::name>;
}
template <typename S>
struct direct_signature {
  static constexpr bool ok = false;
  static constexpr bool rest = false;
};
template <typename R, typename... A>
struct direct_signature<R(A...)> {
  static constexpr bool rest = false;
  static constexpr bool ok = sizeof...(A) <= kMaxDirectArgs && (is_object<A>() && ...) &&
                               !std::is_pointer_v<R> && !std::is_reference_v<R>;
};
// (self, *args, **kwargs)
template <typename R, typename S, typename P, typename K>
struct direct_signature<R(S, P, K)> {
  static constexpr bool rest = is_object<S>() &&
                                std::is_same_v<std::decay_t<P>, ::pybind11::args> &&
                                std::is_same_v<std::decay_t<K>, ::pybind11::kwargs>;
  static constexpr bool ok = (rest || (is_object<S>() && is_object<P>() && is_object<K>())) &&
                               !std::is_pointer_v<R> && !std::is_reference_v<R>;
};

// The arguments of a call placed in `v` (n of them) as pybind11 places them,
// or false where pybind11's dispatcher must decide (and raise).
inline bool place_arguments(const detail::function_record& f, PyObject* args,
                              PyObject* kwargs, PyObject** v, std::size_t n) {
  if (f.next || f.has_args || f.has_kwargs || f.is_new_style_constructor || f.nargs != n)
    return false;
  const std::size_t given = static_cast<std::size_t>(PyTuple_GET_SIZE(args));
  const Py_ssize_t named = kwargs ? PyDict_Size(kwargs) : 0;
  if (given > f.nargs_pos) return false;
  if (f.args.size() < n) {  // no annotations: exactly n by position
    if (given != n || named) return false;
    for (std::size_t i = 0; i < n; ++i) v[i] = PyTuple_GET_ITEM(args, i);
    return true;
  }
  for (std::size_t i = 0; i < given; ++i) {
    v[i] = PyTuple_GET_ITEM(args, i);
    if (!f.args[i].none && v[i] == Py_None) return false;
  }
  Py_ssize_t used = 0;
  for (std::size_t i = given; i < n; ++i) {
    const detail::argument_record& a = f.args[i];
    PyObject* x = nullptr;
    if (named && a.name && i >= f.nargs_pos_only) {
      x = PyDict_GetItemString(kwargs, a.name);
      if (x) ++used;
    }
    if (!x) x = a.value.ptr();
    if (!x || (!a.none && x == Py_None)) return false;
    v[i] = x;
  }
  return used == named;  // else a keyword unknown or given by position too
}

// (self, *args, **kwargs): self, a new tuple of the other positional
// arguments and the call's keyword dictionary (a new empty one without
// keywords), as pybind11 passes them; false where its dispatcher must decide.
inline bool place_rest(const detail::function_record& f, PyObject* args, PyObject* kwargs,
                         PyObject** v, object& rest, object& kw) {
  if (f.next || !f.has_args || !f.has_kwargs || f.is_new_style_constructor || f.nargs != 3 ||
      f.nargs_pos != 1)
    return false;
  const Py_ssize_t given = PyTuple_GET_SIZE(args);
  if (given < 1) return false;
  v[0] = PyTuple_GET_ITEM(args, 0);
  if (!f.args.empty()) {
    const detail::argument_record& a = f.args[0];
    if (!a.none && v[0] == Py_None) return false;
    if (kwargs && a.name && PyDict_GetItemString(kwargs, a.name)) return false;
  }
  rest = reinterpret_steal<object>(PyTuple_GetSlice(args, 1, given));
  kw = kwargs ? reinterpret_borrow<object>(kwargs) : reinterpret_steal<object>(PyDict_New());
  if (!rest.ptr() || !kw.ptr()) {
    PyErr_Clear();
    return false;
  }
  return true;
}

// pybind11 2.9 writes an error's text (str() of it) when it takes the
// error from the interpreter.  On CPython 2 that fails for a message with
// no ASCII form (unicode beyond ASCII), no UTF-8 one (byte text in another
// code page), or a __str__ that raises; the library then throws that
// failure instead, and its own bookkeeping (error_scope) puts the first
// error back in the interpreter.  So an error_already_set caught while an
// error is set is that failure, and the error set is the one raised: this
// puts `e` back only when no error is set (`e` is dropped otherwise).
inline void restore_unless_set(error_already_set& e) {
  if (!PyErr_Occurred()) e.restore();
}

template <typename A>
std::decay_t<A> as_parameter(PyObject* p) {
  using D = std::decay_t<A>;
  if constexpr (std::is_same_v<D, ::pybind11::handle>) {
    return ::pybind11::handle(p);
  } else {
    return reinterpret_borrow<D>(p);
  }
}

template <typename F, typename R, typename... A, std::size_t... I>
PyObject* call_direct(const F& f, PyObject* const* v, std::index_sequence<I...>) {
  try {
    if constexpr (std::is_void_v<R>) {
      f(as_parameter<A>(v[I])...);
      Py_RETURN_NONE;
    } else {
      PyObject* r = detail::make_caster<R>::cast(f(as_parameter<A>(v[I])...),
                                                 return_value_policy::move, handle())
                        .ptr();
      if (!r && !PyErr_Occurred())
        PyErr_SetString(PyExc_TypeError, "Unable to convert function return value to a Python type!");
      return r;
    }
  } catch (error_already_set& e) {
    restore_unless_set(e);
    return nullptr;
#ifdef __GLIBCXX__
  } catch (abi::__forced_unwind&) {
    throw;
#endif
  } catch (...) {
    // As pybind11's dispatcher: the module's translators, then the global ones.
    if (detail::apply_exception_translators(detail::get_local_internals().registered_exception_translators))
      return nullptr;
    if (detail::apply_exception_translators(detail::get_internals().registered_exception_translators))
      return nullptr;
    PyErr_SetString(PyExc_SystemError, "Exception escaped from default exception translator!");
    return nullptr;
  }
}

// The callable where pybind11 2.9 keeps it.
template <typename F>
const F& stored_callable(const detail::function_record& rec) {
  struct capture {
    F f;
  };
  const void* stored = sizeof(capture) <= sizeof(rec.data) ? static_cast<const void*>(&rec.data)
                                                          : rec.data[0];
  return static_cast<const capture*>(stored)->f;
}

template <typename F, typename R, typename... A>
PyObject* direct_dispatcher(PyObject* self, PyObject* args, PyObject* kwargs) {
  auto* rec = static_cast<detail::function_record*>(PyCapsule_GetPointer(self, nullptr));
  if (!rec) {
    PyErr_Clear();
    return guarded_dispatcher(self, args, kwargs);
  }
  if constexpr (direct_signature<R(A...)>::rest) {
    PyObject* v[3];
    object rest, kw;
    if (place_rest(*rec, args, kwargs, v, rest, kw)) {
      v[1] = rest.ptr();
      v[2] = kw.ptr();
      return call_direct<F, R, A...>(stored_callable<F>(*rec), v,
                                       std::index_sequence_for<A...>());
    }
  } else {
    PyObject* v[sizeof...(A) > 0 ? sizeof...(A) : 1];
    if (place_arguments(*rec, args, kwargs, v, sizeof...(A)))
      return call_direct<F, R, A...>(stored_callable<F>(*rec), v,
                                       std::index_sequence_for<A...>());
  }
  return guarded_dispatcher(self, args, kwargs);
}

template <typename R, typename... A>
struct dispatcher_of {
  template <typename F>
  static PyCFunction get() {
    return reinterpret_cast<PyCFunction>(&direct_dispatcher<F, R, A...>);
  }
};
template <typename S>
struct dispatcher_of_signature;
template <typename R, typename... A>
struct dispatcher_of_signature<R(A...)> : dispatcher_of<R, A...> {};

template <typename F, typename... Extra>
void install_direct_call(::pybind11::handle fn) {
  using S = detail::function_signature_t<F>;
  if constexpr (direct_signature<S>::ok && (is_simple_extra<Extra>() && ...)) {
    PyMethodDef* def = method_def(fn);
    if (!def || def->ml_meth != reinterpret_cast<PyCFunction>(&guarded_dispatcher)) return;
    def->ml_meth = dispatcher_of_signature<S>::template get<F>();
  }
}

inline void restore_init_name(::pybind11::handle fn) {
  PyMethodDef* def = method_def(fn);
  if (!def || std::strcmp(def->ml_name, kInitStandIn) != 0) return;
  PyObject* f = builtin_of(fn);
  auto* rec = static_cast<detail::function_record*>(
      PyCapsule_GetPointer(PyCFunction_GET_SELF(f), nullptr));
  if (!rec) {
    PyErr_Clear();
    return;
  }
  // The record's strings and the docstring are the library's, freed with free().
  std::free(const_cast<char*>(rec->name));
  rec->name = strdup("__init__");
  def->ml_name = rec->name;
  if (def->ml_doc) {
    std::string doc(def->ml_doc);
    const std::string stand_in = std::string(kInitStandIn) + "(";
    for (std::size_t i = doc.find(stand_in); i != std::string::npos; i = doc.find(stand_in, i))
      doc.replace(i, stand_in.size(), "__init__(");
    std::free(const_cast<char*>(def->ml_doc));
    def->ml_doc = strdup(doc.c_str());
  }
}
}  // namespace quirova_detail

using exception_translator = void (*)(const std::exception_ptr&, void*);

namespace quirova_detail {
struct Translator {
  exception_translator fn;
  void* payload;
};
// This module's translators, newest last (each module has its own copy).
inline std::vector<Translator>& translators() {
  static std::vector<Translator>* v = new std::vector<Translator>();  // never destroyed
  return *v;
}
// Tries the translators newest first, as nanobind does; what none of them
// handles goes on to pybind11's own.
inline void translate(std::exception_ptr p) {
  auto& v = translators();
  for (auto it = v.rbegin(); it != v.rend(); ++it) {
    try {
      it->fn(p, it->payload);
      return;
    } catch (...) {
      p = std::current_exception();
    }
  }
  std::rethrow_exception(p);
}
}  // namespace quirova_detail

inline void register_exception_translator(exception_translator fn, void* payload = nullptr) {
  auto& v = quirova_detail::translators();
  if (v.empty()) ::pybind11::register_local_exception_translator(&quirova_detail::translate);
  v.push_back({fn, payload});
}

}  // namespace nanobind

namespace pybind11 {
namespace detail {

template <>
struct process_attribute<nanobind::sig> : process_attribute_default<nanobind::sig> {};

}  // namespace detail
}  // namespace pybind11

#endif
