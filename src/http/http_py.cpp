#include "http/http_py.h"

#include <cctype>

#include "pyutil/errors.h"
#include "pyutil/host.h"

namespace quirova::http {

namespace qp = quirova::py;

namespace {

// Where the interpreter keeps its URL opener and its parts.
#if PY_MAJOR_VERSION >= 3
constexpr const char* kOpener = "urllib.request";  // Request, _parse_proxy
constexpr const char* kProxies = "urllib.request";  // getproxies, proxy_bypass
constexpr const char* kQuoting = "urllib.parse";    // unquote
constexpr const char* kParse = "urllib.parse";      // urlparse
constexpr const char* kClient = "http.client";      // HTTPConnection, InvalidURL, HTTPMessage
constexpr const char* kErrors = "urllib.error";     // URLError, HTTPError
#else
constexpr const char* kOpener = "urllib2";
constexpr const char* kProxies = "urllib";
constexpr const char* kQuoting = "urllib";
constexpr const char* kParse = "urlparse";
constexpr const char* kClient = "httplib";
constexpr const char* kErrors = "urllib2";
#endif

// A str's UTF-8 text; None gives "".  Anything else raises TypeError
// naming `what`.
std::string text_or_empty(nb::handle v, const char* what) {
  if (v.is_none()) return std::string();
  if (!qp::is_text(v)) {
    PyErr_Format(PyExc_TypeError, "%s must be str, not %s", what, Py_TYPE(v.ptr())->tp_name);
    throw nb::python_error();
  }
  return qp::utf8_text(v);
}

// Text as the interpreter's URL opener holds it: str (bytes that are no
// UTF-8 as surrogates) on CPython 3, the byte str on CPython 2.
nb::str as_str(const std::string& s) {
#if PY_MAJOR_VERSION >= 3
  PyObject* r = PyUnicode_DecodeUTF8(s.data(), (Py_ssize_t)s.size(), "surrogateescape");
#else
  PyObject* r = PyString_FromStringAndSize(s.data(), (Py_ssize_t)s.size());
#endif
  if (!r) throw nb::python_error();
  return nb::steal<nb::str>(r);
}

// proxies.get(key) of the mapping getproxies() returned.
nb::object proxy_for(nb::handle proxies, nb::handle key) {
  return qp::call(qp::attr(proxies, "get"), {key});
}

// os.environ.get(first) or os.environ.get(second), as requests reads its
// variables.
nb::object environ_either(const char* first, const char* second) {
  nb::object get = qp::attr(qp::from_import("os", "environ"), "get");
  nb::object value = qp::call(get, {nb::str(first)});
  return qp::truth(value) ? value : qp::call(get, {nb::str(second)});
}

// Where certificates are looked for on this platform.  A Windows build
// (the host's desktop platform) must instead set CURLOPT_SSL_OPTIONS to
// CURLSSLOPT_NATIVE_CA, the Windows certificate store, which is what the
// interpreter's default context (ssl.enum_certificates) and the system's
// own clients trust there; get_default_verify_paths() names only
// OpenSSL's compiled-in folders on that platform, which hold nothing.
nb::object verify_paths() { return qp::call(qp::from_import("ssl", "get_default_verify_paths")); }

// The CA bundle requests trusts when no variable names one.  CPython 3:
// the system's (requests as the distributions ship it).  CPython 2: the
// requests of the host's interpreter is PyPI's (2.27, the last for it),
// whose default is certifi's bundle; the system's when certifi is absent.
nb::object default_ca_bundle() {
#if PY_MAJOR_VERSION < 3
  nb::object where;
  try {
    where = qp::from_import("certifi", "where");
  } catch (nb::python_error& e) {
    if (!e.matches(PyExc_ImportError)) throw;
  }
  if (where.ptr()) return qp::call(where);
#endif
  return qp::attr(verify_paths(), "openssl_cafile");
}

}  // namespace

void route_as_urlopen(Request& req, nb::handle given) {
  req.accept_encoding.clear();
  nb::object paths = verify_paths();
  req.ca_file = text_or_empty(qp::attr(paths, "cafile"), "ssl.get_default_verify_paths().cafile");
  req.ca_path = text_or_empty(qp::attr(paths, "capath"), "ssl.get_default_verify_paths().capath");

  // Scheme, host and selector as the opener's Request reads them; its
  // ValueError for a URL without a scheme goes on.
#if PY_MAJOR_VERSION >= 3
  (void)given;
  nb::object request = qp::call(qp::from_import(kOpener, "Request"), {as_str(req.url)});
  nb::object scheme = qp::attr(request, "type");
  nb::object host = qp::attr(request, "host");
#else
  // The URL in the kind the caller gave it: httplib refuses in the kind of
  // the text it holds.
  nb::object request = qp::call(qp::from_import(kOpener, "Request"),
                                {given ? nb::borrow(given) : nb::object(as_str(req.url))});
  // urllib2's Request parses on demand (get_type: ValueError "unknown url
  // type: <url>" without a scheme), and has no "Invalid IPv6 URL" check.
  nb::object scheme = qp::call_method(request, "get_type");
  nb::object host = qp::call_method(request, "get_host");
#endif
  const std::string type = text_or_empty(scheme, "URL scheme");
  if (type != "http" && type != "https") raise_url_error("unknown url type: " + type);
  if (!qp::truth(host)) raise_url_error("no host given");

  // The opener's ProxyHandler: the entry of the request's own scheme.
  bool through_proxy = false;
  nb::object proxy = proxy_for(qp::call(qp::from_import(kProxies, "getproxies")), scheme);
  nb::object proxy_hostport;
  if (qp::truth(proxy) &&
      !qp::truth(qp::call(qp::from_import(kProxies, "proxy_bypass"), {host}))) {
    nb::object parts = qp::call(qp::from_import(kOpener, "_parse_proxy"), {proxy});
    nb::object proxy_scheme = qp::item(parts, 0);
    if (proxy_scheme.is_none()) proxy_scheme = scheme;
    nb::object user = qp::item(parts, 1), password = qp::item(parts, 2);
    nb::object unquote = qp::from_import(kQuoting, "unquote");
    proxy_hostport = qp::call(unquote, {qp::item(parts, 3)});
    const std::string hostport = text_or_empty(proxy_hostport, "proxy host");
    const std::string proxy_type = text_or_empty(proxy_scheme, "proxy scheme");
    if (type == "https" || proxy_type == "http") {
      req.proxy = "http://" + hostport;  // CONNECT for HTTPS
    } else if (proxy_type == "https") {
      req.proxy = "https://" + hostport;
    } else {
      raise_url_error("unknown url type: " + proxy_type);
    }
    if (qp::truth(user) && qp::truth(password)) {
      req.proxy_user = text_or_empty(qp::call(unquote, {user}), "proxy user");
      req.proxy_password = text_or_empty(qp::call(unquote, {password}), "proxy password");
    }
    through_proxy = true;
  }

  // What the interpreter's HTTP client refuses before it connects: the
  // server's "host[:port]" (straight to it, or through the proxy's
  // tunnel) as http.client.HTTPConnection reads it (InvalidURL for a
  // nonnumeric port or a control character in the host), then the request
  // target (the full URL for a plain request through a proxy): InvalidURL
  // for a control character or space; the server's name that cannot be put in IDNA
  // form (UnicodeError) when it is looked up directly.
  const bool absolute_target = through_proxy && type == "http";
#if PY_MAJOR_VERSION >= 3
  if (!absolute_target) {
    nb::object connection = qp::call(qp::from_import(kClient, "HTTPConnection"), {host});
    // The resolver is given the name in IDNA form (UnicodeError for an
    // empty label), unless the proxy's tunnel takes it.
    if (!through_proxy) qp::call_method(qp::attr(connection, "host"), "encode", {nb::str("idna")});
  }
  nb::object target = qp::attr(request, absolute_target ? "full_url" : "selector");
  // What http.client refuses in a request target.
  auto refused = [](unsigned char c) { return c <= 0x20 || c == 0x7f; };
#else
  // httplib's HTTPConnection checks the host it connects to (the proxy's,
  // through a proxy: nonnumeric port, control character), set_tunnel the
  // port of the server behind the tunnel; it hands a byte str to the
  // resolver as it stands (no IDNA form taken).  The request target is the
  // Request's selector once set_proxy made it the full URL.
  nb::object connection = qp::call(qp::from_import(kClient, "HTTPConnection"),
                                   {through_proxy ? proxy_hostport : host});
  if (through_proxy && type == "https") qp::call_method(connection, "set_tunnel", {host});
  if (absolute_target) qp::call_method(request, "set_proxy", {proxy_hostport, scheme});
  nb::object target = qp::call_method(request, "get_selector");
  // httplib refuses any character outside 0x21..0x7e up to 0xff in a
  // request target; in a unicode target it then fails to encode what lies
  // above (UnicodeEncodeError, ASCII), before anything is sent: it encodes
  // the request line, so the error's position counts the method before it.
  if (PyUnicode_Check(target.ptr())) {
    const Py_UNICODE* chars = PyUnicode_AS_UNICODE(target.ptr());
    const Py_ssize_t size = PyUnicode_GET_SIZE(target.ptr());
    bool ascii = true;
    for (Py_ssize_t i = 0; i < size; ++i) {
      const unsigned long c = chars[i];
      ascii = ascii && c < 0x80;
      if (c > 0x20 && (c < 0x7f || c > 0xff)) continue;
      nb::object invalid_url = qp::from_import(kClient, "InvalidURL");
      nb::object found = nb::steal(PyUnicode_FromUnicode(chars + i, 1));
      if (!found) throw nb::python_error();
      nb::str message = nb::str("URL can't contain control characters. {} (found at least {})")
                            .format(nb::repr(target), nb::repr(found));
      qp::raise_looked_up(invalid_url, nb::make_tuple(message), PyExc_ValueError, message);
    }
    if (!ascii) {
      nb::object line = qp::call_method(
          nb::str(req.method == Method::get ? "GET {} HTTP/1.1" : "POST {} HTTP/1.1"), "format",
          {target});
      qp::call_method(line, "encode", {nb::str("ascii")});
    }
  }
  auto refused = [](unsigned char c) { return c <= 0x20 || c >= 0x7f; };
#endif
  const std::string target_text = text_or_empty(target, "request target");
  const std::string line = target_text.empty() ? std::string("/") : target_text;
  for (unsigned char c : line) {
    if (!refused(c)) continue;
    nb::object invalid_url = qp::from_import(kClient, "InvalidURL");
    nb::str message =
        nb::str("URL can't contain control characters. {} (found at least {})")
            .format(nb::repr(as_str(line)), nb::repr(as_str(std::string(1, (char)c))));
    qp::raise_looked_up(invalid_url, nb::make_tuple(message), PyExc_ValueError, message);
  }
}

namespace {

// requests' refusals before sending (PreparedRequest.prepare_url, then the
// choice of a connection adapter), as ValueError with requests' own texts:
// a scheme that is not http(s), a URL urllib3 cannot parse (a port that is
// no port, a bracketed host that is no IPv6 address, ...), no scheme, no
// host, a host starting with "*" or ".".  `url` is the URL as given, leading
// white space removed; `prepared` the URL as requests would send it.
void refuse_as_requests(const std::string& url, const std::string& prepared) {
  auto lower_starts = [](const std::string& s, std::string_view head) {
    if (s.size() < head.size()) return false;
    for (size_t i = 0; i < head.size(); ++i)
      if (std::tolower((unsigned char)s[i]) != head[i]) return false;
    return true;
  };
  auto refuse = [](nb::object message) {
    PyErr_SetObject(PyExc_ValueError, message.ptr());
    throw nb::python_error();
  };
  nb::object shown = nb::repr(as_str(url));
  if (url.find(':') != std::string::npos && !lower_starts(url, "http"))
    refuse(nb::str("No connection adapters were found for {}").format(shown));
  const Urllib3Url parts = parse_url_urllib3(url);
  if (!parts.parsed) refuse(nb::str("Failed to parse: {}").format(as_str(url)));
  if (parts.scheme.empty())
    refuse(nb::str("Invalid URL {}: No scheme supplied. Perhaps you meant http://{}?")
               .format(shown, as_str(url)));
  if (parts.host.empty()) refuse(nb::str("Invalid URL {}: No host supplied").format(shown));
  bool ascii = true;
  for (unsigned char c : parts.host) ascii = ascii && c < 0x80;
  if (ascii && (parts.host[0] == '*' || parts.host[0] == '.'))
    refuse(nb::str("URL has an invalid label."));
  if (!lower_starts(prepared, "http://") && !lower_starts(prepared, "https://"))
    refuse(nb::str("No connection adapters were found for {}").format(nb::repr(as_str(prepared))));
}

}  // namespace

void route_as_requests(Request& req) {
  size_t start = 0;
  while (start < req.url.size() && std::isspace((unsigned char)req.url[start])) ++start;
  const std::string prepared = requote_url(req.url);
  refuse_as_requests(req.url.substr(start), prepared);
  req.url = prepared;
  req.accept_encoding = "gzip, deflate";
  nb::object url = as_str(req.url);
  nb::object parsed = qp::call(qp::from_import(kParse, "urlparse"), {url});
  const std::string scheme = text_or_empty(qp::attr(parsed, "scheme"), "URL scheme");
  nb::object hostname = qp::attr(parsed, "hostname");

  req.proxy.clear();
  if (!hostname.is_none()) {
    nb::object no_proxy = environ_either("no_proxy", "NO_PROXY");
    bool bypass = false;
    if (qp::truth(no_proxy)) {
      long port = 0;
      try {
        nb::object p = qp::attr(parsed, "port");
        if (!p.is_none()) port = PyLong_AsLong(p.ptr());
        if (PyErr_Occurred()) throw nb::python_error();
      } catch (nb::python_error& e) {
        if (!e.matches(PyExc_ValueError) && !e.matches(PyExc_OverflowError)) throw;
        port = 0;  // a port libcurl will refuse
      }
      bypass = no_proxy_matches(text_or_empty(hostname, "URL host"), port,
                                      text_or_empty(no_proxy, "no_proxy"));
    }
    if (!bypass) {
      try {
        bypass = qp::truth(qp::call(qp::from_import(kProxies, "proxy_bypass"), {hostname}));
      } catch (nb::python_error& e) {
        if (!e.matches(PyExc_TypeError) && !e.matches(qp::from_import("socket", "gaierror").ptr()))
          throw;
      }
    }
    if (!bypass) {
      nb::object proxies = qp::call(qp::from_import(kProxies, "getproxies"));
      nb::object proxy = proxy_for(proxies, nb::str(scheme.c_str()));
      if (proxy.is_none()) proxy = proxy_for(proxies, nb::str("all"));
      if (qp::truth(proxy)) {
        std::string p = text_or_empty(proxy, "proxy URL");
        if (p.find("://") == std::string::npos) p = "http://" + p;
        req.proxy = p;
      }
    }
  }

  req.ca_file.clear();
  req.ca_path.clear();
  if (scheme != "https") return;
  nb::object bundle = environ_either("REQUESTS_CA_BUNDLE", "CURL_CA_BUNDLE");
  if (!qp::truth(bundle)) bundle = default_ca_bundle();
  nb::object path = qp::from_import("os", "path");
  if (!qp::truth(bundle) || !qp::truth(qp::call(qp::attr(path, "exists"), {bundle}))) {
    nb::str plantilla("Could not find a suitable TLS CA certificate bundle, invalid path: {}");
    nb::object message = qp::call_method(plantilla, "format", {bundle});
#if PY_MAJOR_VERSION >= 3
    PyErr_SetObject(PyExc_OSError, message.ptr());
#else
    PyErr_SetObject(PyExc_IOError, message.ptr());  // requests raises IOError
#endif
    throw nb::python_error();
  }
  if (qp::truth(qp::call(qp::attr(path, "isdir"), {bundle})))
    req.ca_path = text_or_empty(bundle, "CA bundle");
  else
    req.ca_file = text_or_empty(bundle, "CA bundle");
}

Response perform_released(const Request& req) {
  nb::gil_scoped_release unlocked;
  return perform(req);
}

std::string url_text(nb::handle url) {
  if (PyUnicode_Check(url.ptr())) {
    std::string store;
    const std::string_view s = qp::unicode_utf8(url, store);
    return std::string(s);
  }
  if (PyBytes_Check(url.ptr())) return std::string(qp::bytes_of(url));
  PyErr_Format(PyExc_TypeError, "a URL must be str or bytes, not %s", Py_TYPE(url.ptr())->tp_name);
  throw nb::python_error();
}

nb::object headers_message(const Response& r) {
#if PY_MAJOR_VERSION >= 3
  nb::object msg = qp::call(qp::from_import(kClient, "HTTPMessage"));
  nb::object add = qp::attr(msg, "add_header");
  for (const Field& f : r.headers)
    qp::call(add, {nb::str(f.first.data(), f.first.size()),
                   nb::steal(PyUnicode_DecodeLatin1(f.second.data(), (Py_ssize_t)f.second.size(),
                                                    nullptr))});
  return msg;
#else
  // httplib's HTTPMessage (a mimetools.Message) reads its header lines from
  // a file, as byte str.
  std::string block;
  for (const Field& f : r.headers) block += f.first + ": " + f.second + "\r\n";
  block += "\r\n";
  nb::object lines = qp::call(qp::from_import("cStringIO", "StringIO"), {as_str(block)});
  return qp::call(qp::from_import(kClient, "HTTPMessage"), {lines});
#endif
}

void raise_url_error(const std::string& reason) {
  nb::object url_error = qp::from_import(kErrors, "URLError");
#if PY_MAJOR_VERSION >= 3
  nb::object text = nb::steal(PyUnicode_DecodeUTF8(reason.data(), (Py_ssize_t)reason.size(), "replace"));
#else
  nb::object text = as_str(reason);  // urllib2's reasons are byte str
#endif
  qp::raise_looked_up(url_error, nb::make_tuple(text), PyExc_OSError,
                      nb::str("<urlopen error {}>").format(text));
}

nb::bytes urlopen_read(const std::string& url, nb::handle given) {
  Request req;
  req.url = url;
  req.max_redirects = 10;
  route_as_urlopen(req, given);
  Response r;
  try {
    r = perform_released(req);
  } catch (const Error& e) {
    raise_url_error(e.what());
  }
  if (r.status < 200 || r.status > 299) {
    nb::object http_error = qp::from_import(kErrors, "HTTPError");
    // The error's body stream is the interpreter's own (_io), whatever the host made of io.
    nb::object body = qp::call(qp::from_import("_io", "BytesIO"),
                               {nb::bytes(r.body.data(), r.body.size())});
#if PY_MAJOR_VERSION >= 3
    nb::object reason = nb::steal(PyUnicode_DecodeLatin1(r.reason.data(), (Py_ssize_t)r.reason.size(), nullptr));
    nb::object final_url = nb::steal(PyUnicode_DecodeUTF8(r.url.data(), (Py_ssize_t)r.url.size(), "replace"));
#else
    // urllib2 gives the reason phrase and the URL as byte str.
    nb::object reason = as_str(r.reason);
    nb::object final_url = as_str(r.url);
#endif
    qp::raise_looked_up(http_error,
                        nb::make_tuple(final_url, r.status, reason, headers_message(r), body),
                        PyExc_OSError, nb::str("HTTP Error {}: {}").format(r.status, reason));
  }
  return nb::bytes(r.body.data(), r.body.size());
}

}  // namespace quirova::http
