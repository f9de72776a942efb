/*
 * Moving and destroying a writer hand over or clean up its open temporary file, so that one writer
 * at a time owns the handle.
 */
#include "persistence/atomic_file_writer.h"

#include <utility>

AtomicFileWriter::AtomicFileWriter(AtomicFileWriter&& other) noexcept
    : target_(std::move(other.target_)),
      temporary_(std::move(other.temporary_)),
      handle_(other.handle_),
      failed_(other.failed_),
      target_mode_(other.target_mode_) {
  other.handle_ = kNoHandle;
}

AtomicFileWriter& AtomicFileWriter::operator=(AtomicFileWriter&& other) noexcept {
  if (this != &other) {
    // Closes and removes this writer's own unfinished temporary file before its handle and path
    // are overwritten.
    Abandon();
    target_ = std::move(other.target_);
    temporary_ = std::move(other.temporary_);
    handle_ = other.handle_;
    failed_ = other.failed_;
    target_mode_ = other.target_mode_;
    other.handle_ = kNoHandle;
  }
  return *this;
}

AtomicFileWriter::~AtomicFileWriter() { Abandon(); }
