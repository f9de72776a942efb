/*
 * Gives the persistence tests their scratch folders, raw file access, hand-built pieces of the
 * binary format, and random collections to store. Tests build expected bytes with Bytes, Header
 * and StringField, and put them on disk with Store or compare them with Contents. FillRandom makes
 * repeatable items from a seed, and Describe turns collections into text, so that two of them can
 * be compared and a difference read in the failure message. A TestFolder must outlive the use of
 * its files, as its destructor removes them.
 */
#include "persistence_fixtures.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <fstream>
#include <random>
#include <sstream>
#include <system_error>

#ifdef _WIN32
#include <process.h>
// The process id goes into folder names to keep test programs that run side by side apart.
#define TARVO_TEST_PID _getpid()
#else
#include <unistd.h>
#define TARVO_TEST_PID ::getpid()
#endif

// GoogleTest finds this by the argument's type, so it has to stay in the namespace of Options and
// not move into persistence_test. Execute is cut to 80 characters, as a test uses one of 100000,
// but its full size is printed.
void PrintTo(const Options& options, std::ostream* out) {
  *out << "{TimerEnabled=" << options.TimerEnabled << " AutoSave=" << options.AutoSave
       << " TimerInterval=" << options.TimerInterval << " ViewMode=" << options.ViewMode << " Execute("
       << options.Execute.size() << ")=" << testing::PrintToString(options.Execute.substr(0, 80)) << "}";
}

namespace persistence_test {

namespace fs = std::filesystem;

TestFolder::TestFolder() {
  // Shared by all the folders of this process, so each try gets a new number. The random part
  // helps against folders left by an earlier process that had the same id.
  static std::atomic<int> counter{0};
  std::random_device entropy;
  for (;;) {
    const std::string name = "tarvo-persistence-" + std::to_string(TARVO_TEST_PID) + "-" +
                             std::to_string(counter++) + "-" + std::to_string(entropy() % 1000000);
    path_ = fs::temp_directory_path() / name;
    std::error_code error;
    // True means that this call made the folder; a name already taken gives false and leads to
    // another try with the next number.
    if (fs::create_directory(path_, error)) return;
  }
}

TestFolder::~TestFolder() {
  // The overloads that take an error code are used throughout, because an exception leaving a
  // destructor would end the test program.
  std::error_code error;
  // Read-only files would stop the removal on Windows.
  for (const auto& entry : fs::recursive_directory_iterator(path_, error)) {
    fs::permissions(entry.path(), fs::perms::owner_write, fs::perm_options::add, error);
  }
  fs::remove_all(path_, error);
}

bool Exists(const std::string& path) {
  std::error_code error;
  return fs::exists(path, error);
}

// A file that cannot be opened gives "<missing>", which shows up plainly in a failed comparison
// and differs from the empty text of an empty file. Binary mode keeps CR LF as it is on Windows.
std::string Contents(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return "<missing>";
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// Replaces the whole file, but its folder must exist. The stream closes on return, so the bytes
// can be read back at once.
void Store(const std::string& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Read-only takes the write permission from owner, group and others; undoing it gives back the
// owner's alone, which is enough for the tests to write and clean up.
void SetReadOnly(const std::string& path, bool read_only) {
  const auto write = fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write;
  fs::permissions(path, read_only ? write : fs::perms::owner_write,
                  read_only ? fs::perm_options::remove : fs::perm_options::add);
}

// Takes ints so that values above 127, such as 0xFF, can be listed without a cast at every call.
std::string Bytes(std::initializer_list<int> bytes) {
  std::string out;
  for (const int byte : bytes) out.push_back(static_cast<char>(byte));
  return out;
}

// Eight bytes, built from a list because a string made from a plain literal would end at the first
// zero.
std::string Header() { return Bytes({'T', 'V', 'O', 0, 1, 0, 0, 0}); }

// A string field is 0xFF, the tag, the text and a closing zero: tag 10 with "kept" takes 7 bytes.
// The text carries no length, so a zero inside it would end the field early.
std::string StringField(int tag, std::string_view text) {
  return Bytes({0xFF, tag}) + std::string(text) + Bytes({0});
}

namespace {

// Quotes and backslashes are escaped as well as unprintable bytes, so two different texts cannot
// give the same output. A line feed becomes \x0a.
std::string Quote(std::string_view text) {
  std::string out = "\"";
  for (const char ch : text) {
    // Where char is signed, byte 0xE9 would be negative and print as ffffffe9; as unsigned it
    // gives e9.
    const auto c = static_cast<unsigned char>(ch);
    if (c < 0x20 || c >= 0x7F || c == '"' || c == '\\') {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02x", c);
      out += hex;
    } else {
      out += ch;
    }
  }
  return out + "\"";
}

// Leaves out byte 0, which ends a string in the stored format, and may return an empty text.
// Distributions differ between standard libraries, so a seed repeats its texts just within one
// library.
std::string RandomText(std::mt19937& random, int max_length) {
  std::uniform_int_distribution<int> length(0, max_length);
  std::uniform_int_distribution<int> byte(1, 255);
  std::string text(static_cast<std::size_t>(length(random)), ' ');
  for (char& c : text) c = static_cast<char>(byte(random));
  return text;
}

}  // namespace

// Writes one line per item in list order, so a difference in order counts as a difference. Newer
// fields appear when they are set and are otherwise left out, which means a missing label stands
// for the default.
std::string Describe(ItemCollections& collections) {
  std::string out;
  {
    auto sites = collections.Sites();
    for (const auto& site : *sites) {
      out += "site " + Quote(site->Name) + " data=" + Quote(site->DataUrl) + " link=" + Quote(site->LinkUrl) +
             " template=" + Quote(site->Template) + " checked=" + Quote(site->LastChecked) +
             " headline_template=" + Quote(site->HeadlineTemplate) + " news=" + Quote(site->News) +
             " news_template=" + Quote(site->InternalNewsTemplate);
      // The fields added to the format, when set.
      if (!site->PageAddress.empty()) out += " page_address=" + Quote(site->PageAddress);
      if (!site->Charset.empty()) out += " charset=" + Quote(site->Charset);
      out += " headlines=[";
      for (const Headline& headline : site->Headlines) {
        out += Quote(headline.Text) + (headline.IsNew ? " new" : " old") + (headline.IsRead ? " read" : " unread");
        if (headline.Seen != 0) out += " seen=" + std::to_string(headline.Seen);
        out += ";";
      }
      out += "]";
      // Shown only when set, so that the lines of sites without them stay as they were.
      const SitePoliteFields& polite = site->Polite;
      if (polite != SitePoliteFields{}) {
        out += " etag=" + Quote(polite.Validators.ETag) + " last_modified=" + Quote(polite.Validators.LastModified) +
               " key=" + std::to_string(polite.ValidatorsKey) + (polite.AlwaysDownload ? " always_download" : "") +
               " not_before=" + std::to_string(polite.NotBefore);
      }
      const SiteHealth& health = site->Health;
      if (!health.Empty()) {
        out += " health=" + Quote(EncodeHistory(health.History)) + " last_ok=" + std::to_string(health.LastOk) +
               " failing_since=" + std::to_string(health.FailingSince) + " streak=" + std::to_string(health.Streak);
      }
      out += "\n";
    }
  }
  // The guard on the sites was released with the block above; output files and templates are read
  // without one.
  for (const auto& file : collections.OutputFiles()) {
    // The pointer itself would differ between two collections, so the line tells just whether a
    // style is set.
    out += "output " + Quote(file->Name) + " file=" + Quote(file->File) + " style_index=" +
           std::to_string(file->StyleIndex) + (file->Style != nullptr ? " styled" : "") + "\n";
  }
  for (const auto& document_template : collections.Templates()) {
    out += "template " + Quote(document_template->Name);
    for (int i = 0; i < DocumentTemplate::kSectionCount; ++i) out += " " + Quote(document_template->section(i));
    out += "\n";
  }
  return out;
}

// The same seed and limits give the same items, as long as the draws keep their order: one more
// draw from random shifts every value after it. A new field is best drawn from a generator of its
// own, as health is.
void FillRandom(ItemCollections& collections, std::uint32_t seed, int max_sites, int max_headlines) {
  std::mt19937 random(seed);
  // The limit is included, so count(1) is a coin toss and count(4) gives 0 to 4.
  const auto count = [&](int max) { return std::uniform_int_distribution<int>(0, max)(random); };
  // Apart, so that the other fields are what they were before sites had a health.
  std::mt19937 health_random(seed ^ 0x5EEDu);
  {
    auto sites = collections.Sites();
    for (int i = count(max_sites); i > 0; --i) {
      auto site = std::make_unique<Site>();
      site->Name = RandomText(random, 12);
      site->DataUrl = RandomText(random, 30);
      site->LinkUrl = RandomText(random, 30);
      site->Template = RandomText(random, 80);
      site->LastChecked = RandomText(random, 22);
      site->HeadlineTemplate = RandomText(random, 20);
      site->News = RandomText(random, 40);
      site->InternalNewsTemplate = RandomText(random, 20);
      for (int h = count(max_headlines); h > 0; --h) {
        // Braces evaluate their parts from left to right, which fixes the order of the three
        // draws; function arguments would not.
        site->Headlines.push_back({RandomText(random, 60), count(1) == 1, count(1) == 1});
      }
      // Unset or any value: a time before 1970 and bytes of every weight included.
      for (Headline& headline : site->Headlines) {
        // Two 32-bit draws fill the 64 bits. The shift is done unsigned and the result cast
        // afterwards, so the top bit may make the time negative.
        if (count(1) == 1) headline.Seen = static_cast<std::int64_t>((std::uint64_t{random()} << 32) | random());
      }
      if (count(1) == 1) site->PageAddress = RandomText(random, 30);
      if (count(1) == 1) site->Charset = RandomText(random, 10);
      if (count(1) == 1) {
        SitePoliteFields& polite = site->Polite;
        polite.Validators = {RandomText(random, 20), RandomText(random, 29)};
        // The key is kept only with validators.
        if (!polite.Validators.Empty()) polite.ValidatorsKey = (std::uint64_t{random()} << 32) | random();
        polite.AlwaysDownload = count(1) == 1;
        polite.NotBefore = count(1) == 1 ? -static_cast<std::int64_t>(random()) : static_cast<std::int64_t>(random());
      }
      if (health_random() % 2 == 0) {
        // Gives 0 to 22 entries, so a site can also end up with no history.
        for (int e = static_cast<int>(health_random() % 23); e > 0; --e) {
          HealthEntry entry;
          entry.When = static_cast<std::int64_t>(health_random()) - 1000;
          entry.Outcome = static_cast<CheckOutcome>(health_random() % 4);
          // Control characters become dots, one for one, so the reason keeps its length but holds
          // no line breaks.
          for (char c : RandomText(health_random, 20)) entry.Reason += static_cast<unsigned char>(c) < 0x20 ? '.' : c;
          entry.Headlines = health_random();
          entry.NewHeadlines = health_random() % 5;
          site->Health.Record(entry);
        }
        // Set after the entries, so this value stands whatever Record did. The shift by 8 takes
        // times past the 32-bit range; about a third stay 0.
        site->Health.LastOk = health_random() % 3 == 0 ? 0 : static_cast<std::int64_t>(health_random()) << 8;
      }
      // Goes straight into the list, which is left unsorted; a caller that needs the order calls
      // SortSites.
      sites->push_back(std::move(site));
    }
  }
  for (int i = count(4); i > 0; --i) {
    auto& file = collections.AddOutputFile();
    file.Name = RandomText(random, 15);
    file.File = RandomText(random, 25);
    // Any 32-bit number, negative ones included, so it seldom matches a template. Style is not set
    // here; ResolveStyles has to settle both.
    file.StyleIndex = static_cast<std::int32_t>(random());
  }
  // There may be no template at all, which a test that needs one has to allow for.
  for (int i = count(4); i > 0; --i) {
    auto& document_template = collections.AddTemplate();
    document_template.Name = RandomText(random, 20);
    for (int s = 0; s < DocumentTemplate::kSectionCount; ++s) document_template.section(s) = RandomText(random, 50);
  }
}

}  // namespace persistence_test
