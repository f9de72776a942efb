#include "documents/document_writer.h"

#include <cstring>
#include <vector>

#include "documents/document_file.h"
#include "documents/placeholders.h"
#include "engine/headline.h"
#include "engine/site.h"

namespace {

struct CompiledTemplate {
  explicit CompiledTemplate(const DocumentTemplate& style) {
    for (int i = 0; i < DocumentTemplate::kSectionCount; ++i) {
      sections[static_cast<std::size_t>(i)] = CompileSection(style.section(i));
    }
  }
  const CompiledSection& operator[](DocumentTemplate::Section index) const {
    return sections[static_cast<std::size_t>(index)];
  }
  CompiledSection sections[DocumentTemplate::kSectionCount];
};

// Two passes over the sites: the exact size first, so the document grows in one step.
void AppendSites(std::string& out, const CompiledTemplate& style, const ItemCollections::SiteList& sites,
                 std::time_t now) {
  const auto section_of = [&](const Headline& headline) -> const CompiledSection& {
    return style[headline.IsRead ? DocumentTemplate::OldHeadline : DocumentTemplate::NewHeadline];
  };
  std::size_t size = out.size();
  for (const auto& site : sites) {
    const PlaceholderContext of_site{site.get(), nullptr, now};
    size += SectionSize(style[DocumentTemplate::SiteHeading], of_site);
    for (const Headline& headline : site->Headlines) {
      if (headline.Text.empty()) continue;
      size += SectionSize(section_of(headline), PlaceholderContext{site.get(), &headline, now});
    }
    size += SectionSize(style[DocumentTemplate::SiteClosing], of_site);
  }
  out.reserve(size + SectionSize(style[DocumentTemplate::Closing], PlaceholderContext{nullptr, nullptr, now}));

  for (const auto& site : sites) {
    const PlaceholderContext of_site{site.get(), nullptr, now};
    AppendSection(out, style[DocumentTemplate::SiteHeading], of_site);
    for (const Headline& headline : site->Headlines) {
      if (headline.Text.empty()) continue;
      AppendSection(out, section_of(headline), PlaceholderContext{site.get(), &headline, now});
    }
    AppendSection(out, style[DocumentTemplate::SiteClosing], of_site);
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

void ExpandPlaceholders(std::string& out, std::string_view section, const Site* site, const Headline* headline,
                        std::time_t now) {
  AppendSection(out, CompileSection(section), PlaceholderContext{site, headline, now});
}

std::string BuildDocument(const DocumentTemplate& style, const ItemCollections::SiteList& sites, std::time_t now) {
  const CompiledTemplate compiled(style);
  const PlaceholderContext outside{nullptr, nullptr, now};
  std::string document;
  AppendSection(document, compiled[DocumentTemplate::Heading], outside);
  AppendSites(document, compiled, sites, now);
  AppendSection(document, compiled[DocumentTemplate::Closing], outside);
  return document;
}

DocumentWriteResult WriteDocument(OutputFile& file, ItemCollections& collections, std::string* why) {
  if (!ResolveStyleForWriting(file, collections.Templates())) return DocumentWriteResult::NoTemplates;
  const CompiledTemplate style(*file.Style);
  const std::time_t now = std::time(nullptr);
  const PlaceholderContext outside{nullptr, nullptr, now};

  std::string document;
  AppendSection(document, style[DocumentTemplate::Heading], outside);
  {
    const ItemCollections::LockedSites sites = collections.Sites();
    AppendSites(document, style, *sites, now);
  }
  AppendSection(document, style[DocumentTemplate::Closing], outside);

  switch (ReplaceDocumentFile(file.File, document, why)) {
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
