#include "fetch/http_session.h"

#include <mutex>

#include "fetch/http_transport.h"

namespace {

// Never destroyed: site objects may outlive static destruction.
struct Uses {
  std::mutex mutex;
  long count = 0;
};

Uses& TheUses() {
  static Uses* const uses = new Uses;
  return *uses;
}

}  // namespace

HttpSessionUse::HttpSessionUse() {
  Uses& uses = TheUses();
  std::lock_guard lock(uses.mutex);
  ++uses.count;
}

// Closing under the lock keeps a site that is being created meanwhile from finding the
// old session half closed.
HttpSessionUse::~HttpSessionUse() {
  Uses& uses = TheUses();
  std::lock_guard lock(uses.mutex);
  if (--uses.count == 0) HttpTransport::CloseSession();
}

long HttpSessionUse::Count() {
  Uses& uses = TheUses();
  std::lock_guard lock(uses.mutex);
  return uses.count;
}
