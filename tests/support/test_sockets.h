#pragma once

// The few socket calls the test servers make that differ between Winsock and POSIX.

#include <cstdint>

#ifdef _WIN32
#include <winsock2.h>
#include <ws2tcpip.h>
#else
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#endif

namespace test_sockets {

using Socket = std::uintptr_t;
inline constexpr Socket kNoSocket = ~Socket{0};

// Winsock is started once for the whole test run; POSIX needs nothing.
inline void StartSockets() {
#ifdef _WIN32
  struct Winsock {
    Winsock() {
      WSADATA data;
      WSAStartup(MAKEWORD(2, 2), &data);
    }
    ~Winsock() { WSACleanup(); }
  };
  static Winsock winsock;
#endif
}

#ifdef _WIN32
inline SOCKET Native(Socket socket) { return static_cast<SOCKET>(socket); }
inline void CloseSocket(Socket socket) { closesocket(Native(socket)); }
#else
inline int Native(Socket socket) { return static_cast<int>(socket); }
inline void CloseSocket(Socket socket) { close(Native(socket)); }
#endif

inline Socket FromNative(auto native) {
#ifdef _WIN32
  return native == INVALID_SOCKET ? kNoSocket : static_cast<Socket>(native);
#else
  return native < 0 ? kNoSocket : static_cast<Socket>(native);
#endif
}

}  // namespace test_sockets
