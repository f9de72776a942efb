#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// Something of the page that looked like the stories and was not taken, or came along.
struct LeftOutBlock {
  std::size_t Count = 0;
  std::string What;    // "links under <ul class=\"nav\">"
  std::string Reason;  // "the markup around them differs"
};

// When an example is not in the page: which, the nearest text that is, and why.
struct MissingExample {
  std::size_t Example = 0;  // from 1
  bool InPage = false;      // found, but no template takes it
  std::string Nearest;      // visible text of the page, empty when nothing is near
  std::string Reason;
};

// The three templates written from one or two headlines a user copied from the page.
struct TemplateSuggestion {
  bool Found = false;
  std::string PageTemplate;
  std::string HeadlineTemplate;
  std::string NewsTemplate;
  std::size_t Stories = 0;  // of the example's list on the page today
  std::size_t Copies = 0;   // how often the story's pattern is written
  bool Links = false;       // the stories have a link field
  bool FromScript = false;  // found as JSON inside a <script>
  // What the templates give on the page, by the program's own walk, and each one's
  // visible text and link (empty without one).
  std::vector<std::string> Headlines;
  std::vector<std::string> Texts;
  std::vector<std::string> Addresses;
  std::vector<LeftOutBlock> LeftOut;
  MissingExample Missing;  // when not Found
};

// Finds each example (what a browser shows: any tags, character references, white space
// and A-Z case may stand between its letters in the page) in |page|, finds the stories of
// the list it belongs to (the elements that repeat the markup around it; a second example
// settles which list), and writes the shortest pieces that hold at every story and catch
// no unrelated block. Stories kept as JSON in a <script> ("title":"...") are found the
// same way. Links are made absolute against |page_address|, where the page was read.
TemplateSuggestion SuggestTemplate(std::string_view page, const std::vector<std::string>& examples,
                                   std::string_view page_address = {});
