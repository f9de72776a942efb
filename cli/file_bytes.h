#pragma once

#include <optional>
#include <string>

// The bytes of a file exactly as stored, or nothing when it cannot be read.
std::optional<std::string> ReadFileBytes(const std::string& path);
