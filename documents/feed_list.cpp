/*
 * Builds an OPML text with one outline for each planned document whose path looks like a feed.
 * PlanDocuments supplies the paths without any text being built here, IsFeedPath filters them, and
 * FeedAddress turns each into a web or file: address. Attribute values pass through the XML form.
 */
#include "documents/feed_list.h"

#include "base/case_fold.h"
#include "base/web_address.h"
#include "documents/document_paths.h"
#include "documents/output_file.h"
#include "documents/value_forms.h"
#include "engine/site.h"

namespace {

bool IsFeedPath(std::string_view path) {
  const std::size_t dot = path.rfind('.');
  // A separator after the last dot means the dot belongs to a folder, as in out.xml/news, which
  // has no extension.
  if (dot == std::string_view::npos || path.find_first_of("/\\", dot) != std::string_view::npos) return false;
  const std::string_view extension = path.substr(dot + 1);
  return CaseFoldCompare(extension, "xml") == 0 || CaseFoldCompare(extension, "rss") == 0 ||
         CaseFoldCompare(extension, "atom") == 0;
}

bool IsAbsolutePath(std::string_view path) {
  return (!path.empty() && (path[0] == '/' || path[0] == '\\')) ||
         (path.size() >= 2 && path[1] == ':' &&
          ((path[0] >= 'a' && path[0] <= 'z') || (path[0] >= 'A' && path[0] <= 'Z')));
}

// A path as the segments of an address: '\' read as '/', each segment percent-encoded.
void AppendPathAsAddress(std::string& out, std::string_view path) {
  std::size_t start = 0;
  // Runs one step past the end so that the last segment is written too; a\b gives a, a slash, then
  // b.
  for (std::size_t at = 0; at <= path.size(); ++at) {
    if (at == path.size() || path[at] == '/' || path[at] == '\\') {
      AppendUrlForm(out, path.substr(start, at - start));
      if (at < path.size()) out.push_back('/');
      start = at + 1;
    }
  }
}

std::string FeedAddress(std::string_view path, std::string_view base_url, std::string_view folder) {
  std::string address;
  if (!base_url.empty() && !IsAbsolutePath(path)) {
    address.assign(base_url);
    // A base with or without a final slash gives the same address.
    if (address.back() != '/') address.push_back('/');
    std::string_view relative = path;
    while (relative.substr(0, 2) == "./" || relative.substr(0, 2) == ".\\") relative.remove_prefix(2);
    AppendPathAsAddress(address, relative);
    return address;
  }
  std::string_view full_view;
  const std::string full = IsAbsolutePath(path) ? std::string(path) : std::string(folder) + "/" + std::string(path);
  full_view = full;
  address = "file://";
  if (full_view.size() >= 2 && full_view[1] == ':') {
    // A drive letter keeps its colon: file:///C:/...
    address.append("/").append(full_view.substr(0, 2));
    full_view.remove_prefix(2);
  }
  AppendPathAsAddress(address, full_view);
  return address;
}

void Attribute(std::string& out, std::string_view name, std::string_view value) {
  out.append(" ").append(name).append("=\"");
  AppendXmlForm(out, value);
  out.push_back('"');
}

}  // namespace

std::string BuildFeedList(ItemCollections& collections, std::string_view base_url, std::string_view folder,
                          std::time_t now, std::size_t* count) {
  std::string opml =
      "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<opml version=\"2.0\">\n<head>\n"
      "<title>Feeds written by Tarvo Brindlewick</title>\n<dateCreated>";
  AppendRfc822Form(opml, now);
  opml.append("</dateCreated>\n</head>\n<body>\n");
  std::size_t feeds = 0;
  // Held to the end of the function, since planned.OnlySite points to a site in this list.
  const ItemCollections::LockedSites sites = collections.Sites();
  for (const auto& file : collections.OutputFiles()) {
    for (const PlannedDocument& planned : PlanDocuments(*file, *sites)) {
      if (!IsFeedPath(planned.Path)) continue;
      // A document of one site takes that site's name, so the entries of one output file can be
      // told apart.
      const std::string& title = planned.OnlySite != nullptr ? planned.OnlySite->Name : file->Name;
      opml.append("<outline type=\"rss\"");
      Attribute(opml, "text", title);
      Attribute(opml, "title", title);
      Attribute(opml, "xmlUrl", FeedAddress(planned.Path, base_url, folder));
      // The attribute is left out altogether when the site's link is not a web address.
      if (planned.OnlySite != nullptr && IsWebAddress(planned.OnlySite->LinkUrl)) {
        Attribute(opml, "htmlUrl", planned.OnlySite->LinkUrl);
      }
      opml.append("/>\n");
      ++feeds;
    }
  }
  opml.append("</body>\n</opml>\n");
  if (count != nullptr) *count = feeds;
  return opml;
}
