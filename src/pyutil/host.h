// Calling the host from C++: attribute and item access, ==, `in`, truth,
// float(), the bytes of a bytes object, imports, iteration, and calls of
// functions and methods with keyword arguments, each through the
// interpreter's own protocols, so host objects behave exactly as they would
// in Python code.  This is the one way modules call host objects.  Every
// function raises nb::python_error on a Python failure (the interpreter's
// own exception, unchanged).
//
// Names and constant texts.  A name or constant text is a string literal
// (type Literal: "Nombre", "Partición Interior", UTF-8).  Each is made into
// an interned str once per module, found again by the literal's address:
// reading an attribute or passing a keyword costs no decoding and no
// hashing beyond the first time, and a call with the same keyword names as
// before reuses its tuple of names.  Texts known only at run time go
// through nb::str and the interpreter's own calls instead.
//
// Module globals, the one rule.  A module that must see its own names as
// they are when a function runs (a host may replace `modulo.nombre` after
// import) makes one ModuleGlobals from the module at import and reads
// `globales["nombre"]` at call time: the module's namespace, then the
// built-ins, else NameError, exactly as a Python function's global lookup.
// Functions defined in C++ capture it (or keep it in a static): it holds a
// reference to the namespace for the life of the process.  Nothing else in
// the modules reads module attributes back.
#pragma once

#include "pyutil/binding.h"

#include <cstddef>
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quirova::py {

namespace nb = nanobind;

// Sets a Python exception of type `type` with `message` and throws it as
// nb::python_error.
[[noreturn]] void raise(PyObject* type, const char* message);

// A string literal (or another char array that lives, unchanged, as long
// as the process); its address identifies its text.
class Literal {
 public:
  template <std::size_t N>
  constexpr Literal(const char (&s)[N]) : s_(s) {}  // NOLINT: literals convert implicitly
  constexpr const char* c_str() const { return s_; }

 private:
  const char* s_;
};

// The interned str of a constant text, made once per module.  On CPython 2
// it is byte text (str), as a plain "..." literal of the host's code.
nb::str text(Literal s);

// A constant text as a u"..." literal of the host's code makes it: text(s)
// on CPython 3; on CPython 2 the unicode of its UTF-8, made once per
// process and found again by the literal's address.
nb::str unicode_text(Literal s);

// A text as a plain "..." literal of the host's code makes it: str on
// CPython 3, byte text (str) on CPython 2.  For texts made at run time
// that stand where such a literal would (keys of a table, folder names);
// Unicode text (u"...") is nb::str on both.
nb::object plain_text(std::string_view s);

// `import module`: the module itself, the last one of a dotted name
// ("os.path" gives the path module), imported through the interpreter's
// __import__ (ModuleNotFoundError, ImportError on CPython 2, when there is
// none).  The name is byte text on CPython 2, as a module's name is there.
nb::object import_module(const char* module);

// `from module import name` (ModuleNotFoundError, or ImportError when the
// module lacks the name); a package's submodule is imported as that
// statement imports it.
nb::object from_import(const char* module, const char* name);

// The built-in name `name` if the host defined it (the host may put names
// in the interpreter's built-in namespace before it imports a module), else
// `fallback`.
nb::object builtin_or(Literal name, nb::handle fallback);

// The built-in `name` (of the module builtins; __builtin__ on CPython 2),
// read now: print, property, memoryview, ...
nb::object builtin(Literal name);

// os.path.join(*parts)
nb::object path_join(std::initializer_list<nb::handle> parts);

// obj.name, read now.
nb::object attr(nb::handle obj, Literal name);

// obj.<name> for a name known only at run time (a str; TypeError for
// anything else, as getattr() says it).
nb::object attr(nb::handle obj, nb::handle name);

// hasattr(obj, name), as the interpreter's: false when reading the
// attribute raises AttributeError (or a subclass); any other exception
// the lookup raises propagates.  Every presence test on a host object is
// this one.
bool has_attr(nb::handle obj, Literal name);

// getattr(obj, name, fallback): `fallback` only when the lookup raises
// AttributeError; any other exception propagates.
nb::object attr_or(nb::handle obj, Literal name, nb::handle fallback);

// obj.name = value
void set_attr(nb::handle obj, Literal name, nb::handle value);

// container[index] for an integer index (the object's own __getitem__).
nb::object item(nb::handle container, Py_ssize_t index);

// container[key]
nb::object item(nb::handle container, nb::handle key);

// container[key] = value
void set_item(nb::handle container, nb::handle key, nb::handle value);

// container[index] = value for an integer index (the object's own
// __setitem__, given the interpreter's int).
void set_item(nb::handle container, Py_ssize_t index, nb::handle value);

// The interpreter's int of a value, as a literal of the host's code makes
// it: int on both interpreters (CPython 2's plain int, not long, which
// prints with an "L" and takes slower paths as an index).
nb::object int_value(Py_ssize_t value);

// a == b, as a truth value.
bool equal(nb::handle a, nb::handle b);

// item in container (the container's __contains__ or iteration).
bool contains(nb::handle container, nb::handle item);

// bool(v): the object's own __bool__ or __len__.
bool truth(nb::handle v);

// float(v): the interpreter's conversion, numeric text included ("2.5");
// TypeError or ValueError as float() raises them.  float_value gives its
// value as a double.  (Arguments that must be numbers, text refused, are
// read with arguments.h instead.)
nb::object float_of(nb::handle v);
double float_value(nb::handle v);

// The bytes a bytes or bytearray object holds, read in place: valid while
// `v` lives and is not changed.  Any other object raises TypeError.
std::string_view bytes_of(nb::handle v);

// The text of a str as UTF-8 (a message, a number's digits); anything
// else raises TypeError, text that has no UTF-8 form UnicodeEncodeError.
// On CPython 2 both kinds of text count: a byte str as its bytes, unicode
// encoded.
std::string utf8_text(nb::handle s);

// Whether `v` is text: a str, or on CPython 2 a byte str or unicode.
bool is_text(nb::handle v);

// The UTF-8 form of a Unicode text (str; unicode on CPython 2), which the
// caller has checked with PyUnicode_Check: read in place on CPython 3 (valid
// while `s` lives), made in `store` on CPython 2.  Text with no UTF-8 form
// (lone surrogates on CPython 3) raises UnicodeEncodeError.
std::string_view unicode_utf8(nb::handle s, std::string& store);

// One keyword argument.  `on` false leaves it out of the call, so calls
// that differ by one keyword are written once:
//   {"VentilacionUsoResidencial", ventilacion, residencial}
struct Kw {
  Literal name;
  nb::handle value;
  bool on = true;
};
using Kws = std::initializer_list<Kw>;

// A keyword list built at run time, in the order of its add() calls: for a
// call whose keywords come from the rows of a table, each row naming its
// own keyword.
//   qp::KwList kw;
//   for (const Fila& f : kFilas) kw.add(f.clave, valor_de(f));
//   qp::call(metodo, {}, kw);
class KwList {
 public:
  void add(Literal name, nb::object value);

 private:
  friend nb::object call(nb::handle, std::initializer_list<nb::handle>, const KwList&);
  std::vector<Kw> kw_;
  std::vector<nb::object> values_;  // held for the call
};

// fn(*args, **kw) with the keywords in the order given.  The values of a
// braced list are evaluated left to right, so the first failing value in
// the list is the one reported.  The call goes through vectorcall with a
// tuple of interned keyword names (no dictionary is built).
nb::object call(nb::handle fn, std::initializer_list<nb::handle> args = {}, Kws kw = {});
nb::object call(nb::handle fn, std::initializer_list<nb::handle> args, const KwList& kw);

// obj.name(*args, **kw): the method looked up on the object as obj.name
// would find it, called without making a bound method first.  The lookup
// comes after the arguments (see the order of a call below): for
// arguments that are values already.
nb::object call_method(nb::handle obj, Literal name, std::initializer_list<nb::handle> args = {},
                       Kws kw = {});

// The order of a call.  In `obj.M(a=f(x), b=g(y))` the interpreter reads
// obj.M first and then evaluates f(x), then g(y); when the lookup and a
// value both fail, the lookup's exception is the one raised.  In C++ the
// arguments of one call are evaluated in an order the compiler chooses
// (GCC often takes the last first), so in
//   qp::call(qp::attr(xml, "M"), {}, {{"a", f(x)}})
// f(x) may run before the lookup.  The rule, for every call whose
// argument values are computed in the call:
//   qp::method(xml, "M")({}, {{"a", f(x)}, {"b", g(y)}});
// (C++17 evaluates the callee of a call before its arguments), or the
// callable read in a statement of its own before the values.  Inside one
// braced list the values are evaluated left to right; positional and
// keyword values computed in the same call are not ordered against each
// other, so at most one of the two lists computes.  Values that an earlier
// step of the algorithm computes are computed in earlier statements, before
// the lookup, as the interpreter would.
class Callable {
 public:
  explicit Callable(nb::object fn) : fn_(std::move(fn)) {}
  nb::object operator()(std::initializer_list<nb::handle> args = {}, Kws kw = {}) const {
    return call(fn_, args, kw);
  }

 private:
  nb::object fn_;
};

// obj.name, read now, to be called: qp::method(xml, "Hueco")({}, {...}).
inline Callable method(nb::handle obj, Literal name) { return Callable(attr(obj, name)); }

// fn(*args, **kwargs) for a tuple `args` and a dict `kwargs` the caller
// already holds (a function passing on what it was given); a null
// `kwargs` passes no keywords.
nb::object call_args(nb::handle fn, nb::handle args, nb::handle kwargs);

// A module's globals read at call time (see the rule above).
class ModuleGlobals {
 public:
  ModuleGlobals() = default;
  explicit ModuleGlobals(nb::handle module);
  // The global `name`: the namespace's entry, else the built-in, else
  // NameError ("name 'x' is not defined").
  nb::object operator[](Literal name) const;

 private:
  PyObject* namespace_ = nullptr;  // strong, never released
};

// Iteration over a host iterable by range-for:
//   for (nb::handle c : qp::iterate(cerramientos)) { ... }
// Each element is held while its loop body runs; an error raised by the
// iterator is thrown from the loop.
class iterate {
 public:
  explicit iterate(nb::handle iterable);

  class iterator {
   public:
    iterator() = default;
    explicit iterator(nb::handle it) : it_(it) { advance(); }
    nb::handle operator*() const { return current_; }
    iterator& operator++() {
      advance();
      return *this;
    }
    bool operator!=(const iterator& other) const { return (current_.ptr() != nullptr) != (other.current_.ptr() != nullptr); }

   private:
    void advance();
    nb::handle it_;
    nb::object current_;
  };

  iterator begin() const { return iterator(iter_); }
  iterator end() const { return iterator(); }

 private:
  nb::object iter_;
};

}  // namespace quirova::py
