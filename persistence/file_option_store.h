#pragma once

#include <string>
#include <string_view>

#include "persistence/option_store.h"

// The options in an INI-style text file, one "Name=value" line for each name under a
// "[Tarvo Brindlewick]" heading:
//
//   Timer Enabled=0 | 1        Auto Save=0 | 1
//   Timer Interval=<0 to 4294967295>        View Mode=<-2147483648 to 2147483647>
//   Execute=<the command, escaped>
//   Warn After Failures=<0 to 4294967295>   Notify New Headlines=0 | 1
//
// Execute holds any bytes: a backslash is written "\\", a line feed "\n", a carriage
// return "\r" and a zero byte "\0"; every other byte stands as it is. A backslash before
// any other character is read as itself. Names are matched exactly (blanks around them
// ignored); numbers may have blanks around them; the Execute value is taken verbatim
// after the "=". Lines that are empty, start with ';', '#' or '[', or name nothing known
// are ignored; a later line wins. A number that does not fit its field leaves the field.
class FileOptionStore : public OptionStore {
 public:
  explicit FileOptionStore(std::string path);

  // A missing file reads as no values (true); an unreadable one gives false.
  bool Load(Options& options) override;
  // Creates the folder when needed and replaces the file whole, with the values of
  // |which| from |options| and the others as the file held them, unless it already
  // holds exactly what would be written.
  bool Save(const Options& options, OptionFields which) override;

  const std::string& path() const { return path_; }

  // $XDG_CONFIG_HOME/tarvo/options.ini when that is an absolute path, else
  // HOME/.config/tarvo/options.ini; empty when neither is known.
  static std::string UserFilePath(const char* xdg_config_home, const char* home);

  static std::string EncodeText(std::string_view bytes);
  static std::string DecodeText(std::string_view text);

 private:
  std::string path_;
};
