/*
 * Works out the paths an output file writes to. PlanDocuments converts the stored path to UTF-8
 * and, when it holds the marker, puts each site's SafeFileName in its place, numbering a path that
 * this plan already uses. DocumentFolder reads the folder from the same converted path. A plan
 * points at the sites without owning them, so it must not outlive them.
 */
#include "documents/document_paths.h"

#include <set>

#include "base/case_fold.h"
#include "base/legacy_text.h"
#include "base/utf8.h"
#include "documents/output_file.h"
#include "engine/site.h"

namespace {

constexpr std::size_t kMaxNameBytes = 120;

// Path separators and the characters Windows forbids in names are left out, so a site's name
// cannot add a folder to the path.
bool IsKeptAscii(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_' ||
         c == '.' || c == ' ';
}

// Letters and digits of other scripts are kept; what only shapes or separates text
// (controls, the no-break space, zero-width and direction marks, line separators, the
// byte-order mark) is not.
bool IsKeptNonAscii(char32_t c) {
  if (c < 0xA1) return false;
  if (c == 0xAD || c == 0x061C || c == 0x180E || c == 0xFEFF) return false;
  if (c >= 0x2000 && c <= 0x200F) return false;
  if (c >= 0x2028 && c <= 0x202F) return false;
  if (c >= 0x205F && c <= 0x206F) return false;
  // This takes in everything beyond U+FFFF as well, so an emoji such as U+1F600 becomes one "_".
  if (c >= 0xFFF0) return false;
  return true;
}

bool IsDeviceName(std::string_view name) {
  // Windows reserves a device name even with an extension, so "con.txt" is judged by "con".
  const std::string_view stem = name.substr(0, name.find('.'));
  static constexpr std::string_view kDevices[] = {"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$"};
  for (std::string_view device : kDevices) {
    if (CaseFoldCompare(stem, device) == 0) return true;
  }
  if (stem.size() == 4 &&
      (CaseFoldCompare(stem.substr(0, 3), "COM") == 0 || CaseFoldCompare(stem.substr(0, 3), "LPT") == 0)) {
    return stem[3] >= '0' && stem[3] <= '9';
  }
  return false;
}

std::string ReplaceMarker(std::string_view path, std::string_view name) {
  std::string out;
  for (std::size_t at = 0;;) {
    // The search runs over the path and not over the result, so inserted names are not scanned for
    // markers; each marker in the path is replaced.
    const std::size_t found = path.find(kSitePathMarker, at);
    out.append(path.substr(at, found == std::string_view::npos ? std::string_view::npos : found - at));
    if (found == std::string_view::npos) return out;
    out.append(name);
    at = found + kSitePathMarker.size();
  }
}

std::string FoldedForComparison(const std::string& path) {
  std::string folded = path;
  for (char& c : folded) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return folded;
}

}  // namespace

std::string SafeFileName(std::string_view name) {
  std::string safe;
  for (std::size_t at = 0; at < name.size();) {
    const Utf8Step step = NextUtf8(name, at);
    std::size_t length = step.length;
    if (step.code_point < 0x80 && step.valid) {
      safe.push_back(IsKeptAscii(name[at]) ? name[at] : '_');
    } else if (step.valid && IsKeptNonAscii(step.code_point)) {
      // A character that would cross the limit is left out whole, so no UTF-8 sequence is cut: at
      // 119 bytes, a two-byte letter ends the name.
      if (safe.size() + length > kMaxNameBytes) break;
      safe.append(name.substr(at, length));
    } else {
      safe.push_back('_');
    }
    at += length;
    if (safe.size() >= kMaxNameBytes) break;
  }
  if (safe.size() > kMaxNameBytes) safe.resize(kMaxNameBytes);
  while (!safe.empty() && (safe.back() == '.' || safe.back() == ' ')) safe.pop_back();
  // Trailing dots and blanks are already gone here, so "..." is empty by now and becomes "site",
  // while ".a." becomes "_a".
  std::size_t leading = 0;
  while (leading < safe.size() && (safe[leading] == '.' || safe[leading] == ' ')) safe[leading++] = '_';
  if (safe.empty()) safe = "site";
  // Tested after the trimming, because only that turns "NUL." into the device name "NUL", which
  // then becomes "_NUL".
  if (IsDeviceName(safe)) safe.insert(safe.begin(), '_');
  return safe;
}

bool WritesOnePerSite(const OutputFile& file) { return file.File.find(kSitePathMarker) != std::string::npos; }

std::string DocumentFolder(const OutputFile& file) {
  const std::string stored = LegacyTextAsUtf8(file.File);
  const std::string_view path(stored);
  const std::size_t marker = path.find(kSitePathMarker);
  // With a marker, the search goes backwards from it, so folders that depend on the site are left
  // out: "out/%{site}/index.html" gives "out".
  const std::size_t slash =
      path.find_last_of("/\\", marker == std::string_view::npos ? std::string_view::npos : marker);
  return slash == std::string_view::npos ? std::string() : std::string(path.substr(0, slash));
}

std::vector<PlannedDocument> PlanDocuments(const OutputFile& file, const ItemCollections::SiteList& sites) {
  // A path or a name stored in the legacy code page names the file it named when stored.
  const std::string pattern = LegacyTextAsUtf8(file.File);
  if (!WritesOnePerSite(file)) return {PlannedDocument{pattern, nullptr}};
  std::vector<PlannedDocument> planned;
  planned.reserve(sites.size());
  std::set<std::string> taken;
  for (const auto& site : sites) {
    const std::string name = SafeFileName(LegacyTextAsUtf8(site->Name));
    std::string path = ReplaceMarker(pattern, name);
    // insert fails while the folded path is taken, so the number rises until one is free. With
    // "%{site}.xml", the sites "News" and "news" give "News.xml" and "news (2).xml". The earlier
    // site in the list keeps the plain path, so reordering sites can change which file each one
    // gets.
    for (int n = 2; !taken.insert(FoldedForComparison(path)).second; ++n) {
      path = ReplaceMarker(pattern, name + " (" + std::to_string(n) + ")");
    }
    planned.push_back(PlannedDocument{std::move(path), site.get()});
  }
  return planned;
}
