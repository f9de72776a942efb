#pragma once

// A unit of work the check queue runs on its worker thread.
class Runnable {
 public:
  virtual ~Runnable() = default;
  virtual void Run() {}

 protected:
  Runnable() = default;
  Runnable(const Runnable&) = default;
  Runnable& operator=(const Runnable&) = default;
};
