#pragma once

#include <memory>

// Ctrl+C asks a run to stop while this lives (also SIGTERM elsewhere; Ctrl+Break and the
// console's closing on Windows), and a closed stderr cannot end it in the middle of a
// save. The run looks at Arrived between results and, once asked, stops its downloads,
// keeps what finished and saves. One at a time.
class StopRequest {
 public:
  StopRequest();
  ~StopRequest();
  StopRequest(const StopRequest&) = delete;
  StopRequest& operator=(const StopRequest&) = delete;

  // False when it could not be set up.
  bool ok() const;
  // True once asked; stays true.
  bool Arrived() const;

 private:
  struct Platform;
  std::unique_ptr<Platform> platform_;
};
