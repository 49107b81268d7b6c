/*
 * Wraps the interpreter's object protocols so that a failure leaves C++ as nb::python_error and a
 * returned object owns its reference. Constant names pass through intern(), which keeps one string
 * per literal address, and are then handed to the attribute, global or call functions. The call
 * and call_method functions meet in vectorcall, which lays out the arguments in one array and
 * takes the tuple of keyword names from a second table. Both tables are process-wide, are filled
 * on demand and have no lock of their own, so callers must hold the interpreter lock, as the
 * interpreter calls themselves require.
 */
#include "pyutil/host.h"

#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

// Names are byte str on CPython 2 (pyutil/cpython2.h has the other calls
// CPython 3 added, in their CPython 2 form).
#if PY_MAJOR_VERSION < 3
#define PyUnicode_InternFromString PyString_InternFromString
#endif

namespace quirova::py {

// The error must be set before python_error is constructed, because its constructor takes the
// pending exception from the interpreter. The other throws here rely on the same order.
void raise(PyObject* type, const char* message) {
  PyErr_SetString(type, message);
  throw nb::python_error();
}

namespace {

// Multiplying by an odd number is one-to-one modulo 2^64 and carries differences in the low bits
// upwards, so the users of the result shift down and index with its high bits.
uint64_t mix(uint64_t h) { return h * 0x9E3779B97F4A7C15ull; }

// Interned strings of literals, by address, in an open-addressing table.
// The strings live for the process, as the literals do.
class InternTable {
 public:
  using Maker = PyObject* (*)(const char*);
  // The maker returns a new reference, or null with an error set. The table keeps that reference
  // for good.
  explicit InternTable(Maker make = PyUnicode_InternFromString) : make_(make) {}
  // Linear probing from the key's slot: an empty key ends the search and is where the new entry
  // goes. The result is a borrowed reference owned by the table. Keys are compared by address, so
  // equal literals at two addresses take two entries.
  PyObject* get(const char* s) {
    size_t i = slot(s);
    while (entries_[i].key) {
      if (entries_[i].key == s) return entries_[i].str;
      i = (i + 1) & (entries_.size() - 1);
    }
    // Made before the entry is written, so a failure leaves the table as it was.
    PyObject* str = make_(s);
    if (!str) throw nb::python_error();
    entries_[i] = Entry{s, str};
    // Keeps at least half the slots empty, which is what ends the probing loops. With 1024 slots
    // the 513th entry gives 1026 > 1024 and doubles the table. The local str is returned because
    // growing moves the entries.
    if (2 * ++used_ > entries_.size()) grow();
    return str;
  }

 private:
  struct Entry {
    const char* key = nullptr;
    PyObject* str = nullptr;
  };
  size_t slot(const char* s) const {
    // The mask works as a modulo only while the size is a power of two. With 1024 slots the index
    // is bits 40 to 49 of the product; the shift leaves 24 bits, enough for 16,777,216 slots.
    return static_cast<size_t>(mix(reinterpret_cast<uintptr_t>(s)) >> 40) & (entries_.size() - 1);
  }
  void grow() {
    // Allocated before the swap, so running out of memory leaves the current entries in place.
    std::vector<Entry> old(entries_.size() * 2);
    old.swap(entries_);
    for (const Entry& e : old) {
      if (!e.key) continue;
      // The wider mask changes the slots, so each entry is placed anew. The keys are already
      // distinct, so finding a free slot is enough.
      size_t i = slot(e.key);
      while (entries_[i].key) i = (i + 1) & (entries_.size() - 1);
      entries_[i] = e;
    }
  }
  Maker make_;
  // The starting size must be a power of two for slot(); doubling keeps it one.
  std::vector<Entry> entries_ = std::vector<Entry>(1024);
  size_t used_ = 0;
};

// Returns a borrowed reference that stays valid for the process; a caller that gives it away takes
// a reference of its own first.
PyObject* intern(Literal s) {
  static InternTable* table = new InternTable();  // never destroyed: outlives the interpreter
  return table->get(s.c_str());
}

// The keywords of a call: a braced list or a KwList.
struct KwRange {
  // Bounds of an array the caller owns, `last` being one past the end. Nothing is copied, so the
  // caller's list must outlive the call.
  const Kw* first;
  const Kw* last;
  const Kw* begin() const { return first; }
  const Kw* end() const { return last; }
};

// Tuples of keyword names, one per list of names (by the literals'
// addresses), so a call made again (the same call site, element after
// element) reuses its tuple.  A slot holds the last list that hashed there.
class KwNamesTable {
 public:
  // `n` must be the number of keywords that are on. The result is borrowed from the slot and may
  // be released by a later get(), so a caller that runs Python code must take its own reference.
  PyObject* get(KwRange kw, size_t n) {
    // The order of the names enters the hash, because the tuple must follow the order of the
    // values: (a, b) and (b, a) are different lists.
    uint64_t h = n;
    for (const Kw& k : kw)
      if (k.on) h = mix(h ^ reinterpret_cast<uintptr_t>(k.name.c_str()));
    // The shift leaves 14 bits and the mask keeps 10 of them, an index from 0 to 1023.
    Entry& e = entries_[static_cast<size_t>(h >> 50) & (kSlots - 1)];
    // Different lists can share a hash, so the addresses are compared before the tuple is reused.
    if (e.tuple && e.hash == h && matches(e, kw, n)) return e.tuple;
    // Filled completely before the slot is touched, so a failure on the way keeps the old entry
    // usable. A partly filled tuple can be released, since its unset items are null.
    PyObject* t = PyTuple_New(static_cast<Py_ssize_t>(n));
    if (!t) throw nb::python_error();
    Py_ssize_t j = 0;
    for (const Kw& k : kw) {
      if (!k.on) continue;
      PyObject* name;
      try {
        name = intern(k.name);
      } catch (...) {
        Py_DECREF(t);
        throw;
      }
      // PyTuple_SET_ITEM steals a reference, and intern() only lends one.
      PyTuple_SET_ITEM(t, j++, Py_NewRef(name));
    }
    Py_XDECREF(e.tuple);
    e.hash = h;
    e.tuple = t;
    // Should push_back run out of memory, the list stays shorter than n, and matches() then
    // refuses the slot for these names.
    e.names.clear();
    for (const Kw& k : kw)
      if (k.on) e.names.push_back(k.name.c_str());
    return t;
  }

 private:
  static constexpr size_t kSlots = 1024;
  struct Entry {
    uint64_t hash = 0;
    PyObject* tuple = nullptr;
    std::vector<const char*> names;
  };
  static bool matches(const Entry& e, KwRange kw, size_t n) {
    // Equal lengths keep e.names[j++] in range, as n counts exactly the keywords that are on.
    if (e.names.size() != n) return false;
    size_t j = 0;
    for (const Kw& k : kw)
      if (k.on && e.names[j++] != k.name.c_str()) return false;
    return true;
  }
  std::vector<Entry> entries_ = std::vector<Entry>(kSlots);
};

PyObject* kwnames(KwRange kw, size_t n) {
  static KwNamesTable* table = new KwNamesTable();  // never destroyed
  return table->get(kw, n);
}

// fn(*args, **kw), or with `method` the method of that name of `self`
// called with (self, *args, **kw).
nb::object vectorcall(nb::handle fn, PyObject* method, nb::handle self,
                      std::initializer_list<nb::handle> args, KwRange kw) {
  size_t nkw = 0;
  for (const Kw& k : kw) nkw += k.on ? 1 : 0;
  // The receiver counts as a positional argument. A method call with 2 arguments and 3 keywords,
  // one of them off, has npos = 3, nkw = 2 and n = 5.
  const size_t npos = (method ? 1 : 0) + args.size();
  const size_t n = npos + nkw;

  // One free slot before the arguments lets a bound method put its self
  // there (PY_VECTORCALL_ARGUMENTS_OFFSET) instead of copying them.
  constexpr size_t kOnStack = 32;
  // One more than kOnStack for the free slot: 32 arguments still fit here, while 33 take a heap
  // array of 34.
  PyObject* on_stack[kOnStack + 1];
  std::vector<PyObject*> on_heap;
  PyObject** slots = on_stack;
  if (n > kOnStack) {
    on_heap.resize(n + 1);
    slots = on_heap.data();
  }
  slots[0] = nullptr;
  PyObject** argv = slots + 1;

  size_t i = 0;
  // The array holds borrowed pointers; the caller's handles must keep the objects alive until the
  // call returns.
  if (method) argv[i++] = self.ptr();
  for (nb::handle a : args) {
    // Checked here because the interpreter does not expect null in the array. No reference has
    // been taken yet, so throwing leaks nothing.
    if (!a.ptr()) raise(PyExc_SystemError, "missing argument value");
    argv[i++] = a.ptr();
  }
  PyObject* names = nullptr;
  if (nkw) {
    for (const Kw& k : kw) {
      if (!k.on) continue;
      if (!k.value.ptr()) raise(PyExc_SystemError, "missing keyword value");
      // Values follow the positional ones and skip the same keywords as the tuple of names does,
      // so argv[npos + j] belongs to names[j].
      argv[i++] = k.value.ptr();
    }
    // Held for the call: a call made from inside it may replace the entry.
    names = kwnames(kw, nkw);
    Py_INCREF(names);
  }
#if PY_MAJOR_VERSION >= 3
  // For a method, argv[0] is the receiver and npos includes it. `fn` is null in that case and must
  // not be used.
  PyObject* r = method ? PyObject_VectorcallMethod(method, argv, npos | PY_VECTORCALL_ARGUMENTS_OFFSET, names)
                       : PyObject_Vectorcall(fn.ptr(), argv, npos | PY_VECTORCALL_ARGUMENTS_OFFSET, names);
#else
  // A tuple and a dict (keywords have no order on CPython 2); the method
  // looked up on the object as obj.name finds it.
  PyObject* r = nullptr;
  // Each step runs only if the one before it succeeded, so the first error stays set, r stays null
  // and the cleanup below serves both outcomes.
  PyObject* callee = method ? PyObject_GetAttr(self.ptr(), method) : Py_NewRef(fn.ptr());
  // The attribute lookup already binds the receiver, so it is left out of the tuple: npos = 3
  // gives 2 items.
  PyObject* tuple = callee ? PyTuple_New(static_cast<Py_ssize_t>(npos - (method ? 1 : 0))) : nullptr;
  PyObject* dict = (tuple && nkw) ? PyDict_New() : nullptr;
  if (tuple && (dict || !nkw)) {
    const size_t first = method ? 1 : 0;
    for (size_t j = first; j < npos; ++j)
      PyTuple_SET_ITEM(tuple, static_cast<Py_ssize_t>(j - first), Py_NewRef(argv[j]));
    bool ok = true;
    for (size_t j = 0; ok && j < nkw; ++j)
      ok = PyDict_SetItem(dict, PyTuple_GET_ITEM(names, static_cast<Py_ssize_t>(j)), argv[npos + j]) == 0;
    if (ok) r = PyObject_Call(callee, tuple, dict);
  }
  Py_XDECREF(dict);
  Py_XDECREF(tuple);
  Py_XDECREF(callee);
#endif
  Py_XDECREF(names);
  // Tested only after the references are released, so the throw leaks none.
  if (!r) throw nb::python_error();
  return nb::steal(r);
}

}  // namespace

nb::str text(Literal s) { return nb::borrow<nb::str>(intern(s)); }

#if PY_MAJOR_VERSION >= 3
nb::str unicode_text(Literal s) { return text(s); }
#else
namespace {
// Strict decoding raises on malformed UTF-8. The length comes from strlen, so the text ends at its
// first NUL.
PyObject* decode_utf8(const char* s) {
  return PyUnicode_DecodeUTF8(s, static_cast<Py_ssize_t>(std::strlen(s)), "strict");
}
}  // namespace

nb::str unicode_text(Literal s) {
  // A table apart from intern()'s: both are keyed by address, and one literal may be needed as
  // byte text and as unicode.
  static InternTable* table = new InternTable(decode_utf8);  // never destroyed, as intern()'s
  return nb::borrow<nb::str>(table->get(s.c_str()));
}
#endif

nb::object plain_text(std::string_view s) {
#if PY_MAJOR_VERSION >= 3
  // The length is passed, so NUL characters inside the text are kept.
  PyObject* r = PyUnicode_FromStringAndSize(s.data(), static_cast<Py_ssize_t>(s.size()));
#else
  PyObject* r = PyString_FromStringAndSize(s.data(), static_cast<Py_ssize_t>(s.size()));
#endif
  if (!r) throw nb::python_error();
  return nb::steal(r);
}

nb::object import_module(const char* module) {
  PyObject* m = PyImport_ImportModule(module);
  if (!m) throw nb::python_error();
  return nb::steal(m);
}

nb::object from_import(const char* module, const char* name) {
#if PY_MAJOR_VERSION >= 3
  nb::str key(name);
#else
  nb::object key = nb::steal(PyString_FromString(name));  // names are byte text
  if (!key.ptr()) throw nb::python_error();
#endif
  nb::object m = import_module(module);
  PyObject* v = PyObject_GetAttr(m.ptr(), key.ptr());
  // Any other exception raised by the lookup skips this block and is thrown unchanged below.
  if (!v && PyErr_ExceptionMatches(PyExc_AttributeError)) {
    // Not (yet) an attribute: the statement's list of names imports it when
    // it is a submodule of a package, and says nothing when there is none.
    PyErr_Clear();
    nb::object fromlist = nb::steal(PyTuple_Pack(1, key.ptr()));
    if (!fromlist.ptr()) throw nb::python_error();
    // A non-empty list of names makes the import return the last module of a dotted name instead
    // of the top package; level 0 means an absolute import. The cast serves CPython 2, whose
    // declaration takes a plain char*.
    PyObject* mod = PyImport_ImportModuleLevel(const_cast<char*>(module), nullptr, nullptr,
                                               fromlist.ptr(), 0);
    if (!mod) throw nb::python_error();
    m = nb::steal(mod);
    v = PyObject_GetAttr(m.ptr(), key.ptr());
    // Only a missing name becomes ImportError; another error keeps its own type.
    if (!v && PyErr_ExceptionMatches(PyExc_AttributeError)) {
      PyErr_Clear();
      PyErr_Format(PyExc_ImportError, "cannot import name '%s' from '%s'", name, module);
    }
  }
  if (!v) throw nb::python_error();
  return nb::steal(v);
}

namespace {
nb::object builtins_module() {
  return import_module(PY_MAJOR_VERSION >= 3 ? "builtins" : "__builtin__");
}
}  // namespace

nb::object builtin_or(Literal name, nb::handle fallback) { return attr_or(builtins_module(), name, fallback); }

nb::object builtin(Literal name) { return attr(builtins_module(), name); }

nb::object path_join(std::initializer_list<nb::handle> parts) {
  return call(from_import("os.path", "join"), parts);
}

nb::object attr(nb::handle obj, Literal name) {
  PyObject* r = PyObject_GetAttr(obj.ptr(), intern(name));
  if (!r) throw nb::python_error();
  return nb::steal(r);
}

nb::object attr_or(nb::handle obj, Literal name, nb::handle fallback) {
  PyObject* r = PyObject_GetAttr(obj.ptr(), intern(name));
  if (r) return nb::steal(r);
  // The type is tested before clearing, so an error raised inside a property, such as ValueError,
  // is not mistaken for absence.
  if (!PyErr_ExceptionMatches(PyExc_AttributeError)) throw nb::python_error();
  PyErr_Clear();
  return nb::borrow(fallback);
}

bool has_attr(nb::handle obj, Literal name) {
  PyObject* r = PyObject_GetAttr(obj.ptr(), intern(name));
  if (r) {
    Py_DECREF(r);
    return true;
  }
  if (!PyErr_ExceptionMatches(PyExc_AttributeError)) throw nb::python_error();
  PyErr_Clear();
  return false;
}

nb::object attr(nb::handle obj, nb::handle name) {
  PyObject* r = PyObject_GetAttr(obj.ptr(), name.ptr());
  if (!r) throw nb::python_error();
  return nb::steal(r);
}

void set_attr(nb::handle obj, Literal name, nb::handle value) {
  if (PyObject_SetAttr(obj.ptr(), intern(name), value.ptr()) != 0) throw nb::python_error();
}

nb::object int_value(Py_ssize_t value) {
#if PY_MAJOR_VERSION >= 3
  PyObject* r = PyLong_FromSsize_t(value);
#else
  PyObject* r = PyInt_FromSsize_t(value);
#endif
  if (!r) throw nb::python_error();
  return nb::steal(r);
}

// The index goes to the object as a Python int, unadjusted: -1 is interpreted by the container
// itself, and a dict finds its integer keys.
nb::object item(nb::handle container, Py_ssize_t index) {
  return item(container, int_value(index));
}

void set_item(nb::handle container, Py_ssize_t index, nb::handle value) {
  set_item(container, int_value(index), value);
}

nb::object item(nb::handle container, nb::handle key) {
  PyObject* r = PyObject_GetItem(container.ptr(), key.ptr());
  if (!r) throw nb::python_error();
  return nb::steal(r);
}

void set_item(nb::handle container, nb::handle key, nb::handle value) {
  if (PyObject_SetItem(container.ptr(), key.ptr(), value.ptr()) != 0) throw nb::python_error();
}

bool equal(nb::handle a, nb::handle b) {
  // The result has three states, and -1 means the comparison raised; it must not be read as true.
  int r = PyObject_RichCompareBool(a.ptr(), b.ptr(), Py_EQ);
  if (r < 0) throw nb::python_error();
  return r == 1;
}

bool contains(nb::handle container, nb::handle item_) {
  int r = PySequence_Contains(container.ptr(), item_.ptr());
  if (r < 0) throw nb::python_error();
  return r == 1;
}

nb::object call(nb::handle fn, std::initializer_list<nb::handle> args, Kws kw) {
  return vectorcall(fn, nullptr, nb::handle(), args, KwRange{kw.begin(), kw.end()});
}

void KwList::add(Literal name, nb::object value) {
  // The Kw holds only a borrowed handle, so it is made before the move empties `value`; values_
  // then keeps the object alive for the call.
  kw_.push_back(Kw{name, value});
  values_.push_back(std::move(value));
}

nb::object call(nb::handle fn, std::initializer_list<nb::handle> args, const KwList& kw) {
  const Kw* first = kw.kw_.data();
  return vectorcall(fn, nullptr, nb::handle(), args, KwRange{first, first + kw.kw_.size()});
}

nb::object call_method(nb::handle obj, Literal name, std::initializer_list<nb::handle> args, Kws kw) {
  return vectorcall(nb::handle(), intern(name), obj, args, KwRange{kw.begin(), kw.end()});
}

// `args` must be a real tuple and `kwargs` a dict or null, since the size macro does not check its
// argument. A null and an empty `kwargs` both count as no keywords.
nb::object call_args(nb::handle fn, nb::handle args, nb::handle kwargs) {
  const bool sin_palabras = !kwargs.ptr() || PyDict_GET_SIZE(kwargs.ptr()) == 0;
  PyObject* r = (PyTuple_GET_SIZE(args.ptr()) == 0 && sin_palabras)
                    ? PyObject_CallNoArgs(fn.ptr())
                    : PyObject_Call(fn.ptr(), args.ptr(), kwargs.ptr());
  if (!r) throw nb::python_error();
  return nb::steal(r);
}

bool truth(nb::handle v) {
  const int r = PyObject_IsTrue(v.ptr());
  if (r < 0) throw nb::python_error();
  return r == 1;
}

nb::object float_of(nb::handle v) {
  PyObject* r = PyNumber_Float(v.ptr());
  if (!r) throw nb::python_error();
  return nb::steal(r);
}

// The temporary float lives to the end of the expression, so its value is read before it is
// released. The unchecked macro is enough because PyNumber_Float returns a float.
double float_value(nb::handle v) { return PyFloat_AS_DOUBLE(float_of(v).ptr()); }

std::string_view bytes_of(nb::handle v) {
  PyObject* o = v.ptr();
  if (PyBytes_Check(o)) return std::string_view(PyBytes_AS_STRING(o), static_cast<size_t>(PyBytes_GET_SIZE(o)));
  if (PyByteArray_Check(o))
    return std::string_view(PyByteArray_AS_STRING(o), static_cast<size_t>(PyByteArray_GET_SIZE(o)));
  PyErr_Format(PyExc_TypeError, "a bytes-like object is required, not '%.100s'", Py_TYPE(o)->tp_name);
  throw nb::python_error();
}

std::string_view unicode_utf8(nb::handle s, std::string& store) {
#if PY_MAJOR_VERSION >= 3
  (void)store;
  Py_ssize_t n = 0;
  const char* p = PyUnicode_AsUTF8AndSize(s.ptr(), &n);
  if (!p) throw nb::python_error();
  return std::string_view(p, static_cast<std::size_t>(n));
#else
  // The encoded object is released on return, so its bytes are copied into `store`; the view is
  // valid only while `store` lives unchanged.
  nb::object b = nb::steal(PyUnicode_AsUTF8String(s.ptr()));
  if (!b.ptr()) throw nb::python_error();
  store.assign(PyString_AS_STRING(b.ptr()), static_cast<std::size_t>(PyString_GET_SIZE(b.ptr())));
  return store;
#endif
}

bool is_text(nb::handle v) {
#if PY_MAJOR_VERSION < 3
  if (PyString_Check(v.ptr())) return true;
#endif
  return PyUnicode_Check(v.ptr());
}

std::string utf8_text(nb::handle s) {
#if PY_MAJOR_VERSION < 3
  // The byte str of CPython 2 is text as it is; unicode is encoded.
  if (PyString_Check(s.ptr()))
    return std::string(PyString_AS_STRING(s.ptr()), static_cast<std::size_t>(PyString_GET_SIZE(s.ptr())));
#endif
  if (!PyUnicode_Check(s.ptr())) {
    PyErr_Format(PyExc_TypeError, "expected str, not %.100s", Py_TYPE(s.ptr())->tp_name);
    throw nb::python_error();
  }
  std::string store;
  const std::string_view v = unicode_utf8(s, store);
  // `store` is filled only on CPython 2 and is then returned as it is. When it is empty, the view
  // is either CPython 3's text read in place or empty too.
  return store.empty() ? std::string(v) : store;
}

ModuleGlobals::ModuleGlobals(nb::handle module) {
  // A borrowed reference to the module's live dictionary, not a copy, so names replaced later are
  // seen by operator[].
  PyObject* ns = PyModule_GetDict(module.ptr());
  if (!ns) throw nb::python_error();
  namespace_ = Py_NewRef(ns);
}

nb::object ModuleGlobals::operator[](Literal name) const {
  if (!namespace_) raise(PyExc_SystemError, "module globals read before the module was made");
  PyObject* key = intern(name);
  PyObject* v = PyDict_GetItemWithError(namespace_, key);
  if (v) return nb::borrow(v);
  // A null result means absent only when no error is set.
  if (PyErr_Occurred()) throw nb::python_error();
  PyObject* builtins = PyEval_GetBuiltins();
  if (builtins) {
    PyObject* b = PyDict_GetItemWithError(builtins, key);
    if (b) return nb::borrow(b);
    if (PyErr_Occurred()) throw nb::python_error();
  }
  PyErr_Format(PyExc_NameError, "name '%s' is not defined", name.c_str());
  throw nb::python_error();
}

// Every begin() draws from this one Python iterator, so a second begin() goes on where the first
// stopped. The C++ iterators borrow it and must not outlive this object.
iterate::iterate(nb::handle iterable) {
  PyObject* it = PyObject_GetIter(iterable.ptr());
  if (!it) throw nb::python_error();
  iter_ = nb::steal(it);
}

void iterate::iterator::advance() {
  PyObject* x = PyIter_Next(it_.ptr());
  // PyIter_Next returns null both at the end and on failure, and only the error indicator tells
  // them apart. At the end current_ becomes null, which compares equal to end().
  if (!x && PyErr_Occurred()) throw nb::python_error();
  current_ = nb::steal(x);
}

}  // namespace quirova::py
