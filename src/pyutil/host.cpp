#include "pyutil/host.h"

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

PyObject* intern(const char* s) {
  static std::unordered_map<const char*, Interned>* cache =
      new std::unordered_map<const char*, Interned>();
  auto found = cache->find(s);
  if (found != cache->end() && found->second.content == s) return found->second.str;
  PyObject* str = PyUnicode_InternFromString(s);
  if (!str) throw nb::python_error();
  if (found != cache->end()) {
    // Same address, other text: the old string stays referenced by
    // whoever holds it; the entry now names the new one.
    found->second = Interned{s, str};
  } else {
    cache->emplace(s, Interned{s, str});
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

nb::object item(nb::handle container, Py_ssize_t index) {
  nb::object key = nb::steal(PyLong_FromSsize_t(index));
  if (!key.is_valid()) throw nb::python_error();
  return item(container, key);
}

nb::object item(nb::handle container, nb::handle key) {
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
    names = nb::steal(PyTuple_New((Py_ssize_t)nkw));
    if (!names.is_valid()) throw nb::python_error();
    Py_ssize_t j = 0;
    for (const Kw& k : kw) {
      if (!k.on) continue;
      if (!k.value.is_valid()) raise(PyExc_SystemError, "missing keyword value");
      PyObject* name = intern(k.name);
      Py_INCREF(name);
      PyTuple_SET_ITEM(names.ptr(), j++, name);
      argv[i++] = k.value.ptr();
    }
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
