#include "pyutil/host.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

namespace quirova::py {

void raise(PyObject* type, const char* message) {
  PyErr_SetString(type, message);
  throw nb::python_error();
}

namespace {

// Interned strings of constant C texts, by address.  The content is kept
// and compared, so a different text at a reused address is never given
// the old string.  The strings live for the process (never released).
struct Interned {
  std::string content;
  PyObject* str;
};

// In front of the map, a small table indexed by the text's address answers
// the texts of a call site's hot loop without hashing or searching: one
// address comparison and one content comparison.  Entries point into the
// map's nodes, which never move.
struct Reciente {
  const char* address = nullptr;
  const Interned* entry = nullptr;
};

PyObject* intern(const char* s) {
  static std::unordered_map<const char*, Interned>* cache =
      new std::unordered_map<const char*, Interned>();
  static Reciente recientes[512];
  Reciente& r = recientes[(reinterpret_cast<std::uintptr_t>(s) >> 3) & 511];
  if (r.address == s && std::strcmp(r.entry->content.c_str(), s) == 0) return r.entry->str;
  auto found = cache->find(s);
  if (found != cache->end() && found->second.content == s) {
    r = Reciente{s, &found->second};
    return found->second.str;
  }
  PyObject* str = PyUnicode_InternFromString(s);
  if (!str) throw nb::python_error();
  if (found != cache->end()) {
    // Same address, other text: the old string stays referenced by
    // whoever holds it; the entry now names the new one.
    found->second = Interned{s, str};
    r = Reciente{s, &found->second};
  } else {
    r = Reciente{s, &cache->emplace(s, Interned{s, str}).first->second};
  }
  return str;
}

}  // namespace

nb::str text(const char* s) { return nb::borrow<nb::str>(intern(s)); }

nb::object from_import(const char* module, const char* name) {
  nb::object fromlist = nb::steal(PyTuple_Pack(1, intern(name)));
  if (!fromlist.is_valid()) throw nb::python_error();
  PyObject* mod = PyImport_ImportModuleLevel(module, nullptr, nullptr, fromlist.ptr(), 0);
  if (!mod) throw nb::python_error();
  nb::object m = nb::steal(mod);
  PyObject* v = PyObject_GetAttr(m.ptr(), intern(name));
  if (!v) {
    if (PyErr_ExceptionMatches(PyExc_AttributeError)) {
      PyErr_Clear();
      PyErr_Format(PyExc_ImportError, "cannot import name '%s' from '%s'", name, module);
    }
    throw nb::python_error();
  }
  return nb::steal(v);
}

nb::object attr(nb::handle obj, const char* name) {
  PyObject* r = PyObject_GetAttr(obj.ptr(), intern(name));
  if (!r) throw nb::python_error();
  return nb::steal(r);
}

nb::object attr(nb::handle obj, nb::handle name) {
  PyObject* r = PyObject_GetAttr(obj.ptr(), name.ptr());
  if (!r) throw nb::python_error();
  return nb::steal(r);
}

// container[index] of an exact list or tuple with an index inside it: the
// element itself, as the interpreter's own subscript gives it, without
// making an int key.  nullptr when the general protocol must answer.
static PyObject* elemento_directo(PyObject* c, Py_ssize_t index) {
  if (PyList_CheckExact(c)) {
    if (index >= 0 && index < PyList_GET_SIZE(c)) return PyList_GET_ITEM(c, index);
  } else if (PyTuple_CheckExact(c)) {
    if (index >= 0 && index < PyTuple_GET_SIZE(c)) return PyTuple_GET_ITEM(c, index);
  }
  return nullptr;
}

nb::object item(nb::handle container, Py_ssize_t index) {
  if (PyObject* e = elemento_directo(container.ptr(), index)) return nb::borrow(e);
  nb::object key = nb::steal(PyLong_FromSsize_t(index));
  if (!key.is_valid()) throw nb::python_error();
  return item(container, key);
}

nb::object item(nb::handle container, nb::handle key) {
  if (PyLong_CheckExact(key.ptr())) {
    Py_ssize_t i = PyLong_AsSsize_t(key.ptr());
    if (i == -1 && PyErr_Occurred()) {
      PyErr_Clear();  // too large: the general protocol reports it
    } else if (PyObject* e = elemento_directo(container.ptr(), i)) {
      return nb::borrow(e);
    }
  }
  PyObject* r = PyObject_GetItem(container.ptr(), key.ptr());
  if (!r) throw nb::python_error();
  return nb::steal(r);
}

bool equal(nb::handle a, nb::handle b) {
  int r = PyObject_RichCompareBool(a.ptr(), b.ptr(), Py_EQ);
  if (r < 0) throw nb::python_error();
  return r == 1;
}

bool contains(nb::handle container, nb::handle item_) {
  int r = PySequence_Contains(container.ptr(), item_.ptr());
  if (r < 0) throw nb::python_error();
  return r == 1;
}

// The tuple of keyword names of a call.  The same names in the same order
// come back call after call (one place in the code, many elements), so the
// last tuples made are kept and given again; the interpreter never changes
// a call's name tuple.
static nb::object nombres_de_llamada(PyObject* const* ns, size_t n) {
  constexpr size_t kRecientes = 64;
  static PyObject* recientes[kRecientes];  // strong references, for the process
  PyObject*& sitio =
      recientes[((reinterpret_cast<std::uintptr_t>(ns[0]) >> 4) ^ n) % kRecientes];
  if (sitio && (size_t)PyTuple_GET_SIZE(sitio) == n) {
    size_t j = 0;
    while (j < n && PyTuple_GET_ITEM(sitio, j) == ns[j]) ++j;
    if (j == n) return nb::borrow(sitio);
  }
  nb::object t = nb::steal(PyTuple_New((Py_ssize_t)n));
  if (!t.is_valid()) throw nb::python_error();
  for (size_t j = 0; j < n; ++j) PyTuple_SET_ITEM(t.ptr(), j, Py_NewRef(ns[j]));
  Py_XSETREF(sitio, Py_NewRef(t.ptr()));
  return t;
}

nb::object call(nb::handle fn, std::initializer_list<nb::handle> args, Kws kw) {
  size_t nkw = 0;
  for (const Kw& k : kw) nkw += k.on ? 1 : 0;
  const size_t n = args.size() + nkw;

  // One free slot before the arguments lets a bound method put its self
  // there (PY_VECTORCALL_ARGUMENTS_OFFSET) instead of copying them.
  constexpr size_t kOnStack = 32;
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
  for (nb::handle a : args) {
    if (!a.is_valid()) raise(PyExc_SystemError, "missing argument value");
    argv[i++] = a.ptr();
  }
  nb::object names;
  if (nkw) {
    PyObject* nombres[kOnStack];
    std::vector<PyObject*> nombres_heap;
    PyObject** ns = nombres;
    if (nkw > kOnStack) {
      nombres_heap.resize(nkw);
      ns = nombres_heap.data();
    }
    size_t j = 0;
    for (const Kw& k : kw) {
      if (!k.on) continue;
      if (!k.value.is_valid()) raise(PyExc_SystemError, "missing keyword value");
      ns[j++] = k.interned.is_valid() ? k.interned.ptr() : intern(k.name);
      argv[i++] = k.value.ptr();
    }
    names = nombres_de_llamada(ns, nkw);
  }
  PyObject* r = PyObject_Vectorcall(fn.ptr(), argv, args.size() | PY_VECTORCALL_ARGUMENTS_OFFSET,
                                    names.ptr());
  if (!r) throw nb::python_error();
  return nb::steal(r);
}

ModuleGlobals::ModuleGlobals(nb::handle module) {
  PyObject* ns = PyModule_GetDict(module.ptr());
  if (!ns) throw nb::python_error();
  namespace_ = Py_NewRef(ns);
}

nb::object ModuleGlobals::operator[](const char* name) const {
  if (!namespace_) raise(PyExc_SystemError, "module globals read before the module was made");
  PyObject* key = intern(name);
  PyObject* v = PyDict_GetItemWithError(namespace_, key);
  if (v) return nb::borrow(v);
  if (PyErr_Occurred()) throw nb::python_error();
  PyObject* builtins = PyEval_GetBuiltins();
  if (builtins) {
    PyObject* b = PyDict_GetItemWithError(builtins, key);
    if (b) return nb::borrow(b);
    if (PyErr_Occurred()) throw nb::python_error();
  }
  PyErr_Format(PyExc_NameError, "name '%s' is not defined", name);
  throw nb::python_error();
}

iterate::iterate(nb::handle iterable) {
  PyObject* it = PyObject_GetIter(iterable.ptr());
  if (!it) throw nb::python_error();
  iter_ = nb::steal(it);
}

void iterate::iterator::advance() {
  PyObject* x = PyIter_Next(it_.ptr());
  if (!x && PyErr_Occurred()) throw nb::python_error();
  current_ = nb::steal(x);
}

}  // namespace quirova::py
