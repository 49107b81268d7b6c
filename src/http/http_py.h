// The HTTP layer (http/http.h) as the extension modules call it: the
// transfer runs with the interpreter's lock released, and the layer's
// outcomes become Python values and exceptions.
//
//   // urllib-like (element and version services):
//   nb::bytes body = quirova::http::urlopen_read(url);   // GET, whole body
//     // status outside 200..299 -> urllib.error.HTTPError (.code, .reason,
//     //   .headers, .read() gives the error body)
//     // no reply (refused, reset, TLS...) -> urllib.error.URLError
//     //   whose .reason is libcurl's text; a URL the opener refuses ->
//     //   the opener's own error (route_as_urlopen)
//
//   // any other mapping (the CAE client):
//   try { qh::Response r = qh::perform_released(req); ... }
//   catch (const qh::Error& e) { ...e.kind, e.what()... }
//
// On CPython 2 the same names are those of urllib2 (Request, HTTPError,
// URLError, _parse_proxy), urllib (getproxies, proxy_bypass, unquote),
// httplib (HTTPConnection, InvalidURL, HTTPMessage) and urlparse, and
// the texts an error carries are byte str, as there.
//
// Modules that use these link the library quirova_http_py
// (quirova_add_module(... LIBS quirova_http_py)), which brings the layer.
#pragma once

#include "pyutil/binding.h"

#include <string>

#include "http/http.h"

namespace quirova::http {

namespace nb = nanobind;

// The route (proxy or none) and the trust of the interpreter's URL opener,
// decided now for `req.url` and written into `req`:
// - the proxy of urllib.request.getproxies() for the URL's scheme (all_proxy
//   is not one: the opener ignores it), unless
//   urllib.request.proxy_bypass(host[:port]) says to go direct; an HTTPS
//   request is tunnelled with CONNECT over plain HTTP to the proxy, as the
//   opener does, and the proxy's user and password (both given) are sent
//   as Basic credentials;
// - the CAs of the default TLS context, ssl.get_default_verify_paths()
//   (SSL_CERT_FILE, SSL_CERT_DIR, else the system's store);
// - no content coding asked for.
// The interpreter's functions read the environment here, and on the
// desktop platforms the operating system's proxy settings, so a host that
// changes either between calls is followed.  Their own errors go on
// (ValueError for a proxy URL without a host); a proxy of a scheme the
// opener does not speak raises URLError("unknown url type: ...").
// A URL the opener refuses before it connects raises here what the opener
// raises, whatever the route: ValueError "unknown url type: '...'" (no
// scheme) or "Invalid IPv6 URL" (urllib.request.Request's own), URLError
// "unknown url type: <scheme>" (not http or https) or "no host given";
// then, for what the interpreter's HTTP client would connect to itself
// (the server, or the server behind the proxy's tunnel),
// http.client.InvalidURL "nonnumeric port: '...'" or for a control
// character in the host (HTTPConnection's own checks), and UnicodeError for
// a name with an empty label (its IDNA form, when looked up directly);
// last InvalidURL for a control character or space in the request target.
//
// `given`, when not null, is the URL object as the caller holds it: on
// CPython 2 the opener is given that one, since httplib's refusals depend
// on its kind (byte str: any byte outside 0x21..0x7e, shown as bytes;
// unicode: a character up to U+00FF outside that range, shown as unicode,
// then UnicodeEncodeError for one above).  CPython 3 reads `req.url`
// alone.  CPython 2's opener also has no "Invalid IPv6 URL" check, says
// "unknown url type: <url>" without quotes, and gives host names to the
// resolver as they stand (no IDNA form).
void route_as_urlopen(Request& req, nb::handle given = nb::handle());

// The same for the requests library's rules (the CAE client):
// - a URL requests refuses before sending raises ValueError with requests'
//   own text (its InvalidURL, MissingSchema and InvalidSchema are
//   ValueErrors): a scheme other than http or https ("No connection
//   adapters were found for '...'"), one urllib3 cannot parse
//   (parse_url_urllib3: "Failed to parse: ..."), no scheme ("Invalid URL
//   '...': No scheme supplied. ..."), no host ("Invalid URL '...': No host
//   supplied"), a host starting with "*" or "." ("URL has an invalid
//   label.");
// - the URL made fit to send as requests prepares it (requote_url);
// - direct when the URL's host matches no_proxy (no_proxy_matches)
//   or urllib.request.proxy_bypass(host); otherwise the proxy of
//   getproxies() for the scheme, else its "all" entry, "http://" put in
//   front when it has no scheme, credentials taken from it;
// - for https URLs the CA bundle (file or hashed directory) named by
//   REQUESTS_CA_BUNDLE, else CURL_CA_BUNDLE, else the system's store
//   (on CPython 2 certifi's bundle, requests' default there, when certifi
//   is installed) (OSError, IOError on CPython 2, "Could not find a
//   suitable TLS CA certificate bundle, invalid path: ..." when the named
//   one does not exist);
// - gzip and deflate asked for and decoded.
void route_as_requests(Request& req);

// perform with the interpreter's lock released for the transfer.
// Throws Error as the layer does (the caller decides its Python
// form); must be called with the lock held.
Response perform_released(const Request& req);

// The text of a URL given as str (UTF-8) or bytes, for a request; other
// types raise TypeError, unencodable text UnicodeEncodeError.
std::string url_text(nb::handle url);

// The headers of a reply as an http.client.HTTPMessage, as urllib gives them.
nb::object headers_message(const Response& r);

// GET `url` as the interpreter's URL opener does and return the whole body
// as bytes.  Raises urllib.error.HTTPError for a final status outside
// 200..299, urllib.error.URLError (reason: libcurl's text) when no reply
// came, and for a URL the opener refuses its error (route_as_urlopen).
// Redirects are followed, at most 10 as urllib does.
// `given`: the URL object, as route_as_urlopen takes it.
nb::bytes urlopen_read(const std::string& url, nb::handle given = nb::handle());

// Raises urllib.error.URLError(reason) (throws nb::python_error).
[[noreturn]] void raise_url_error(const std::string& reason);

}  // namespace quirova::http
