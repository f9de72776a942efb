#pragma once

// POSIX only: the owner of a file descriptor.

#include <unistd.h>

#include "base/unique_handle.h"

struct FileDescriptorTraits {
  using Handle = int;
  static Handle Invalid() noexcept { return -1; }
  static void Close(Handle fd) noexcept { ::close(fd); }
};
// Closing gives no error back; where that matters (a file just written), close the
// Release()d descriptor and look at the result.
using UniqueFd = UniqueHandle<FileDescriptorTraits>;
