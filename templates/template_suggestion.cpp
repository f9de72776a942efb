#include "templates/template_suggestion.h"

#include <algorithm>
#include <cstdint>
#include <map>
#include <optional>
#include <tuple>

#include "templates/element_tree.h"
#include "templates/missing_example.h"
#include "templates/reference_template.h"
#include "templates/script_suggestion.h"
#include "templates/substring_search.h"
#include "templates/template_matching.h"
#include "templates/visible_text.h"
#include "templates/visible_text_index.h"
#include "templates/walk_anchor.h"

namespace {

constexpr std::size_t npos = std::string_view::npos;

constexpr std::size_t kMaxLeft = 256;       // bytes of markup before a story that are compared
constexpr std::size_t kMaxPlaces = 8;       // places of an example that are tried
constexpr std::size_t kLeftOutGroups = 3;   // kinds of look-alikes that are named
constexpr std::size_t kNearLink = 256;     // how far after a text its link may start

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }

// Class names that say where an item stands or what state it is in, not what it is.
bool Positional(std::string_view token) {
  static constexpr std::string_view kWords[] = {"first", "last",   "odd",    "even",  "active", "selected",
                                                "current", "open", "hidden", "alt",   "new",    "visited"};
  if (std::find(std::begin(kWords), std::end(kWords), token) != std::end(kWords)) return true;
  // "post-18213", "item3": a number of its own, as an id would be.
  std::size_t digits = 0;
  while (digits < token.size() && token[token.size() - 1 - digits] >= '0' && token[token.size() - 1 - digits] <= '9') {
    ++digits;
  }
  return digits >= 3 || (digits > 0 && digits == token.size());
}

std::vector<std::string_view> ClassTokens(std::string_view value) {
  std::vector<std::string_view> tokens;
  std::size_t at = 0;
  while (at < value.size()) {
    while (at < value.size() && IsSpace(value[at])) ++at;
    std::size_t end = at;
    while (end < value.size() && !IsSpace(value[end])) ++end;
    if (end > at && !Positional(value.substr(at, end - at))) tokens.push_back(value.substr(at, end - at));
    at = end;
  }
  return tokens;
}

bool SharesToken(const std::vector<std::string_view>& a, const std::vector<std::string_view>& b) {
  for (const std::string_view token : a) {
    if (std::find(b.begin(), b.end(), token) != b.end()) return true;
  }
  return false;
}

// The way from an element up to the page's root, by name and class: the stories of one
// list are reached the same way, a menu or a footer of the same markup is not.
struct Level {
  std::string Name;
  std::vector<std::string_view> Classes;
  bool AnyName = false;
  bool AnyClass = false;
};
struct Signature {
  std::vector<Level> Levels;  // the element first
  bool ExactDepth = true;     // the root lies just above the last level
};

Signature SignatureOf(const ElementTree& tree, std::int32_t element) {
  Signature signature;
  for (std::int32_t at = element; at >= 0; at = tree[at].Parent) {
    signature.Levels.push_back(Level{tree[at].Name, ClassTokens(tree[at].Class)});
  }
  return signature;
}

// What two stories of one list share: a level where their names or classes differ says
// nothing of the list.
Signature Generalize(const Signature& a, const Signature& b) {
  Signature general;
  general.ExactDepth = a.Levels.size() == b.Levels.size();
  const std::size_t depth = std::min(a.Levels.size(), b.Levels.size());
  for (std::size_t i = 0; i < depth; ++i) {
    const Level& x = a.Levels[i];
    const Level& y = b.Levels[i];
    Level level;
    level.Name = x.Name;
    level.AnyName = x.Name != y.Name;
    if (x.Classes.empty() && y.Classes.empty()) {
      // both without a class: so must the others be
    } else {
      for (const std::string_view token : x.Classes) {
        if (std::find(y.Classes.begin(), y.Classes.end(), token) != y.Classes.end()) level.Classes.push_back(token);
      }
      level.AnyClass = level.Classes.empty();
    }
    general.Levels.push_back(std::move(level));
  }
  return general;
}

// How far apart two ways up are: a level of another name counts twice, of another class
// once, and so does each level one has more.
int Differences(const Signature& a, const Signature& b) {
  const Signature general = Generalize(a, b);
  int count = 2 * static_cast<int>(std::max(a.Levels.size(), b.Levels.size()) - general.Levels.size());
  for (const Level& level : general.Levels) count += level.AnyName ? 2 : level.AnyClass ? 1 : 0;
  return count;
}

bool LevelMatches(const Level& level, const PageElement& element) {
  if (!level.AnyName && level.Name != element.Name) return false;
  if (level.AnyClass) return true;
  const std::vector<std::string_view> tokens = ClassTokens(element.Class);
  if (level.Classes.empty() || tokens.empty()) return level.Classes.empty() && tokens.empty();
  return SharesToken(level.Classes, tokens);
}

// The first level, from the element up, where |element| leaves |signature|, or -1.
int Divergence(const ElementTree& tree, std::int32_t element, const Signature& signature) {
  std::int32_t at = element;
  for (std::size_t i = 0; i < signature.Levels.size(); ++i) {
    if (at < 0 || !LevelMatches(signature.Levels[i], tree[at])) return static_cast<int>(i);
    at = tree[at].Parent;
  }
  if (signature.ExactDepth && at >= 0) return static_cast<int>(signature.Levels.size());
  return -1;
}

std::string_view TagOf(std::string_view page, const PageElement& element) {
  return page.substr(element.OpenBegin, element.OpenEnd - element.OpenBegin);
}

// The href of a link element: its value's offsets in the page.
std::optional<AttributeValue> LinkOf(std::string_view page, const PageElement& element) {
  if (element.Name != "a") return std::nullopt;
  AttributeValue value;
  if (!FindAttribute(TagOf(page, element), "href", value) || value.End <= value.Begin) return std::nullopt;
  value.Begin += element.OpenBegin;
  value.End += element.OpenBegin;
  return value;
}

// Where one example stands: the element that repeats from story to story (the link, or
// the element holding the text) and where its first field starts.
struct Place {
  std::int32_t Element = -1;
  std::int32_t Text = -1;  // the innermost element holding the whole example
  std::int32_t Link = -1;  // the story's link, or -1
  bool LinkAfter = false;  // the link follows the text, which comes first then
  std::size_t Capture = 0;
  std::size_t Base = 0;  // where the shortest left piece starts: "href=\"", or the tag's '>'
  bool Exact = false;    // the example is all the text of its element
};

std::optional<Place> Locate(const ElementTree& tree, std::string_view page, PageSpan span) {
  const std::int32_t text = tree.Holding(span.Begin, span.End);
  if (text < 0) return std::nullopt;
  Place place;
  place.Text = text;
  const auto& elements = tree.Elements();
  // A link around the text, or the first link in front of it inside its element.
  std::int32_t at = text;
  for (int level = 0; level < 4 && at >= 0 && place.Link < 0; ++level, at = tree[at].Parent) {
    if (LinkOf(page, tree[at])) place.Link = at;
  }
  for (auto i = static_cast<std::size_t>(text) + 1;
       place.Link < 0 && i < elements.size() && elements[i].OpenBegin < span.Begin; ++i) {
    if (LinkOf(page, elements[i])) place.Link = static_cast<std::int32_t>(i);
  }
  if (place.Link >= 0) {
    const PageElement& link = tree[place.Link];
    const AttributeValue href = *LinkOf(page, link);
    place.Element = place.Link;
    place.Capture = href.Begin;
    // Back over the quote, "=" and the attribute's name: "href=\"" is the least that
    // stands before every link.
    std::size_t base = href.Begin - (href.Quote != '\0' ? 1 : 0);
    while (base > link.OpenBegin && IsSpace(page[base - 1])) --base;
    if (base > link.OpenBegin && page[base - 1] == '=') --base;
    while (base > link.OpenBegin && IsSpace(page[base - 1])) --base;
    place.Base = base >= link.OpenBegin + 4 ? base - 4 : base;
    return place;
  }
  place.Element = text;
  place.Capture = tree[text].OpenEnd;
  place.Base = place.Capture - 1;
  // A link that follows the text at once in the same item ("<h4>Title</h4><a href=...>"):
  // only tags and blanks between them.
  const std::int32_t parent = tree[text].Parent;
  const std::size_t item_end = parent >= 0 ? tree[parent].CloseBegin : page.size();
  for (auto i = static_cast<std::size_t>(text) + 1; i < elements.size() && elements[i].OpenBegin < item_end; ++i) {
    if (elements[i].OpenBegin < tree[text].CloseEnd) continue;
    if (elements[i].Name == tree[text].Name || elements[i].OpenBegin > tree[text].CloseEnd + kNearLink) break;
    const std::string_view between = page.substr(tree[text].CloseEnd, elements[i].OpenBegin - tree[text].CloseEnd);
    if (!VisibleText(between).empty()) break;
    if (LinkOf(page, elements[i])) {
      place.Link = static_cast<std::int32_t>(i);
      place.LinkAfter = true;
      break;
    }
  }
  return place;
}

// Where |piece| stands last before |end|, or npos: found forwards, since the search
// skips ahead far faster than a backward one compares.
std::size_t LastBefore(std::string_view page, std::string_view piece, std::size_t end) {
  std::size_t last = npos;
  for (std::size_t at = FindSubstring(page, piece, 0); at != npos && at < end;
       at = FindSubstring(page, piece, at + 1)) {
    last = at;
  }
  return last;
}

std::size_t SharedSuffix(std::string_view page, std::size_t a, std::size_t b, std::size_t limit) {
  std::size_t n = 0;
  while (n < limit && n < a && n < b && page[a - 1 - n] == page[b - 1 - n]) ++n;
  return n;
}

std::size_t Margin(std::size_t stories) { return std::max<std::size_t>(5, (stories + 3) / 4); }

// Each place that the shortest left piece stands: how many bytes before it agree with the
// example's, and whether a story of the list starts there.
struct Occurrence {
  std::size_t Capture = 0;
  std::size_t Shared = 0;
  bool Story = false;
};

// How the walk goes with a contiguous left piece of |length| bytes, told from where the
// piece stands alone: it starts at the first story the piece stands before and takes as
// many places as the template has copies.
struct ModelledWalk {
  std::size_t Length = 0;
  std::size_t Stories = 0;
  std::size_t Extras = 0;  // places taken that are no story
  std::size_t First = npos;
  std::size_t RangeEnd = 0;  // where the last copy ends, or the page's end
};

ModelledWalk ModelWalk(const std::vector<Occurrence>& places, std::size_t length, std::size_t page_size) {
  ModelledWalk walk;
  walk.Length = length;
  std::size_t stories = 0;
  for (std::size_t i = 0; i < places.size(); ++i) {
    if (places[i].Shared < length || !places[i].Story) continue;
    if (walk.First == npos) walk.First = i;
    ++stories;
  }
  if (walk.First == npos) return walk;
  const std::size_t copies = stories + Margin(stories);
  std::size_t taken = 0;
  std::size_t last = walk.First;
  for (std::size_t i = walk.First; i < places.size() && taken < copies; ++i) {
    if (places[i].Shared < length) continue;
    ++taken;
    last = i;
    (places[i].Story ? walk.Stories : walk.Extras) += 1;
  }
  walk.RangeEnd = taken == copies ? places[last].Capture : page_size;
  return walk;
}

// A story missed weighs twice a place taken that is none: a list with a few look-alikes
// after it serves a person better than the example alone.
long long Score(std::size_t stories, std::size_t extras) {
  return 2 * static_cast<long long>(stories) - static_cast<long long>(extras);
}

// The end tag of |element| as the page writes it, or "<" when the page leaves it out.
std::string EndTag(std::string_view page, const PageElement& element) {
  if (element.CloseEnd > element.CloseBegin) {
    const std::string tag(page.substr(element.CloseBegin, element.CloseEnd - element.CloseBegin));
    if (Writable(tag)) return tag;
  }
  return "<";
}

std::string CommonPrefix(const std::vector<std::string_view>& texts) {
  if (texts.empty()) return {};
  std::size_t n = texts.front().size();
  for (const std::string_view text : texts) {
    std::size_t i = 0;
    while (i < n && i < text.size() && text[i] == texts.front()[i]) ++i;
    n = i;
  }
  return std::string(texts.front().substr(0, n));
}

std::string CommonSuffix(const std::vector<std::string_view>& texts) {
  if (texts.empty()) return {};
  const std::string_view first = texts.front();
  std::size_t n = first.size();
  for (const std::string_view text : texts) {
    std::size_t i = 0;
    while (i < n && i < text.size() && text[text.size() - 1 - i] == first[first.size() - 1 - i]) ++i;
    n = i;
  }
  return std::string(first.substr(first.size() - n));
}

std::string Plural(std::size_t count, const char* one, const char* many) {
  return std::to_string(count) + " " + (count == 1 ? one : many);
}

// "<ul class="nav">": how a person recognises an element in the page's source.
std::string Describe(const PageElement& element) {
  std::string text = "<" + element.Name;
  if (!element.Class.empty()) {
    std::string_view value = element.Class;
    if (value.size() > 40) value = value.substr(0, 40);
    text += " class=\"" + std::string(value) + (value.size() < element.Class.size() ? "...\"" : "\"");
  }
  return text + ">";
}

// A way of writing the markup before a story: the piece or pieces the walk finds one
// after another up to the first field, and where the first of them stands at the first
// story it is meant to take.
struct LeftForm {
  std::string Text;  // pieces joined by "%s"
  std::string First;
  std::size_t FirstAt = npos;
  std::size_t Estimate = 0;  // stories it is expected to take
};

// What one walk of a template took, when the template has as many copies as it needs to
// reach the last story and a margin after it.
struct Taken {
  std::size_t Stories = 0;
  std::size_t Extras = 0;  // taken places that are no story
  std::size_t Copies = 0;  // up to the last story, places between included, and the margin
  bool Examples = false;   // every example among the stories
};

// The fields that start each story of a walk, told apart by where they stand in the page.
Taken Evaluate(std::string_view page, const std::string& page_template, std::size_t fields_per_story,
               const std::vector<std::size_t>& captures, const std::vector<std::size_t>& examples) {
  const FieldList fields = MatchFields(page, page_template);
  std::vector<char> story;  // per copy: 1 a story, 0 another place, -1 nothing
  std::size_t examples_seen = 0;
  for (std::size_t i = 0; i < fields.size(); i += fields_per_story) {
    const std::string_view field = fields[i];
    if (field.empty()) {
      story.push_back(-1);
      continue;
    }
    const auto offset = static_cast<std::size_t>(field.data() - page.data());
    const bool is_story = std::binary_search(captures.begin(), captures.end(), offset);
    story.push_back(is_story ? 1 : 0);
    if (is_story && std::find(examples.begin(), examples.end(), offset) != examples.end()) ++examples_seen;
  }
  Taken taken;
  std::size_t up_to_last = 0;
  for (std::size_t i = 0; i < story.size(); ++i) {
    if (story[i] == 1) {
      ++taken.Stories;
      up_to_last = i + 1;
    }
  }
  taken.Copies = up_to_last + Margin(taken.Stories);
  for (std::size_t i = 0; i < story.size() && i < taken.Copies; ++i) taken.Extras += story[i] == 0 ? 1 : 0;
  taken.Examples = examples_seen == examples.size();
  return taken;
}

// One way of reading the stories: from one place of each example.
struct Derivation {
  Taken Result;
  std::size_t Copies = 0;
  std::string Template;
  std::string HeadlineTemplate;
  std::string NewsTemplate;
  bool Links = false;
  std::vector<LeftOutBlock> LeftOut;
};

// The left piece as one run of page bytes: as long as it must be to take the most stories
// and the fewest other places, then as short as it can be while it takes the same.
std::optional<LeftForm> ContiguousLeft(std::string_view page, const Place& story, const std::optional<Place>& second,
                                       const std::vector<std::size_t>& captures) {
  const std::string_view base = page.substr(story.Base, story.Capture - story.Base);
  if (base.empty() || !Writable(base)) return std::nullopt;
  std::vector<Occurrence> places;
  std::size_t next_story = 0;
  for (std::size_t at = FindSubstring(page, base, 0); at != npos; at = FindSubstring(page, base, at + base.size())) {
    Occurrence place;
    place.Capture = at + base.size();
    place.Shared = SharedSuffix(page, place.Capture, story.Capture, kMaxLeft);
    while (next_story < captures.size() && captures[next_story] < place.Capture) ++next_story;
    place.Story = next_story < captures.size() && captures[next_story] == place.Capture;
    places.push_back(place);
  }
  // It must hold at the examples themselves and be writable.
  std::size_t longest = std::min(kMaxLeft, story.Capture);
  if (second) longest = std::min(longest, SharedSuffix(page, second->Capture, story.Capture, kMaxLeft));
  while (longest > base.size() && !Writable(page.substr(story.Capture - longest, longest))) --longest;
  if (longest < base.size()) return std::nullopt;

  std::vector<std::size_t> lengths;
  for (const Occurrence& place : places) {
    if (place.Story && place.Shared >= base.size()) lengths.push_back(std::min(place.Shared, longest));
  }
  lengths.push_back(longest);
  std::sort(lengths.begin(), lengths.end());
  lengths.erase(std::unique(lengths.begin(), lengths.end()), lengths.end());
  ModelledWalk best;
  for (const std::size_t length : lengths) {
    const ModelledWalk walk = ModelWalk(places, length, page.size());
    if (walk.First == npos) continue;
    const bool better = best.First == npos || Score(walk.Stories, walk.Extras) > Score(best.Stories, best.Extras) ||
                        (Score(walk.Stories, walk.Extras) == Score(best.Stories, best.Extras) &&
                         walk.Extras < best.Extras);
    if (better) best = walk;
  }
  if (best.First == npos) return std::nullopt;

  std::size_t shortest = base.size();
  for (std::size_t i = best.First; i < places.size() && places[i].Capture <= best.RangeEnd; ++i) {
    if (places[i].Shared < best.Length) shortest = std::max(shortest, places[i].Shared + 1);
  }
  // Back to the start of a tag where one is near, for a person reading it.
  std::size_t length = shortest;
  for (std::size_t n = shortest; n <= best.Length; ++n) {
    if (page[story.Capture - n] == '<') {
      length = n;
      break;
    }
  }
  while (length < best.Length && (static_cast<unsigned char>(page[story.Capture - length]) & 0xC0) == 0x80) ++length;
  const ModelledWalk chosen = ModelWalk(places, length, page.size());

  LeftForm form;
  form.Text = std::string(page.substr(story.Capture - length, length));
  form.First = form.Text;
  form.FirstAt = places[chosen.First].Capture - length;
  form.Estimate = chosen.Stories;
  return form;
}

// The left piece as the tags around the story: the start of its parent's tag (and of its
// grandparent's, with |levels| 2) as every story's starts, then its own tag; blanks and
// markup that differ between stories (a "first" class, the indentation) stand between.
std::optional<LeftForm> StructuralLeft(const ElementTree& tree, std::string_view page, const Place& story,
                                       const std::vector<std::int32_t>& stories,
                                       const std::vector<std::size_t>& captures, int levels) {
  std::vector<std::vector<std::string_view>> ancestors(static_cast<std::size_t>(levels));
  std::vector<std::string_view> own;
  for (std::size_t i = 0; i < stories.size(); ++i) {
    const PageElement& element = tree[stories[i]];
    std::int32_t at = element.Parent;
    for (int level = 0; level < levels; ++level, at = tree[at].Parent) {
      if (at < 0) return std::nullopt;
      ancestors[static_cast<std::size_t>(level)].push_back(TagOf(page, tree[at]));
    }
    own.push_back(page.substr(element.OpenBegin, captures[i] - element.OpenBegin));
  }
  std::string near = CommonSuffix(own);
  const std::size_t base = story.Capture - story.Base;
  if (near.size() < base) return std::nullopt;
  if (near.size() < own.front().size()) {
    // "<a" and "href=\"", with whatever attributes each story has between them.
    const std::string start = CommonPrefix(own);
    bool fits = start.size() >= 2;
    for (const std::string_view tag : own) fits = fits && start.size() + near.size() <= tag.size();
    if (fits && Writable(start)) near = start + "%s" + near;
  }
  if (!Writable(near)) return std::nullopt;
  LeftForm form;
  for (int level = levels; level-- > 0;) {
    const std::string prefix = CommonPrefix(ancestors[static_cast<std::size_t>(level)]);
    if (prefix.size() < 3 || !Writable(prefix)) return std::nullopt;
    form.Text += prefix + "%s";
    if (form.First.empty()) form.First = prefix;
  }
  form.Text += near;
  std::int32_t first = tree[stories.front()].Parent;
  for (int level = 1; level < levels; ++level) first = tree[first].Parent;
  form.FirstAt = tree[first].OpenBegin;
  form.Estimate = stories.size();
  return form;
}

std::optional<Derivation> Derive(const ElementTree& tree, std::string_view page, const Place& story,
                                 const std::optional<Place>& second) {
  const PageElement& element = tree[story.Element];
  const bool link_first = story.Link >= 0 && !story.LinkAfter;
  Signature signature = SignatureOf(tree, story.Element);
  if (second) {
    if ((second->Link >= 0) != (story.Link >= 0) || second->LinkAfter != story.LinkAfter ||
        tree[second->Element].Name != element.Name) {
      return std::nullopt;
    }
    signature = Generalize(signature, SignatureOf(tree, second->Element));
  }

  // The stories: elements of the example's kind reached the same way.
  std::vector<std::size_t> captures;
  std::vector<std::int32_t> stories;
  const auto& elements = tree.Elements();
  for (std::size_t i = 0; i < elements.size(); ++i) {
    const PageElement& candidate = elements[i];
    if (candidate.Name != element.Name) continue;
    std::size_t capture = candidate.OpenEnd;
    if (link_first) {
      const auto href = LinkOf(page, candidate);
      if (!href) continue;
      capture = href->Begin;
    }
    const auto index = static_cast<std::int32_t>(i);
    if (index != story.Element && Divergence(tree, index, signature) >= 0) continue;
    captures.push_back(capture);
    stories.push_back(index);
  }
  std::vector<std::size_t> examples{story.Capture};
  if (second) examples.push_back(second->Capture);

  // What follows the left piece: the link's quote and the rest of its tag, the text and
  // its end; or the text, its end and the link after it.
  Derivation out;
  out.Links = story.Link >= 0;
  const PageElement& text = tree[story.Text];
  std::string right = "%i";
  if (link_first) {
    const AttributeValue href = *LinkOf(page, element);
    const char after = href.Quote != '\0' ? href.Quote : page[href.End];
    const bool tag_ends = href.Quote == '\0' && after == '>';
    std::string to_text = tag_ends ? ">" : std::string(1, after) + "%s>";
    std::string text_end = EndTag(page, text);
    // The text stands in an element of its own inside a link that shows more ("<h3>" with
    // the address after it): start there when every story has one.
    const auto content = [&](const PageElement& e) { return page.substr(e.OpenEnd, e.CloseBegin - e.OpenEnd); };
    if (story.Text != story.Element && text.OpenBegin > element.OpenBegin &&
        VisibleTextIndex::Fold(content(text)) != VisibleTextIndex::Fold(content(element))) {
      const std::string_view inner = TagOf(page, text);
      bool everywhere = Writable(inner) && !tag_ends;
      for (std::size_t i = 0; everywhere && i < stories.size(); ++i) {
        const PageElement& other = tree[stories[i]];
        everywhere = FindSubstring(page.substr(other.OpenEnd, other.CloseBegin - other.OpenEnd), inner, 0) != npos;
      }
      if (everywhere) {
        to_text = std::string(1, after) + "%s" + std::string(inner);
      } else {
        text_end = EndTag(page, element);
      }
    }
    right += to_text + "%i" + text_end + "%s";
    out.HeadlineTemplate = "<a href=\"%u1%\">%n2%</a>";
    out.NewsTemplate = "%n2%";
  } else if (story.LinkAfter) {
    const AttributeValue href = *LinkOf(page, tree[story.Link]);
    // "<a", its other attributes, and the href with its quote: an unquoted one ends at
    // the tag's end or a blank.
    const std::string quote = href.Quote != '\0' ? std::string(1, href.Quote) : "";
    right += EndTag(page, text) + "%s<a %shref=" + quote + "%i" +
             (quote.empty() ? std::string(1, page[href.End]) : quote) + "%s";
    out.HeadlineTemplate = "<a href=\"%u2%\">%n1%</a>";
    out.NewsTemplate = "%n1%";
  } else {
    right += EndTag(page, text) + "%s";
    out.HeadlineTemplate = "%n1%";
    out.NewsTemplate = "%n1%";
  }
  const std::size_t fields_per_story = story.Link >= 0 ? 2 : 1;

  // Each way of writing the markup before the story is walked, and the one that takes
  // the most stories and the fewest other places is kept.
  std::vector<LeftForm> forms;
  if (auto form = ContiguousLeft(page, story, second, captures)) forms.push_back(std::move(*form));
  for (const int levels : {1, 2}) {
    if (auto form = StructuralLeft(tree, page, story, stories, captures, levels)) forms.push_back(std::move(*form));
  }
  const auto write = [&](const LeftForm& form, std::size_t copies, bool& anchored) {
    std::string page_template;
    anchored = true;
    const std::size_t previous = LastBefore(page, form.First, form.FirstAt);
    if (previous != npos) {
      const std::optional<std::string> anchor = WalkAnchor(page, form.FirstAt, previous);
      anchored = anchor.has_value();
      if (anchor) page_template = *anchor + "%s";
    }
    const std::string pattern = form.Text + right;
    for (std::size_t i = 0; i < copies; ++i) page_template += pattern;
    return page_template;
  };
  std::optional<Taken> best;
  std::size_t chosen = 0;
  for (std::size_t i = 0; i < forms.size(); ++i) {
    bool anchored = true;
    // Twice the copies it should need, so that places between the stories cannot use up
    // the copies before the last story.
    const std::string page_template = write(forms[i], 2 * forms[i].Estimate + Margin(forms[i].Estimate), anchored);
    const Taken taken = Evaluate(page, page_template, fields_per_story, captures, examples);
    if (!taken.Examples) continue;
    if (!best || Score(taken.Stories, taken.Extras) > Score(best->Stories, best->Extras) ||
        (Score(taken.Stories, taken.Extras) == Score(best->Stories, best->Extras) && taken.Extras < best->Extras)) {
      best = taken;
      chosen = i;
    }
  }
  if (!best) return std::nullopt;
  // Written again for the stories it took, with the margin on them.
  bool anchored = true;
  out.Template = write(forms[chosen], best->Copies, anchored);
  out.Copies = best->Copies;
  out.Result = *best;

  // What a person may want to look at.
  if (out.Result.Stories < stories.size()) {
    const std::size_t missed = stories.size() - out.Result.Stories;
    out.LeftOut.push_back({missed, Plural(missed, "story", "stories") + " of the list",
                           "their markup differs from the example's; a second example from them takes them in"});
  }
  if (!anchored) {
    out.LeftOut.push_back({1, "the start of the list",
                           "no piece before the first story tells it from the markup above it: the walk may "
                           "start early"});
  }
  const std::string noun = link_first ? "links" : "<" + element.Name + "> elements";
  std::map<std::string, std::size_t> groups;
  for (std::size_t i = 0; i < elements.size(); ++i) {
    if (elements[i].Name != element.Name || (link_first && !LinkOf(page, elements[i]))) continue;
    const auto index = static_cast<std::int32_t>(i);
    const int level = Divergence(tree, index, signature);
    if (level < 0) continue;
    std::int32_t at = index;
    for (int up = 0; up < level && tree[at].Parent >= 0; ++up) at = tree[at].Parent;
    // An element without a class is told by the nearest one above it that has one.
    std::string where = (level == 0 ? "written " : "under ") + Describe(tree[at]);
    std::int32_t named = tree[at].Parent;
    for (int up = 0; tree[at].Class.empty() && named >= 0 && up < 3; ++up, named = tree[named].Parent) {
      if (!tree[named].Class.empty()) {
        where += " in " + Describe(tree[named]);
        break;
      }
    }
    ++groups[where];
  }
  std::vector<std::pair<std::size_t, std::string>> ranked;
  for (const auto& [where, count] : groups) {
    if (count >= 2) ranked.emplace_back(count, where);
  }
  std::stable_sort(ranked.begin(), ranked.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
  for (std::size_t i = 0; i < ranked.size() && i < kLeftOutGroups; ++i) {
    out.LeftOut.push_back({ranked[i].first, std::to_string(ranked[i].first) + " " + noun + " " + ranked[i].second,
                           "the markup around them differs from the stories'"});
  }
  return out;
}

void Finish(TemplateSuggestion& out, std::string_view page, std::string_view page_address) {
  const FieldList fields = MatchFields(page, out.PageTemplate);
  out.Headlines = BuildHeadlines(out.HeadlineTemplate, fields, page_address);
  for (const std::string& headline : out.Headlines) {
    out.Texts.push_back(VisibleText(headline));
    AttributeValue href;
    if (out.Links && FindAttribute(headline, "href", href)) {
      out.Addresses.push_back(headline.substr(href.Begin, href.End - href.Begin));
    } else {
      out.Addresses.emplace_back();
    }
  }
  if (out.Headlines.size() > out.Stories) {
    const std::size_t more = out.Headlines.size() - out.Stories;
    out.LeftOut.push_back({more, Plural(more, "headline", "headlines") + " besides the stories",
                           "the pattern also found markup like the stories' between or after them"});
  }
  out.Found = true;
}

}  // namespace

TemplateSuggestion SuggestTemplate(std::string_view page, const std::vector<std::string>& examples,
                                   std::string_view page_address) {
  TemplateSuggestion out;
  if (examples.empty()) return out;
  const VisibleTextIndex index(page);
  std::vector<std::string> folded;
  std::vector<std::vector<PageSpan>> spans;
  for (std::size_t i = 0; i < examples.size() && i < 2; ++i) {
    folded.push_back(VisibleTextIndex::Fold(examples[i]));
    spans.push_back(index.Find(folded.back(), kMaxPlaces));
    if (!spans.back().empty()) continue;
    // A page built by JavaScript may hold its stories as JSON only.
    if (i == 0 && SuggestFromScript(page, examples, out)) {
      Finish(out, page, page_address);
      return out;
    }
    out.Missing = ExplainMissingExample(page, index, examples[i]);
    out.Missing.Example = i + 1;
    return out;
  }

  const ElementTree tree(page);
  const auto locate = [&](const PageSpan& span, const std::string& example) {
    std::optional<Place> place = Locate(tree, page, span);
    if (place) {
      const PageElement& text = tree[place->Text];
      place->Exact =
          VisibleTextIndex::Fold(page.substr(text.OpenEnd, text.CloseBegin - text.OpenEnd)) == example;
    }
    return place;
  };
  // The first place of the example that gives a list wins, a place where the example is
  // all of its element's text before one where it is part of a longer text.
  std::optional<Derivation> best;
  bool best_exact = false;
  struct Pairing {
    Place Story;
    std::optional<Place> Second;
    int Differences = 0;  // of the two ways up to the root
  };
  std::vector<Pairing> pairings;
  std::vector<Place> seconds;
  if (spans.size() > 1) {
    for (std::size_t j = 0; j < spans[1].size() && j < 3; ++j) {
      if (std::optional<Place> second = locate(spans[1][j], folded[1])) seconds.push_back(std::move(*second));
    }
  }
  for (const PageSpan& span : spans[0]) {
    const std::optional<Place> story = locate(span, folded[0]);
    if (!story) continue;
    if (spans.size() == 1) {
      pairings.push_back({*story, std::nullopt, 0});
      continue;
    }
    for (const Place& second : seconds) {
      if (second.Element == story->Element) continue;
      pairings.push_back(
          {*story, second, Differences(SignatureOf(tree, story->Element), SignatureOf(tree, second.Element))});
    }
  }
  // Two places of the examples that are reached most alike are meant together.
  std::stable_sort(pairings.begin(), pairings.end(),
                   [](const Pairing& a, const Pairing& b) { return a.Differences < b.Differences; });
  for (const Pairing& pairing : pairings) {
    std::optional<Derivation> derived = Derive(tree, page, pairing.Story, pairing.Second);
    if (!derived) continue;
    const auto rank = [](const Derivation& d, bool exact) { return std::tuple(exact, d.Result.Stories >= 2); };
    if (!best || rank(*derived, pairing.Story.Exact) > rank(*best, best_exact)) {
      best = std::move(derived);
      best_exact = pairing.Story.Exact;
    }
  }
  if (!best) {
    out.Missing.Example = 1;
    out.Missing.InPage = true;
    out.Missing.Reason = spans.size() > 1 ? "the two examples are not stories of one list"
                                          : "the markup around it cannot be written as a template";
    return out;
  }
  out.PageTemplate = std::move(best->Template);
  out.HeadlineTemplate = std::move(best->HeadlineTemplate);
  out.NewsTemplate = std::move(best->NewsTemplate);
  out.Stories = best->Result.Stories;
  out.Copies = best->Copies;
  out.Links = best->Links;
  out.LeftOut = std::move(best->LeftOut);
  Finish(out, page, page_address);
  return out;
}
