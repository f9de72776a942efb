/*
 * Reads and writes the options as lines of text. Load splits the file into names and values and
 * sets the fields it recognises; Save loads the current file, lays the chosen fields over it,
 * rebuilds the whole text and replaces the file only if the bytes differ. EncodeText and
 * DecodeText keep the command on one line between the two.
 */
#include "persistence/file_option_store.h"

#include <charconv>
#include <cstdint>
#include <limits>

#include "files/atomic_file_writer.h"
#include "files/file_operations.h"
#include "persistence/options.h"

namespace {

// Load skips this line, as it skips any that starts with '['.
constexpr std::string_view kHeading = "[Tarvo Brindlewick]";

// Returns a view into the same text, so it lives no longer than that text.
std::string_view Trim(std::string_view text) {
  const auto blank = [](char c) { return c == ' ' || c == '\t'; };
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  return text;
}

// The whole trimmed text as a number of type T, or nothing.
template <typename T>
bool ParseNumber(std::string_view text, T& value) {
  text = Trim(text);
  // from_chars does not accept a leading plus sign.
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty()) return false;
  T parsed{};
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), parsed);
  // Text left over or a number too large for T is refused: "12x" stops at the x and fails. value
  // is set only after this test, so a bad line leaves the option as it was.
  if (error != std::errc() || end != text.data() + text.size()) return false;
  value = parsed;
  return true;
}

// Takes 0 to 255, where anything but 0 means on: "2" sets the flag, while "256" leaves it
// unchanged.
bool ParseFlag(std::string_view text, bool& flag) {
  unsigned int value = 0;
  if (!ParseNumber(text, value) || value > std::numeric_limits<unsigned char>::max()) return false;
  flag = value != 0;
  return true;
}

// Empty for a bare file name and for a file in the root, which tells Save that there is no folder
// to make.
std::string FolderOf(const std::string& path) {
  const std::size_t slash = path.find_last_of("/\\");
  return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

}  // namespace

FileOptionStore::FileOptionStore(std::string path) : path_(std::move(path)) {}

std::string FileOptionStore::UserFilePath(const char* xdg_config_home, const char* home) {
  std::string folder;
  // A relative or empty value is passed over in favour of the home folder.
  if (xdg_config_home != nullptr && xdg_config_home[0] == '/') {
    folder = xdg_config_home;
  } else if (home != nullptr && home[0] != '\0') {
    folder = home;
    // Adds a slash only where one is missing, so "/home/u" and "/home/u/" both lead to
    // "/home/u/.config".
    if (folder.back() != '/') folder += '/';
    folder += ".config";
  } else {
    return {};
  }
  if (folder.back() != '/') folder += '/';
  return folder + "tarvo/options.ini";
}

// A raw line feed would end the line when Load splits the file. Backslashes are doubled so that
// the typed characters "\n" in a path such as "C:\new" do not come back as a line feed.
std::string FileOptionStore::EncodeText(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (const char c : bytes) {
    switch (c) {
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\0': break;  // no string holds one
      default: out += c;
    }
  }
  return out;
}

std::string FileOptionStore::DecodeText(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  // A zero byte, written as "\\0" or as itself, is dropped: a command line with one
  // would end there, and no string of the program holds one.
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\0') continue;
    // A backslash at the very end has no partner and stands for itself.
    if (text[i] != '\\' || i + 1 == text.size()) {
      out += text[i];
      continue;
    }
    switch (text[i + 1]) {
      case '\\': out += '\\'; break;
      case 'n': out += '\n'; break;
      case 'r': out += '\r'; break;
      case '0': break;
      default: out += '\\'; continue;  // the next character is read on its own
    }
    // Steps over the second character of the pair. The default case skips this step through its
    // continue, so only the backslash is used up there.
    ++i;
  }
  return out;
}

bool FileOptionStore::Load(Options& options) {
  std::string contents;
  switch (ReadFileContents(path_, contents)) {
    case FileReadResult::Read: break;
    case FileReadResult::Missing: contents.clear(); break;  // no file yet: no values
    case FileReadResult::Unreadable: return false;
  }
  // Execute alone is reset, so a file without that line means an empty command; other fields
  // missing from the file keep the caller's values. An unreadable file returns earlier and changes
  // nothing.
  options.Execute.clear();
  std::string_view rest = contents;
  while (!rest.empty()) {
    const std::size_t newline = rest.find('\n');
    std::string_view line = rest.substr(0, newline);
    // Without a line feed this was the last line, and an empty rest ends the loop.
    rest = newline == std::string_view::npos ? std::string_view() : rest.substr(newline + 1);
    // A carriage return inside the command is stored escaped, so a raw one here belongs to the
    // line ending.
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);  // written on Windows
    const std::size_t equals = line.find('=');
    if (equals == std::string_view::npos) continue;
    // Tested on the trimmed line, so an indented comment that contains '=' is still skipped.
    const std::string_view start = Trim(line);
    if (start.empty() || start.front() == ';' || start.front() == '#' || start.front() == '[') continue;
    const std::string_view name = Trim(line.substr(0, equals));
    // Split at the first '=' and left untrimmed: "Execute= a=b" gives " a=b".
    const std::string_view value = line.substr(equals + 1);
    if (name == "Timer Enabled") {
      // The result is ignored on purpose here and below: a value that does not parse leaves the
      // field alone.
      ParseFlag(value, options.TimerEnabled);
    } else if (name == "Auto Save") {
      ParseFlag(value, options.AutoSave);
    } else if (name == "Timer Interval") {
      ParseNumber(value, options.TimerInterval);
    } else if (name == "View Mode") {
      ParseNumber(value, options.ViewMode);
    } else if (name == "Execute") {
      options.Execute = DecodeText(value);
    } else if (name == "Warn After Failures") {
      ParseNumber(value, options.WarnAfterFailures);
    } else if (name == "Notify New Headlines") {
      ParseFlag(value, options.NotifyNewHeadlines);
    }
  }
  return true;
}

bool FileOptionStore::Save(const Options& chosen, OptionFields which) {
  // What another process saved meanwhile stays, unless this one changed it too.
  Options options;
  // Stops when the file exists but cannot be read, rather than replacing values it could not see.
  if (!Load(options)) return false;
  if (which[static_cast<std::size_t>(OptionField::TimerEnabled)]) options.TimerEnabled = chosen.TimerEnabled;
  if (which[static_cast<std::size_t>(OptionField::AutoSave)]) options.AutoSave = chosen.AutoSave;
  if (which[static_cast<std::size_t>(OptionField::TimerInterval)]) options.TimerInterval = chosen.TimerInterval;
  if (which[static_cast<std::size_t>(OptionField::ViewMode)]) options.ViewMode = chosen.ViewMode;
  if (which[static_cast<std::size_t>(OptionField::Execute)]) options.Execute = chosen.Execute;
  if (which[static_cast<std::size_t>(OptionField::WarnAfterFailures)]) {
    options.WarnAfterFailures = chosen.WarnAfterFailures;
  }
  if (which[static_cast<std::size_t>(OptionField::NotifyNewHeadlines)]) {
    options.NotifyNewHeadlines = chosen.NotifyNewHeadlines;
  }
  // The text is built from the known names alone, so comments and unknown lines of the old file do
  // not survive a rewrite. The names must match those Load compares, letter for letter.
  std::string text;
  text += kHeading;
  text += '\n';
  text += "Timer Enabled=";
  text += options.TimerEnabled ? '1' : '0';
  text += "\nAuto Save=";
  text += options.AutoSave ? '1' : '0';
  text += "\nTimer Interval=" + std::to_string(options.TimerInterval);
  text += "\nView Mode=" + std::to_string(options.ViewMode);
  text += "\nExecute=" + EncodeText(options.Execute);
  text += "\nWarn After Failures=" + std::to_string(options.WarnAfterFailures);
  text += "\nNotify New Headlines=";
  text += options.NotifyNewHeadlines ? '1' : '0';
  text += '\n';
  // Every save of the settings comes here: a file that already holds these bytes is left
  // alone, which spares its flush to disk and its folder's.
  std::string stored;
  if (ReadFileContents(path_, stored) == FileReadResult::Read && stored == text) return true;
  const std::string folder = FolderOf(path_);
  if (!folder.empty() && !MakeDirectories(folder)) return false;
  AtomicFileWriter file;
  // Each step runs only when the one before it succeeded, and the save counts only once Commit
  // has.
  return file.Open(path_) && file.Write(text) && file.Commit();
}
