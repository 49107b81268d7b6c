// Classes created from C++ at import, through the interpreter's own class
// machinery, so that they behave exactly like a class statement in Python
// code: the metaclass is chosen from the bases (wx's sip wrapper type, a
// model layer's metaclass, ...), its __prepare__ and __init_subclass__ run,
// field descriptors get __set_name__, and isinstance, super(), pickling of
// the class by name and subclasses written in Python all work.
//
//     nb::dict cuerpo;
//     cuerpo["GetValue"] = nb::cpp_function(&get_value, nb::is_method(),
//                                           nb::name("GetValue"), "doc");
//     nb::object cls = qp::make_class("CampoValidado", nb::make_tuple(base),
//                                     cuerpo, "Quirova.miWx.campoValidado");
//     m.attr("CampoValidado") = cls;
//
// On CPython 2 it is that interpreter's class statement: the metaclass is
// the body's __metaclass__ or the first base's type (no __prepare__,
// __init_subclass__ or __set_name__, which CPython 2 does not have), and the
// class's name, module, docstring and member names are byte text.
//
// A method is an nb::cpp_function made with nb::is_method(): it binds to
// the instance like a Python function (its first parameter is `self`).
#pragma once

#include "pyutil/binding.h"

namespace quirova::py {

namespace nb = nanobind;

// The equivalent of
//     class <name>(*bases):          # in module <module>
//         __doc__ = doc              # when doc is given
//         <body items, in order>
// Returns the new class.  `qualname` defaults to `name`.  Errors raised by
// the metaclass (or by a body item's __set_name__) propagate as the
// interpreter's own.
nb::object make_class(const char* name, nb::handle bases, nb::dict body, const char* module,
                      const char* doc = nullptr, const char* qualname = nullptr);

}  // namespace quirova::py
