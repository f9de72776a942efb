#pragma once

#include <cstddef>
#include <ctime>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "documents/item_collections.h"

class Site;
struct Headline;

// How writing one output file's document ended. The program's own callers ignore it
// (a failure is silent); tests and the headless command may look at it.
enum class DocumentWriteResult {
  Written,
  NoTemplates,   // the template collection is empty: the file was not touched
  CannotCreate,  // no file can be made there, or the path is not a regular file: not touched
  WriteFailed,   // not every byte could be written: the old document is as it was
};

// A document that could not be written, and why, in a few words.
struct DocumentFailure {
  std::string File;
  std::string Reason;
};

// Appends |section| to |out| with its placeholders filled in (documents/placeholders.h). A
// null |site| or |headline| means the section has no such values: their placeholders
// produce nothing. Any other percent pair is copied unchanged; a lone percent sign at the
// end stays. |now| is the moment "%{now}" names.
void ExpandPlaceholders(std::string& out, std::string_view section, const Site* site, const Headline* headline,
                        std::time_t now = std::time(nullptr));

// The whole document for |style| over |sites| (the caller holds the data lock).
std::string BuildDocument(const DocumentTemplate& style, const ItemCollections::SiteList& sites,
                          std::time_t now = std::time(nullptr));

// Where one headline's section lies in a built document.
struct DocumentSpan {
  std::size_t Begin = 0, End = 0;
  const Site* OfSite = nullptr;
  const Headline* OfHeadline = nullptr;
};

// One document of an output file, built but not written.
struct BuiltDocument {
  std::string Path;
  std::string Text;
  std::vector<DocumentSpan> Spans;  // when asked for; they point into the collections
};

// Every document |file| writes (one, or one per site when its File holds "%{site}"), built
// from the sites under the data lock; none with no templates at all. Brings the style and
// style index together as WriteDocument does.
std::vector<BuiltDocument> BuildDocuments(OutputFile& file, ItemCollections& collections, std::time_t now,
                                          bool with_spans);

// Brings the style and style index together (an empty template collection writes
// nothing), builds the document reading the sites under the data lock, then replaces the
// file with it whole (each document of a file that writes one per site). User-interface
// thread: output files and templates are read unlocked. |why| gets the reason of the
// first document that could not be written.
DocumentWriteResult WriteDocument(OutputFile& file, ItemCollections& collections, std::string* why = nullptr);
// Every output file, in collection order; returns how many documents were written whole.
// Each document that could not be written is added to |failures| when given.
std::size_t WriteAllDocuments(ItemCollections& collections, std::vector<DocumentFailure>* failures = nullptr);
// The same, handing every document written whole, with its spans, to |visit|.
using WrittenDocumentVisitor = std::function<void(const BuiltDocument&)>;
std::size_t WriteAllDocuments(ItemCollections& collections, std::vector<DocumentFailure>* failures,
                              const WrittenDocumentVisitor& visit);
