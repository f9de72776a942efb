#include "tests/support/refusing_address.h"

#include "tests/support/test_sockets.h"

namespace {

using test_sockets::CloseSocket;
using test_sockets::FromNative;
using test_sockets::kNoSocket;
using test_sockets::Native;

// Without SO_REUSEADDR: no other socket can bind the port while this one holds it.
std::uintptr_t OpenSocket() {
  const std::uintptr_t socket = FromNative(::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP));
#ifdef _WIN32
  // Windows lets a socket that asks for reuse bind a port already bound; this one may not be shared.
  if (socket != kNoSocket) {
    BOOL exclusive = TRUE;
    setsockopt(Native(socket), SOL_SOCKET, SO_EXCLUSIVEADDRUSE, reinterpret_cast<const char*>(&exclusive),
               sizeof exclusive);
  }
#endif
  return socket;
}

}  // namespace

RefusingAddress::RefusingAddress() : socket_(kNoSocket) {
  test_sockets::StartSockets();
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
