// The real side of osinfo's Winsock seam. wsock32.dll, Winsock 1.1, which every Windows from 95
// has, is loaded only when a push starts, so that osinfo's imports stay those of Windows 95.
#include <winsock.h>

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

 private:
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
