#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "documents/item_collections.h"

class Site;
struct Headline;

// How writing one output file's document ended. The program's own callers ignore it
// (a failure is silent); tests and the headless command may look at it.
enum class DocumentWriteResult {
  Written,
  NoTemplates,   // the template collection is empty: the file was not touched
  CannotCreate,  // the file could not be created or emptied: it was not touched
  WriteFailed,   // the file was emptied but not every byte reached it
};

// Appends |section| to |out| with "%t", "%u", "%l" and "%h" filled in. A null |site| or
// |headline| means the section has no such values: their placeholders produce nothing.
// Any other percent pair is copied unchanged; a lone percent sign at the end stays.
void ExpandPlaceholders(std::string& out, std::string_view section, const Site* site, const Headline* headline);

// The whole document for |style| over |sites| (the caller holds the data lock).
std::string BuildDocument(const DocumentTemplate& style, const ItemCollections::SiteList& sites);

// Brings the style and style index together (an empty template collection writes
// nothing), builds the document reading the sites under the data lock, then replaces the
// file with it. User-interface thread: output files and templates are read unlocked.
DocumentWriteResult WriteDocument(OutputFile& file, ItemCollections& collections);
// Every output file, in collection order; returns how many documents were written whole.
std::size_t WriteAllDocuments(ItemCollections& collections);
