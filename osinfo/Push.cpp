#include "Push.h"

#include <cstdint>
#include <functional>

#include <zorvik/WinInfo.h>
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
  bool secure = false;  // https://
  std::string host;
  int port = 80;
  std::string path;  // the base's path, without its last "/"
};

bool Parse(const std::string& url, Address& address, std::string& failure) {
  const auto starts = [&](const std::string& scheme) {
    return url.size() >= scheme.size() && rtl::SameText(url.substr(0, scheme.size()), scheme);
  };
  address.secure = starts("https://");
  if (!address.secure && !starts("http://")) {
    failure = "only an http:// or https:// address is taken, not " + url;
    return false;
  }
  address.port = address.secure ? 443 : 80;
  const std::string rest = url.substr(address.secure ? 8 : 7);
  const std::string::size_type slash = rest.find('/');
  const std::string authority = rest.substr(0, slash);
  address.path = slash == std::string::npos ? std::string() : rest.substr(slash);
  while (!address.path.empty() && address.path.back() == '/') address.path.pop_back();
  const std::string form =
      "the address must be http://HOST[:PORT][/PATH] or https://HOST[:PORT][/PATH], not " + url;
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

// The group's path on the gateway: /metrics/job/zorvik_osinfo/instance/NAME.
std::string GroupPath(const Address& address, const std::string& name) {
  return address.path + "/metrics/job/" + kPushJob + "/instance/" + Escaped(name);
}

// RFC 4648's base64 of text, for a basic authorization.
std::string Base64(const std::string& text) {
  static const char kDigits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  for (std::size_t i = 0; i < text.size(); i += 3) {
    std::uint32_t group = static_cast<unsigned char>(text[i]) << 16;
    if (i + 1 < text.size()) group |= static_cast<unsigned char>(text[i + 1]) << 8;
    if (i + 2 < text.size()) group |= static_cast<unsigned char>(text[i + 2]);
    out += kDigits[group >> 18 & 63];
    out += kDigits[group >> 12 & 63];
    out += i + 1 < text.size() ? kDigits[group >> 6 & 63] : '=';
    out += i + 2 < text.size() ? kDigits[group & 63] : '=';
  }
  return out;
}

// "8000000A".
std::string Hex(std::uint32_t value) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string out(8, '0');
  for (int i = 7; i >= 0; --i, value >>= 4) out[static_cast<std::size_t>(i)] = kHex[value & 0xF];
  return out;
}

// What a failed WinHTTP call means, with the secure failure's flags.
std::string HttpErrorText(std::uint32_t error, std::uint32_t flags, const Address& address,
                          const std::string& where) {
  // WinHTTP tells a certificate's fault by the callback's flags, with its secure failure or, as
  // Wine's does, with a secure channel error.
  if (error == netapi::kErrorHttpSecureFailure || error == netapi::kErrorHttpSecureChannelError) {
    if ((flags & netapi::kInvalidCa) != 0)
      error = netapi::kErrorHttpInvalidCa;
    else if ((flags & netapi::kCertificateNameInvalid) != 0)
      error = netapi::kErrorHttpCertNameInvalid;
    else if ((flags & netapi::kCertificateDateInvalid) != 0)
      error = netapi::kErrorHttpCertDateInvalid;
  }
  switch (error) {
    case netapi::kErrorHttpInvalidCa:
      return "its certificate is not trusted: no root certificate that this machine trusts "
             "signed it";
    case netapi::kErrorHttpCertNameInvalid:
      return "its certificate is not for " + address.host + ": the names differ";
    case netapi::kErrorHttpCertDateInvalid:
      return "its certificate has expired, or is not valid yet";
    case netapi::kErrorHttpSecureFailure:
      return "its certificate is refused (WinHTTP's flags 0x" + Hex(flags) + ")";
    case netapi::kErrorHttpSecureChannelError:
      // Windows tells a certificate's fault apart; Wine's WinHTTP says this of it too.
      return "TLS with " + where + " failed (a secure channel error): the two share no TLS " +
             "version or cipher, or its certificate is not trusted here" +
             (flags != 0 ? " (WinHTTP's flags 0x" + Hex(flags) + ")" : std::string());
    case netapi::kErrorHttpTimeout:
      return "no whole answer from " + where + " within " + rtl::IntToStr(kExchangeSeconds) + " s";
    case netapi::kErrorHttpNameNotResolved:
      return "the host " + address.host + " is not found";
    case netapi::kErrorHttpCannotConnect:
      return "cannot connect to " + where;
    case netapi::kErrorHttpConnectionError:
      return "the connection to " + where + " was reset";
    default:
      return "WinHTTP error " + rtl::IntToStr(static_cast<int>(error));
  }
}

// The gateway's answer: 0 on 2xx, else 1 with its words.
int Answered(std::uint32_t code, const std::string& status, bool credentials,
             const std::function<int(const std::string&)>& fail) {
  if (code >= 200 && code < 300) return 0;
  if (code >= 300 && code < 400) {
    return fail("the gateway answered " + status + ", a redirect, which osinfo does not follow");
  }
  if (code == 401) {
    return fail("the gateway answered " + status +
                (credentials ? ": it refuses these credentials"
                             : ": it asks for credentials (--credentials FILE)"));
  }
  return fail("the gateway answered " + status);
}

// One HTTPS exchange through WinHTTP, within the same deadlines: 0 on a 2xx answer.
int ExchangeHttps(netapi::Api& net, const Address& address, const std::string& name,
                  const char* method, const std::string& body, const std::string& credentials,
                  const std::function<int(const std::string&)>& fail) {
  const std::string where = address.host + ":" + rtl::IntToStr(address.port);
  if (!net.HttpLoad()) {
    return fail(
        "https:// needs WinHTTP (winhttp.dll), which this Windows lacks: Windows 95, 98, "
        "Me, NT 4.0 and 2000 before Service Pack 3 push over http:// only, without "
        "credentials");
  }
  struct Session {
    netapi::Api& net;
    netapi::HttpHandle handles[3] = {nullptr, nullptr, nullptr};
    ~Session() {
      for (int i = 2; i >= 0; --i) {
        if (handles[i] != nullptr) net.HttpClose(handles[i]);
      }
      net.HttpUnload();
    }
  } session{net};
  const auto failed = [&]() {
    return fail(HttpErrorText(net.HttpLastError(), net.HttpSecureFailure(), address, where));
  };
  netapi::HttpHandle& open = session.handles[0];
  netapi::HttpHandle& connection = session.handles[1];
  netapi::HttpHandle& request = session.handles[2];
  open = net.HttpOpen("zorvik-osinfo/" + zorvik::OSInfoVersionText());
  if (open == nullptr) return failed();
  if (!net.HttpSetTimeouts(open, kConnectSeconds * 1000, kConnectSeconds * 1000,
                           kExchangeSeconds * 1000, kExchangeSeconds * 1000)) {
    return failed();
  }
  connection = net.HttpConnect(open, address.host, static_cast<std::uint16_t>(address.port));
  if (connection == nullptr) return failed();
  request = net.HttpOpenRequest(connection, method, GroupPath(address, name));
  if (request == nullptr) return failed();
  std::string headers = "Content-Type: text/plain; version=0.0.4\r\n";
  if (!credentials.empty()) headers += "Authorization: Basic " + Base64(credentials) + "\r\n";
  if (!net.HttpSendRequest(request, headers, body) || !net.HttpReceiveResponse(request)) {
    return failed();
  }
  std::uint32_t code = 0;
  std::string text;
  if (!net.HttpStatus(request, &code, &text)) return failed();
  return Answered(code, rtl::IntToStr(static_cast<int>(code)) + (text.empty() ? "" : " " + text),
                  !credentials.empty(), fail);
}

// One exchange with the gateway, within the deadlines: HTTP/1.0 through Winsock, or HTTPS
// through WinHTTP: 0 on a 2xx answer.
int Exchange(netapi::Api& net, const std::string& url, const char* method, const std::string& body,
             const std::string& credentials, std::string& failure) {
  Address address;
  if (!Parse(url, address, failure)) return 1;
  const std::string where = address.host + ":" + rtl::IntToStr(address.port);
  const auto fail = [&](const std::string& why) {
    failure = "cannot push to " + url + ": " + why;
    return 1;
  };
  // Nothing is sent, not even a connection made, that would carry them in the clear.
  if (!credentials.empty() && !address.secure) {
    return fail("credentials are sent over https:// only, never over http://");
  }
  const std::string name = net.ComputerName();
  if (name.empty()) return fail("this machine's name cannot be read");
  if (address.secure) return ExchangeHttps(net, address, name, method, body, credentials, fail);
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
      std::string(method) + " " + GroupPath(address, name) + " HTTP/1.0\r\nHost: " + where +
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
  std::uint32_t code = 0;
  for (int i = 0; i < 3 && i < static_cast<int>(status.size()); ++i) {
    const char digit = status[static_cast<std::size_t>(i)];
    code = code * 10 + (digit >= '0' && digit <= '9' ? static_cast<std::uint32_t>(digit - '0') : 0);
  }
  return Answered(code, status, false, fail);
}

}  // namespace

bool IsPushAddress(const std::string& url, std::string& failure) {
  Address address;
  return Parse(url, address, failure);
}

int PushMetrics(netapi::Api& net, const std::string& url, const std::string& text,
                std::string& failure, const std::string& credentials) {
  return Exchange(net, url, "PUT", text, credentials, failure);
}

int DeleteGroup(netapi::Api& net, const std::string& url, std::string& failure,
                const std::string& credentials) {
  return Exchange(net, url, "DELETE", std::string(), credentials, failure);
}
