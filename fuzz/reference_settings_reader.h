#pragma once

// The settings reader as it was before it read headline lists into exact-size lists: the
// fuzz target's reference, which the reader must match byte for byte on any input.
#include <cstring>
#include <memory>
#include <string_view>

#include "documents/item_collections.h"
#include "engine/headline.h"
#include "persistence/settings_format.h"

namespace reference_reader {


namespace reference_detail {

namespace sf = settings_format;

// The input, consumed from the front. Every read stops at the end without failing.
class Cursor {
 public:
  explicit Cursor(std::string_view bytes)
      : next_(reinterpret_cast<const unsigned char*>(bytes.data())), end_(next_ + bytes.size()) {}

  bool AtEnd() const { return next_ == end_; }
  unsigned char Next() { return *next_++; }  // only when !AtEnd()

  // Set when the input ended inside a structure or held bytes that fit none: the file
  // was read only as far as it goes.
  bool Damaged() const { return damaged_; }
  void MarkDamaged() { damaged_ = true; }
  // AtEnd() inside a structure, which the input should not have ended in.
  bool EndedEarly() {
    if (next_ == end_) damaged_ = true;
    return next_ == end_;
  }

  // Bytes up to the next zero, which is consumed; at the end, what is left.
  std::string_view String() {
    const auto* start = next_;
    const void* zero = std::memchr(next_, 0, static_cast<std::size_t>(end_ - next_));
    if (zero == nullptr) {
      next_ = end_;
      damaged_ = true;
    } else {
      next_ = static_cast<const unsigned char*>(zero) + 1;
    }
    const auto* stop = zero == nullptr ? end_ : static_cast<const unsigned char*>(zero);
    return {reinterpret_cast<const char*>(start), static_cast<std::size_t>(stop - start)};
  }

  void Skip(std::size_t count) {
    const auto left = static_cast<std::size_t>(end_ - next_);
    if (count > left) damaged_ = true;
    next_ += count < left ? count : left;
  }

 private:
  const unsigned char* next_;
  const unsigned char* end_;
  bool damaged_ = false;
};

// A type byte from 1 to 127 is a size; 0x80 to 0xFE are negative sizes and skip nothing.
std::size_t SizeOfType(unsigned char type) { return type < 0x80 ? type : 0; }

// A value of the field's own size, little-endian. When the input ends inside it, the
// bytes that were read replace the low bytes and the rest of the field stays.
void ReadInt32(Cursor& in, std::int32_t& field) {
  auto bits = static_cast<std::uint32_t>(field);
  for (int shift = 0; shift < 32 && !in.EndedEarly(); shift += 8) {
    bits = (bits & ~(std::uint32_t{0xFF} << shift)) | (std::uint32_t{in.Next()} << shift);
  }
  field = static_cast<std::int32_t>(bits);
}

void ReadInt64(Cursor& in, std::int64_t& field) {
  auto bits = static_cast<std::uint64_t>(field);
  for (int shift = 0; shift < 64 && !in.EndedEarly(); shift += 8) {
    bits = (bits & ~(std::uint64_t{0xFF} << shift)) | (std::uint64_t{in.Next()} << shift);
  }
  field = static_cast<std::int64_t>(bits);
}

void ReadFlag(Cursor& in, bool& field) {
  if (!in.EndedEarly()) field = in.Next() != 0;
}

// Reads fields until the record's end byte. |read_string| takes a type-0xFF field by its
// tag and returns false for a tag it does not know (skipped as a string); |read_value|
// does the same for any other type and returns false to have its size skipped.
template <typename ReadString, typename ReadValue>
void ReadRecord(Cursor& in, ReadString read_string, ReadValue read_value) {
  while (!in.EndedEarly()) {
    const unsigned char type = in.Next();
    if (type == sf::kEnd) return;
    if (in.EndedEarly()) return;
    const unsigned char tag = in.Next();
    if (type == sf::kStringType) {
      if (!read_string(tag)) in.String();
    } else if (!read_value(type, tag)) {
      if (type >= 0x80) in.MarkDamaged();  // no writer makes a negative size
      in.Skip(SizeOfType(type));
    }
  }
}

void ReadHeadlineRecord(Cursor& in, Headline& headline) {
  ReadRecord(
      in,
      [&](unsigned char tag) {
        if (tag != sf::kHeadlineText) return false;
        headline.Text.assign(in.String());
        return true;
      },
      [&](unsigned char type, unsigned char tag) {
        if (type == 8 && tag == sf::kHeadlineSeen) {
          ReadInt64(in, headline.Seen);
          return true;
        }
        if (type != 1) return false;
        if (tag == sf::kHeadlineIsNew) {
          ReadFlag(in, headline.IsNew);
        } else if (tag == sf::kHeadlineIsRead) {
          ReadFlag(in, headline.IsRead);
        } else {
          return false;
        }
        return true;
      });
}

// A list field: byte 4 starts an element, 0 ends the list, anything else is passed over.
template <typename ReadElement>
void ReadList(Cursor& in, ReadElement read_element) {
  while (!in.EndedEarly()) {
    const unsigned char byte = in.Next();
    if (byte == sf::kEnd) return;
    if (byte == sf::kItemMarker) {
      read_element();
    } else {
      in.MarkDamaged();
    }
  }
}

std::string* SiteStringField(Site& site, unsigned char tag) {
  switch (tag) {
    case sf::kSiteName: return &site.Name;
    case sf::kSiteTemplate: return &site.Template;
    case sf::kSiteDataUrl: return &site.DataUrl;
    case sf::kSiteLinkUrl: return &site.LinkUrl;
    case sf::kSiteLastChecked: return &site.LastChecked;
    case sf::kSiteNews: return &site.News;
    case sf::kSiteInternalNewsTemplate: return &site.InternalNewsTemplate;
    case sf::kSiteHeadlineTemplate: return &site.HeadlineTemplate;
    case sf::kSitePageAddress: return &site.PageAddress;
    case sf::kSiteCharset: return &site.Charset;
    default: return nullptr;
  }
}

void ReadSiteRecord(Cursor& in, Site& site) {
  ReadRecord(
      in,
      [&](unsigned char tag) {
        if (std::string* field = SiteStringField(site, tag)) {
          field->assign(in.String());
        } else if (tag == sf::kSiteHeadlines) {
          ReadList(in, [&] {
            site.Headlines.emplace_back();
            ReadHeadlineRecord(in, site.Headlines.back());
          });
        } else if (tag == sf::kSiteHeadlineTemplateList) {
          // Older files kept a list of headline templates; only the first is used now.
          bool first = true;
          ReadList(in, [&] {
            const std::string_view text = in.String();
            if (first) site.HeadlineTemplate.assign(text);
            first = false;
          });
        } else if (tag == sf::kSiteETag) {
          site.Polite.Validators.ETag.assign(in.String());
        } else if (tag == sf::kSiteLastModified) {
          site.Polite.Validators.LastModified.assign(in.String());
        } else {
          return false;
        }
        return true;
      },
      [&](unsigned char type, unsigned char tag) {
        // Polite fields: taken only when the whole value is there.
        const bool eight = type == 8 && (tag == sf::kSiteValidatorsKey || tag == sf::kSiteNotBefore);
        const bool flag = type == 1 && tag == sf::kSiteAlwaysDownload;
        if (!eight && !flag) return false;
        std::uint64_t value = 0;
        for (int i = 0; i < type; ++i) {
          if (in.EndedEarly()) return true;
          value |= std::uint64_t{in.Next()} << (8 * i);
        }
        if (tag == sf::kSiteValidatorsKey) site.Polite.ValidatorsKey = value;
        if (tag == sf::kSiteNotBefore) site.Polite.NotBefore = static_cast<std::int64_t>(value);
        if (tag == sf::kSiteAlwaysDownload) site.Polite.AlwaysDownload = value != 0;
        return true;
      });
}

void ReadOutputFileRecord(Cursor& in, OutputFile& file) {
  ReadRecord(
      in,
      [&](unsigned char tag) {
        if (tag == sf::kOutputFileName) {
          file.Name.assign(in.String());
        } else if (tag == sf::kOutputFileFile) {
          file.File.assign(in.String());
        } else {
          return false;
        }
        return true;
      },
      [&](unsigned char type, unsigned char tag) {
        if (type != 4 || tag != sf::kOutputFileStyleIndex) return false;
        ReadInt32(in, file.StyleIndex);
        return true;
      });
}

void ReadTemplateRecord(Cursor& in, DocumentTemplate& document_template) {
  ReadRecord(
      in,
      [&](unsigned char tag) {
        if (tag == sf::kTemplateName) {
          document_template.Name.assign(in.String());
        } else if (tag >= sf::kTemplateFirstSection &&
                   tag < sf::kTemplateFirstSection + DocumentTemplate::kSectionCount) {
          document_template.section(tag - sf::kTemplateFirstSection).assign(in.String());
        } else {
          return false;
        }
        return true;
      },
      [](unsigned char, unsigned char) { return false; });
}

// Each marker byte 4 appends a new item with its defaults before its record is read, so
// an item cut off by the end of the input stays with what was read of it.
template <typename Item, typename ReadItemRecord>
void ReadSection(Cursor& in, std::vector<std::unique_ptr<Item>>& items, ReadItemRecord read_record) {
  while (!in.EndedEarly()) {
    const unsigned char byte = in.Next();
    if (byte == sf::kEnd) return;
    if (byte == sf::kItemMarker) {
      items.push_back(std::make_unique<Item>());
      read_record(in, *items.back());
    } else {
      in.MarkDamaged();
    }
  }
}

}  // namespace reference_detail

using namespace reference_detail;

inline bool ReferenceHasHeader(std::string_view bytes) {
  return bytes.size() >= sf::kHeaderSize &&
         bytes.substr(0, sizeof sf::kMagic) == std::string_view(sf::kMagic, sizeof sf::kMagic);
}

inline bool ReferenceReadItems(std::string_view bytes, ItemCollections& collections) {
  if (bytes.size() < sf::kHeaderSize) return bytes.empty();
  Cursor in(bytes);
  in.Skip(sf::kHeaderSize);  // the reading itself looks at neither magic nor version
  while (!in.AtEnd()) {
    switch (in.Next()) {
      case sf::kSitesSection: {
        auto sites = collections.Sites();
        ReadSection(in, *sites, ReadSiteRecord);
        break;
      }
      case sf::kOutputFilesSection: ReadSection(in, collections.OutputFiles(), ReadOutputFileRecord); break;
      case sf::kTemplatesSection: ReadSection(in, collections.Templates(), ReadTemplateRecord); break;
      default: in.MarkDamaged(); break;  // passed over
    }
  }
  return ReferenceHasHeader(bytes) && !in.Damaged();
}

}  // namespace reference_reader
