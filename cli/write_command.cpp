/*
 * Registers the write command's options and hands back a closure that runs Write with their
 * values. Write loads the settings under a read lock and has the documents built and written; with
 * --check each built document also passes through CheckWritten. Write failures gather in a list
 * and go to stderr at the end, while check results go to stdout. The exit code is 2 when the
 * settings cannot be used, 1 when a document was not written or did not hold up, and 0 otherwise.
 */
#include <cstdio>
#include <optional>
#include <utility>
#include <memory>
#include <string>
#include <vector>

#include "cli/command_line.h"
#include "cli/commands.h"
#include "cli/headless_settings.h"
#include "cli/readable_text.h"
#include "documents/document_check.h"
#include "documents/document_writer.h"
#include "engine/headline.h"
#include "engine/site.h"

namespace {

constexpr const char* kUsage =
    "usage: tarvo write [--settings FILE] [--check]\n"
    "\n"
    "Loads the settings and writes every output document from the sites' current\n"
    "headlines, as the program does after a check. Nothing is downloaded and the\n"
    "settings are not saved. A relative document path is taken from the current\n"
    "directory.\n"
    "\n"
    "  --settings FILE   the settings file (default: tarvo.cfg in the current directory);\n"
    "                    a backup left by an unfinished save is recovered as at start-up\n"
    "  --check           then check each document written: every one must be UTF-8, and\n"
    "                    one ending in .xml, .rss, .atom or .opml well-formed XML. Prints a\n"
    "                    line per document and, for one that is not, where and why and the\n"
    "                    headline that made it so; exits 1 when any is not\n";

// Line and column (from 1) of |offset|.
std::pair<std::size_t, std::size_t> LineAndColumn(const std::string& text, std::size_t offset) {
  std::size_t line = 1, line_start = 0;
  for (std::size_t i = 0; i < offset && i < text.size(); ++i) {
    if (text[i] == '\n') ++line, line_start = i + 1;
  }
  return {line, offset - line_start + 1};
}

// Says whether |document| holds up; false when it does not.
bool CheckWritten(const BuiltDocument& document) {
  const std::optional<DocumentProblem> problem = CheckDocument(document.Path, document.Text);
  const char* kind = IsXmlDocumentPath(document.Path) ? "well-formed XML" : "UTF-8";
  if (!problem) {
    std::printf("ok  %s: %s\n", Readable(document.Path).c_str(), kind);
    return true;
  }
  const auto [line, column] = LineAndColumn(document.Text, problem->Offset);
  std::printf("invalid  %s: %s at line %zu, column %zu\n", Readable(document.Path).c_str(), problem->What.c_str(),
              line, column);
  // Spans tie byte ranges of the text to headlines, with End excluded. A problem outside every
  // span gets no headline line.
  for (const DocumentSpan& span : document.Spans) {
    if (problem->Offset >= span.Begin && problem->Offset < span.End) {
      std::printf("  from the headline of '%s': %s\n", Readable(span.OfSite->Name).c_str(),
                  Readable(span.OfHeadline->Text, true).c_str());
      break;
    }
  }
  return false;
}

int Write(const std::string& settings, bool check) {
  HeadlessSettings headless(SettingsPaths::ForSettingsFile(settings));
  if (!headless.LockAndLoad("write", SettingsLock::Use::Read)) return 2;
  if (headless.loaded() == LoadResult::Missing) {
    std::fprintf(stderr, "tarvo write: there is no settings file '%s'\n", settings.c_str());
    return 2;
  }
  std::vector<DocumentFailure> failures;
  bool all_valid = true;
  if (check) {
    // CheckWritten stands first in the && so that it runs, and prints its line, even after an
    // earlier document has failed.
    WriteAllDocuments(headless.collections, &failures,
                      [&](const BuiltDocument& document) { all_valid = CheckWritten(document) && all_valid; });
  } else {
    WriteAllDocuments(headless.collections, &failures);
  }
  for (const DocumentFailure& failure : failures) {
    std::fprintf(stderr, "tarvo write: cannot write the document '%s': %s\n", Readable(failure.File).c_str(),
                 failure.Reason.c_str());
  }
  return failures.empty() && all_valid ? 0 : 1;
}

}  // namespace

CommandRun AddWriteCommand(CLI::App& app) {
  CLI::App* command = AddCommand(app, "write", "load the settings and write every output document", kUsage);
  // The parser keeps references to these values and fills them after this function has returned.
  // The closure copies the shared pointers, which keeps the values alive until it runs.
  auto settings = std::make_shared<std::string>("tarvo.cfg");
  auto check = std::make_shared<bool>(false);
  command->add_option("--settings", *settings);
  command->add_flag("--check", *check);
  return [=] { return Write(*settings, *check); };
}
