#include "tests/support/refusing_address.h"

#ifdef _WIN32
#include <winsock2.h>
#include <ws2tcpip.h>
#else
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#endif

namespace {

constexpr std::uintptr_t kNoSocket = ~std::uintptr_t{0};

#ifdef _WIN32
struct WinsockUse {
  WinsockUse() {
    WSADATA data;
    WSAStartup(MAKEWORD(2, 2), &data);
  }
  ~WinsockUse() { WSACleanup(); }
};
SOCKET Native(std::uintptr_t socket) { return static_cast<SOCKET>(socket); }
void CloseSocket(std::uintptr_t socket) { closesocket(Native(socket)); }
std::uintptr_t OpenSocket() {
  const SOCKET native = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  if (native == INVALID_SOCKET) return kNoSocket;
  // Windows lets a socket that asks for reuse bind a port already bound; this one may not be shared.
  BOOL exclusive = TRUE;
  setsockopt(native, SOL_SOCKET, SO_EXCLUSIVEADDRUSE, reinterpret_cast<const char*>(&exclusive), sizeof exclusive);
  return static_cast<std::uintptr_t>(native);
}
#else
struct WinsockUse {
  WinsockUse() {}  // nothing to start on POSIX
};
int Native(std::uintptr_t socket) { return static_cast<int>(socket); }
void CloseSocket(std::uintptr_t socket) { close(Native(socket)); }
// Without SO_REUSEADDR: no other socket can bind the port while this one holds it.
std::uintptr_t OpenSocket() {
  const int native = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  return native < 0 ? kNoSocket : static_cast<std::uintptr_t>(native);
}
#endif

}  // namespace

RefusingAddress::RefusingAddress() : socket_(kNoSocket) {
  static WinsockUse winsock;  // once for the whole test run
  const std::uintptr_t socket = OpenSocket();
  if (socket == kNoSocket) return;
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = 0;
  socklen_t length = sizeof address;
  if (bind(Native(socket), reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      getsockname(Native(socket), reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    CloseSocket(socket);
    return;
  }
  socket_ = socket;
  port_ = ntohs(address.sin_port);
}

RefusingAddress::~RefusingAddress() {
  if (socket_ != kNoSocket) CloseSocket(socket_);
}

std::string RefusingAddress::Url(std::string_view target) const {
  return "http://127.0.0.1:" + std::to_string(port_) + std::string(target);
}
