// osinfo's seam to the network, for --push: exactly the calls that one exchange with a
// Pushgateway makes, Winsock's for http:// and WinHTTP's for https://. The real side loads
// wsock32.dll or winhttp.dll only when the exchange starts, so that osinfo's imports stay those of
// Windows 95, and forwards each call unchanged; tests give a network in memory.
#pragma once

#include <cstdint>
#include <string>

namespace netapi {

// A socket; kNoSocket for none.
using Socket = std::uintptr_t;
constexpr Socket kNoSocket = ~static_cast<Socket>(0);

// What Wait waits for.
enum WaitFor : std::uint8_t { wfConnected, wfReadable };

// A WinHTTP handle (HINTERNET); nullptr for none.
using HttpHandle = void*;

// WinHTTP's WINHTTP_CALLBACK_STATUS_FLAG_ bits of a secure failure, and its errors.
constexpr std::uint32_t kCertRevocationFailed = 0x1;
constexpr std::uint32_t kInvalidCertificate = 0x2;
constexpr std::uint32_t kCertificateRevoked = 0x4;
constexpr std::uint32_t kInvalidCa = 0x8;
constexpr std::uint32_t kCertificateNameInvalid = 0x10;
constexpr std::uint32_t kCertificateDateInvalid = 0x20;
constexpr std::uint32_t kSecurityChannelError = 0x80000000u;
constexpr std::uint32_t kErrorHttpTimeout = 12002;
constexpr std::uint32_t kErrorHttpNameNotResolved = 12007;
constexpr std::uint32_t kErrorHttpCannotConnect = 12029;
constexpr std::uint32_t kErrorHttpConnectionError = 12030;
constexpr std::uint32_t kErrorHttpCertDateInvalid = 12037;
constexpr std::uint32_t kErrorHttpCertNameInvalid = 12038;
constexpr std::uint32_t kErrorHttpInvalidCa = 12045;
constexpr std::uint32_t kErrorHttpSecureChannelError = 12157;
constexpr std::uint32_t kErrorHttpSecureFailure = 12175;

class Api {
 public:
  virtual ~Api() = default;

  // LoadLibraryA("wsock32.dll") and WSAStartup for Winsock 1.1: 0, the WSAStartup error, or -1
  // when the DLL or one of its functions cannot be found.
  virtual int Startup() = 0;
  // WSACleanup and FreeLibrary, after a Startup that returned 0.
  virtual void Cleanup() = 0;
  // inet_addr of a dotted address, else gethostbyname's first IPv4 address, in network order:
  // false, with the WSAGetLastError in *error, when there is none.
  virtual bool Resolve(const char* host, std::uint32_t* address, int* error) = 0;
  // socket(AF_INET, SOCK_STREAM, IPPROTO_TCP) made non-blocking by ioctlsocket(FIONBIO):
  // kNoSocket, with the WSAGetLastError in *error, when either fails.
  virtual Socket Open(int* error) = 0;
  // connect to the address and port (host order): 0 when connected or connecting
  // (WSAEWOULDBLOCK), else the WSAGetLastError.
  virtual int Connect(Socket socket, std::uint32_t address, std::uint16_t port) = 0;
  // select for at most milliseconds: 1 when connected (writable) or readable, 0 when the time
  // ran out, -1 with the error in *error when the connection failed (its SO_ERROR) or select did.
  virtual int Wait(Socket socket, WaitFor what, std::uint32_t milliseconds, int* error) = 0;
  // send: the bytes sent, or -1 with the WSAGetLastError in *error.
  virtual int Send(Socket socket, const char* data, int size, int* error) = 0;
  // recv: the bytes received, 0 when the other side closed, or -1 with the WSAGetLastError in
  // *error.
  virtual int Receive(Socket socket, char* data, int size, int* error) = 0;
  // closesocket.
  virtual void Close(Socket socket) = 0;
  // GetComputerNameA: this machine's NetBIOS name, "" when that fails.
  virtual std::string ComputerName() = 0;
  // GetTickCount: milliseconds since the start, for the deadlines.
  virtual std::uint32_t Milliseconds() = 0;

  // WinHTTP, from Windows 2000 SP3 and XP SP1 on. Its texts are ASCII here, widened to the
  // UTF-16 that WinHTTP takes. LoadLibraryA("winhttp.dll") and its functions: false when the DLL
  // or one of them is missing.
  virtual bool HttpLoad() = 0;
  // FreeLibrary, after an HttpLoad that returned true.
  virtual void HttpUnload() = 0;
  // WinHttpOpen(agent, WINHTTP_ACCESS_TYPE_DEFAULT_PROXY, no proxy names, synchronous).
  virtual HttpHandle HttpOpen(const std::string& agent) = 0;
  // WinHttpSetTimeouts, in milliseconds.
  virtual bool HttpSetTimeouts(HttpHandle session, int resolve, int connect, int send,
                               int receive) = 0;
  // WinHttpConnect to host and port.
  virtual HttpHandle HttpConnect(HttpHandle session, const std::string& host,
                                 std::uint16_t port) = 0;
  // WinHttpOpenRequest(verb, path, HTTP/1.1, WINHTTP_FLAG_SECURE), then WinHttpSetOption
  // WINHTTP_OPTION_DISABLE_FEATURE(WINHTTP_DISABLE_REDIRECTS), so that no answer sends the
  // credentials elsewhere, and WinHttpSetStatusCallback for WINHTTP_CALLBACK_FLAG_SECURE_FAILURE,
  // whose flags HttpSecureFailure gives. Certificates are checked as WinHTTP does by default:
  // against the machine's trusted roots and the host's name, never less.
  virtual HttpHandle HttpOpenRequest(HttpHandle connection, const std::string& verb,
                                     const std::string& path) = 0;
  // WinHttpSendRequest with those headers ("Name: value\r\n" each) and the whole body.
  virtual bool HttpSendRequest(HttpHandle request, const std::string& headers,
                               const std::string& body) = 0;
  // WinHttpReceiveResponse.
  virtual bool HttpReceiveResponse(HttpHandle request) = 0;
  // WinHttpQueryHeaders of WINHTTP_QUERY_STATUS_CODE as a number and WINHTTP_QUERY_STATUS_TEXT.
  virtual bool HttpStatus(HttpHandle request, std::uint32_t* code, std::string* text) = 0;
  // The WINHTTP_CALLBACK_STATUS_FLAG_ bits of the last secure failure that the callback was
  // told of; 0 for none.
  virtual std::uint32_t HttpSecureFailure() = 0;
  // WinHttpCloseHandle.
  virtual void HttpClose(HttpHandle handle) = 0;
  // GetLastError, after a WinHTTP call that failed.
  virtual std::uint32_t HttpLastError() = 0;
};

// The real calls; only in the Windows build.
Api& System();

}  // namespace netapi
