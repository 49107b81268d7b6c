#include "http/http.h"

#include <curl/curl.h>

#include <cctype>
#include <climits>
#include <cstring>
#include <memory>
#include <mutex>

#ifndef QUIROVA_VERSION
#error "QUIROVA_VERSION (the add-on's version) comes from the build"
#endif

namespace quirova::http {

const char* const kUserAgent = "Quirova/" QUIROVA_VERSION;

namespace {

void global_init() {
  static std::once_flag once;
  static CURLcode rc = CURLE_OK;
  std::call_once(once, [] { rc = curl_global_init(CURL_GLOBAL_DEFAULT); });
  if (rc != CURLE_OK) throw Error(Error::Kind::other, rc, curl_easy_strerror(rc));
}

Error::Kind kind_of(CURLcode c) {
  switch (c) {
    case CURLE_URL_MALFORMAT:
    case CURLE_UNSUPPORTED_PROTOCOL:
    case CURLE_BAD_FUNCTION_ARGUMENT:
      return Error::Kind::bad_request;
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
      return Error::Kind::resolve;
    case CURLE_COULDNT_CONNECT:
    case CURLE_OPERATION_TIMEDOUT:
      return Error::Kind::connect;
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_ENGINE_NOTFOUND:
    case CURLE_SSL_ENGINE_SETFAILED:
    case CURLE_SSL_ENGINE_INITFAILED:
    case CURLE_SSL_CRL_BADFILE:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
    case CURLE_SSL_INVALIDCERTSTATUS:
    case CURLE_SSL_SHUTDOWN_FAILED:
    case CURLE_USE_SSL_FAILED:
      return Error::Kind::tls;
    case CURLE_SEND_ERROR:
    case CURLE_RECV_ERROR:
    case CURLE_GOT_NOTHING:
    case CURLE_PARTIAL_FILE:
    case CURLE_WEIRD_SERVER_REPLY:
    case CURLE_BAD_CONTENT_ENCODING:
    case CURLE_HTTP2:
    case CURLE_HTTP2_STREAM:
    case CURLE_HTTP3:
      return Error::Kind::transfer;
    case CURLE_TOO_MANY_REDIRECTS:
      return Error::Kind::redirect;
    default:
      return Error::Kind::other;
  }
}

bool has_line_break(const std::string& s) {
  return s.find_first_of(std::string("\r\n\0", 3)) != std::string::npos;
}

bool iequals(const std::string& a, const char* b) {
  const size_t n = std::strlen(b);
  if (a.size() != n) return false;
  for (size_t i = 0; i < n; ++i)
    if (std::tolower((unsigned char)a[i]) != std::tolower((unsigned char)b[i])) return false;
  return true;
}

struct Easy {
  CURL* h = curl_easy_init();
  curl_slist* headers = nullptr;
  curl_mime* mime = nullptr;
  ~Easy() {
    if (mime) curl_mime_free(mime);
    if (headers) curl_slist_free_all(headers);
    if (h) curl_easy_cleanup(h);
  }
};

size_t on_body(char* data, size_t size, size_t n, void* user) {
  static_cast<std::string*>(user)->append(data, size * n);
  return size * n;
}

// Head lines of every reply in a redirect chain arrive here.
size_t on_header(char* data, size_t size, size_t n, void* user) {
  add_head_line(*static_cast<Response*>(user), std::string_view(data, size * n));
  return size * n;
}

[[noreturn]] void fail(CURLcode c, const char* errbuf) {
  const std::string text = (errbuf && errbuf[0]) ? std::string(errbuf) : curl_easy_strerror(c);
  throw Error(kind_of(c), static_cast<int>(c), text);
}

void check(CURLcode c) {
  if (c != CURLE_OK) fail(c, nullptr);
}

}  // namespace

std::string form_encode(const std::vector<Field>& fields) {
  static const char* hex = "0123456789ABCDEF";
  std::string out;
  auto put = [&](const std::string& s) {
    for (unsigned char c : s) {
      if (std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~') {
        out.push_back(static_cast<char>(c));
      } else if (c == ' ') {
        out.push_back('+');
      } else {
        out.push_back('%');
        out.push_back(hex[c >> 4]);
        out.push_back(hex[c & 15]);
      }
    }
  };
  for (size_t i = 0; i < fields.size(); ++i) {
    if (i) out.push_back('&');
    put(fields[i].first);
    out.push_back('=');
    put(fields[i].second);
  }
  return out;
}

std::string base_name(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

void check_request(const Request& req) {
  if (req.method == Method::get && (!req.form.empty() || !req.files.empty() || !req.raw_body.empty()))
    throw Error(Error::Kind::bad_request, 0, "a GET request carries no body");
  for (const Field& f : req.headers) {
    if (f.first.empty() || f.first.find(':') != std::string::npos || has_line_break(f.first) ||
        f.first.find_first_of(" \t") != std::string::npos)
      throw Error(Error::Kind::bad_request, 0, "invalid header name: '" + f.first + "'");
    if (has_line_break(f.second))
      throw Error(Error::Kind::bad_request, 0,
                  "invalid header value for '" + f.first + "': it holds a line break");
  }
  if (req.url.find('\0') != std::string::npos)
    throw Error(Error::Kind::bad_request, 0, "invalid URL: it holds a NUL character");
  for (const std::string* s : {&req.proxy, &req.proxy_user, &req.proxy_password, &req.ca_file,
                               &req.ca_path, &req.accept_encoding, &req.user_agent})
    if (s->find('\0') != std::string::npos)
      throw Error(Error::Kind::bad_request, 0, "invalid request setting: it holds a NUL character");
  // libcurl would guess "http://" for a URL without a scheme and send it
  // to whatever host the text starts with; the usual clients refuse it.
  auto starts = [&](const char* scheme) {
    const size_t n = std::strlen(scheme);
    return req.url.size() >= n && iequals(req.url.substr(0, n), scheme);
  };
  if (!starts("http://") && !starts("https://"))
    throw Error(Error::Kind::bad_request, 0, "unknown url type (only http and https): '" + req.url + "'");

#if LIBCURL_VERSION_NUM < 0x075800
  // libcurl 7.88 refuses a URL holding a space or a control character
  // before connecting (CURLE_URL_MALFORMAT, no text of its own); older
  // releases (7.74) send it.  Refused here alike.
  for (const unsigned char c : req.url)
    if (c <= 0x20 || c == 0x7f) fail(CURLE_URL_MALFORMAT, nullptr);
#endif
}

namespace {

// Options of every transfer: the URL, its protocols, HTTP/1.1, no time
// limit, the redirects the request allows.
void set_common_options(CURL* h, const Request& req, char* errbuf) {
  check(curl_easy_setopt(h, CURLOPT_ERRORBUFFER, errbuf));
  check(curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L));
  check(curl_easy_setopt(h, CURLOPT_URL, req.url.c_str()));
#if LIBCURL_VERSION_NUM >= 0x075500  // 7.85: protocols by name, the bit masks deprecated
  check(curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https"));
  check(curl_easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, "http,https"));
#else
  check(curl_easy_setopt(h, CURLOPT_PROTOCOLS, static_cast<long>(CURLPROTO_HTTP | CURLPROTO_HTTPS)));
  check(curl_easy_setopt(h, CURLOPT_REDIR_PROTOCOLS, static_cast<long>(CURLPROTO_HTTP | CURLPROTO_HTTPS)));
#endif
  check(curl_easy_setopt(h, CURLOPT_HTTP_VERSION, (long)CURL_HTTP_VERSION_1_1));
  // No time limit: libcurl's only default limit is on connecting; lift it
  // as far as it goes, the operating system's own limit still applies.
  check(curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, (long)INT_MAX));
  check(curl_easy_setopt(h, CURLOPT_TIMEOUT, 0L));
  check(curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, req.max_redirects > 0 ? 1L : 0L));
  check(curl_easy_setopt(h, CURLOPT_MAXREDIRS, req.max_redirects));
}

// Route and trust: the peer's certificate and name always verified, the CA
// bundle and folder of the request (also for an https:// proxy), the proxy
// of the request and its Basic credentials.  HTTPS through an HTTP proxy
// goes in a CONNECT tunnel, libcurl's default.
void set_route_and_trust(CURL* h, const Request& req) {
  check(curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L));
  check(curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L));
  // Trust and route exactly as the request says: an explicit NULL or ""
  // keeps libcurl from its built-in CA paths and from the proxy variables
  // of the environment.
  auto opt_text = [](const std::string& s) { return s.empty() ? nullptr : s.c_str(); };
  check(curl_easy_setopt(h, CURLOPT_CAINFO, opt_text(req.ca_file)));
  check(curl_easy_setopt(h, CURLOPT_CAPATH, opt_text(req.ca_path)));
  check(curl_easy_setopt(h, CURLOPT_PROXY, req.proxy.c_str()));
  if (!req.proxy.empty()) {
    check(curl_easy_setopt(h, CURLOPT_NOPROXY, ""));
    check(curl_easy_setopt(h, CURLOPT_PROXY_CAINFO, opt_text(req.ca_file)));
    check(curl_easy_setopt(h, CURLOPT_PROXY_CAPATH, opt_text(req.ca_path)));
    if (!req.proxy_user.empty()) {
      check(curl_easy_setopt(h, CURLOPT_PROXYUSERNAME, req.proxy_user.c_str()));
      check(curl_easy_setopt(h, CURLOPT_PROXYPASSWORD, req.proxy_password.c_str()));
      check(curl_easy_setopt(h, CURLOPT_PROXYAUTH, (long)CURLAUTH_BASIC));
    }
  }
}

void add_header_line(Easy& e, const char* line) {
  curl_slist* next = curl_slist_append(e.headers, line);
  if (!next) throw Error(Error::Kind::other, CURLE_OUT_OF_MEMORY, "out of memory");
  e.headers = next;
}

// The request's headers, in order, and its body (none, form, multipart or
// raw) with the headers libcurl would otherwise add or leave out.
void set_headers_and_body(Easy& e, const Request& req) {
  bool has_content_type = false, has_content_length = false, has_expect = false;
  for (const Field& f : req.headers) {
    has_content_type = has_content_type || iequals(f.first, "content-type");
    has_content_length = has_content_length || iequals(f.first, "content-length");
    has_expect = has_expect || iequals(f.first, "expect");
    // "Name:" would remove the header; "Name;" sends it with an empty value.
    const std::string line = f.second.empty() ? f.first + ";" : f.first + ": " + f.second;
    add_header_line(e, line.c_str());
  }

  if (req.method == Method::get) {
    check(curl_easy_setopt(e.h, CURLOPT_HTTPGET, 1L));
  } else if (!req.files.empty()) {
    // Bodies go out at once, without waiting for "100 Continue".
    if (!has_expect) add_header_line(e, "Expect:");
    e.mime = curl_mime_init(e.h);
    auto add_part = [&](const std::string& name, const std::string* filename, const std::string& data,
                        const std::string& type) {
      curl_mimepart* p = curl_mime_addpart(e.mime);
      if (!p) throw Error(Error::Kind::other, CURLE_OUT_OF_MEMORY, "out of memory");
      check(curl_mime_name(p, name.c_str()));
      check(curl_mime_data(p, data.data(), data.size()));
      if (filename) check(curl_mime_filename(p, filename->c_str()));
      if (!type.empty()) check(curl_mime_type(p, type.c_str()));
    };
    for (const Field& f : req.form) add_part(f.first, nullptr, f.second, std::string());
    for (const FilePart& f : req.files)
      add_part(f.field, &f.filename, f.data,
               f.content_type.empty() ? std::string("application/octet-stream") : f.content_type);
    check(curl_easy_setopt(e.h, CURLOPT_MIMEPOST, e.mime));
  } else {
    if (!has_expect) add_header_line(e, "Expect:");
    const std::string body = req.form.empty() ? req.raw_body : form_encode(req.form);
    const bool fieldless_form = body.empty() && req.empty_form;
    // libcurl labels a POST body as a form by default; a raw body, or no
    // body at all, goes without a content type unless the caller names one.
    if (req.form.empty() && !fieldless_form && !has_content_type)
      add_header_line(e, "Content-Type:");
    // "Name:" removes libcurl's own "Content-Length: 0".
    if (fieldless_form && !has_content_length) add_header_line(e, "Content-Length:");
    check(curl_easy_setopt(e.h, CURLOPT_POSTFIELDSIZE_LARGE, (curl_off_t)body.size()));
    check(curl_easy_setopt(e.h, CURLOPT_COPYPOSTFIELDS, body.c_str()));
  }
  if (e.headers) check(curl_easy_setopt(e.h, CURLOPT_HTTPHEADER, e.headers));
}

// The transfer of a checked request on a libcurl easy handle of its own:
// the reply's head and body as they arrive, then its status and final URL.
Response transfer(const Request& req) {
  Easy e;
  if (!e.h) throw Error(Error::Kind::other, CURLE_FAILED_INIT, "curl_easy_init failed");
  char errbuf[CURL_ERROR_SIZE];
  errbuf[0] = '\0';
  Response r;

  set_common_options(e.h, req, errbuf);
  set_route_and_trust(e.h, req);
  // Without it libcurl neither asks for nor decodes any coding.
  if (!req.accept_encoding.empty())
    check(curl_easy_setopt(e.h, CURLOPT_ACCEPT_ENCODING, req.accept_encoding.c_str()));
  if (!req.user_agent.empty()) check(curl_easy_setopt(e.h, CURLOPT_USERAGENT, req.user_agent.c_str()));
  set_headers_and_body(e, req);

  check(curl_easy_setopt(e.h, CURLOPT_WRITEFUNCTION, on_body));
  check(curl_easy_setopt(e.h, CURLOPT_WRITEDATA, &r.body));
  check(curl_easy_setopt(e.h, CURLOPT_HEADERFUNCTION, on_header));
  check(curl_easy_setopt(e.h, CURLOPT_HEADERDATA, &r));

  const CURLcode rc = curl_easy_perform(e.h);
  if (rc != CURLE_OK) {
    // A reply libcurl will not read (an HTTP/0.9 answer is reported as an
    // unsupported protocol) is a failed transfer, not a refused request.
    long sent = 0;
    curl_easy_getinfo(e.h, CURLINFO_REQUEST_SIZE, &sent);
    if (sent > 0 && kind_of(rc) == Error::Kind::bad_request) {
      const std::string text = errbuf[0] ? std::string(errbuf) : curl_easy_strerror(rc);
      throw Error(Error::Kind::transfer, static_cast<int>(rc), text);
    }
    fail(rc, errbuf);
  }
  curl_easy_getinfo(e.h, CURLINFO_RESPONSE_CODE, &r.status);
  char* final_url = nullptr;
  if (curl_easy_getinfo(e.h, CURLINFO_EFFECTIVE_URL, &final_url) == CURLE_OK && final_url) r.url = final_url;
  return r;
}

}  // namespace

Response perform(const Request& req) {
  global_init();
  check_request(req);
  return transfer(req);
}

}  // namespace quirova::http
