#include "pyutil/classes.h"

#include "pyutil/host.h"

namespace quirova::py {

nb::object make_class(const char* name, nb::handle bases, nb::dict body, const char* module,
                      const char* doc, const char* qualname) {
#if PY_MAJOR_VERSION >= 3
  // What types.new_class does: resolve __mro_entries__, pick the metaclass
  // and let it prepare the namespace.
  nb::object types = import_module("types");
  nb::object resolved = call_method(types, "resolve_bases", {bases});
  nb::object prepared = call_method(types, "prepare_class", {nb::str(name), resolved});
  nb::object meta = item(prepared, 0);
  nb::object ns = item(prepared, 1);
  // The order a class statement fills its namespace in.
  set_item(ns, text("__module__"), nb::str(module));
  set_item(ns, text("__qualname__"), nb::str(qualname ? qualname : name));
  if (doc) set_item(ns, text("__doc__"), nb::str(doc));
  for (auto [key, value] : body) set_item(ns, key, value);
  if (!resolved.is(bases)) set_item(ns, text("__orig_bases__"), bases);
  return call(meta, {nb::str(name), resolved, ns});
#else
  // CPython 2's class statement: the metaclass is the body's __metaclass__,
  // else the first base's type (the metaclass itself then picks the most
  // derived one); names and the docstring are byte text.
  (void)qualname;
  auto byte_text = [](const char* s) {
    PyObject* r = PyString_FromString(s);
    if (!r) throw nb::python_error();
    return nb::steal(r);
  };
  nb::dict ns;
  set_item(ns, text("__module__"), byte_text(module));
  if (doc) set_item(ns, text("__doc__"), byte_text(doc));
  // The names, too, are byte text, interned as a class statement's are:
  // a unicode key (a name given as a C++ text becomes one) would keep the
  // class's namespace off the interpreter's fast lookup of str keys, which
  // every attribute lookup through the class then pays for.
  for (auto item_ : body) {
    nb::object key = nb::borrow(item_.first);
    if (PyUnicode_Check(key.ptr())) {
      PyObject* ascii = PyUnicode_AsASCIIString(key.ptr());
      if (ascii) {
        PyString_InternInPlace(&ascii);
        key = nb::steal(ascii);
      } else {
        PyErr_Clear();  // not a name of byte text: kept as it is
      }
    }
    set_item(ns, key, item_.second);
  }
  nb::object meta = nb::borrow(reinterpret_cast<PyObject*>(&PyType_Type));
  PyObject* declared = PyDict_GetItemString(ns.ptr(), "__metaclass__");
  if (declared)
    meta = nb::borrow(declared);
  else if (PyTuple_GET_SIZE(bases.ptr()) > 0)
    meta = nb::borrow(reinterpret_cast<PyObject*>(Py_TYPE(PyTuple_GET_ITEM(bases.ptr(), 0))));
  return call(meta, {byte_text(name), bases, ns});
#endif
}

}  // namespace quirova::py
