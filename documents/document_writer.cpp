/*
 * Turns an output file into finished text and puts it on disk. The style is resolved to a template
 * in the collection and compiled once, then PlanDocuments tells which documents to make, and each
 * is built in memory as Heading, site blocks and Closing. BuildDocuments reads the sites under the
 * data lock and lets its guard go before WriteEach replaces files, so its own lock is not held
 * during disk writes. The public write functions share WriteEach and differ in what they collect
 * from it: a reason, a list of failures or a visit per document.
 */
#include "documents/document_writer.h"

#include <cstring>
#include <span>
#include <vector>

#include "base/legacy_text.h"
#include "documents/document_file.h"
#include "documents/document_paths.h"
#include "documents/placeholders.h"
#include "engine/headline.h"
#include "engine/site.h"

namespace {

// The pieces hold views into the template's section strings, so the template must outlive this
// object and its sections must stay unchanged meanwhile.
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
void AppendSites(std::string& out, const CompiledTemplate& style, std::span<const Site* const> sites, std::time_t now,
                 std::vector<DocumentSpan>* spans) {
  // Both passes choose the section here, so what is measured is what is appended.
  const auto section_of = [&](const Headline& headline) -> const CompiledSection& {
    return style[headline.IsRead ? DocumentTemplate::OldHeadline : DocumentTemplate::NewHeadline];
  };
  std::size_t size = out.size();
  for (const Site* site : sites) {
    const PlaceholderContext of_site{site, nullptr, now};
    size += SectionSize(style[DocumentTemplate::SiteHeading], of_site);
    for (const Headline& headline : site->Headlines) {
      // A headline without text gets no section and no span; both loops must skip it alike, or the
      // size would not match.
      if (headline.Text.empty()) continue;
      size += SectionSize(section_of(headline), PlaceholderContext{site, &headline, now});
    }
    size += SectionSize(style[DocumentTemplate::SiteClosing], of_site);
  }
  out.reserve(size + SectionSize(style[DocumentTemplate::Closing], PlaceholderContext{nullptr, nullptr, now}));

  for (const Site* site : sites) {
    const PlaceholderContext of_site{site, nullptr, now};
    AppendSection(out, style[DocumentTemplate::SiteHeading], of_site);
    for (const Headline& headline : site->Headlines) {
      if (headline.Text.empty()) continue;
      // Offsets count bytes of the whole document, with End one past the last: a 40-byte section
      // appended at 100 gives Begin 100 and End 140.
      const std::size_t begin = out.size();
      AppendSection(out, section_of(headline), PlaceholderContext{site, &headline, now});
      if (spans != nullptr) spans->push_back(DocumentSpan{begin, out.size(), site, &headline});
    }
    AppendSection(out, style[DocumentTemplate::SiteClosing], of_site);
  }
}

// Heading, the sites, Closing. A document of one site fills the Heading and the Closing
// with that site's values, so a feed of its own can carry its name.
std::string Build(const CompiledTemplate& style, std::span<const Site* const> sites, const Site* only,
                  std::time_t now, std::vector<DocumentSpan>* spans) {
  // For a document of all sites |only| is null, so site placeholders in the Heading and Closing
  // produce nothing, while %{now} still works.
  const PlaceholderContext outside{only, nullptr, now};
  std::string document;
  AppendSection(document, style[DocumentTemplate::Heading], outside);
  AppendSites(document, style, sites, now, spans);
  AppendSection(document, style[DocumentTemplate::Closing], outside);
  return document;
}

std::vector<const Site*> Pointers(const ItemCollections::SiteList& sites) {
  std::vector<const Site*> pointers;
  pointers.reserve(sites.size());
  for (const auto& site : sites) pointers.push_back(site.get());
  return pointers;
}

DocumentWriteResult ResultOf(DocumentFileResult result) {
  switch (result) {
    case DocumentFileResult::Written: return DocumentWriteResult::Written;
    case DocumentFileResult::CannotCreate: return DocumentWriteResult::CannotCreate;
    case DocumentFileResult::WriteFailed: break;
  }
  return DocumentWriteResult::WriteFailed;
}

// The position of |file|'s style, searched from the last template; the first template
// when it has gone. False with no templates at all, leaving the style as it was.
bool ResolveStyleForWriting(OutputFile& file, const ItemCollections::TemplateList& templates) {
  // StyleIndex is rewritten even when the style is found, since the template's position may differ
  // from the stored one.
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
  // The compiled pieces are views into |section|, so it must not lie inside |out|, whose buffer
  // can move as it grows.
  AppendSection(out, CompileSection(section), PlaceholderContext{site, headline, now});
}

std::string BuildDocument(const DocumentTemplate& style, const ItemCollections::SiteList& sites, std::time_t now) {
  const std::vector<const Site*> all = Pointers(sites);
  return Build(CompiledTemplate(style), all, nullptr, now, nullptr);
}

std::vector<BuiltDocument> BuildDocuments(OutputFile& file, ItemCollections& collections, std::time_t now,
                                          bool with_spans) {
  std::vector<BuiltDocument> built;
  if (!ResolveStyleForWriting(file, collections.Templates())) return built;
  const CompiledTemplate style(*file.Style);
  // The guard lives until the return, but spans keep Site and Headline pointers beyond it; a
  // caller that uses them must see that the sites have not changed since.
  const ItemCollections::LockedSites sites = collections.Sites();
  const std::vector<const Site*> all = Pointers(*sites);
  for (PlannedDocument& planned : PlanDocuments(file, *sites)) {
    BuiltDocument document;
    document.Path = std::move(planned.Path);
    // A one-element array lets a single site pass as a span, the same way as the full list.
    const Site* const only[] = {planned.OnlySite};
    const std::span<const Site* const> of = planned.OnlySite != nullptr ? std::span<const Site* const>(only)
                                                                        : std::span<const Site* const>(all);
    document.Text = Build(style, of, planned.OnlySite, now, with_spans ? &document.Spans : nullptr);
    built.push_back(std::move(document));
  }
  return built;
}

namespace {

// Writes every document of |file|; the result of the first that failed, or Written.
DocumentWriteResult WriteEach(OutputFile& file, ItemCollections& collections, std::size_t& written,
                              std::vector<DocumentFailure>* failures, std::string* first_why,
                              const WrittenDocumentVisitor* visit = nullptr) {
  // Checked here because BuildDocuments returns an empty list for this case, and the loop below
  // would then report Written.
  if (collections.Templates().empty()) return DocumentWriteResult::NoTemplates;
  DocumentWriteResult first = DocumentWriteResult::Written;
  // Spans are recorded only when there is a visitor to receive them.
  for (const BuiltDocument& document : BuildDocuments(file, collections, std::time(nullptr), visit != nullptr)) {
    std::string why;
    const DocumentWriteResult result = ResultOf(ReplaceDocumentFile(document.Path, document.Text, &why));
    if (result == DocumentWriteResult::Written) {
      ++written;
      if (visit != nullptr) (*visit)(document);
      continue;
    }
    if (failures != nullptr) failures->push_back({document.Path, why});
    // A failure does not stop the loop: later documents are still written, and only the first
    // result and reason are kept for the return.
    if (first == DocumentWriteResult::Written) {
      first = result;
      if (first_why != nullptr) *first_why = why;
    }
  }
  return first;
}

}  // namespace

DocumentWriteResult WriteDocument(OutputFile& file, ItemCollections& collections, std::string* why) {
  std::size_t written = 0;
  return WriteEach(file, collections, written, nullptr, why);
}

std::size_t WriteAllDocuments(ItemCollections& collections, std::vector<DocumentFailure>* failures) {
  std::size_t written = 0;
  // The result is dropped here; failures reach the caller through |failures| and the lower count.
  for (const auto& file : collections.OutputFiles()) WriteEach(*file, collections, written, failures, nullptr);
  return written;
}

std::size_t WriteAllDocuments(ItemCollections& collections, std::vector<DocumentFailure>* failures,
                              const WrittenDocumentVisitor& visit) {
  std::size_t written = 0;
  for (const auto& file : collections.OutputFiles()) WriteEach(*file, collections, written, failures, nullptr, &visit);
  return written;
}
