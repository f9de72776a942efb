#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// A port on 127.0.0.1 that refuses every connection for as long as the object lives: its
// socket is bound there and never listens, so no server of this or another test can be
// given the port meanwhile (a closed server's port can be).
class RefusingAddress {
 public:
  RefusingAddress();
  ~RefusingAddress();
  RefusingAddress(const RefusingAddress&) = delete;
  RefusingAddress& operator=(const RefusingAddress&) = delete;

  // False when the socket could not be bound; tests should fail then.
  bool Bound() const { return port_ != 0; }
  std::uint16_t Port() const { return port_; }
  // "http://127.0.0.1:<port>" followed by |target|.
  std::string Url(std::string_view target) const;

 private:
  std::uintptr_t socket_;
  std::uint16_t port_ = 0;
};
