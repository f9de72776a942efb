/*
 * Builds a full set of settings from a single number and reads the number back from a loaded set.
 * Nothing here is random, so a test can rebuild the expected state from the number alone and
 * compare it with the loaded one.
 */
#include "crash_state.h"

#include <string>

namespace persistence_test {

void BuildCrashState(std::int64_t state, ItemCollections& collections, Options& options) {
  collections.Clear();
  const std::string tag = std::to_string(state);
  {
    auto sites = collections.Sites();
    // Gives 20 to 299 sites for numbers from 0 up: state 0 has 20, state 1 has 99.
    const std::int64_t count = 20 + (state * 7919) % 280;
    for (std::int64_t i = 0; i < count; ++i) {
      auto site = std::make_unique<Site>();
      char name[32];
      // Padding to five digits makes the order by name the same as the order of creation.
      std::snprintf(name, sizeof name, "site %05lld", static_cast<long long>(i));
      site->Name = name;
      site->DataUrl = "http://127.0.0.1/" + tag + "/" + std::to_string(i);
      site->Template = "<li>%i</li>\r\n";
      site->HeadlineTemplate = "%1%";
      site->LastChecked = "1/2/2024 3:04:05 PM";
      site->News = "news " + tag;
      for (std::int64_t h = 0; h < (i + state) % 12; ++h) {
        site->Headlines.push_back({"headline " + std::to_string(h) + " of state " + tag, h % 2 == 0, h % 3 == 0});
      }
      sites->push_back(std::move(site));
    }
  }
  const int templates = 1 + static_cast<int>(state % 3);
  for (int t = 0; t < templates; ++t) {
    DocumentTemplate& document_template = collections.AddTemplate();
    document_template.Name = t == 0 ? "state " + tag : "extra " + std::to_string(t);
    document_template.section(DocumentTemplate::NewHeadline) = "<b>%h</b>";
  }
  for (int f = 0; f < static_cast<int>(state % 4); ++f) {
    OutputFile& file = collections.AddOutputFile();
    file.File = "out" + std::to_string(f) + ".html";
    file.StyleIndex = f % templates;
  }
  // Comes after the templates and output files are in place, since StyleIndex refers to a template
  // by position.
  collections.ResolveStyles();
  options.Reset();
  // The crash test subtracts the 1000 again to learn which state the options came from.
  options.TimerInterval = static_cast<std::uint32_t>(1000 + state);
  options.Execute = "run " + tag;
}

std::int64_t CrashStateNumber(ItemCollections& collections) {
  if (collections.Templates().empty()) return -1;
  const std::string& name = collections.Templates().front()->Name;
  // -2 tells a first template with a foreign name from having no templates at all.
  if (name.rfind("state ", 0) != 0) return -2;
  return std::stoll(name.substr(6));
}

}  // namespace persistence_test
