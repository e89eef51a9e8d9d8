// osinfo --push against a network in memory: the request it sends, each way the exchange can
// fail, the deadlines, and the addresses it takes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "osinfo/Push.h"

namespace {

// One gateway, described as data: what each call answers. The clock moves only when a wait
// runs out, or when an answer trickles.
struct FakeNet final : netapi::Api {
  int startup = 0;
  bool resolves = true;
  int connectError = 0;
  int connected = 1;  // Wait's answer for the connection
  int connectFailure = 0;
  bool silent = false;   // the answer never comes
  bool endless = false;  // the answer never ends: a byte a second
  std::vector<std::string> answer = {"HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n"};
  std::string name = "PC-0042";

  std::uint32_t now = 4294960000u;  // near GetTickCount's wrap, which the deadlines must cross
  std::string sent;
  std::uint16_t port = 0;
  int cleanups = 0;
  int closes = 0;

  int Startup() override { return startup; }
  void Cleanup() override { ++cleanups; }
  bool Resolve(const char*, std::uint32_t* address, int* error) override {
    *address = 0x0100007F;
    *error = 11001;
    return resolves;
  }
  netapi::Socket Open(int*) override { return 7; }
  int Connect(netapi::Socket, std::uint32_t, std::uint16_t to) override {
    port = to;
    return connectError;
  }
  int Wait(netapi::Socket, netapi::WaitFor what, std::uint32_t milliseconds, int* error) override {
    if (what == netapi::wfConnected && sent.empty()) {
      if (connected == 0) now += milliseconds;
      *error = connectFailure;
      return connected;
    }
    if (what == netapi::wfReadable && (silent || (endless && milliseconds == 0))) {
      now += milliseconds;
      return 0;
    }
    return 1;
  }
  int Send(netapi::Socket, const char* data, int size, int*) override {
    const int count = size > 100 ? 100 : size;  // a short send: the rest must follow
    sent.append(data, static_cast<std::size_t>(count));
    return count;
  }
  int Receive(netapi::Socket, char* data, int size, int*) override {
    if (endless) {
      now += 1000;
      *data = 'x';
      return 1;
    }
    if (answer.empty()) return 0;
    std::string chunk = answer.front();
    answer.erase(answer.begin());
    const std::size_t count = chunk.size() < static_cast<std::size_t>(size) ? chunk.size() : size;
    chunk.copy(data, count);
    return static_cast<int>(count);
  }
  void Close(netapi::Socket) override { ++closes; }
  std::string ComputerName() override { return name; }
  std::uint32_t Milliseconds() override { return now; }

  // WinHTTP: the call that fails (its name) with httpError and the secure failure's flags, and
  // the answer's status.
  bool httpLoads = true;
  std::string httpFails;
  std::uint32_t httpError = 0;
  std::uint32_t secureFlags = 0;
  std::uint32_t code = 200;
  std::string text = "OK";
  std::string request;  // what was asked: the agent, host, port, verb, path, headers and body
  int httpHandles = 0;  // open now
  int unloads = 0;

  bool HttpLoad() override { return httpLoads; }
  void HttpUnload() override { ++unloads; }
  netapi::HttpHandle Made(const char* call) {
    if (httpFails == call) return nullptr;
    ++httpHandles;
    return this;
  }
  netapi::HttpHandle HttpOpen(const std::string& agent) override {
    request += "agent " + agent + "\n";
    return Made("HttpOpen");
  }
  bool HttpSetTimeouts(netapi::HttpHandle, int resolve, int connect, int send,
                       int receive) override {
    request += "timeouts " + std::to_string(resolve) + " " + std::to_string(connect) + " " +
               std::to_string(send) + " " + std::to_string(receive) + "\n";
    return httpFails != "HttpSetTimeouts";
  }
  netapi::HttpHandle HttpConnect(netapi::HttpHandle, const std::string& host,
                                 std::uint16_t to) override {
    request += "connect " + host + " " + std::to_string(to) + "\n";
    return Made("HttpConnect");
  }
  netapi::HttpHandle HttpOpenRequest(netapi::HttpHandle, const std::string& verb,
                                     const std::string& path) override {
    request += verb + " " + path + "\n";
    return Made("HttpOpenRequest");
  }
  bool HttpSendRequest(netapi::HttpHandle, const std::string& headers,
                       const std::string& body) override {
    request += headers + "\n" + body;
    return httpFails != "HttpSendRequest";
  }
  bool HttpReceiveResponse(netapi::HttpHandle) override {
    return httpFails != "HttpReceiveResponse";
  }
  bool HttpStatus(netapi::HttpHandle, std::uint32_t* status, std::string* words) override {
    *status = code;
    *words = text;
    return httpFails != "HttpStatus";
  }
  std::uint32_t HttpSecureFailure() override { return secureFlags; }
  void HttpClose(netapi::HttpHandle) override { --httpHandles; }
  std::uint32_t HttpLastError() override { return httpError; }
};

TEST(Push, TheRequestReplacesThisMachinesGroup) {
  FakeNet net;
  net.name = "PC 42";
  std::string failure;
  ASSERT_EQ(PushMetrics(net, "HTTP://Gateway.example:9091/base/", "a 1\n", failure), 0) << failure;
  EXPECT_EQ(net.sent,
            "PUT /base/metrics/job/zorvik_osinfo/instance/PC%2042 HTTP/1.0\r\n"
            "Host: Gateway.example:9091\r\n"
            "Content-Type: text/plain; version=0.0.4\r\n"
            "Content-Length: 4\r\n"
            "Connection: close\r\n\r\n"
            "a 1\n");
  EXPECT_EQ(net.port, 9091);
  EXPECT_EQ(net.closes, 1);
  EXPECT_EQ(net.cleanups, 1);
  FakeNet gone;
  ASSERT_EQ(DeleteGroup(gone, "http://10.0.0.1", failure), 0) << failure;
  EXPECT_EQ(gone.sent.substr(0, gone.sent.find("\r\n")),
            "DELETE /metrics/job/zorvik_osinfo/instance/PC-0042 HTTP/1.0");
  EXPECT_EQ(gone.port, 80);
}

TEST(Push, EachFailureNamesTheAddressAndWhatFailed) {
  const std::string url = "http://127.0.0.1:9091";
  struct Row {
    const char* what;
    void (*make)(FakeNet&);
    const char* failure;
  };
  const Row rows[] = {
      {"no Winsock", [](FakeNet& n) { n.startup = -1; }, "wsock32.dll, Winsock, cannot be loaded"},
      {"Winsock refuses to start", [](FakeNet& n) { n.startup = 10091; },
       "Winsock does not start: Winsock error 10091"},
      {"no such host", [](FakeNet& n) { n.resolves = false; },
       "the host 127.0.0.1 is not found: no such host (11001)"},
      {"refused at once", [](FakeNet& n) { n.connectError = 10061; },
       "cannot connect to 127.0.0.1:9091: refused (10061)"},
      {"refused", [](FakeNet& n) { n.connected = -1, n.connectFailure = 10061; },
       "cannot connect to 127.0.0.1:9091: refused (10061)"},
      {"no connection", [](FakeNet& n) { n.connected = 0; },
       "no connection to 127.0.0.1:9091 within 10 s"},
      {"an answer that never comes", [](FakeNet& n) { n.silent = true; },
       "no whole answer from 127.0.0.1:9091 within 30 s"},
      {"an answer that never ends", [](FakeNet& n) { n.endless = true; },
       "no whole answer from 127.0.0.1:9091 within 30 s"},
      {"closed with no answer", [](FakeNet& n) { n.answer.clear(); },
       "127.0.0.1:9091 closed the connection without an answer"},
      {"not HTTP", [](FakeNet& n) { n.answer = {"SSH-2.0-OpenSSH\r\n"}; },
       "127.0.0.1:9091 answered, not in HTTP: SSH-2.0-OpenSSH"},
      {"an error",
       [](FakeNet& n) {
         n.answer = {"HTTP/1.1 500 Internal ", "Server Error\r\n\r\n"};
       },
       "the gateway answered 500 Internal Server Error"},
      {"a redirect", [](FakeNet& n) { n.answer = {"HTTP/1.0 302 Found\r\nLocation: /\r\n\r\n"}; },
       "the gateway answered 302 Found, a redirect, which osinfo does not follow"},
      {"no name", [](FakeNet& n) { n.name.clear(); }, "this machine's name cannot be read"},
  };
  for (const Row& row : rows) {
    FakeNet net;
    row.make(net);
    std::string failure;
    EXPECT_EQ(PushMetrics(net, url, "a 1\n", failure), 1) << row.what;
    EXPECT_EQ(failure, "cannot push to " + url + ": " + row.failure) << row.what;
    const bool started = net.startup == 0 && !net.name.empty();
    EXPECT_EQ(net.cleanups, started ? 1 : 0) << row.what;
  }
}

TEST(Push, OverHttpsWithBasicAuthentication) {
  FakeNet net;
  std::string failure;
  ASSERT_EQ(PushMetrics(net, "https://gateway.example:9443/base/", "a 1\n", failure,
                        "Aladdin:open sesame"),
            0)
      << failure;
  EXPECT_EQ(net.request,
            "agent zorvik-osinfo/1.3.0\n"
            "timeouts 10000 10000 30000 30000\n"
            "connect gateway.example 9443\n"
            "PUT /base/metrics/job/zorvik_osinfo/instance/PC-0042\n"
            "Content-Type: text/plain; version=0.0.4\r\n"
            "Authorization: Basic QWxhZGRpbjpvcGVuIHNlc2FtZQ==\r\n"
            "\n"
            "a 1\n");
  EXPECT_EQ(net.httpHandles, 0);
  EXPECT_EQ(net.unloads, 1);
  EXPECT_TRUE(net.sent.empty());  // nothing through Winsock
  // Without credentials, no Authorization; 443 by default; a DELETE likewise.
  FakeNet plain;
  ASSERT_EQ(DeleteGroup(plain, "https://gw", failure), 0) << failure;
  EXPECT_NE(
      plain.request.find("connect gw 443\nDELETE /metrics/job/zorvik_osinfo/instance/PC-0042\n"
                         "Content-Type: text/plain; version=0.0.4\r\n\n"),
      std::string::npos)
      << plain.request;
  // Base64's padding, by the length of what it encodes.
  const struct {
    const char* credentials;
    const char* basic;
  } padded[] = {{"a:", "YTo="}, {"ab:", "YWI6"}, {"abc:", "YWJjOg=="}};
  for (const auto& row : padded) {
    FakeNet n;
    PushMetrics(n, "https://gw", "", failure, row.credentials);
    EXPECT_NE(n.request.find(std::string("Basic ") + row.basic + "\r\n"), std::string::npos)
        << row.credentials;
  }
}

TEST(Push, EachHttpsFailureNamed) {
  const std::string url = "https://localhost:9443";
  struct Row {
    const char* what;
    void (*make)(FakeNet&);
    const char* credentials;
    const char* failure;
  };
  const Row rows[] = {
      {"no WinHTTP", [](FakeNet& n) { n.httpLoads = false; }, "",
       "https:// needs WinHTTP (winhttp.dll), which this Windows lacks: Windows 95, 98, Me, NT 4.0 "
       "and 2000 before Service Pack 3 push over http:// only, without credentials"},
      {"wrong credentials", [](FakeNet& n) { n.code = 401, n.text = "Unauthorized"; }, "u:wrong",
       "the gateway answered 401 Unauthorized: it refuses these credentials"},
      {"none given", [](FakeNet& n) { n.code = 401, n.text = "Unauthorized"; }, "",
       "the gateway answered 401 Unauthorized: it asks for credentials (--credentials FILE)"},
      {"an error", [](FakeNet& n) { n.code = 500, n.text = "Internal Server Error"; }, "",
       "the gateway answered 500 Internal Server Error"},
      {"a redirect", [](FakeNet& n) { n.code = 302, n.text = "Found"; }, "u:p",
       "the gateway answered 302 Found, a redirect, which osinfo does not follow"},
      {"an untrusted certificate",
       [](FakeNet& n) {
         n.httpFails = "HttpSendRequest", n.httpError = netapi::kErrorHttpSecureFailure;
         n.secureFlags = netapi::kInvalidCa;
       },
       "u:p",
       "its certificate is not trusted: no root certificate that this machine trusts signed it"},
      {"an untrusted certificate, told as its own error",
       [](FakeNet& n) {
         n.httpFails = "HttpSendRequest", n.httpError = netapi::kErrorHttpInvalidCa;
       },
       "u:p",
       "its certificate is not trusted: no root certificate that this machine trusts signed it"},
      {"another host's certificate",
       [](FakeNet& n) {
         n.httpFails = "HttpSendRequest", n.httpError = netapi::kErrorHttpSecureFailure;
         n.secureFlags = netapi::kCertificateNameInvalid;
       },
       "", "its certificate is not for localhost: the names differ"},
      {"an expired certificate",
       [](FakeNet& n) {
         n.httpFails = "HttpSendRequest", n.httpError = netapi::kErrorHttpSecureFailure;
         n.secureFlags = netapi::kCertificateDateInvalid;
       },
       "", "its certificate has expired, or is not valid yet"},
      {"a revoked certificate",
       [](FakeNet& n) {
         n.httpFails = "HttpSendRequest", n.httpError = netapi::kErrorHttpSecureFailure;
         n.secureFlags = netapi::kCertificateRevoked;
       },
       "", "its certificate is refused (WinHTTP's flags 0x00000004)"},
      {"TLS refused",
       [](FakeNet& n) {
         n.httpFails = "HttpSendRequest", n.httpError = netapi::kErrorHttpSecureChannelError;
       },
       "",
       "TLS with localhost:9443 failed (a secure channel error): the two share no TLS version or "
       "cipher, or its certificate is not trusted here"},
      {"no connection",
       [](FakeNet& n) {
         n.httpFails = "HttpSendRequest", n.httpError = netapi::kErrorHttpCannotConnect;
       },
       "", "cannot connect to localhost:9443"},
      {"no answer in time",
       [](FakeNet& n) {
         n.httpFails = "HttpReceiveResponse", n.httpError = netapi::kErrorHttpTimeout;
       },
       "", "no whole answer from localhost:9443 within 30 s"},
      {"no such host",
       [](FakeNet& n) {
         n.httpFails = "HttpSendRequest", n.httpError = netapi::kErrorHttpNameNotResolved;
       },
       "", "the host localhost is not found"},
      {"WinHTTP refuses to start", [](FakeNet& n) { n.httpFails = "HttpOpen", n.httpError = 87; },
       "", "WinHTTP error 87"},
  };
  for (const Row& row : rows) {
    FakeNet net;
    row.make(net);
    std::string failure;
    EXPECT_EQ(PushMetrics(net, url, "a 1\n", failure, row.credentials), 1) << row.what;
    EXPECT_EQ(failure, "cannot push to " + url + ": " + row.failure) << row.what;
    EXPECT_EQ(net.httpHandles, 0) << row.what;
  }
}

TEST(Push, NoCredentialsOverHttp) {
  FakeNet net;
  net.startup = 99;  // never reached: nothing is started
  std::string failure;
  EXPECT_EQ(PushMetrics(net, "http://gw:9091", "a 1\n", failure, "u:p"), 1);
  EXPECT_EQ(failure,
            "cannot push to http://gw:9091: credentials are sent over https:// only, never over "
            "http://");
  EXPECT_TRUE(net.sent.empty());
  EXPECT_TRUE(net.request.empty());
  EXPECT_EQ(net.cleanups, 0);
}

TEST(Push, OnlyAnHttpAddressOfAHostIsTaken) {
  const char* const taken[] = {
      "http://gw:9091", "http://gw:9091/",      "http://10.0.0.1/push/base",
      "HTTP://GW",      "https://gw:9443/base", "HTTPS://GW"};
  for (const char* url : taken) {
    std::string failure;
    EXPECT_TRUE(IsPushAddress(url, failure)) << url << ": " << failure;
  }
  const char* const refused[] = {"https://",          "ftp://gw/",     "gw:9091",
                                 "http://",           "http://:9091",  "http://gw:0",
                                 "http://gw:65536",   "http://gw:x",   "http://u@gw",
                                 "http://[::1]:9091", "http://gw/a?b", "http://gw/a#b"};
  for (const char* url : refused) {
    std::string failure;
    EXPECT_FALSE(IsPushAddress(url, failure)) << url;
    EXPECT_NE(failure.find(url), std::string::npos) << failure;
    FakeNet net;
    EXPECT_EQ(PushMetrics(net, url, "a 1\n", failure), 1) << url;
    EXPECT_TRUE(net.sent.empty()) << url;
  }
}

}  // namespace
