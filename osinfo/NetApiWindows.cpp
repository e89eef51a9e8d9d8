// The real side of osinfo's network seam. wsock32.dll, Winsock 1.1, which every Windows from 95
// has, and winhttp.dll, from 2000 SP3 and XP SP1 on, are loaded only when a push starts, so that
// osinfo's imports stay those of Windows 95.
#include <winsock.h>
// winsock.h first: winhttp.h includes windows.h, which would bring winsock2.h's rival.
#include <winhttp.h>

#include "Found.h"
#include "NetApi.h"

namespace netapi {
namespace {

using WsaStartupFn = int(WINAPI*)(WORD, LPWSADATA);
using WsaCleanupFn = int(WINAPI*)();
using WsaGetLastErrorFn = int(WINAPI*)();
using InetAddrFn = unsigned long(WINAPI*)(const char*);
using GetHostByNameFn = struct hostent*(WINAPI*)(const char*);
using SocketFn = SOCKET(WINAPI*)(int, int, int);
using IoctlSocketFn = int(WINAPI*)(SOCKET, long, u_long*);
using ConnectFn = int(WINAPI*)(SOCKET, const struct sockaddr*, int);
using SelectFn = int(WINAPI*)(int, fd_set*, fd_set*, fd_set*, const struct timeval*);
using GetSockOptFn = int(WINAPI*)(SOCKET, int, int, char*, int*);
using SendFn = int(WINAPI*)(SOCKET, const char*, int, int);
using RecvFn = int(WINAPI*)(SOCKET, char*, int, int);
using CloseSocketFn = int(WINAPI*)(SOCKET);
using HttpOpenFn = HINTERNET(WINAPI*)(LPCWSTR, DWORD, LPCWSTR, LPCWSTR, DWORD);
using HttpSetTimeoutsFn = BOOL(WINAPI*)(HINTERNET, int, int, int, int);
using HttpConnectFn = HINTERNET(WINAPI*)(HINTERNET, LPCWSTR, INTERNET_PORT, DWORD);
using HttpOpenRequestFn = HINTERNET(WINAPI*)(HINTERNET, LPCWSTR, LPCWSTR, LPCWSTR, LPCWSTR,
                                             LPCWSTR*, DWORD);
using HttpSetOptionFn = BOOL(WINAPI*)(HINTERNET, DWORD, LPVOID, DWORD);
using HttpSetStatusCallbackFn = WINHTTP_STATUS_CALLBACK(WINAPI*)(HINTERNET, WINHTTP_STATUS_CALLBACK,
                                                                 DWORD, DWORD_PTR);
using HttpSendRequestFn = BOOL(WINAPI*)(HINTERNET, LPCWSTR, DWORD, LPVOID, DWORD, DWORD, DWORD_PTR);
using HttpReceiveResponseFn = BOOL(WINAPI*)(HINTERNET, LPVOID);
using HttpQueryHeadersFn = BOOL(WINAPI*)(HINTERNET, DWORD, LPCWSTR, LPVOID, LPDWORD, LPDWORD);
using HttpCloseHandleFn = BOOL(WINAPI*)(HINTERNET);

// ASCII as the UTF-16 that WinHTTP takes; the seam's texts are ASCII.
std::wstring Wide(const std::string& text) { return std::wstring(text.begin(), text.end()); }

// The flags of the last secure failure: one push at a time, on osinfo's one thread.
DWORD secureFailure = 0;

void CALLBACK OnSecureFailure(HINTERNET, DWORD_PTR, DWORD status, LPVOID information,
                              DWORD length) {
  if (status == WINHTTP_CALLBACK_STATUS_SECURE_FAILURE && information != nullptr &&
      length >= sizeof(DWORD)) {
    secureFailure = *static_cast<DWORD*>(information);
  }
}

// Whether socket is in the set that select returned.
bool InSet(const fd_set& set, SOCKET socket) {
  for (u_int i = 0; i < set.fd_count; ++i) {
    if (set.fd_array[i] == socket) return true;
  }
  return false;
}

class Real final : public Api {
 public:
  int Startup() override {
    module_ = LoadLibraryA("wsock32.dll");
    if (module_ == nullptr) return -1;
    startup_ = Found<WsaStartupFn>(module_, "WSAStartup");
    cleanup_ = Found<WsaCleanupFn>(module_, "WSACleanup");
    lastError_ = Found<WsaGetLastErrorFn>(module_, "WSAGetLastError");
    inetAddr_ = Found<InetAddrFn>(module_, "inet_addr");
    getHostByName_ = Found<GetHostByNameFn>(module_, "gethostbyname");
    socket_ = Found<SocketFn>(module_, "socket");
    ioctlSocket_ = Found<IoctlSocketFn>(module_, "ioctlsocket");
    connect_ = Found<ConnectFn>(module_, "connect");
    select_ = Found<SelectFn>(module_, "select");
    getSockOpt_ = Found<GetSockOptFn>(module_, "getsockopt");
    send_ = Found<SendFn>(module_, "send");
    recv_ = Found<RecvFn>(module_, "recv");
    closeSocket_ = Found<CloseSocketFn>(module_, "closesocket");
    if (startup_ == nullptr || cleanup_ == nullptr || lastError_ == nullptr ||
        inetAddr_ == nullptr || getHostByName_ == nullptr || socket_ == nullptr ||
        ioctlSocket_ == nullptr || connect_ == nullptr || select_ == nullptr ||
        getSockOpt_ == nullptr || send_ == nullptr || recv_ == nullptr || closeSocket_ == nullptr) {
      FreeLibrary(module_);
      module_ = nullptr;
      return -1;
    }
    WSADATA data;
    const int error = startup_(MAKEWORD(1, 1), &data);
    if (error != 0) {
      FreeLibrary(module_);
      module_ = nullptr;
    }
    return error;
  }

  void Cleanup() override {
    if (module_ == nullptr) return;
    cleanup_();
    FreeLibrary(module_);
    module_ = nullptr;
  }

  bool Resolve(const char* host, std::uint32_t* address, int* error) override {
    const unsigned long dotted = inetAddr_(host);
    if (dotted != INADDR_NONE) {
      *address = static_cast<std::uint32_t>(dotted);
      return true;
    }
    const struct hostent* entry = getHostByName_(host);
    if (entry == nullptr || entry->h_addrtype != AF_INET || entry->h_length != 4 ||
        entry->h_addr_list[0] == nullptr) {
      *error = entry == nullptr ? lastError_() : WSANO_DATA;
      return false;
    }
    const auto* bytes = reinterpret_cast<const unsigned char*>(entry->h_addr_list[0]);
    // Kept in network order, as inet_addr gives it.
    *address = static_cast<std::uint32_t>(bytes[0]) | static_cast<std::uint32_t>(bytes[1]) << 8 |
               static_cast<std::uint32_t>(bytes[2]) << 16 |
               static_cast<std::uint32_t>(bytes[3]) << 24;
    return true;
  }

  Socket Open(int* error) override {
    const SOCKET made = socket_(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    if (made == INVALID_SOCKET) {
      *error = lastError_();
      return kNoSocket;
    }
    u_long nonBlocking = 1;
    if (ioctlSocket_(made, FIONBIO, &nonBlocking) != 0) {
      *error = lastError_();
      closeSocket_(made);
      return kNoSocket;
    }
    return static_cast<Socket>(made);
  }

  int Connect(Socket socket, std::uint32_t address, std::uint16_t port) override {
    struct sockaddr_in to = {};
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = address;
    to.sin_port = static_cast<u_short>((port & 0xFF) << 8 | port >> 8);  // network order
    if (connect_(static_cast<SOCKET>(socket), reinterpret_cast<const struct sockaddr*>(&to),
                 sizeof to) == 0) {
      return 0;
    }
    const int error = lastError_();
    return error == WSAEWOULDBLOCK ? 0 : error;
  }

  int Wait(Socket socket, WaitFor what, std::uint32_t milliseconds, int* error) override {
    const auto s = static_cast<SOCKET>(socket);
    fd_set ready = {};
    fd_set failed = {};
    ready.fd_count = 1;
    ready.fd_array[0] = s;
    failed.fd_count = 1;
    failed.fd_array[0] = s;
    struct timeval wait = {static_cast<long>(milliseconds / 1000),
                           static_cast<long>(milliseconds % 1000 * 1000)};
    // A connection that fails is told in the exception set.
    const int count = what == wfConnected ? select_(0, nullptr, &ready, &failed, &wait)
                                          : select_(0, &ready, nullptr, &failed, &wait);
    if (count == SOCKET_ERROR) {
      *error = lastError_();
      return -1;
    }
    if (count == 0) return 0;
    if (InSet(failed, s)) {
      int code = 0;
      int size = sizeof code;
      *error = getSockOpt_(s, SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&code), &size) == 0
                   ? code
                   : lastError_();
      return -1;
    }
    return 1;
  }

  int Send(Socket socket, const char* data, int size, int* error) override {
    const int count = send_(static_cast<SOCKET>(socket), data, size, 0);
    if (count == SOCKET_ERROR) *error = lastError_();
    return count == SOCKET_ERROR ? -1 : count;
  }

  int Receive(Socket socket, char* data, int size, int* error) override {
    const int count = recv_(static_cast<SOCKET>(socket), data, size, 0);
    if (count == SOCKET_ERROR) *error = lastError_();
    return count == SOCKET_ERROR ? -1 : count;
  }

  void Close(Socket socket) override { closeSocket_(static_cast<SOCKET>(socket)); }

  std::string ComputerName() override {
    char name[MAX_COMPUTERNAME_LENGTH + 1];
    DWORD size = sizeof name;
    return GetComputerNameA(name, &size) ? std::string(name, size) : std::string();
  }

  std::uint32_t Milliseconds() override { return GetTickCount(); }

  bool HttpLoad() override {
    http_ = LoadLibraryA("winhttp.dll");
    if (http_ == nullptr) return false;
    httpOpen_ = Found<HttpOpenFn>(http_, "WinHttpOpen");
    httpSetTimeouts_ = Found<HttpSetTimeoutsFn>(http_, "WinHttpSetTimeouts");
    httpConnect_ = Found<HttpConnectFn>(http_, "WinHttpConnect");
    httpOpenRequest_ = Found<HttpOpenRequestFn>(http_, "WinHttpOpenRequest");
    httpSetOption_ = Found<HttpSetOptionFn>(http_, "WinHttpSetOption");
    httpSetStatusCallback_ = Found<HttpSetStatusCallbackFn>(http_, "WinHttpSetStatusCallback");
    httpSendRequest_ = Found<HttpSendRequestFn>(http_, "WinHttpSendRequest");
    httpReceiveResponse_ = Found<HttpReceiveResponseFn>(http_, "WinHttpReceiveResponse");
    httpQueryHeaders_ = Found<HttpQueryHeadersFn>(http_, "WinHttpQueryHeaders");
    httpCloseHandle_ = Found<HttpCloseHandleFn>(http_, "WinHttpCloseHandle");
    if (httpOpen_ == nullptr || httpSetTimeouts_ == nullptr || httpConnect_ == nullptr ||
        httpOpenRequest_ == nullptr || httpSetOption_ == nullptr ||
        httpSetStatusCallback_ == nullptr || httpSendRequest_ == nullptr ||
        httpReceiveResponse_ == nullptr || httpQueryHeaders_ == nullptr ||
        httpCloseHandle_ == nullptr) {
      FreeLibrary(http_);
      http_ = nullptr;
      return false;
    }
    secureFailure = 0;
    return true;
  }

  void HttpUnload() override {
    if (http_ != nullptr) FreeLibrary(http_);
    http_ = nullptr;
  }

  HttpHandle HttpOpen(const std::string& agent) override {
    return httpOpen_(Wide(agent).c_str(), WINHTTP_ACCESS_TYPE_DEFAULT_PROXY, WINHTTP_NO_PROXY_NAME,
                     WINHTTP_NO_PROXY_BYPASS, 0);
  }

  bool HttpSetTimeouts(HttpHandle session, int resolve, int connect, int send,
                       int receive) override {
    return httpSetTimeouts_(session, resolve, connect, send, receive) != FALSE;
  }

  HttpHandle HttpConnect(HttpHandle session, const std::string& host, std::uint16_t port) override {
    return httpConnect_(session, Wide(host).c_str(), port, 0);
  }

  HttpHandle HttpOpenRequest(HttpHandle connection, const std::string& verb,
                             const std::string& path) override {
    HINTERNET request =
        httpOpenRequest_(connection, Wide(verb).c_str(), Wide(path).c_str(), nullptr,
                         WINHTTP_NO_REFERER, WINHTTP_DEFAULT_ACCEPT_TYPES, WINHTTP_FLAG_SECURE);
    if (request == nullptr) return nullptr;
    DWORD noRedirects = WINHTTP_DISABLE_REDIRECTS;
    if (!httpSetOption_(request, WINHTTP_OPTION_DISABLE_FEATURE, &noRedirects,
                        sizeof noRedirects) ||
        httpSetStatusCallback_(request, OnSecureFailure, WINHTTP_CALLBACK_FLAG_SECURE_FAILURE, 0) ==
            WINHTTP_INVALID_STATUS_CALLBACK) {
      const DWORD error = GetLastError();
      httpCloseHandle_(request);
      SetLastError(error);
      return nullptr;
    }
    return request;
  }

  bool HttpSendRequest(HttpHandle request, const std::string& headers,
                       const std::string& body) override {
    const auto size = static_cast<DWORD>(body.size());
    return httpSendRequest_(request, Wide(headers).c_str(), static_cast<DWORD>(-1L),
                            const_cast<char*>(body.data()), size, size, 0) != FALSE;
  }

  bool HttpReceiveResponse(HttpHandle request) override {
    return httpReceiveResponse_(request, nullptr) != FALSE;
  }

  bool HttpStatus(HttpHandle request, std::uint32_t* code, std::string* text) override {
    DWORD number = 0;
    DWORD size = sizeof number;
    if (!httpQueryHeaders_(request, WINHTTP_QUERY_STATUS_CODE | WINHTTP_QUERY_FLAG_NUMBER,
                           WINHTTP_HEADER_NAME_BY_INDEX, &number, &size, WINHTTP_NO_HEADER_INDEX)) {
      return false;
    }
    *code = number;
    wchar_t words[128] = {};
    size = sizeof words - sizeof words[0];
    text->clear();
    if (httpQueryHeaders_(request, WINHTTP_QUERY_STATUS_TEXT, WINHTTP_HEADER_NAME_BY_INDEX, words,
                          &size, WINHTTP_NO_HEADER_INDEX)) {
      for (const wchar_t* c = words; *c != 0; ++c) *text += *c < 128 ? static_cast<char>(*c) : '?';
    }
    return true;
  }

  std::uint32_t HttpSecureFailure() override { return secureFailure; }

  void HttpClose(HttpHandle handle) override { httpCloseHandle_(handle); }

  std::uint32_t HttpLastError() override { return GetLastError(); }

 private:
  HMODULE http_ = nullptr;
  HttpOpenFn httpOpen_ = nullptr;
  HttpSetTimeoutsFn httpSetTimeouts_ = nullptr;
  HttpConnectFn httpConnect_ = nullptr;
  HttpOpenRequestFn httpOpenRequest_ = nullptr;
  HttpSetOptionFn httpSetOption_ = nullptr;
  HttpSetStatusCallbackFn httpSetStatusCallback_ = nullptr;
  HttpSendRequestFn httpSendRequest_ = nullptr;
  HttpReceiveResponseFn httpReceiveResponse_ = nullptr;
  HttpQueryHeadersFn httpQueryHeaders_ = nullptr;
  HttpCloseHandleFn httpCloseHandle_ = nullptr;
  HMODULE module_ = nullptr;
  WsaStartupFn startup_ = nullptr;
  WsaCleanupFn cleanup_ = nullptr;
  WsaGetLastErrorFn lastError_ = nullptr;
  InetAddrFn inetAddr_ = nullptr;
  GetHostByNameFn getHostByName_ = nullptr;
  SocketFn socket_ = nullptr;
  IoctlSocketFn ioctlSocket_ = nullptr;
  ConnectFn connect_ = nullptr;
  SelectFn select_ = nullptr;
  GetSockOptFn getSockOpt_ = nullptr;
  SendFn send_ = nullptr;
  RecvFn recv_ = nullptr;
  CloseSocketFn closeSocket_ = nullptr;
};

}  // namespace

Api& System() {
  static Real real;
  return real;
}

}  // namespace netapi
