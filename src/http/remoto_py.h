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

// The Raises paragraph of a download's docstring (get_body's failures).
#define QUIROVA_DOC_RAISES_DESCARGA \
  "Raises: urllib.error.HTTPError for an HTTP error status (status in .code),\n" \
  "urllib.error.URLError (libcurl's text as .reason) when no reply came\n" \
  "(server unreachable, connection reset); OSError with the same text when\n" \
  "the host replaced either by no exception class.  A URL the interpreter's\n" \
  "URL opener refuses before connecting raises its error, and nothing is\n" \
  "sent: ValueError \"unknown url type: '...'\" (no scheme), URLError\n" \
  "\"unknown url type: <scheme>\" (not http or https) or \"no host given\",\n" \
  "http.client.InvalidURL (nonnumeric port; control character or space in\n" \
  "the host or path), UnicodeError (a host name with an empty label).\n"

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
