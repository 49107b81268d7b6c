// quirova::http: the add-on's blocking HTTP client, plain C++ on libcurl
// (no Python here; http_py.h beside it puts it behind the interpreter).
//
// How to use it:
//
//   namespace qh = quirova::http;
//   qh::Request req;
//   req.url = "https://example.org/o/token/";
//   req.method = qh::Method::post;
//   req.form = {{"client_id", id}, {"grant_type", "password"}};  // order kept
//   req.headers = {{"cache-control", "no-cache"}};
//   try {
//     qh::Response r = qh::perform(req);   // any status: 200, 401, 500 ...
//     use(r.status, r.header("content-type"), r.body);
//   } catch (const qh::Error& e) {
//     // no reply at all: e.kind says why (resolve, connect, tls, ...),
//     // e.what() is libcurl's own text, e.code the CURLcode number.
//   }
//
// The body is one of: nothing (GET), `form` sent as
// application/x-www-form-urlencoded (field order kept, encoded as HTML
// forms and Python's urlencode do: space as "+", everything but letters,
// digits and "-._~" as %XX), multipart/form-data when `files` is not empty
// (one part per `form` field, in order, then one part per file, each with
// its file name), or `raw_body` sent as it stands.  A POST with none of
// them goes with "Content-Length: 0" and no content type, unless
// `empty_form` says it is a form with no fields (see there).
//
// What the transfer does, as the usual clients do it:
// - redirects are followed (at most `max_redirects`); a 301/302/303 turns a
//   POST into a GET, custom Authorization headers are not sent to another
//   host;
// - the route and the trust are the caller's to say, in the request
//   (`proxy`, `ca_file`, `ca_path`): the layer never reads the environment,
//   so it is the calling client's own rules that decide
//   (http_py.h has those of the interpreter's URL opener and of
//   requests); with no CA named, no TLS peer is trusted;
// - `accept_encoding` names the content codings asked for ("gzip,
//   deflate"), which are then decoded; empty, none is asked for and a body
//   comes back exactly as it was sent;
// - every request carries a User-Agent naming the add-on (kUserAgent);
// - there is no time limit: a transfer lasts as long as the peer and the
//   operating system keep the connection going;
// - an HTTP error status is a reply like any other (Response::status); only
//   a transfer that brought no complete reply throws Error.
//
// perform() blocks the calling thread and touches no global state besides
// libcurl's one-time initialisation, so it may run with the interpreter's
// lock released and from several threads at once.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quirova::http {

enum class Method { get, post };

using Field = std::pair<std::string, std::string>;  // name, value

// "Quirova/<version>": the add-on and its version, sent as User-Agent (some
// servers and firewalls refuse requests without one).
extern const char* const kUserAgent;

// One file of a multipart body: sent as a part named `field` whose
// filename is `filename` (give it base_name(path)) and whose content is
// `data`, with type `content_type` (application/octet-stream when empty).
struct FilePart {
  std::string field;
  std::string filename;
  std::string data;
  std::string content_type;
};

struct Request {
  Method method = Method::get;
  std::string url;                 // absolute http:// or https:// URL, sent as given
  std::vector<Field> headers;      // sent in order; an empty value is sent empty
  std::vector<Field> form;         // form fields, in order
  std::vector<FilePart> files;     // non-empty: multipart/form-data body
  std::string raw_body;            // used when form and files are empty and method is post
  // A POST whose form has no fields (and no files, no raw body): true sends
  // it labelled application/x-www-form-urlencoded and without a
  // Content-Length, as requests sends a form all of whose values it left
  // out; false (no form at all) sends "Content-Length: 0" and no content
  // type.  A caller's own Content-Type or Content-Length header is kept.
  bool empty_form = false;
  std::string user_agent = kUserAgent;  // empty: no User-Agent header
  long max_redirects = 30;         // 0: redirects are not followed

  // Route: empty goes straight to the server; otherwise the proxy's URL
  // ("http://host:port"; https:// for a proxy spoken to over TLS, socks5://
  // and the like as libcurl knows them), credentials in it allowed.  HTTPS
  // requests are tunnelled through an HTTP proxy with CONNECT.
  std::string proxy;
  // Basic credentials for the proxy, sent when `proxy_user` is not empty.
  std::string proxy_user, proxy_password;

  // Trust: a PEM bundle and a hashed certificate directory (OpenSSL's
  // c_rehash layout; several joined with ':'), for the server and for an
  // https:// proxy.  Empty: that one is not used; both empty: no TLS peer
  // is trusted.
  std::string ca_file, ca_path;

  // Content codings asked for and decoded ("gzip, deflate"); empty: none.
  std::string accept_encoding;
};

struct Response {
  long status = 0;                 // final status code
  std::string reason;              // its reason phrase ("Not Found"), may be empty
  std::string url;                 // final URL, after redirects
  std::vector<Field> headers;      // final reply's headers, in order, names as sent
  std::string body;                // whole body, undecoded

  // Value of the first header named `name` (case-insensitive), or "" .
  std::string header(const std::string& name) const;
};

// A transfer that brought no complete reply.
class Error : public std::runtime_error {
 public:
  enum class Kind {
    bad_request,  // refused before sending: malformed URL, no http/https scheme, CR/LF in a header
    resolve,      // host (or proxy) name not resolved
    connect,      // connection refused or unreachable
    tls,          // handshake failed or peer certificate not trusted
    transfer,     // connection reset, reply cut short or malformed, nothing received
    redirect,     // too many redirects
    other,        // anything else libcurl reports
  };
  Error(Kind kind, int code, const std::string& message)
      : std::runtime_error(message), kind(kind), code(code) {}
  Kind kind;
  int code;  // CURLcode, 0 for a request refused before libcurl saw it
};

// Runs the request to completion and returns the final reply; throws Error.
Response perform(const Request& req);

// What perform() refuses before anything is sent, checked first by it:
// throws Error (kind bad_request, code 0) for a GET with a body, a header
// name that is empty or holds a colon, a space, a tab or a line break, a
// header value holding a line break (CR, LF or NUL), a NUL in the URL or in
// any other text setting, a URL that does not start with http:// or
// https:// (in any case); before libcurl 7.88, also for a space or control
// character in the URL (code CURLE_URL_MALFORMAT, as later releases refuse
// it).  Pure: no I/O.
void check_request(const Request& req);

// Takes one line of a reply's head, as received from the peer (line end
// included), into `r`: a status line ("HTTP/1.1 404 Not Found") starts a
// new reply (headers and reason cleared, the reason set), a line starting
// with a space or tab continues the previous header's value (obsolete
// folding), a "Name: value" line adds a header (value trimmed of spaces,
// tabs and the line end); anything else (the blank line that ends the
// head, a line without a colon) is ignored.  perform() feeds every head
// line of every reply in a redirect chain through it, so the headers of
// the last reply remain.  Pure: no I/O, any bytes are accepted.
void add_head_line(Response& r, std::string_view line);

// Form encoding of name=value pairs joined by "&", like urlencode.
std::string form_encode(const std::vector<Field>& fields);

// The last component of a path: the text after the last "/".
std::string base_name(const std::string& path);

// A URL as the requests library sends it: urllib3 mends each component
// (user information, path, query, fragment: escapes in upper case, every
// byte outside the component's allowed set as %XX, "%" itself escaped
// where not every "%" starts an escape), requests requotes the whole
// (requote_uri: escapes of unreserved characters undone, spaces and other
// bytes escaped, UTF-8 byte by byte), and urllib3 mends the path and query
// once more as it sends them.  Leading white space goes.  An international
// host name is left for libcurl's IDN conversion.  Pure.
std::string requote_url(std::string_view url);

// A URL split as urllib3's parse_url splits it (requests prepares every
// http URL with it): `parsed` false where parse_url raises
// LocationParseError (an authority whose host is neither a registered name
// of letters, digits, "%XX" escapes and the like, nor an IPv4 address, nor
// a bracketed IPv6 address with an optional zone; a port of more than five
// digits, or above 65535).  A URL without "scheme:" or a leading "/" is
// read as an authority first ("host/path" gives the host "host").  `scheme`
// is lower-cased; `host` is the authority after its last "@" and before the
// port, empty when there is no authority; `port` -1 when none is given.
// Non-ASCII host names are left to the IDN conversion.  Pure.
struct Urllib3Url {
  bool parsed = false;
  bool has_scheme = false;
  std::string scheme;
  std::string host;
  long port = -1;
};
Urllib3Url parse_url_urllib3(std::string_view url);

// requests' own no_proxy rule, taken before the interpreter's
// proxy_bypass: `no_proxy` is a comma-separated list (spaces removed,
// empty entries skipped).  For a host that inet_aton reads as an IPv4
// address an entry matches when it is a CIDR block "a.b.c.d/n" (1 <= n <=
// 32) holding the address, or the very same text; for any other host when
// the host, or "host:port" (port > 0), ends with the entry.  `hostname` is
// the lower-case host of the URL, `port` 0 when the URL has none.  Pure.
bool no_proxy_matches(std::string_view hostname, long port, std::string_view no_proxy);

}  // namespace quirova::http
