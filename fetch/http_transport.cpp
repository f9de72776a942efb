/*
 * Runs the redirect loop over the platform's single-request calls, moving url_ along so that a
 * relative location resolves against the address that sent it.
 */
#include "fetch/http_transport.h"

#include <string>
#include <utility>

bool HttpTransport::Open(const std::string& url, const Request& request) {
  too_many_redirects_ = false;
  request_ = request;
  std::string& current = url_;
  current = url;
  for (int redirects = 0;; ++redirects) {
    if (cancel_) return false;
    if (!OpenOnce(current)) return false;
    if (!IsFollowedRedirect(Status())) return true;
    const std::string location = Location();
    // A redirect that names no place is the answer itself.
    if (location.empty()) return true;
    // Ten redirects mean eleven requests: the eleventh may still answer, and only a redirect from
    // it fails.
    if (redirects == kMaxRedirects) {
      too_many_redirects_ = true;
      return false;
    }
    std::string next;
    if (!ResolveLocation(current, location, next)) return false;
    current = std::move(next);
  }
}

const std::string& HttpTransport::Url() const { return url_; }

HttpTransport::Failure HttpTransport::LastFailure() const {
  // After one redirect too many the client's own last call had succeeded, so only the flag tells.
  return too_many_redirects_ ? Failure::TooManyRedirects : ClientFailure();
}
