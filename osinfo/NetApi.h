// osinfo's seam to Winsock, for --push: exactly the calls that one HTTP exchange with a
// Pushgateway makes. The real side loads wsock32.dll only when it starts, so that osinfo's
// imports stay those of Windows 95, and forwards each call unchanged; tests give a network in
// memory.
#pragma once

#include <cstdint>
#include <string>

namespace netapi {

// A socket; kNoSocket for none.
using Socket = std::uintptr_t;
constexpr Socket kNoSocket = ~static_cast<Socket>(0);

// What Wait waits for.
enum WaitFor : std::uint8_t { wfConnected, wfReadable };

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
};

// The real calls; only in the Windows build.
Api& System();

}  // namespace netapi
