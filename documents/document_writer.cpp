#include "documents/document_writer.h"

#include <cstring>
#include <vector>

#include "base/legacy_text.h"
#include "documents/document_file.h"
#include "engine/headline.h"
#include "engine/site.h"

namespace {

enum class PieceKind : unsigned char { Literal, SiteName, LastChecked, LinkUrl, HeadlineText };

struct Piece {
  PieceKind kind;
  std::string_view literal;  // PieceKind::Literal only
};

// A section cut once into literal runs and placeholders, so that a section copied for
// every headline of every site is not scanned again each time.
using CompiledSection = std::vector<Piece>;

PieceKind PlaceholderKind(char letter) {
  switch (letter) {
    case 't': return PieceKind::SiteName;
    case 'u': return PieceKind::LastChecked;
    case 'l': return PieceKind::LinkUrl;
    case 'h': return PieceKind::HeadlineText;
    default: return PieceKind::Literal;
  }
}

CompiledSection Compile(std::string_view section) {
  CompiledSection pieces;
  std::size_t literal_start = 0;
  std::size_t at = 0;
  while (at < section.size()) {
    const void* found = std::memchr(section.data() + at, '%', section.size() - at);
    if (found == nullptr) break;
    const std::size_t percent = static_cast<std::size_t>(static_cast<const char*>(found) - section.data());
    if (percent + 1 >= section.size()) break;  // a last percent sign is an ordinary character
    const PieceKind kind = PlaceholderKind(section[percent + 1]);
    if (kind != PieceKind::Literal) {
      if (percent > literal_start) {
        pieces.push_back({PieceKind::Literal, section.substr(literal_start, percent - literal_start)});
      }
      pieces.push_back({kind, {}});
      literal_start = percent + 2;
    }
    // Any other pair stays as it is, and its second character never starts a placeholder.
    at = percent + 2;
  }
  if (literal_start < section.size()) pieces.push_back({PieceKind::Literal, section.substr(literal_start)});
  return pieces;
}

std::string_view Value(PieceKind kind, const Site* site, const Headline* headline) {
  switch (kind) {
    case PieceKind::SiteName: return site != nullptr ? std::string_view(site->Name) : std::string_view();
    case PieceKind::LastChecked: return site != nullptr ? std::string_view(site->LastChecked) : std::string_view();
    case PieceKind::LinkUrl: return site != nullptr ? std::string_view(site->LinkUrl) : std::string_view();
    case PieceKind::HeadlineText: return headline != nullptr ? std::string_view(headline->Text) : std::string_view();
    case PieceKind::Literal: break;
  }
  return {};
}

std::size_t ExpandedSize(const CompiledSection& pieces, const Site* site, const Headline* headline) {
  std::size_t size = 0;
  for (const Piece& piece : pieces) {
    size += piece.kind == PieceKind::Literal ? piece.literal.size() : Value(piece.kind, site, headline).size();
  }
  return size;
}

void Append(std::string& out, const CompiledSection& pieces, const Site* site, const Headline* headline) {
  for (const Piece& piece : pieces) {
    out.append(piece.kind == PieceKind::Literal ? piece.literal : Value(piece.kind, site, headline));
  }
}

struct CompiledTemplate {
  explicit CompiledTemplate(const DocumentTemplate& style) {
    for (int i = 0; i < DocumentTemplate::kSectionCount; ++i) sections[static_cast<std::size_t>(i)] = Compile(style.section(i));
  }
  const CompiledSection& operator[](DocumentTemplate::Section index) const {
    return sections[static_cast<std::size_t>(index)];
  }
  CompiledSection sections[DocumentTemplate::kSectionCount];
};

// Two passes over the sites: the exact size first, so the document grows in one step.
void AppendSites(std::string& out, const CompiledTemplate& style, const ItemCollections::SiteList& sites) {
  std::size_t size = out.size();
  for (const auto& site : sites) {
    size += ExpandedSize(style[DocumentTemplate::SiteHeading], site.get(), nullptr);
    for (const Headline& headline : site->Headlines) {
      if (headline.Text.empty()) continue;
      size += ExpandedSize(style[headline.IsRead ? DocumentTemplate::OldHeadline : DocumentTemplate::NewHeadline],
                           site.get(), &headline);
    }
    size += ExpandedSize(style[DocumentTemplate::SiteClosing], site.get(), nullptr);
  }
  out.reserve(size + ExpandedSize(style[DocumentTemplate::Closing], nullptr, nullptr));

  for (const auto& site : sites) {
    Append(out, style[DocumentTemplate::SiteHeading], site.get(), nullptr);
    for (const Headline& headline : site->Headlines) {
      if (headline.Text.empty()) continue;
      Append(out, style[headline.IsRead ? DocumentTemplate::OldHeadline : DocumentTemplate::NewHeadline], site.get(),
             &headline);
    }
    Append(out, style[DocumentTemplate::SiteClosing], site.get(), nullptr);
  }
}

// The position of |file|'s style, searched from the last template; the first template
// when it has gone. False with no templates at all, leaving the style as it was.
bool ResolveStyleForWriting(OutputFile& file, const ItemCollections::TemplateList& templates) {
  for (std::size_t i = templates.size(); i-- > 0;) {
    if (file.Style != nullptr && templates[i].get() == file.Style) {
      file.StyleIndex = static_cast<std::int32_t>(i);
      return true;
    }
  }
  if (templates.empty()) return false;
  file.StyleIndex = 0;
  file.Style = templates.front().get();
  return true;
}

}  // namespace

void ExpandPlaceholders(std::string& out, std::string_view section, const Site* site, const Headline* headline) {
  Append(out, Compile(section), site, headline);
}

std::string BuildDocument(const DocumentTemplate& style, const ItemCollections::SiteList& sites) {
  const CompiledTemplate compiled(style);
  std::string document;
  Append(document, compiled[DocumentTemplate::Heading], nullptr, nullptr);
  AppendSites(document, compiled, sites);
  Append(document, compiled[DocumentTemplate::Closing], nullptr, nullptr);
  return document;
}

DocumentWriteResult WriteDocument(OutputFile& file, ItemCollections& collections, std::string* why) {
  if (!ResolveStyleForWriting(file, collections.Templates())) return DocumentWriteResult::NoTemplates;
  const CompiledTemplate style(*file.Style);

  std::string document;
  Append(document, style[DocumentTemplate::Heading], nullptr, nullptr);
  {
    const ItemCollections::LockedSites sites = collections.Sites();
    AppendSites(document, style, *sites);
  }
  Append(document, style[DocumentTemplate::Closing], nullptr, nullptr);

  // A path stored in the legacy code page names the file it named when stored.
  switch (ReplaceDocumentFile(LegacyTextAsUtf8(file.File), document, why)) {
    case DocumentFileResult::Written: return DocumentWriteResult::Written;
    case DocumentFileResult::CannotCreate: return DocumentWriteResult::CannotCreate;
    case DocumentFileResult::WriteFailed: break;
  }
  return DocumentWriteResult::WriteFailed;
}

std::size_t WriteAllDocuments(ItemCollections& collections, std::vector<DocumentFailure>* failures) {
  std::size_t written = 0;
  for (const auto& file : collections.OutputFiles()) {
    std::string why;
    const DocumentWriteResult result = WriteDocument(*file, collections, &why);
    if (result == DocumentWriteResult::Written) {
      ++written;
    } else if (failures != nullptr && result != DocumentWriteResult::NoTemplates) {
      failures->push_back({file->File, why});
    }
  }
  return written;
}
