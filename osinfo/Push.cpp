#include "Push.h"

#include <cstdint>

#include <zorvik/rtl/SysUtils.h>

namespace {

// Winsock's errors that a push meets, in words.
std::string ErrorText(int error) {
  switch (error) {
    case 10060:
      return "timed out (10060)";
    case 10061:
      return "refused (10061)";
    case 10051:
      return "the network is unreachable (10051)";
    case 10065:
      return "the host is unreachable (10065)";
    case 11001:
      return "no such host (11001)";
    default:
      return "Winsock error " + rtl::IntToStr(error);
  }
}

struct Address {
  std::string host;
  int port = 80;
  std::string path;  // the base's path, without its last "/"
};

bool Parse(const std::string& url, Address& address, std::string& failure) {
  const std::string scheme = "http://";
  if (url.size() < scheme.size() || !rtl::SameText(url.substr(0, scheme.size()), scheme)) {
    failure = "only an http:// address is taken, not " + url;
    return false;
  }
  const std::string rest = url.substr(scheme.size());
  const std::string::size_type slash = rest.find('/');
  const std::string authority = rest.substr(0, slash);
  address.path = slash == std::string::npos ? std::string() : rest.substr(slash);
  while (!address.path.empty() && address.path.back() == '/') address.path.pop_back();
  const std::string form = "the address must be http://HOST[:PORT][/PATH], not " + url;
  if (address.path.find_first_of("?# ") != std::string::npos) {
    failure = form;
    return false;
  }
  const std::string::size_type colon = authority.find(':');
  address.host = authority.substr(0, colon);
  if (colon != std::string::npos) {
    const std::string digits = authority.substr(colon + 1);
    int port = 0;
    for (const char c : digits)
      port = c >= '0' && c <= '9' && port < 65536 ? port * 10 + (c - '0') : 65536;
    if (digits.empty() || port < 1 || port > 65535) {
      failure = form;
      return false;
    }
    address.port = port;
  }
  bool plain = !address.host.empty();
  for (const char c : address.host) {
    plain = plain && ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                      c == '.' || c == '-' || c == '_');
  }
  if (!plain) {
    failure = form;
    return false;
  }
  return true;
}

// A path segment as the gateway reads it: URL-escaped.
std::string Escaped(const std::string& text) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
        c == '.' || c == '_' || c == '~') {
      out += c;
    } else {
      out += '%';
      out += kHex[byte >> 4];
      out += kHex[byte & 0xF];
    }
  }
  return out;
}

// One HTTP/1.0 exchange with the gateway, within the deadlines: 0 on a 2xx answer.
int Exchange(netapi::Api& net, const std::string& url, const char* method, const std::string& body,
             std::string& failure) {
  Address address;
  if (!Parse(url, address, failure)) return 1;
  const std::string where = address.host + ":" + rtl::IntToStr(address.port);
  const auto fail = [&](const std::string& why) {
    failure = "cannot push to " + url + ": " + why;
    return 1;
  };
  const std::string name = net.ComputerName();
  if (name.empty()) return fail("this machine's name cannot be read");
  const int started = net.Startup();
  if (started != 0) {
    return fail(started < 0 ? "wsock32.dll, Winsock, cannot be loaded"
                            : "Winsock does not start: " + ErrorText(started));
  }
  struct Session {
    netapi::Api& net;
    netapi::Socket socket = netapi::kNoSocket;
    ~Session() {
      if (socket != netapi::kNoSocket) net.Close(socket);
      net.Cleanup();
    }
  } session{net};
  const std::uint32_t start = net.Milliseconds();
  const auto left = [&](std::uint32_t limit) {
    const std::uint32_t spent = net.Milliseconds() - start;  // right across GetTickCount's wrap
    return spent < limit ? limit - spent : 0u;
  };
  const std::uint32_t exchangeLimit = kExchangeSeconds * 1000u;
  int error = 0;
  std::uint32_t ip = 0;
  if (!net.Resolve(address.host.c_str(), &ip, &error)) {
    return fail("the host " + address.host + " is not found: " + ErrorText(error));
  }
  session.socket = net.Open(&error);
  if (session.socket == netapi::kNoSocket) return fail("no socket: " + ErrorText(error));
  error = net.Connect(session.socket, ip, static_cast<std::uint16_t>(address.port));
  if (error != 0) return fail("cannot connect to " + where + ": " + ErrorText(error));
  const int connected =
      net.Wait(session.socket, netapi::wfConnected, left(kConnectSeconds * 1000u), &error);
  if (connected == 0) {
    return fail("no connection to " + where + " within " + rtl::IntToStr(kConnectSeconds) + " s");
  }
  if (connected < 0) return fail("cannot connect to " + where + ": " + ErrorText(error));
  const std::string request =
      std::string(method) + " " + address.path + "/metrics/job/" + kPushJob + "/instance/" +
      Escaped(name) + " HTTP/1.0\r\nHost: " + where +
      "\r\nContent-Type: text/plain; version=0.0.4\r\nContent-Length: " +
      rtl::IntToStr(static_cast<int>(body.size())) + "\r\nConnection: close\r\n\r\n" + body;
  const std::string late =
      "no whole answer from " + where + " within " + rtl::IntToStr(kExchangeSeconds) + " s";
  constexpr int kWouldBlock = 10035;  // WSAEWOULDBLOCK
  for (std::size_t sent = 0; sent < request.size();) {
    const int count = net.Send(session.socket, request.data() + sent,
                               static_cast<int>(request.size() - sent), &error);
    if (count > 0) {
      sent += static_cast<std::size_t>(count);
      continue;
    }
    if (count < 0 && error != kWouldBlock) {
      return fail("sending to " + where + " failed: " + ErrorText(error));
    }
    const int ready = net.Wait(session.socket, netapi::wfConnected, left(exchangeLimit), &error);
    if (ready == 0) return fail(late);
    if (ready < 0) return fail("sending to " + where + " failed: " + ErrorText(error));
  }
  // The status line and the headers are the answer: the body, if any, is not waited for.
  std::string answer;
  while (answer.find("\r\n\r\n") == std::string::npos) {
    const int ready = net.Wait(session.socket, netapi::wfReadable, left(exchangeLimit), &error);
    if (ready == 0) return fail(late);
    if (ready < 0) return fail("receiving from " + where + " failed: " + ErrorText(error));
    char buffer[512];
    const int count = net.Receive(session.socket, buffer, sizeof buffer, &error);
    if (count == 0) break;
    if (count < 0 && error == kWouldBlock) continue;
    if (count < 0) return fail("receiving from " + where + " failed: " + ErrorText(error));
    answer.append(buffer, static_cast<std::size_t>(count));
    if (answer.size() > 64 * 1024) break;  // a status line does not take that long
  }
  const std::string line = answer.substr(0, answer.find("\r\n"));
  if (line.empty()) return fail(where + " closed the connection without an answer");
  if (line.compare(0, 7, "HTTP/1.") != 0 || line.size() < 12 || line[8] != ' ') {
    return fail(where + " answered, not in HTTP: " + line.substr(0, 80));
  }
  const std::string status = line.substr(9);
  if (status[0] == '2') return 0;
  if (status[0] == '3') {
    return fail("the gateway answered " + status + ", a redirect, which osinfo does not follow");
  }
  return fail("the gateway answered " + status);
}

}  // namespace

bool IsPushAddress(const std::string& url, std::string& failure) {
  Address address;
  return Parse(url, address, failure);
}

int PushMetrics(netapi::Api& net, const std::string& url, const std::string& text,
                std::string& failure) {
  return Exchange(net, url, "PUT", text, failure);
}

int DeleteGroup(netapi::Api& net, const std::string& url, std::string& failure) {
  return Exchange(net, url, "DELETE", std::string(), failure);
}
