// The element and version services' calls, shared by the modules
// almacenElementos, miDjangoModel_v122.enlaceRemoto and the root
// enlaceRemoto.  Requests go through the HTTP layer as the interpreter's
// URL opener would make them (http_py.h): a plain GET, no time limit,
// urllib.error.HTTPError / URLError on failure.
#pragma once

#include "pyutil/binding.h"

#include <initializer_list>

namespace quirova::http {

namespace nb = nanobind;

// pattern % (args...), the interpreter's own formatting: each value's
// text form inserted verbatim, nothing escaped.  On CPython 2 `pattern`
// is a plain literal's byte str, so the result is a byte str when every
// value is one, unicode otherwise (the object is then no unicode though
// typed nb::str: pass it on as a handle).
nb::str format_url(const char* pattern, std::initializer_list<nb::handle> args);

// The whole body of a GET of `url` (a str) as bytes; HTTPError / URLError
// reach the caller.
nb::bytes get_body(nb::handle url);

// json.loads(body), or a new empty list when the body is not valid JSON
// (any ValueError: bad syntax, bad UTF-8).
nb::object json_or_empty_list(nb::handle body);

// True when a GET of `url` answers exactly the four bytes "True", false for
// any other body, and true when the request fails in any way (no reply,
// HTTP error status): the caller's copy is then taken as current.
bool is_current_or_unknown(nb::handle url);

// Defines comprobarVersionActualComplemento in `m`: the add-on version
// check of the version service, which the root enlaceRemoto and
// miDjangoModel_v122.enlaceRemoto both offer, with its docstring.
void registra_comprobar_version_actual(nb::module_& m);

}  // namespace quirova::http
