#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "documents/document_template.h"
#include "documents/output_file.h"
#include "engine/site.h"

// The stored fields of each kind of item, in file order, in one place: `dump` labels
// them with Key, `dump --json` and `import` use Key as the JSON name, and the item
// commands take each settable one as an option.
enum class FieldInput {
  None,          // shown, never set from the command line
  Text,          // --option TEXT
  TextOrFile,    // --option TEXT, or --option-file FILE
  File,          // --option FILE, "-" for standard input
  TemplateName,  // --option NAME of a document template (sets a style index)
};

template <typename Item>
struct ItemField {
  const char* Key;     // "data_url"
  const char* Option;  // "--data-url"; null with FieldInput::None
  FieldInput Input;
  const char* Help;
  std::string& (*Text)(Item&);            // a text field, or null
  std::int32_t& (*Number)(Item&);         // a number field, or null
  // Takes a text given for the field from the command line or JSON, putting it in the
  // form it is stored in; false, with why in |why|, for one the field cannot hold. Null:
  // any text.
  bool (*Accept)(std::string& value, std::string& why) = nullptr;
};

// A site's charset: empty (as the page declares it), or any label of the web's encoding
// standard, stored as its encoding's name ("latin1" as "windows-1252").
bool AcceptCharsetName(std::string& value, std::string& why);

std::span<const ItemField<Site>> SiteFields();
std::span<const ItemField<OutputFile>> OutputFileFields();
std::span<const ItemField<DocumentTemplate>> TemplateFields();

// The headline's own fields, for the JSON form of a site's headlines.
inline constexpr const char* kHeadlineTextKey = "text";
inline constexpr const char* kHeadlineIsNewKey = "is_new";
inline constexpr const char* kHeadlineIsReadKey = "is_read";
inline constexpr const char* kHeadlineSeenKey = "seen";
inline constexpr const char* kHeadlinesKey = "headlines";

// A site's polite fetching fields in JSON: one object, there only when one is set.
inline constexpr const char* kPoliteKey = "polite";
inline constexpr const char* kETagKey = "etag";
inline constexpr const char* kLastModifiedKey = "last_modified";
inline constexpr const char* kValidatorsKeyKey = "validators_key";
inline constexpr const char* kAlwaysDownloadKey = "always_download";
inline constexpr const char* kNotBeforeKey = "not_before";

// The top-level JSON names of the three collections.
inline constexpr const char* kSitesKey = "sites";
inline constexpr const char* kOutputFilesKey = "output_files";
inline constexpr const char* kTemplatesKey = "templates";
