/*
 * Turns the three item collections into one JSON text and back. ItemsToJson walks them with a
 * JsonWriter, and the item field tables give the key names and their order; the import matches
 * keys against the same tables. ItemsFromJson has JsonReader build a tree, which ItemsParser then
 * walks: Top picks a collection by key, Items makes an item for each array element, and Fields
 * fills it, passing keys that the table lacks to a callback. The first problem puts a message in
 * error_ and comes back up as false or Taken::Failed. Items are gathered in a separate
 * ItemCollections and appended to the caller's once the whole text has been read.
 */
#include "cli/items_json.h"

#include <charconv>
#include <cstdint>
#include <cstdio>
#include <initializer_list>
#include <set>
#include <span>
#include <utility>

#include "cli/health_json.h"
#include "cli/item_fields.h"
#include "cli/json_reader.h"
#include "cli/json_writer.h"
#include "engine/headline.h"

namespace {

// Writes each row of the table, empty texts and zeros too, in table order. The item is not const
// because the accessors in the table take Item&. A row needs a Text or a Number accessor: with
// neither, its key would be written without a value.
template <typename Item>
void PutFields(JsonWriter& json, std::span<const ItemField<Item>> fields, Item& item) {
  for (const auto& field : fields) {
    json.Key(field.Key);
    if (field.Text != nullptr) {
      json.String(field.Text(item));
    } else if (field.Number != nullptr) {
      json.Number(field.Number(item));
    }
  }
}

// A site's polite fetching fields, only when it has any, each only when set: the file
// keeps them so, and dump --json of a saved file imports back to the same bytes.
void PutPolite(JsonWriter& json, const SitePoliteFields& polite) {
  // This test has to come before the key is written, or a site with nothing set would get an empty
  // object.
  if (polite == SitePoliteFields{}) return;
  json.Key(kPoliteKey).BeginObject();
  if (!polite.Validators.ETag.empty()) json.Key(kETagKey).String(polite.Validators.ETag);
  if (!polite.Validators.LastModified.empty()) json.Key(kLastModifiedKey).String(polite.Validators.LastModified);
  if (polite.ValidatorsKey != 0) {
    // As hexadecimal text: a JSON number past 2^53 loses digits in many readers.
    char hex[17];
    // Sixteen digits padded with zeros, plus the terminator, fill the 17 bytes: a key of 255 gives
    // "00000000000000ff". The cast makes the argument the type that %llx expects. ReadPolite takes
    // the digits back with or without the zeros.
    std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(polite.ValidatorsKey));
    json.Key(kValidatorsKeyKey).String(hex);
  }
  if (polite.AlwaysDownload) json.Key(kAlwaysDownloadKey).Bool(true);
  // Zero stands for "not set", so it is left out, and an import then keeps the default.
  if (polite.NotBefore != 0) json.Key(kNotBeforeKey).Number(static_cast<long long>(polite.NotBefore));
  json.EndObject();
}

// Gives a key or word from the input in JSON string form, for use inside an error message.
std::string Quoted(std::string_view bytes) {
  std::string out;
  AppendJsonString(out, bytes);
  return out;
}

// The article is part of the name, so that it reads on after "not" in the messages: "must be a
// string, not an array".
const char* KindName(const JsonValue& value) {
  switch (value.kind) {
    case JsonValue::Kind::Null: return "null";
    case JsonValue::Kind::Bool: return "a boolean";
    case JsonValue::Kind::Number: return "a number";
    case JsonValue::Kind::String: return "a string";
    case JsonValue::Kind::Array: return "an array";
    case JsonValue::Kind::Object: return "an object";
  }
  return "a value";
}

// Only the digits of a whole number: a fraction or an exponent would be rounded away.
template <typename Whole>
bool ToWhole(const std::string& literal, Whole& out) {
  // This also turns down "1.0" and "1e3", although their values are whole.
  if (literal.find_first_of(".eE") != std::string::npos) return false;
  const char* end = literal.data() + literal.size();
  const auto [stop, error] = std::from_chars(literal.data(), end, out);
  // The number must fit Whole and use up the literal. For a 32-bit signed Whole, "2147483648"
  // comes back as out of range; for an unsigned one, "-1" fails, as from_chars takes no minus sign
  // there.
  return error == std::errc() && stop == end;
}

// Walks the tree the reader made, keeping the text for the places of its messages.
class ItemsParser {
 public:
  // Keeps a view and no copy, so the text must outlive the parser.
  explicit ItemsParser(std::string_view text) : text_(text) {}

  // The entry point. When it returns false, error() has the reason, and |out| may hold the items
  // read up to that point.
  bool Top(const JsonValue& root, ItemCollections& out);
  const std::string& error() const { return error_; }

 private:
  // The answer of a reader that is offered a key. No: the key is not one of its own and nothing
  // was changed, so another may try. Yes: read and stored. Failed: the key was its own but the
  // value was wrong, and error_ already says why.
  enum class Taken { No, Yes, Failed };

  template <typename Item, typename ReadExtra>
  bool Items(const JsonValue& list, const char* name, std::span<const ItemField<Item>> fields,
             std::vector<std::unique_ptr<Item>>& items, std::initializer_list<const char*> extra_keys,
             ReadExtra read_extra);
  template <typename Item, typename ReadExtra>
  bool Fields(const JsonValue& object, const std::string& place, std::span<const ItemField<Item>> fields, Item& item,
              std::initializer_list<const char*> extra_keys, ReadExtra read_extra);
  Taken ReadHeadlines(const JsonMember& member, const std::string& place, Site& site);
  Taken ReadPolite(const JsonMember& member, const std::string& place, SitePoliteFields& polite);
  bool ReadHeadline(const JsonValue& object, const std::string& place, Headline& headline);
  Taken ReadHealth(const JsonMember& member, const std::string& place, SiteHealth& health);
  bool ReadHealthEntry(const JsonValue& object, const std::string& place, HealthEntry& entry);
  bool Moment(const JsonMember& member, const std::string& place, std::int64_t& out);
  template <typename Whole>
  bool WholeNumber(const JsonMember& member, const std::string& place, Whole& out, const char* range);

  bool Text(const JsonMember& member, const std::string& place, std::string& out);
  bool Flag(const JsonMember& member, const std::string& place, bool& out);
  bool Int32(const JsonMember& member, const std::string& place, std::int32_t& out);
  bool Int64(const JsonMember& member, const std::string& place, std::int64_t& out);
  bool Once(std::set<std::string>& seen, const JsonMember& member, const std::string& place);
  bool Unknown(const JsonMember& member, const std::string& place, std::string known);
  bool Fail(std::size_t offset, const std::string& what);

  // Used to turn an offset into a line and column when something fails; the values themselves come
  // from the tree.
  std::string_view text_;
  std::string error_;
};

// Returns false in every case, so that a bool method can end with "return Fail(...)". Methods that
// return Taken have to drop this result and return Taken::Failed themselves. A second call would
// replace the message, which is why callers stop at the first failure.
bool ItemsParser::Fail(std::size_t offset, const std::string& what) {
  error_ = JsonReader::Place(text_, offset) + ": " + what;
  return false;
}

// |seen| belongs to one JSON object, so two sites may each have the same key but one site may not
// have it twice. Without this check a repeated text would replace the first one, and a repeated
// headlines array would add to it. The offset is that of the second key.
bool ItemsParser::Once(std::set<std::string>& seen, const JsonMember& member, const std::string& place) {
  if (seen.insert(member.key).second) return true;
  return Fail(member.offset, "key " + Quoted(member.key) + " is given twice in " + place);
}

// |known| is the list shown to the user, already joined with commas. Like Fail, this returns false
// in every case.
bool ItemsParser::Unknown(const JsonMember& member, const std::string& place, std::string known) {
  return Fail(member.offset, "unknown key " + Quoted(member.key) + " in " + place + " (known: " + known + ")");
}

// A wrong type is reported at the value, while unknown and repeated keys are reported at the key.
// On failure |out| is left as it was.
bool ItemsParser::Text(const JsonMember& member, const std::string& place, std::string& out) {
  if (member.value.kind != JsonValue::Kind::String) {
    return Fail(member.value.offset,
                Quoted(member.key) + " in " + place + " must be a string, not " + KindName(member.value));
  }
  out = member.value.text;
  return true;
}

// Takes the JSON words true and false; 0, 1 and the string "true" are errors.
bool ItemsParser::Flag(const JsonMember& member, const std::string& place, bool& out) {
  if (member.value.kind != JsonValue::Kind::Bool) {
    return Fail(member.value.offset,
                Quoted(member.key) + " in " + place + " must be true or false, not " + KindName(member.value));
  }
  out = member.value.boolean;
  return true;
}

// The kind is tested before the digits because a string value keeps its content in the same text
// member: "5" in quotes would otherwise pass as a number. The message repeats a bad number as
// written, such as 2147483648, and names the kind of anything else.
bool ItemsParser::Int32(const JsonMember& member, const std::string& place, std::int32_t& out) {
  if (member.value.kind != JsonValue::Kind::Number || !ToWhole(member.value.text, out)) {
    return Fail(member.value.offset, Quoted(member.key) + " in " + place +
                                         " must be a whole number from -2147483648 to 2147483647, not " +
                                         (member.value.kind == JsonValue::Kind::Number ? member.value.text
                                                                                       : KindName(member.value)));
  }
  return true;
}

// The limits come from the type of |out|; |range| is just the wording of the message, so the two
// must be kept in step. A field with narrower limits than its type needs a check of its own, as
// the streak has in ReadHealth.
template <typename Whole>
bool ItemsParser::WholeNumber(const JsonMember& member, const std::string& place, Whole& out, const char* range) {
  if (member.value.kind != JsonValue::Kind::Number || !ToWhole(member.value.text, out)) {
    return Fail(member.value.offset, Quoted(member.key) + " in " + place + " must be " + range + ", not " +
                                         (member.value.kind == JsonValue::Kind::Number ? member.value.text
                                                                                       : KindName(member.value)));
  }
  return true;
}

// A moment in seconds since 1970 UTC, or null for none.
bool ItemsParser::Moment(const JsonMember& member, const std::string& place, std::int64_t& out) {
  // Null is stored as 0, so null and 0 read alike.
  if (member.value.kind == JsonValue::Kind::Null) {
    out = 0;
    return true;
  }
  return WholeNumber(member, place, out, "null or a whole number of seconds since 1970");
}

bool ItemsParser::Int64(const JsonMember& member, const std::string& place, std::int64_t& out) {
  return WholeNumber(member, place, out, "a whole number of 64 bits");
}

// Goes through the members in the order of the text, so keys may come in any order, and a field
// without a key keeps the value the item was made with. The table is tried first, then
// |read_extra|, and a key neither takes is an error. |extra_keys| serves the unknown key message
// alone, so it has to list what |read_extra| accepts.
template <typename Item, typename ReadExtra>
bool ItemsParser::Fields(const JsonValue& object, const std::string& place, std::span<const ItemField<Item>> fields,
                         Item& item, std::initializer_list<const char*> extra_keys, ReadExtra read_extra) {
  if (object.kind != JsonValue::Kind::Object) {
    return Fail(object.offset, place + " must be an object, not " + KindName(object));
  }
  std::set<std::string> seen;
  for (const JsonMember& member : object.members) {
    if (!Once(seen, member, place)) return false;
    const ItemField<Item>* field = nullptr;
    for (const auto& candidate : fields) {
      if (member.key == candidate.Key) field = &candidate;
    }
    if (field != nullptr && field->Text != nullptr) {
      // The text is read straight into the item, so that Accept can rewrite it in place: a charset
      // given as "latin1" ends up stored as "windows-1252". When Accept refuses, the item is left
      // with the refused text and the whole import fails.
      std::string& text = field->Text(item);
      if (!Text(member, place, text)) return false;
      if (std::string why; field->Accept != nullptr && !field->Accept(text, why)) {
        return Fail(member.value.offset, Quoted(member.key) + " in " + place + ": " + why);
      }
      continue;
    }
    if (field != nullptr && field->Number != nullptr) {
      if (!Int32(member, place, field->Number(item))) return false;
      continue;
    }
    const Taken taken = read_extra(member, place, item);
    // Failed has to be handled apart from No: error_ is already filled in, and calling Unknown
    // would replace the real reason.
    if (taken == Taken::Failed) return false;
    if (taken == Taken::No) {
      std::string known;
      // The table's keys come first, with no comma before the first one. Each extra key brings its
      // own comma, which counts on the table having at least one row.
      for (const auto& candidate : fields) known += (known.empty() ? "" : ", ") + std::string(candidate.Key);
      for (const char* key : extra_keys) known += ", " + std::string(key);
      return Unknown(member, place, known);
    }
  }
  return true;
}

// Adds one item for each element, in array order. A failure leaves the half-filled item at the end
// of |items|; ItemsFromJson then discards the collections it is in.
template <typename Item, typename ReadExtra>
bool ItemsParser::Items(const JsonValue& list, const char* name, std::span<const ItemField<Item>> fields,
                        std::vector<std::unique_ptr<Item>>& items, std::initializer_list<const char*> extra_keys,
                        ReadExtra read_extra) {
  if (list.kind != JsonValue::Kind::Array) {
    return Fail(list.offset, Quoted(name) + " must be an array, not " + KindName(list));
  }
  for (std::size_t i = 0; i < list.items.size(); ++i) {
    // A fresh item supplies the defaults for the keys its object leaves out.
    items.push_back(std::make_unique<Item>());
    // Counted from 0, so the third site is "sites[2]" in the messages.
    const std::string place = std::string(name) + "[" + std::to_string(i) + "]";
    if (!Fields(list.items[i], place, fields, *items.back(), extra_keys, read_extra)) return false;
  }
  return true;
}

// A headline has no field table, so its keys are matched by hand here. They are the four that
// ItemsToJson writes; one left out keeps the headline's default.
bool ItemsParser::ReadHeadline(const JsonValue& object, const std::string& place, Headline& headline) {
  if (object.kind != JsonValue::Kind::Object) {
    return Fail(object.offset, place + " must be an object, not " + KindName(object));
  }
  std::set<std::string> seen;
  for (const JsonMember& member : object.members) {
    if (!Once(seen, member, place)) return false;
    bool read = true;
    if (member.key == kHeadlineTextKey) {
      read = Text(member, place, headline.Text);
    } else if (member.key == kHeadlineIsNewKey) {
      read = Flag(member, place, headline.IsNew);
    } else if (member.key == kHeadlineIsReadKey) {
      read = Flag(member, place, headline.IsRead);
    } else if (member.key == kHeadlineSeenKey) {
      read = Int64(member, place, headline.Seen);
    } else {
      // This list is separate from the tests above, so a new key has to go in both.
      return Unknown(member, place,
                     std::string(kHeadlineTextKey) + ", " + kHeadlineIsNewKey + ", " + kHeadlineIsReadKey + ", " +
                         kHeadlineSeenKey);
    }
    if (!read) return false;
  }
  return true;
}

// Follows the same pattern as ReadHeadline: each key once, in any order, and unknown ones refused.
bool ItemsParser::ReadHealthEntry(const JsonValue& object, const std::string& place, HealthEntry& entry) {
  if (object.kind != JsonValue::Kind::Object) {
    return Fail(object.offset, place + " must be an object, not " + KindName(object));
  }
  std::set<std::string> seen;
  for (const JsonMember& member : object.members) {
    if (!Once(seen, member, place)) return false;
    bool read = true;
    if (member.key == kEntryTimeKey) {
      // Unlike the moments in ReadHealth, the time of an entry may not be null.
      read = WholeNumber(member, place, entry.When, "a whole number of seconds since 1970");
    } else if (member.key == kEntryOutcomeKey) {
      std::string word;
      read = Text(member, place, word);
      // The word is looked up only after Text has succeeded; otherwise its type error would be
      // replaced by one about an empty word.
      if (read && !OutcomeFromWord(word, entry.Outcome)) {
        return Fail(member.value.offset, Quoted(member.key) + " in " + place +
                                             " must be \"ok\", \"failed\", \"empty\" or \"unchanged\", not " +
                                             Quoted(word));
      }
    } else if (member.key == kEntryReasonKey) {
      read = Text(member, place, entry.Reason);
    } else if (member.key == kEntryHeadlinesKey) {
      read = WholeNumber(member, place, entry.Headlines, "a whole number from 0 to 4294967295");
    } else if (member.key == kEntryNewKey) {
      read = WholeNumber(member, place, entry.NewHeadlines, "a whole number from 0 to 4294967295");
    } else {
      return Unknown(member, place,
                     std::string(kEntryTimeKey) + ", " + kEntryOutcomeKey + ", " + kEntryReasonKey + ", " +
                         kEntryHeadlinesKey + ", " + kEntryNewKey);
    }
    if (!read) return false;
  }
  return true;
}

// The health keys stand directly in the site's object and not in one of their own, so each call
// handles a single member and answers No to any key that is not about health.
ItemsParser::Taken ItemsParser::ReadHealth(const JsonMember& member, const std::string& place, SiteHealth& health) {
  bool read = true;
  if (member.key == kLastOkKey) {
    read = Moment(member, place, health.LastOk);
  } else if (member.key == kFailingSinceKey) {
    read = Moment(member, place, health.FailingSince);
  } else if (member.key == kStreakKey) {
    read = WholeNumber(member, place, health.Streak, "a whole number from 0 to 2147483647");
    // WholeNumber lets a negative number through when the type can hold it, so -3 parses and is
    // refused here. Testing |read| first keeps an earlier message from being replaced.
    if (read && health.Streak < 0) {
      read = Fail(member.value.offset, Quoted(member.key) + " in " + place +
                                           " must be a whole number from 0 to 2147483647, not " + member.value.text);
    }
  } else if (member.key == kHistoryKey) {
    const JsonValue& list = member.value;
    if (list.kind != JsonValue::Kind::Array) {
      Fail(list.offset, Quoted(member.key) + " in " + place + " must be an array, not " + KindName(list));
      return Taken::Failed;
    }
    // The array replaces the history as a whole.
    health.History.clear();
    for (std::size_t i = 0; i < list.items.size(); ++i) {
      HealthEntry entry;
      const std::string where = place + "." + kHistoryKey + "[" + std::to_string(i) + "]";
      if (!ReadHealthEntry(list.items[i], where, entry)) return Taken::Failed;
      health.History.push_back(std::move(entry));
    }
    // Only the newest are kept, as a check keeps them.
    if (health.History.size() > SiteHealth::kHistoryLength) {
      // The newest entries are at the end, so the surplus goes from the front: with three too
      // many, the first three are erased. This comes after the loop, so an error in an entry that
      // would have been dropped still fails the import.
      health.History.erase(health.History.begin(), health.History.end() - SiteHealth::kHistoryLength);
    }
  } else {
    // Fields turns this into the unknown key error, as no other reader is tried after this one.
    return Taken::No;
  }
  return read ? Taken::Yes : Taken::Failed;
}

// Takes the whole array in one call and keeps its order.
ItemsParser::Taken ItemsParser::ReadHeadlines(const JsonMember& member, const std::string& place, Site& site) {
  if (member.key != kHeadlinesKey) return Taken::No;
  const JsonValue& list = member.value;
  if (list.kind != JsonValue::Kind::Array) {
    Fail(list.offset, Quoted(member.key) + " in " + place + " must be an array, not " + KindName(list));
    return Taken::Failed;
  }
  for (std::size_t i = 0; i < list.items.size(); ++i) {
    site.Headlines.emplace_back();
    // Builds on the site's place, giving for example "sites[0].headlines[2]".
    const std::string where = place + "." + kHeadlinesKey + "[" + std::to_string(i) + "]";
    if (!ReadHeadline(list.items[i], where, site.Headlines.back())) return Taken::Failed;
  }
  return Taken::Yes;
}

// The polite fields are an object of their own, so repeated keys are tracked apart from the
// site's. A missing key keeps its default, which matches PutPolite leaving unset fields out.
ItemsParser::Taken ItemsParser::ReadPolite(const JsonMember& member, const std::string& place,
                                           SitePoliteFields& polite) {
  if (member.key != kPoliteKey) return Taken::No;
  const std::string where = place + "." + kPoliteKey;
  const JsonValue& object = member.value;
  if (object.kind != JsonValue::Kind::Object) {
    Fail(object.offset, where + " must be an object, not " + KindName(object));
    return Taken::Failed;
  }
  std::set<std::string> seen;
  for (const JsonMember& field : object.members) {
    if (!Once(seen, field, where)) return Taken::Failed;
    bool read = true;
    if (field.key == kETagKey) {
      read = Text(field, where, polite.Validators.ETag);
    } else if (field.key == kLastModifiedKey) {
      read = Text(field, where, polite.Validators.LastModified);
    } else if (field.key == kValidatorsKeyKey) {
      std::string hex;
      read = Text(field, where, hex);
      const char* end = hex.data() + hex.size();
      // This runs even when Text has failed; |hex| is empty then, and the test of |read| below
      // keeps the message from Text. Upper and lower case digits are both taken, but a "0x" prefix
      // is not, since parsing stops at the x.
      const auto [stop, error] = std::from_chars(hex.data(), end, polite.ValidatorsKey, 16);
      // The length is checked as well, because 17 digits with a leading zero could still parse.
      if (read && (hex.empty() || hex.size() > 16 || error != std::errc() || stop != end)) {
        read = Fail(field.value.offset, Quoted(field.key) + " in " + where + " must be 1 to 16 hexadecimal digits");
      }
    } else if (field.key == kAlwaysDownloadKey) {
      read = Flag(field, where, polite.AlwaysDownload);
    } else if (field.key == kNotBeforeKey) {
      const std::string& literal = field.value.text;
      const char* end = literal.data() + literal.size();
      std::int64_t value = 0;
      const auto [stop, error] = std::from_chars(literal.data(), end, value);
      // The kind matters because the string "7" has the same text as the number 7. For 1.5 parsing
      // stops at the point, before the end, so fractions are refused too.
      if (field.value.kind != JsonValue::Kind::Number || error != std::errc() || stop != end) {
        read = Fail(field.value.offset, Quoted(field.key) + " in " + where + " must be a whole number of seconds");
      }
      polite.NotBefore = value;
    } else {
      // The false this returns is of no use here: the caller needs a Taken.
      Unknown(field, where,
              std::string(kETagKey) + ", " + kLastModifiedKey + ", " + kValidatorsKeyKey + ", " + kAlwaysDownloadKey +
                  ", " + kNotBeforeKey);
      return Taken::Failed;
    }
    if (!read) return Taken::Failed;
  }
  return Taken::Yes;
}

// Each collection may be left out, so {} is valid and reads nothing. They may come in any order.
bool ItemsParser::Top(const JsonValue& root, ItemCollections& out) {
  if (root.kind != JsonValue::Kind::Object) {
    return Fail(root.offset, std::string("the settings must be one object {\"") + kSitesKey + "\": [...], \"" +
                                 kOutputFilesKey + "\": [...], \"" + kTemplatesKey + "\": [...]}, not " +
                                 KindName(root));
  }
  // For items that have no keys outside their table. The last parameter is auto& so that one
  // lambda serves both output files and templates.
  const auto none = [](const JsonMember&, const std::string&, auto&) { return Taken::No; };
  // Offers the key to each reader in turn and moves on only after a No, so a Failed ends the
  // search with its message intact.
  const auto site_extras = [this](const JsonMember& member, const std::string& place, Site& site) {
    Taken taken = ReadHeadlines(member, place, site);
    if (taken == Taken::No) taken = ReadPolite(member, place, site.Polite);
    return taken == Taken::No ? ReadHealth(member, place, site.Health) : taken;
  };
  const std::string place = "the top level";
  std::set<std::string> seen;
  for (const JsonMember& member : root.members) {
    if (!Once(seen, member, place)) return false;
    bool read = true;
    if (member.key == kSitesKey) {
      // Sites() returns something that must be dereferenced to reach the vector, unlike the other
      // two collections. It is held in a variable until Items is done with it.
      auto sites = out.Sites();
      // The keys in braces are those that site_extras takes, repeated for the unknown key message.
      read = Items(member.value, kSitesKey, SiteFields(), *sites,
                   {kHeadlinesKey, kPoliteKey, kLastOkKey, kFailingSinceKey, kStreakKey, kHistoryKey}, site_extras);
    } else if (member.key == kOutputFilesKey) {
      read = Items(member.value, kOutputFilesKey, OutputFileFields(), out.OutputFiles(), {}, none);
    } else if (member.key == kTemplatesKey) {
      read = Items(member.value, kTemplatesKey, TemplateFields(), out.Templates(), {}, none);
    } else {
      return Unknown(member, place, std::string(kSitesKey) + ", " + kOutputFilesKey + ", " + kTemplatesKey);
    }
    if (!read) return false;
  }
  return true;
}

}  // namespace

// Writes all three arrays even when they are empty, so the top-level keys are there in any output.
std::string ItemsToJson(ItemCollections& collections) {
  JsonWriter json;
  json.BeginObject().Key(kSitesKey).BeginArray();
  {
    auto sites = collections.Sites();
    for (const auto& site : *sites) {
      json.BeginObject();
      PutFields(json, SiteFields(), *site);
      // Written even with no headlines, whereas PutPolite may add nothing.
      json.Key(kHeadlinesKey).BeginArray();
      for (const Headline& headline : site->Headlines) {
        json.BeginObject()
            .Key(kHeadlineTextKey).String(headline.Text)
            .Key(kHeadlineIsNewKey).Bool(headline.IsNew)
            .Key(kHeadlineIsReadKey).Bool(headline.IsRead)
            .Key(kHeadlineSeenKey).Number(headline.Seen)
            .EndObject();
      }
      json.EndArray();
      PutPolite(json, site->Polite);
      PutHealthJson(json, site->Health, false);
      json.EndObject();
    }
  }
  json.EndArray().Key(kOutputFilesKey).BeginArray();
  for (const auto& file : collections.OutputFiles()) {
    json.BeginObject();
    PutFields(json, OutputFileFields(), *file);
    json.EndObject();
  }
  json.EndArray().Key(kTemplatesKey).BeginArray();
  for (const auto& document_template : collections.Templates()) {
    json.BeginObject();
    PutFields(json, TemplateFields(), *document_template);
    json.EndObject();
  }
  json.EndArray().EndObject();
  return json.text();
}

// Works in two steps: JsonReader checks the syntax and builds the tree, then ItemsParser checks
// the keys and values. Either one can fail, and |why| may be null in both cases.
bool ItemsFromJson(std::string_view json, ItemCollections& out, std::string* why) {
  JsonValue root;
  if (!JsonReader::Read(json, root, why)) return false;
  // Into collections of their own first, so that an error adds nothing.
  ItemCollections read;
  // The parser gets the original text too, because the tree holds offsets and the messages need
  // lines and columns.
  ItemsParser parser(json);
  if (!parser.Top(root, read)) {
    if (why != nullptr) *why = parser.error();
    return false;
  }
  // Reached only when every item has been read, which is what keeps a failed import from changing
  // |out|.
  out.Append(read);
  return true;
}
