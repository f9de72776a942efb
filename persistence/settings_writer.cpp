/*
 * Turns headlines, sites, output files and document templates into the tagged bytes of the
 * settings format, appended to a string or handed to a SettingsOutput record by record. The public
 * functions go through PutSection or PutOneRecord to PutCounted, which runs the same PutRecord
 * code twice, first to count and then to write. An item must therefore stay unchanged between the
 * two runs, and the sites are written under the data lock. Every Reserve is followed by its Commit
 * before the next one, and Commit checks the bytes written against the room counted. The header is
 * written separately and has to go first.
 */
#include "persistence/settings_writer.h"

#include <array>
#include <cstdlib>
#include <cstring>

#include "engine/headline.h"
#include "persistence/settings_format.h"
#include "persistence/site_health_fields.h"
#include "persistence/site_polite_fields.h"

namespace sf = settings_format;

namespace {

// Each record is written twice by the same code: over a CountingSink, which gives the room
// the output must make, then over a PointerSink into that room. No second list of the
// fields can fall out of step with the writer.
class CountingSink {
 public:
  std::size_t size() const { return size_; }
  void Byte(unsigned char) { ++size_; }
  void Bytes(const char*, std::size_t count) { size_ += count; }

 private:
  std::size_t size_ = 0;
};

// Checks no bounds while writing: the room was measured by a CountingSink run over the same data,
// and only Commit compares the final position with it.
class PointerSink {
 public:
  explicit PointerSink(char* next) : next_(next) {}
  char* next() const { return next_; }
  void Byte(unsigned char byte) { *next_++ = static_cast<char>(byte); }
  void Bytes(const char* bytes, std::size_t count) {
    // memcpy must not be given a null pointer even for a count of 0.
    if (count == 0) return;
    std::memcpy(next_, bytes, count);
    next_ += count;
  }

 private:
  char* next_;
};

// Up to the first zero byte: the format cannot hold one inside a string.
std::size_t StoredLength(const std::string& value) {
  // "ab", a zero byte and "cd" make a string of 5 bytes whose stored length is 2; without a zero
  // the whole size counts.
  const void* zero = std::memchr(value.data(), '\0', value.size());
  return zero == nullptr ? value.size() : static_cast<std::size_t>(static_cast<const char*>(zero) - value.data());
}

// No length is stored, so the end byte alone marks where the text stops. The field costs 3 bytes
// beyond its text: "ab" takes 5, an empty string 3.
template <typename Sink>
void PutString(Sink& out, unsigned char tag, const std::string& value) {
  out.Byte(sf::kStringType);
  out.Byte(tag);
  out.Bytes(value.data(), StoredLength(value));
  out.Byte(sf::kEnd);
}

// The type byte of a fixed-size field is the size of its value, here 1, which lets a reader skip a
// tag it does not know.
template <typename Sink>
void PutFlag(Sink& out, unsigned char tag, bool value) {
  out.Byte(1);
  out.Byte(tag);
  out.Byte(value ? 1 : 0);
}

template <typename Sink>
void PutInt32(Sink& out, unsigned char tag, std::int32_t value) {
  out.Byte(4);
  out.Byte(tag);
  // Shifting the unsigned copy sends the low byte first whatever the sign: 258 becomes 2, 1, 0, 0
  // and -1 becomes four bytes of 255.
  const auto bits = static_cast<std::uint32_t>(value);
  for (int shift = 0; shift < 32; shift += 8) out.Byte(static_cast<unsigned char>(bits >> shift));
}

// What the added fields' writers call.
template <typename Sink>
struct FieldPut {
  Sink& out;
  void String(unsigned char tag, const std::string& value) { PutString(out, tag, value); }
  template <std::size_t N>
  void Value(unsigned char tag, const std::array<unsigned char, N>& bytes) {
    static_assert(N > 0 && N < 0x80, "a fixed-size field is 1 to 127 bytes");
    // N serves as both size and type byte. The bytes go out in the order given, so the caller has
    // already put the low byte first, as WritePoliteFields does.
    out.Byte(static_cast<unsigned char>(N));
    out.Byte(tag);
    for (const unsigned char byte : bytes) out.Byte(byte);
  }
};

// Ten bytes in all: size, tag and the value with its low byte first, as in PutInt32.
template <typename Sink>
void PutInt64(Sink& out, unsigned char tag, std::int64_t value) {
  out.Byte(8);
  out.Byte(tag);
  const auto bits = static_cast<std::uint64_t>(value);
  for (int shift = 0; shift < 64; shift += 8) out.Byte(static_cast<unsigned char>(bits >> shift));
}

template <typename Sink>
void PutRecord(Sink& out, const Headline& headline, RecordForm form) {
  PutString(out, sf::kHeadlineText, headline.Text);
  PutFlag(out, sf::kHeadlineIsNew, headline.IsNew);
  PutFlag(out, sf::kHeadlineIsRead, headline.IsRead);
  // Added fields only when set: a file whose items use none of them is the original format.
  if (form == RecordForm::SettingsFile && headline.Seen != 0) PutInt64(out, sf::kHeadlineSeen, headline.Seen);
  out.Byte(sf::kEnd);
}

// Tests the stored length rather than empty(), so a string that begins with a zero byte counts as
// unset and leaves no field behind.
template <typename Sink>
void PutAddedString(Sink& out, RecordForm form, unsigned char tag, const std::string& value) {
  if (form == RecordForm::SettingsFile && StoredLength(value) != 0) PutString(out, tag, value);
}

// The original fields come first, in fixed order and even when empty; the added ones follow, and
// only for RecordForm::SettingsFile. The form is passed on to the headlines, so an item file holds
// no added field at either level.
template <typename Sink>
void PutRecord(Sink& out, const Site& site, RecordForm form) {
  PutString(out, sf::kSiteName, site.Name);
  PutString(out, sf::kSiteDataUrl, site.DataUrl);
  PutString(out, sf::kSiteLinkUrl, site.LinkUrl);
  PutString(out, sf::kSiteTemplate, site.Template);
  PutString(out, sf::kSiteLastChecked, site.LastChecked);
  PutString(out, sf::kSiteHeadlineTemplate, site.HeadlineTemplate);
  // The headline list opens like a string field, but holds marked records in place of text. Each
  // headline ends with its own end byte, and one more closes the list; a site without headlines
  // writes just type, tag and end.
  out.Byte(sf::kStringType);
  out.Byte(sf::kSiteHeadlines);
  for (const Headline& headline : site.Headlines) {
    out.Byte(sf::kItemMarker);
    PutRecord(out, headline, form);
  }
  out.Byte(sf::kEnd);
  PutString(out, sf::kSiteNews, site.News);
  PutString(out, sf::kSiteInternalNewsTemplate, site.InternalNewsTemplate);
  PutAddedString(out, form, sf::kSitePageAddress, site.PageAddress);
  PutAddedString(out, form, sf::kSiteCharset, site.Charset);
  if (form == RecordForm::SettingsFile) {
    FieldPut<Sink> added{out};
    WritePoliteFields(site.Polite, added);
  }
  PutAddedString(out, form, sf::kSiteExampleTexts, site.ExampleTexts);
  if (form == RecordForm::SettingsFile) PutSiteHealthFields(out, site.Health);
  out.Byte(sf::kEnd);
}

// The form is ignored because an output file has no added fields; the parameter is there so that
// PutItem can call every PutRecord alike.
template <typename Sink>
void PutRecord(Sink& out, const OutputFile& file, RecordForm) {
  PutString(out, sf::kOutputFileName, file.Name);
  PutString(out, sf::kOutputFileFile, file.File);
  PutInt32(out, sf::kOutputFileStyleIndex, file.StyleIndex);
  out.Byte(sf::kEnd);
}

template <typename Sink>
void PutRecord(Sink& out, const DocumentTemplate& document_template, RecordForm) {
  PutString(out, sf::kTemplateName, document_template.Name);
  // Section i is stored under the first section's tag plus i, so the section tags must stay
  // consecutive and in the order of section(i).
  for (int i = 0; i < DocumentTemplate::kSectionCount; ++i) {
    PutString(out, static_cast<unsigned char>(sf::kTemplateFirstSection + i), document_template.section(i));
  }
  out.Byte(sf::kEnd);
}

// The marker tells a reader that another item follows rather than the end of the list. A record
// that stands alone, as from PutOneRecord, goes without it.
template <typename Sink, typename Item>
void PutItem(Sink& out, const Item& item, bool with_marker, RecordForm form) {
  if (with_marker) out.Byte(sf::kItemMarker);
  PutRecord(out, item, form);
}

// An empty list still gives a section of 2 bytes, the kind and the end byte.
template <typename Sink, typename Item>
void PutSectionBytes(Sink& out, unsigned char kind, const std::vector<std::unique_ptr<Item>>& items, RecordForm form) {
  out.Byte(kind);
  for (const auto& item : items) PutItem(out, *item, true, form);
  out.Byte(sf::kEnd);
}

// Runs |put| over a counting sink, makes that room in |out|, and runs it again into it.
template <typename Put>
void PutCounted(SettingsOutput& out, const Put& put) {
  CountingSink counter;
  put(counter);
  // The pointer is good only until the next Reserve, which may move the buffer, so the second run
  // and the Commit follow at once.
  PointerSink sink(out.Reserve(counter.size()));
  put(sink);
  out.Commit(sink.next());
}

// Appends to a string: grown by each Reserve, cut back by each Commit.
class StringOutput : public SettingsOutput {
 public:
  explicit StringOutput(std::string& out) : out_(out) {}

 private:
  char* ReserveRoom(std::size_t size) override {
    const std::size_t start = out_.size();
    // The added bytes are zeros until the second run fills them; what the string already held
    // stays in front.
    out_.resize(start + size);
    return out_.data() + start;
  }
  void CommitRoom(const char* end) override { out_.resize(static_cast<std::size_t>(end - out_.data())); }

  std::string& out_;
};

// Into a file, a record at a time, so that a large file is never held whole.
template <typename Item>
void PutSection(SettingsOutput& out, unsigned char kind, const std::vector<std::unique_ptr<Item>>& items) {
  // The kind byte, each item and the end byte are reserved and committed separately, so the
  // largest room asked for is that of one record.
  PutCounted(out, [&](auto& sink) { sink.Byte(kind); });
  for (const auto& item : items) {
    PutCounted(out, [&](auto& sink) { PutItem(sink, *item, true, RecordForm::SettingsFile); });
  }
  PutCounted(out, [](auto& sink) { sink.Byte(sf::kEnd); });
}

// Into a string, the whole section at once, so that it grows once.
template <typename Item>
void PutSection(std::string& out, unsigned char kind, const std::vector<std::unique_ptr<Item>>& items,
                RecordForm form = RecordForm::SettingsFile) {
  StringOutput output(out);
  PutCounted(output, [&](auto& sink) { PutSectionBytes(sink, kind, items, form); });
}

// Gives the record alone, without marker, section kind or section end.
template <typename Item>
void PutOneRecord(std::string& out, const Item& item, RecordForm form = RecordForm::SettingsFile) {
  StringOutput output(out);
  PutCounted(output, [&](auto& sink) { PutItem(sink, item, false, form); });
}

}  // namespace

// Ending short of the room is allowed, and then only the bytes up to the end are taken. With a
// room of 5, an end 5 bytes in passes and one 6 bytes in ends the process.
void SettingsOutput::Commit(const char* end) {
  // Past its room the writer has already written over memory it does not own: nothing
  // it made may reach a file, and nothing after it can be trusted.
  if (end < room_ || static_cast<std::size_t>(end - room_) > room_size_) std::abort();
  CommitRoom(end);
}

void WriteHeader(std::string& out) {
  // The explicit size copies the whole magic array, where a plain C string append would stop at a
  // zero byte. The version follows as 4 bytes, low byte first.
  out.append(sf::kMagic, sizeof sf::kMagic);
  for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<char>(sf::kVersion >> shift));
}

void WriteHeadlineRecord(std::string& out, const Headline& headline, RecordForm form) {
  PutOneRecord(out, headline, form);
}
void WriteSiteRecord(std::string& out, const Site& site, RecordForm form) { PutOneRecord(out, site, form); }
void WriteOutputFileRecord(std::string& out, const OutputFile& file) { PutOneRecord(out, file); }
void WriteTemplateRecord(std::string& out, const DocumentTemplate& document_template) {
  PutOneRecord(out, document_template);
}

void WriteSitesSection(std::string& out, const std::vector<std::unique_ptr<Site>>& sites, RecordForm form) {
  PutSection(out, sf::kSitesSection, sites, form);
}

void WriteOutputFilesSection(std::string& out, const std::vector<std::unique_ptr<OutputFile>>& files) {
  PutSection(out, sf::kOutputFilesSection, files);
}

void WriteTemplatesSection(std::string& out, const std::vector<std::unique_ptr<DocumentTemplate>>& templates) {
  PutSection(out, sf::kTemplatesSection, templates);
}

void WriteAllSections(std::string& out, ItemCollections& collections) {
  {
    // Holds the data lock until the inner block closes, so it is released before the other two
    // sections are written.
    auto sites = collections.Sites();
    WriteSitesSection(out, *sites);
  }
  WriteOutputFilesSection(out, collections.OutputFiles());
  WriteTemplatesSection(out, collections.Templates());
}

void WriteAllSections(SettingsOutput& out, ItemCollections& collections) {
  {
    // The lock spans every site's Reserve and Commit, so any writing the output does in them
    // happens under it too.
    auto sites = collections.Sites();
    PutSection(out, sf::kSitesSection, *sites);
  }
  PutSection(out, sf::kOutputFilesSection, collections.OutputFiles());
  PutSection(out, sf::kTemplatesSection, collections.Templates());
}

std::string WriteSettingsFile(ItemCollections& collections) {
  std::string out;
  WriteHeader(out);
  WriteAllSections(out, collections);
  return out;
}
