#pragma once

#include <cstddef>
#include <ctime>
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

// Brings the style and style index together (an empty template collection writes
// nothing), builds the document reading the sites under the data lock, then replaces the
// file with it whole. User-interface thread: output files and templates are read
// unlocked. |why| gets the reason when the file could not be written.
DocumentWriteResult WriteDocument(OutputFile& file, ItemCollections& collections, std::string* why = nullptr);
// Every output file, in collection order; returns how many documents were written whole.
// Each one that could not be written is added to |failures| when given.
std::size_t WriteAllDocuments(ItemCollections& collections, std::vector<DocumentFailure>* failures = nullptr);
