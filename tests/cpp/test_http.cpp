// The HTTP layer against a real loopback server (POSIX sockets, one thread).
#include "http/http.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace qh = quirova::http;

namespace {

// One request as the server read it. head holds the request line and the header lines, each with
// its closing CRLF, but not the blank line after them; header() depends on that layout.
struct Received {
  std::string method, target, head, body;
  // The search runs on lowered copies while the value is cut from the original head, so its case
  // survives; lowering keeps lengths, so offsets agree. The CRLF put before the name stops a match
  // inside a longer one: "type" does not find "Content-Type". Of repeated headers the first is
  // returned. "<absent>" tells a header that was not sent from one sent empty, which gives "".
  std::string header(const std::string& name) const {
    // Case-insensitive search of "\r\nname: value" in the raw head.
    std::string h = head, n = "\r\n" + name + ":";
    for (auto& c : h) c = (char)std::tolower((unsigned char)c);
    for (auto& c : n) c = (char)std::tolower((unsigned char)c);
    size_t p = h.find(n);
    if (p == std::string::npos) return "<absent>";
    size_t b = p + n.size(), e = head.find("\r\n", b);
    // Blanks are removed only at the front of the value, so a test can still see a trailing one,
    // as in "Bearer ".
    std::string v = head.substr(b, e - b);
    while (!v.empty() && v[0] == ' ') v.erase(0, 1);
    return v;
  }
};

// Raw reply for a request; "RESET" closes the connection with a reset.
using Handler = std::function<std::string(const Received&)>;

// A small HTTP server that lives as long as the object. One thread accepts connections and serves
// them one after another, closing each after a single reply, and the handler runs on that thread.
// got_ is shared with the test's thread and guarded by mu_. Since the socket listens before the
// constructor returns, a client may connect at once and waits in the queue until the loop accepts
// it.
class Server {
 public:
  explicit Server(Handler h) : handler_(std::move(h)) {
    fd_ = socket(AF_INET, SOCK_STREAM, 0);
    int one = 1;
    setsockopt(fd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    // The zeroed address leaves the port at 0, so the system picks a free one and servers in the
    // same test do not clash. getsockname() below reads back the chosen number for url().
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(fd_, (sockaddr*)&a, sizeof a);
    listen(fd_, 16);
    socklen_t len = sizeof a;
    getsockname(fd_, (sockaddr*)&a, &len);
    port_ = ntohs(a.sin_port);
    // Started last, because the loop uses the listening socket. mu_ and got_ are declared after
    // thread_, yet they exist by now, since members are built before the constructor's body runs.
    thread_ = std::thread([this] { loop(); });
  }
  ~Server() {
    // The order matters: the loop must see the flag and end before its socket is closed under it.
    // The join waits for one poll timeout at most when the server is idle, or for the connection
    // being served to finish.
    stop_ = true;
    thread_.join();
    close(fd_);
  }
  std::string url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(port_) + path;
  }
  // Returns a copy made under the lock, so the caller can examine it while the server goes on
  // recording. Later requests need a new call.
  std::vector<Received> received() {
    std::lock_guard<std::mutex> l(mu_);
    return got_;
  }

 private:
  void loop() {
    while (!stop_) {
      pollfd p{fd_, POLLIN, 0};
      // The 20 ms limit is what lets the loop notice stop_ when nobody connects. A timeout (0) and
      // an error (-1) both just go round again.
      if (poll(&p, 1, 20) <= 0) continue;
      int c = accept(fd_, nullptr, nullptr);
      if (c < 0) continue;
      serve(c);
    }
  }
  // Reads one request, records it, then answers with what the handler returns. The socket c
  // belongs to this method, which closes it on each path out.
  void serve(int c) {
    std::string data;
    char buf[65536];
    size_t head_end;
    // TCP keeps no message borders: one recv() may bring part of the head, or the head with the
    // start of the body. Reading goes on until the blank line shows up, and anything past it
    // becomes the start of r.body below.
    while ((head_end = data.find("\r\n\r\n")) == std::string::npos) {
      ssize_t n = recv(c, buf, sizeof buf, 0);
      // The client left, or the read failed, before the head was complete: nothing is recorded and
      // the handler is not called.
      if (n <= 0) return (void)close(c);
      data.append(buf, n);
    }
    Received r;
    // The + 2 keeps the CRLF of the last header line, without which header() would find no end for
    // that line's value.
    r.head = data.substr(0, head_end + 2);
    size_t sp = r.head.find(' ');
    r.method = r.head.substr(0, sp);
    // For "GET /a HTTP/1.1" the first space is at 3 and the next at 6, so 6 - 3 - 1 = 2 characters
    // are taken from position 4: "/a".
    r.target = r.head.substr(sp + 1, r.head.find(' ', sp + 1) - sp - 1);
    std::string cl = r.header("content-length");
    // With no Content-Length no body is awaited. The fieldless form tests send none, and waiting
    // for bytes there would block until the client gave up.
    size_t want = cl == "<absent>" ? 0 : std::stoul(cl);
    r.body = data.substr(head_end + 4);
    while (r.body.size() < want) {
      ssize_t n = recv(c, buf, sizeof buf, 0);
      // A client that closes early leaves a body shorter than announced, which is still recorded.
      if (n <= 0) break;
      r.body.append(buf, n);
    }
    {
      // Recorded before the reply goes out, so a client that has its answer is sure to find its
      // request in received(). The inner block releases the lock before the handler runs.
      std::lock_guard<std::mutex> l(mu_);
      got_.push_back(r);
    }
    std::string reply = handler_(r);
    if (reply == "RESET") {
      // Lingering switched on with a time of zero makes close() drop the connection with a reset
      // instead of the usual orderly end.
      linger lg{1, 0};
      setsockopt(c, SOL_SOCKET, SO_LINGER, &lg, sizeof lg);
    } else {
      size_t off = 0;
      // send() may take only part of the data, as is likely with the 5 MiB reply of one test, so
      // the rest is offered again from off.
      while (off < reply.size()) {
        // With MSG_NOSIGNAL, writing to a client that has gone returns an error; otherwise SIGPIPE
        // could end the whole test program.
        ssize_t n = send(c, reply.data() + off, reply.size() - off, MSG_NOSIGNAL);
        if (n <= 0) break;
        off += n;
      }
    }
    close(c);
  }
  Handler handler_;
  int fd_;
  int port_;
  // Atomic because the destructor sets it on the test's thread while the loop reads it on its own.
  std::atomic<bool> stop_{false};
  std::thread thread_;
  std::mutex mu_;
  std::vector<Received> got_;
};

// Builds a complete reply whose length is computed from the body. extra must consist of whole
// header lines, each ending in CRLF, as in "X-Final: 1\r\n", because the blank line that ends the
// head is added straight after it.
std::string reply(int status, const std::string& reason, const std::string& body,
                  const std::string& extra = "") {
  return "HTTP/1.1 " + std::to_string(status) + " " + reason + "\r\nContent-Length: " +
         std::to_string(body.size()) + "\r\nConnection: close\r\n" + extra + "\r\n" + body;
}

// A port on which nothing listens: bound, then closed.
int closed_port() {
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bind(fd, (sockaddr*)&a, sizeof a);
  socklen_t len = sizeof a;
  // The number has to be read while the socket is still open; after close() the descriptor no
  // longer names it.
  getsockname(fd, (sockaddr*)&a, &len);
  close(fd);
  return ntohs(a.sin_port);
}

}  // namespace

TEST(HttpForm, EncodesLikeUrlencodeKeepingOrder) {
  EXPECT_EQ(qh::form_encode({{"z", "1"}, {"a", "2"}}), "z=1&a=2");
  // A space turns into "+", so a real "+" has to be escaped as %2B or the two could not be told
  // apart by the receiver.
  EXPECT_EQ(qh::form_encode({{"password", "a&b=c+d%e f"}}), "password=a%26b%3Dc%2Bd%25e+f");
  // Escaping works byte by byte: the two UTF-8 bytes C3 B1 give %C3%B1. The marks - . _ ~ pass
  // unchanged, while "/" and "?" do not.
  EXPECT_EQ(qh::form_encode({{"n", "-._~/?\xc3\xb1"}}), "n=-._~%2F%3F%C3%B1");
  EXPECT_EQ(qh::form_encode({}), "");
}

TEST(HttpForm, BaseName) {
  EXPECT_EQ(qh::base_name("/tmp/dir/informe.pdf"), "informe.pdf");
  EXPECT_EQ(qh::base_name("informe.pdf"), "informe.pdf");
  EXPECT_EQ(qh::base_name("dir/"), "");
}

// The head of a reply, line by line as libcurl hands it over.
TEST(HttpHead, LinesBuildTheLastReplysReasonAndHeaders) {
  struct Case {
    std::vector<std::string> lines;
    std::string reason;
    std::vector<qh::Field> headers;
  };
  // Blanks around a value are dropped and inner ones kept, so "X-A:  b c \t" gives "b c". Names
  // that differ only in case stay as separate fields in their order of arrival, and header lines
  // are accepted even when no status line came first.
  const std::vector<Case> cases = {
      {{"HTTP/1.1 404 Not Found\r\n", "X-A:  b c \t\r\n", "\r\n"}, "Not Found", {{"X-A", "b c"}}},
      // a redirect chain: the second status line starts over
      {{"HTTP/1.1 302 Found\r\n", "Location: /x\r\n", "\r\n", "HTTP/1.1 200 OK\r\n", "X-Final: 1\r\n"},
       "OK", {{"X-Final", "1"}}},
      // folded continuation, and one with nothing to continue
      {{"HTTP/1.0 200 OK\r\n", " lost\r\n", "X-L: a\r\n", "\t b \r\n"}, "OK", {{"X-L", "a b"}}},
      // no reason phrase, no code; lines without a colon are ignored
      {{"HTTP/1.1 204\r\n", "garbage\r\n", ":\r\n"}, "", {{"", ""}}},
      {{"HTTP/\n", "HTTP/1.1  x y \n"}, "x y", {}},
      {{"HTTP", std::string("Key:\x00\xff\n", 7)}, "", {{"Key", std::string("\x00\xff", 2)}}},
      {{"", "A:1", "a:2"}, "", {{"A", "1"}, {"a", "2"}}},
  };
  for (const Case& c : cases) {
    qh::Response r;
    // All lines of a case go into the same Response, so whatever an earlier reply left there must
    // be cleared by the next status line, not by the caller.
    for (const std::string& l : c.lines) qh::add_head_line(r, l);
    EXPECT_EQ(r.reason, c.reason) << c.lines[0];
    EXPECT_EQ(r.headers, c.headers) << c.lines[0];
  }
  qh::Response r;
  for (const char* l : {"a: 1\r\n", "A: 2\r\n"}) qh::add_head_line(r, l);
  EXPECT_EQ(r.header("A"), "1");  // the first of that name, in any case
  EXPECT_EQ(r.header("b"), "");
}

TEST(HttpTransfer, GetReturnsStatusHeadersAndBodyOfAnyStatus) {
  struct Case { int status; std::string reason, body; };
  for (const Case& c : std::vector<Case>{{200, "OK", "True"},
                                          {404, "Not Found", "<html>nope</html>"},
                                          {500, "Internal Server Error", "{\"e\": 1}"}}) {
    // The server is made anew for each case, so exactly one request is expected in it. The handler
    // holds c by reference, which works because the server ends with the loop's turn, before c
    // does.
    Server s([&](const Received&) { return reply(c.status, c.reason, c.body, "X-Uno: a b\r\n"); });
    qh::Request req;
    req.url = s.url("/esLaVersionActual/f/1");
    qh::Response r = qh::perform(req);
    // An error status such as 404 or 500 comes back as an ordinary response; qh::Error is kept for
    // transfers that fail or are refused.
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.reason, c.reason);
    EXPECT_EQ(r.body, c.body);
    EXPECT_EQ(r.header("x-uno"), "a b");
    EXPECT_EQ(r.header("missing"), "");
    auto got = s.received();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].method, "GET");
    EXPECT_EQ(got[0].target, "/esLaVersionActual/f/1");
    EXPECT_EQ(got[0].body, "");
  }
}

TEST(HttpTransfer, PostFormKeepsFieldOrderAndCustomHeaders) {
  Server s([](const Received&) { return reply(200, "OK", "{}"); });
  qh::Request req;
  req.method = qh::Method::post;
  req.url = s.url("/o/token/");
  req.form = {{"client_id", "abc"}, {"grant_type", "password"}, {"password", "p&= +%"}};
  req.headers = {{"cache-control", "no-cache"}, {"Authorization", "Bearer "}, {"X-Empty", ""}};
  qh::perform(req);
  // at(0) throws if no request was recorded, so the test fails there instead of reading past the
  // end of an empty vector.
  auto got = s.received().at(0);
  EXPECT_EQ(got.method, "POST");
  EXPECT_EQ(got.body, "client_id=abc&grant_type=password&password=p%26%3D+%2B%25");
  EXPECT_EQ(got.header("content-type"), "application/x-www-form-urlencoded");
  EXPECT_EQ(got.header("cache-control"), "no-cache");
  EXPECT_EQ(got.header("authorization"), "Bearer ");
  EXPECT_EQ(got.header("x-empty"), "");
  // libcurl can add "Expect: 100-continue" to a POST and then wait for an interim reply, which
  // this server does not send.
  EXPECT_EQ(got.header("expect"), "<absent>");
}

TEST(HttpTransfer, MultipartCarriesFieldsThenFileWithItsName) {
  Server s([](const Received&) { return reply(201, "Created", "{}"); });
  qh::Request req;
  req.method = qh::Method::post;
  req.url = s.url("/gestion/creacionActuacionCaeDesdeVok/");
  req.form = {{"b", "2"}, {"a", "1"}};
  // The length is given because the data holds a NUL, at which a plain C string would stop after
  // "PDF".
  std::string bytes("PDF\0\x01\xff", 6);
  req.files = {{"upload_file", qh::base_name("/tmp/x/informe final.pdf"), bytes, ""}};
  qh::Response r = qh::perform(req);
  EXPECT_EQ(r.status, 201);
  auto got = s.received().at(0);
  // rfind() with position 0 can match only at the start, so this is a prefix test; the boundary
  // text after it is not fixed.
  EXPECT_EQ(got.header("content-type").rfind("multipart/form-data; boundary=", 0), 0u);
  const std::string& b = got.body;
  size_t pb = b.find("name=\"b\""), pa = b.find("name=\"a\""),
         pf = b.find("name=\"upload_file\"; filename=\"informe final.pdf\"");
  ASSERT_NE(pb, std::string::npos);
  ASSERT_NE(pa, std::string::npos);
  ASSERT_NE(pf, std::string::npos);
  // Comparing positions checks the order of the parts: "b" before "a", as the form lists them and
  // not sorted, and the file after both.
  EXPECT_LT(pb, pa);
  EXPECT_LT(pa, pf);
  EXPECT_NE(b.find(bytes), std::string::npos);
}

TEST(HttpTransfer, RawPostBodyGoesAsItStands) {
  Server s([](const Received&) { return reply(200, "OK", ""); });
  qh::Request req;
  req.method = qh::Method::post;
  req.url = s.url("/");
  req.raw_body = std::string("a\0b", 3);
  qh::perform(req);
  auto got = s.received().at(0);
  EXPECT_EQ(got.body, std::string("a\0b", 3));
  // libcurl labels a POST body as a urlencoded form unless told otherwise, so the absence of a
  // type shows that the default was held back.
  EXPECT_EQ(got.header("content-type"), "<absent>");
}

TEST(HttpTransfer, PostWithNoFieldsAndNoBody) {
  // No form at all: an empty body of no type; a form whose fields were all
  // left out: labelled a form, with no length.  A caller's header wins.
  struct Case {
    const char* name;
    bool empty_form;
    std::vector<qh::Field> headers;
    // What the server should see in Content-Type and Content-Length. "<absent>" means that the
    // header must not be sent at all, which differs from sending it empty.
    const char *type, *length;
  };
  const std::vector<Case> cases = {
      {"no form", false, {}, "<absent>", "0"},
      {"no form, a type of the caller's", false, {{"Content-Type", "application/json"}},
       "application/json", "0"},
      {"fieldless form", true, {}, "application/x-www-form-urlencoded", "<absent>"},
      {"fieldless form, a type of the caller's", true, {{"Content-Type", "text/plain"}},
       "text/plain", "<absent>"},
      {"fieldless form, a length of the caller's", true, {{"Content-Length", "0"}},
       "application/x-www-form-urlencoded", "0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Server s([](const Received&) { return reply(200, "OK", "{}"); });
    qh::Request req;
    req.method = qh::Method::post;
    req.url = s.url("/gestion/");
    req.empty_form = c.empty_form;
    req.headers = c.headers;
    EXPECT_EQ(qh::perform(req).body, "{}");
    auto got = s.received().at(0);
    EXPECT_EQ(got.method, "POST");
    EXPECT_EQ(got.header("content-type"), c.type);
    EXPECT_EQ(got.header("content-length"), c.length);
    // A body whose length is not announced could go out in chunks instead; this rules that out for
    // the rows where Content-Length is absent.
    EXPECT_EQ(got.header("transfer-encoding"), "<absent>");
    EXPECT_EQ(got.header("expect"), "<absent>");
    EXPECT_EQ(got.body, "");
  }
  // A form with fields is unchanged by the flag.
  Server s([](const Received&) { return reply(200, "OK", "{}"); });
  qh::Request req;
  req.method = qh::Method::post;
  req.url = s.url("/");
  req.form = {{"vacio", ""}};
  req.empty_form = true;
  qh::perform(req);
  auto got = s.received().at(0);
  EXPECT_EQ(got.header("content-type"), "application/x-www-form-urlencoded");
  // The field has an empty value but still counts as content: "vacio=" is 6 bytes.
  EXPECT_EQ(got.header("content-length"), "6");
  EXPECT_EQ(got.body, "vacio=");
}

TEST(HttpTransfer, RedirectTurnsPostIntoGetAndGivesFinalReply) {
  Server s([](const Received& r) {
    if (r.target == "/start") return reply(302, "Found", "", "Location: /final\r\n");
    return reply(200, "OK", "final " + r.method, "X-Final: 1\r\n");
  });
  qh::Request req;
  req.method = qh::Method::post;
  req.url = s.url("/start");
  req.form = {{"a", "1"}};
  qh::Response r = qh::perform(req);
  EXPECT_EQ(r.status, 200);
  EXPECT_EQ(r.body, "final GET");
  EXPECT_EQ(r.header("x-final"), "1");
  // The 302 did carry a Location, so an empty answer here shows that only the final reply's
  // headers are kept.
  EXPECT_EQ(r.header("location"), "");
  EXPECT_EQ(r.url, s.url("/final"));

  // Zero means that redirects are not followed: the 302 itself is returned as a normal response. A
  // positive limit that is exceeded throws instead, as the next test shows.
  req.max_redirects = 0;
  r = qh::perform(req);
  EXPECT_EQ(r.status, 302);
  EXPECT_EQ(r.header("location"), "/final");
}

TEST(HttpTransfer, EndlessRedirectsFail) {
  Server s([](const Received&) { return reply(302, "Found", "", "Location: /again\r\n"); });
  qh::Request req;
  req.url = s.url("/again");
  req.max_redirects = 3;
  try {
    qh::perform(req);
    FAIL() << "no error";
  } catch (const qh::Error& e) {
    EXPECT_EQ(e.kind, qh::Error::Kind::redirect);
  }
}

TEST(HttpTransfer, LargeBodyArrivesWhole) {
  std::string big(5 * 1024 * 1024, 'x');
  // One odd byte away from the ends makes the comparison notice pieces that arrive shifted or
  // swapped, which a body of equal bytes would hide.
  big[123456] = 'y';
  Server s([&](const Received&) { return reply(200, "OK", big); });
  qh::Request req;
  req.url = s.url("/big");
  EXPECT_EQ(qh::perform(req).body, big);
}

TEST(HttpErrors, FailuresCarryKindCodeAndLibcurlText) {
  struct Case {
    std::string name;
    std::function<std::string()> url;
    qh::Error::Kind kind;
    // A piece of text the error message must contain. An empty one is found in any string and so
    // demands nothing, and "onnect" fits both "Connect" and "connect".
    std::string text_part;
  };
  Server reset([](const Received&) { return std::string("RESET"); });
  // Promises 100 bytes, sends the 5 of "short" and closes, so the client sees the body end too
  // early.
  Server cut([](const Received&) { return std::string("HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\nshort"); });
  Server garbage([](const Received&) { return std::string("not http at all\r\n\r\n"); });
  const int port = closed_port();
  std::vector<Case> cases = {
      {"closed port", [&] { return "http://127.0.0.1:" + std::to_string(port) + "/"; },
       qh::Error::Kind::connect, "onnect"},
      {"reset", [&] { return reset.url("/"); }, qh::Error::Kind::transfer, ""},
      {"cut short", [&] { return cut.url("/"); }, qh::Error::Kind::transfer, ""},
      {"not http", [&] { return garbage.url("/"); }, qh::Error::Kind::transfer, ""},
      {"no such host", [] { return std::string("http://no-such-host.invalid/"); },
       qh::Error::Kind::resolve, "resolve"},
      {"space in URL", [&] { return reset.url("/a b"); }, qh::Error::Kind::bad_request, "URL"},
      {"tab in URL", [&] { return reset.url("/a\tb"); }, qh::Error::Kind::bad_request, "URL"},
      {"line feed in URL", [&] { return reset.url("/a?b\nc"); }, qh::Error::Kind::bad_request, "URL"},
      {"DEL in URL", [&] { return reset.url("/a\x7f"); }, qh::Error::Kind::bad_request, "URL"},
      {"space in host", [] { return std::string("http://a b/"); }, qh::Error::Kind::bad_request, "URL"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    qh::Request req;
    req.url = c.url();
    try {
      qh::perform(req);
      ADD_FAILURE() << "no error";
    } catch (const qh::Error& e) {
      EXPECT_EQ(e.kind, c.kind) << e.what();
      // A non-zero code goes with failures reported by libcurl, including the URLs it refuses. The
      // requests turned down by the layer's own check, in the tests below, have the same
      // bad_request kind but a code of 0.
      EXPECT_NE(e.code, 0);
      EXPECT_NE(std::string(e.what()), "");
      EXPECT_NE(std::string(e.what()).find(c.text_part), std::string::npos) << e.what();
    }
  }
}

TEST(HttpErrors, RequestsThatCannotBeSentAreRefusedBeforeSending) {
  Server s([](const Received&) { return reply(200, "OK", ""); });
  std::vector<qh::Request> bad(6);
  // The line break inside the value would end this header and start a second one of the value's
  // choosing.
  bad[0].headers = {{"X-A", "v\r\nInjected: 1"}};
  bad[1].headers = {{"X A", "v"}};
  bad[2].headers = {{"X-A:", "v"}};
  bad[3].form = {{"a", "1"}};  // GET with a body
  for (size_t i = 0; i < 4; ++i) bad[i].url = s.url("/");
  bad[4].url = "file:///etc/passwd";
  bad[5].url = s.url("/").substr(7);  // no scheme: never guessed
  for (qh::Request& r : bad) {
    try {
      qh::perform(r);
      ADD_FAILURE() << "no error";
    } catch (const qh::Error& e) {
      EXPECT_EQ(e.kind, qh::Error::Kind::bad_request);
      EXPECT_EQ(e.code, 0);
    }
  }
  // The server records each request whose head arrives complete, so an empty list confirms that
  // none of the six was sent to it.
  EXPECT_TRUE(s.received().empty());
}

// The check alone, on every text setting: libcurl reads them as C text,
// so a NUL would cut one short (a CA file, a proxy or its password other
// than the one named) instead of refusing it; what can be sent as given is
// let through.
TEST(HttpErrors, CheckRefusesOnlyWhatCannotBeSentAsGiven) {
  const std::string nul("a\0b", 3);
  struct Case {
    std::string name;
    // Makes a single change to a request that is valid as it stands, which the "plain GET" row
    // confirms, so a refusal can only come from that change.
    std::function<void(qh::Request&)> change;
    bool refused;
  };
  const std::vector<Case> cases = {
      {"plain GET", [](qh::Request&) {}, false},
      {"scheme in capitals", [](qh::Request& r) { r.url = "HTTPS://example.org/"; }, false},
      {"empty header value", [](qh::Request& r) { r.headers = {{"X-A", ""}}; }, false},
      {"tab inside a header value", [](qh::Request& r) { r.headers = {{"X-A", "a\tb"}}; }, false},
      {"POST with a raw body", [&](qh::Request& r) { r.method = qh::Method::post; r.raw_body = nul; }, false},
      {"NUL in the URL", [&](qh::Request& r) { r.url += nul; }, true},
      {"NUL in the proxy", [&](qh::Request& r) { r.proxy = "http://p" + nul; }, true},
      {"NUL in the proxy user", [&](qh::Request& r) { r.proxy_user = nul; }, true},
      {"NUL in the proxy password", [&](qh::Request& r) { r.proxy_password = nul; }, true},
      {"NUL in the CA file", [&](qh::Request& r) { r.ca_file = "/etc/ssl/" + nul; }, true},
      {"NUL in the CA folder", [&](qh::Request& r) { r.ca_path = nul; }, true},
      {"NUL in the codings", [&](qh::Request& r) { r.accept_encoding = nul; }, true},
      {"NUL in the User-Agent", [&](qh::Request& r) { r.user_agent = nul; }, true},
      {"NUL in a header value", [&](qh::Request& r) { r.headers = {{"X-A", nul}}; }, true},
      {"empty header name", [](qh::Request& r) { r.headers = {{"", "v"}}; }, true},
      {"tab in a header name", [](qh::Request& r) { r.headers = {{"X\tA", "v"}}; }, true},
      {"GET with a raw body", [](qh::Request& r) { r.raw_body = "x"; }, true},
      {"GET with a file", [](qh::Request& r) { r.files = {{"f", "n", "d", ""}}; }, true},
      {"scheme cut short", [](qh::Request& r) { r.url = "http:/127.0.0.1/"; }, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    qh::Request req;
    req.url = "http://127.0.0.1:9/";
    c.change(req);
    try {
      qh::check_request(req);
      // Reached only when the check did not throw. Together with the test in the handler below,
      // each row is judged whichever way the check goes.
      EXPECT_FALSE(c.refused) << "not refused";
    } catch (const qh::Error& e) {
      EXPECT_TRUE(c.refused) << e.what();
      EXPECT_EQ(e.kind, qh::Error::Kind::bad_request);
      EXPECT_EQ(e.code, 0);
    }
  }
}

// The route is the request's alone: the proxy variables of the
// environment, which libcurl would otherwise read, change nothing.
TEST(HttpRoute, ProxyOnlyWhenTheRequestNamesOne) {
  Server server([](const Received&) { return reply(200, "OK", "directo"); });
  Server proxy([](const Received&) { return reply(200, "OK", "por el proxy"); });
  const std::string proxy_url = proxy.url("");
  // The different bodies tell the routes apart: if these variables had any effect, the first
  // request would bring back "por el proxy".
  for (const char* v : {"http_proxy", "HTTP_PROXY", "all_proxy", "ALL_PROXY"}) setenv(v, proxy_url.c_str(), 1);
  setenv("no_proxy", "", 1);
  qh::Request req;
  req.url = server.url("/a");
  EXPECT_EQ(qh::perform(req).body, "directo");
  req.proxy = proxy_url;
  EXPECT_EQ(qh::perform(req).body, "por el proxy");
  // Two requests were made but the proxy saw one, so the first went straight to its server.
  ASSERT_EQ(proxy.received().size(), 1u);
  EXPECT_EQ(proxy.received()[0].target, server.url("/a"));  // absolute form, as to a proxy
  // Basic credentials for the proxy when a user is named
  req.proxy_user = "us:er";
  req.proxy_password = "cl@ve";
  qh::perform(req);
  EXPECT_EQ(proxy.received()[1].header("proxy-authorization"), "Basic dXM6ZXI6Y2xAdmU=");
  for (const char* v : {"http_proxy", "HTTP_PROXY", "all_proxy", "ALL_PROXY", "no_proxy"}) unsetenv(v);
}

TEST(HttpRoute, UserAgentNamesTheAddOnAndCodingsAreDecodedOnlyWhenAskedFor) {
  // "hola" compressed with gzip
  const std::string gz("\x1f\x8b\x08\x00\x00\x00\x00\x00\x00\x03\xcb\xc8\xcf\x49\x04\x00\x88\xf9\xa0\x6f\x04\x00\x00\x00", 24);
  // The reply is compressed whatever the client asked for, so any difference between the two
  // bodies comes from the client's own decoding.
  Server s([&](const Received&) { return reply(200, "OK", gz, "Content-Encoding: gzip\r\n"); });
  qh::Request req;
  req.url = s.url("/z");
  EXPECT_EQ(qh::perform(req).body, gz);  // not asked for: as it came
  req.accept_encoding = "gzip, deflate";
  EXPECT_EQ(qh::perform(req).body, "hola");
  const std::vector<Received> got = s.received();
  EXPECT_EQ(got[0].header("accept-encoding"), "<absent>");
  EXPECT_EQ(got[1].header("accept-encoding"), "gzip, deflate");
  EXPECT_EQ(got[0].header("user-agent").rfind("Quirova/", 0), 0u) << got[0].header("user-agent");
}
