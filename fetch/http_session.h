#pragma once

// One use of the shared internet session. Every site object holds one; when the last
// use goes away the session is closed, and the next download opens a new one. Uses may
// be taken and given back on any thread.
class HttpSessionUse {
 public:
  HttpSessionUse();
  ~HttpSessionUse();
  HttpSessionUse(const HttpSessionUse&) : HttpSessionUse() {}
  HttpSessionUse& operator=(const HttpSessionUse&) { return *this; }

  // The number of uses alive now.
  static long Count();
};
