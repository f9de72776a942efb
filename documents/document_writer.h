#pragma once

#include <string>
#include <string_view>

#include "documents/item_collections.h"

class Site;
struct Headline;

// Expands "%t", "%u", "%l" and "%h" in one section. A null |site| or |headline| means
// the section has no such values: their placeholders produce nothing.
void ExpandPlaceholders(std::string& out, std::string_view section, const Site* site, const Headline* headline);

// The whole document for |style| over |sites| (the caller holds the data lock).
std::string BuildDocument(const DocumentTemplate& style, const ItemCollections::SiteList& sites);

// Resolves the style (an empty template collection writes nothing), builds the
// document under the data lock and replaces the file in one write. Failures are silent.
void WriteDocument(OutputFile& file, ItemCollections& collections);
// Every output file, in collection order.
void WriteAllDocuments(ItemCollections& collections);
