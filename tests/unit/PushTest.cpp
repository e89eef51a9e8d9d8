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

TEST(Push, OnlyAnHttpAddressOfAHostIsTaken) {
  const char* const taken[] = {"http://gw:9091", "http://gw:9091/", "http://10.0.0.1/push/base",
                               "HTTP://GW"};
  for (const char* url : taken) {
    std::string failure;
    EXPECT_TRUE(IsPushAddress(url, failure)) << url << ": " << failure;
  }
  const char* const refused[] = {"https://gw:9091",   "ftp://gw/",     "gw:9091",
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
