#pragma once

#include <array>
#include <string>

#include <CLI/CLI.hpp>

// A command (or verb) whose --help prints |usage| exactly, and whose usage errors repeat
// it on stderr after the message.
CLI::App* AddCommand(CLI::App& parent, const std::string& name, const std::string& summary, const std::string& usage);

// Options of the native build that the Windows build lacks, since they need libcurl (a
// CA file, HTTP/2, ...), as "COMMAND --OPTION  what it does"; the Windows build's help
// lists them. Add each such option here, and leave it out of the Windows build.
inline constexpr std::array<const char*, 1> kNativeOnlyOptions{
    "run --ca-file FILE  trust the certificates in FILE (PEM) for https, as for a private server",
};
