// The sweep test's child: a writer at work until it is killed. It opens a temporary file
// for TARGET, writes to it, prints that file's path and waits.
//   tarvo_holding_writer TARGET

#include <chrono>
#include <cstdio>
#include <thread>

#include "files/atomic_file_writer.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fputs("usage: tarvo_holding_writer TARGET\n", stderr);
    return 2;
  }
  AtomicFileWriter writer;
  if (!writer.Open(argv[1]) || !writer.Write("still being written")) return 1;
  std::printf("%s\n", writer.TemporaryPath().c_str());
  std::fflush(stdout);
  // Bounded, in case the test that should kill it is gone.
  std::this_thread::sleep_for(std::chrono::minutes(2));
  return 0;
}
