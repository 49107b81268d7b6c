// The HTTP layer (http/http.h) as the extension modules call it: the
// transfer runs with the interpreter's lock released, and the layer's
// outcomes become Python values and exceptions.
//
//   // urllib-like (element and version services):
//   nb::bytes body = quirova::py::urlopen_read(url);   // GET, whole body
//     // status outside 200..299 -> urllib.error.HTTPError (.code, .reason,
//     //   .headers, .read() gives the error body)
//     // no reply (refused, reset, TLS, bad URL...) -> urllib.error.URLError
//     //   whose .reason is libcurl's text
//
//   // any other mapping (the CAE client):
//   try { http::Response r = quirova::py::perform_released(req); ... }
//   catch (const http::Error& e) { ...e.kind, e.what()... }
//
// Modules that use these link the library quirova_http
// (quirova_add_module(... LIBS quirova_http)).
#pragma once

#include <nanobind/nanobind.h>

#include <string>

#include "http/http.h"

namespace quirova::py {

namespace nb = nanobind;

// http::perform with the interpreter's lock released for the transfer.
// Throws http::Error as the layer does (the caller decides its Python
// form); must be called with the lock held.
http::Response perform_released(const http::Request& req);

// The text of a URL given as str (UTF-8) or bytes, for a request; other
// types raise TypeError, unencodable text UnicodeEncodeError.
std::string url_text(nb::handle url);

// The headers of a reply as an http.client.HTTPMessage, as urllib gives them.
nb::object headers_message(const http::Response& r);

// GET `url` as the interpreter's URL opener does and return the whole body
// as bytes.  Raises urllib.error.HTTPError for a final status outside
// 200..299 and urllib.error.URLError (reason: libcurl's text) when no reply
// came.  Redirects are followed, at most 10 as urllib does.
nb::bytes urlopen_read(const std::string& url);

// Raises urllib.error.URLError(reason) (throws nb::python_error).
[[noreturn]] void raise_url_error(const std::string& reason);

}  // namespace quirova::py
