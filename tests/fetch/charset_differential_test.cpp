// The pages of tests/data/charsets, decoded by this build, against the text the web's
// encoding standard gives for them (written beside them by make_pages.py), where the
// stated rows of differences.tsv for this build take the place of the standard's text.
// Both builds run it over the same files, so they give the same text but for those rows;
// tests/cli/charset_builds_test.py compares the two programs directly.
#include "fetch/charset.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "base/utf8.h"

namespace {

#ifdef _WIN32
constexpr const char* kBuild = "windows";
#else
constexpr const char* kBuild = "native";
#endif

const std::filesystem::path kPages = std::filesystem::path(TARVO_TEST_DATA_DIR) / "charsets";

std::string Contents(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

std::vector<std::string> Split(const std::string& line, char separator) {
  std::vector<std::string> parts;
  std::stringstream in(line);
  for (std::string part; std::getline(in, part, separator);) parts.push_back(part);
  return parts;
}

// "U+00CA U+0304" in UTF-8.
std::string CodePoints(const std::string& written) {
  std::string out;
  for (const std::string& point : Split(written, ' ')) AppendUtf8(out, std::stoul(point.substr(2), nullptr, 16));
  return out;
}

struct StatedDifference {
  std::string page, standard, build, why;
};

// The rows of differences.tsv that name this build.
std::vector<StatedDifference> StatedDifferences() {
  std::vector<StatedDifference> rows;
  std::ifstream in(kPages / "differences.tsv", std::ios::binary);
  for (std::string line; std::getline(in, line);) {
    if (line.empty() || line[0] == '#') continue;
    const std::vector<std::string> cells = Split(line, '\t');
    if (cells.size() != 5) {
      ADD_FAILURE() << "a row of differences.tsv without its five cells: " << line;
      continue;
    }
    const std::vector<std::string> builds = Split(cells[1], ' ');
    if (std::find(builds.begin(), builds.end(), kBuild) == builds.end()) continue;
    rows.push_back({cells[0], CodePoints(cells[2]), CodePoints(cells[3]), cells[4]});
  }
  return rows;
}

TEST(CharsetDifferential, EveryPageDecodesAsTheStandardSaysButForTheRowsStatedForThisBuild) {
  const std::vector<StatedDifference> differences = StatedDifferences();
  std::size_t pages = 0;
  for (const auto& entry : std::filesystem::directory_iterator(kPages)) {
    if (entry.path().extension() != ".html") continue;
    const std::string name = entry.path().stem().string();
    SCOPED_TRACE(name);
    ++pages;
    const std::string page = Contents(entry.path());
    std::string expected = Contents(kPages / (name + ".utf8"));
    for (const StatedDifference& row : differences) {
      if (row.page != name) continue;
      const std::size_t at = expected.find(row.standard);
      ASSERT_NE(at, std::string::npos) << "a stated row whose text the page does not hold: " << row.why;
      expected.replace(at, row.standard.size(), row.build);
    }
    const PageCharset charset = SniffCharset(page, "");
    ASSERT_NE(charset.encoding, nullptr);
    // Each page names its own charset, by <meta> or byte-order mark.
    EXPECT_EQ(charset.encoding->name, name);
    EXPECT_EQ(DecodeToUtf8(page, charset), expected);
  }
  EXPECT_GE(pages, 14u) << "the pages of " << kPages << " are missing";
}

}  // namespace
