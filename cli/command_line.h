#pragma once

#include <string>

#include <CLI/CLI.hpp>

// A command (or verb) whose --help prints |usage| exactly, and whose usage errors repeat
// it on stderr after the message.
CLI::App* AddCommand(CLI::App& parent, const std::string& name, const std::string& summary, const std::string& usage);
