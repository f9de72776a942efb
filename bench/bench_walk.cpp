// The page template walk over real and generated pages, three ways side by side:
//   engine/PAGE  MatchFields + BuildHeadlines, as a check runs them;
//   find/PAGE    the same template split once into pieces and walked with
//                std::string_view::find, the captures kept as views in a reused list;
//                no headlines are built, so it is the floor for a find-based walk;
//   pcre2/PAGE   PCRE2-JIT with the expression of one story (pieces escaped, "%i" as
//                "(.*?)", "%s" as ".*?", DOTALL), matched again from the end of each
//                match as often as the template repeats the story; captures as views.
// Ratios: tarvo_bench --benchmark_filter='^(engine|find|pcre2)/' --benchmark_repetitions=5
//         --benchmark_format=json | bench/walk_ratios.py
#include <benchmark/benchmark.h>

#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "templates/reference_template.h"
#include "templates/template_matching.h"

namespace {

constexpr int kStories = 200;
const std::string kStory = "<a href=\"%i\"%s>%i</a>%s";
const std::string kHeadlineTemplate = "<a href=\"%1%\">%n2%</a>";

std::string Repeat(const std::string& pattern, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += pattern;
  return out;
}

const std::string kLinkTemplate = Repeat(kStory, kStories);

// One literal piece and the directive after it ('i', 's' or 0 for the end).
struct Step {
  std::string piece;
  char directive = 0;
};

// The walk's own reading of a template: a marker before "i" or "s" is a directive, a
// trailing one ends the template, any other pair is literal text.
std::vector<Step> SplitTemplate(std::string_view t) {
  std::vector<Step> steps(1);
  for (std::size_t i = 0; i < t.size(); ++i) {
    if (t[i] == '%' && i + 1 == t.size()) break;
    if (t[i] == '%' && (t[i + 1] == 'i' || t[i + 1] == 's')) {
      steps.back().directive = t[i + 1];
      steps.emplace_back();
      ++i;
    } else if (t[i] == '%') {
      steps.back().piece.append(t.substr(i, 2));
      ++i;
    } else {
      steps.back().piece += t[i];
    }
  }
  return steps;
}

void FindWalk(std::string_view page, const std::vector<Step>& steps, std::vector<std::string_view>& fields) {
  fields.clear();
  std::size_t position = 0;
  char governing = 's';
  for (const Step& step : steps) {
    std::size_t occurrence = position;
    if (position < page.size()) {
      occurrence = step.piece.empty() && step.directive == 0 ? page.size() : page.find(step.piece, position);
      if (occurrence == std::string_view::npos) occurrence = page.size();
    }
    const std::string_view span =
        position < page.size() ? page.substr(position, occurrence - position) : std::string_view();
    position = occurrence + step.piece.size();
    if (governing == 'i') fields.push_back(span);
    governing = step.directive;
  }
}

std::string StoryExpression(std::string_view story) {
  std::string expression;
  for (const Step& step : SplitTemplate(story)) {
    for (const char c : step.piece) {
      if (std::string_view("\\^$.|?*+()[]{}").find(c) != std::string_view::npos) expression += '\\';
      expression += c;
    }
    if (step.directive == 'i') expression += "(.*?)";
    if (step.directive == 's') expression += ".*?";
  }
  // The story's last "%s" only skips to the next story, which the next match's search does.
  if (expression.ends_with(".*?")) expression.resize(expression.size() - 3);
  return expression;
}

class Pcre2Walk {
 public:
  explicit Pcre2Walk(const std::string& expression) {
    int error = 0;
    PCRE2_SIZE offset = 0;
    code_ = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(expression.data()), expression.size(), PCRE2_DOTALL, &error,
                          &offset, nullptr);
    if (code_ == nullptr || pcre2_jit_compile(code_, PCRE2_JIT_COMPLETE) != 0) {
      std::fprintf(stderr, "pcre2: cannot compile %s\n", expression.c_str());
      std::abort();
    }
    data_ = pcre2_match_data_create_from_pattern(code_, nullptr);
  }
  ~Pcre2Walk() {
    pcre2_match_data_free(data_);
    pcre2_code_free(code_);
  }
  Pcre2Walk(const Pcre2Walk&) = delete;
  Pcre2Walk& operator=(const Pcre2Walk&) = delete;

  void Run(std::string_view page, int times, std::vector<std::string_view>& fields) const {
    fields.clear();
    const auto* subject = reinterpret_cast<PCRE2_SPTR>(page.data());
    PCRE2_SIZE start = 0;
    for (int i = 0; i < times; ++i) {
      const int groups = pcre2_jit_match(code_, subject, page.size(), start, 0, data_, nullptr);
      if (groups < 0) break;
      const PCRE2_SIZE* vector = pcre2_get_ovector_pointer(data_);
      for (int g = 1; g < groups; ++g) fields.push_back(page.substr(vector[2 * g], vector[2 * g + 1] - vector[2 * g]));
      start = std::max(vector[1], vector[0] + 1);
      if (start > page.size()) break;
    }
  }

 private:
  pcre2_code* code_ = nullptr;
  pcre2_match_data* data_ = nullptr;
};

void BM_Engine(benchmark::State& state, const std::string* page) {
  const ReferenceTemplate tokens = CompileReferenceTemplate(kHeadlineTemplate);
  std::size_t headlines = 0;
  for (auto _ : state) {
    const auto fields = MatchFields(*page, kLinkTemplate);
    const auto built = BuildHeadlines(tokens, fields);
    headlines = built.size();
    benchmark::DoNotOptimize(built.data());
  }
  state.counters["headlines"] = static_cast<double>(headlines);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * page->size()));
}

void BM_Find(benchmark::State& state, const std::string* page) {
  const std::vector<Step> steps = SplitTemplate(kLinkTemplate);
  std::vector<std::string_view> fields;
  for (auto _ : state) {
    FindWalk(*page, steps, fields);
    benchmark::DoNotOptimize(fields.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * page->size()));
}

void BM_Pcre2(benchmark::State& state, const std::string* page) {
  const Pcre2Walk walk(StoryExpression(kStory));
  std::vector<std::string_view> fields;
  for (auto _ : state) {
    walk.Run(*page, kStories, fields);
    benchmark::DoNotOptimize(fields.data());
  }
  state.counters["fields"] = static_cast<double>(fields.size());
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * page->size()));
}

// A page of |bytes| bytes with 200 stories spread evenly through filler markup.
std::string GeneratedPage(std::size_t bytes) {
  const std::string filler =
      "<div class=\"filler\"><p>Lorem ipsum dolor sit amet, consectetur adipiscing elit.</p></div>\n";
  std::string page = "<html><body>\n";
  const std::size_t per_story = bytes / 200;
  for (int i = 0; i < 200; ++i) {
    const std::size_t start = page.size();
    page += "<li><a href=\"/story/" + std::to_string(i) + ".html\">Story number <b>" + std::to_string(i) +
            "</b> of the day</a></li>\n";
    while (page.size() - start < per_story) page += filler;
  }
  page += "</body></html>\n";
  return page;
}

std::vector<std::string>& Pages() {
  static std::vector<std::string> pages;
  return pages;
}

const bool kRegistered = [] {
  std::vector<std::pair<std::string, std::string>> named;
  const char* env = std::getenv("TARVO_CORPUS");
  const std::filesystem::path dir = std::filesystem::path(env != nullptr ? env : TARVO_CORPUS_DIR) / "pages";
  std::error_code error;
  std::vector<std::filesystem::path> files;
  for (const auto& entry : std::filesystem::directory_iterator(dir, error)) files.push_back(entry.path());
  std::sort(files.begin(), files.end());
  for (const auto& file : files) {
    std::ifstream in(file, std::ios::binary);
    named.emplace_back(file.filename().string(),
                       std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()));
  }
  if (files.empty()) std::fprintf(stderr, "corpus pages not found under %s: only generated pages run\n", dir.c_str());
  named.emplace_back("generated-1MB", GeneratedPage(1u << 20));
  named.emplace_back("generated-10MB", GeneratedPage(10u << 20));

  const std::vector<Step> steps = SplitTemplate(kLinkTemplate);
  Pages().reserve(named.size());
  for (auto& [name, bytes] : named) {
    const std::string* page = &Pages().emplace_back(std::move(bytes));
    // The find walk is a baseline only while it cuts the same fields as the engine.
    std::vector<std::string_view> walked;
    FindWalk(*page, steps, walked);
    const auto fields = MatchFields(*page, kLinkTemplate);
    if (!std::equal(walked.begin(), walked.end(), fields.begin(), fields.end(),
                    [](std::string_view a, std::string_view b) { return a == b; })) {
      std::fprintf(stderr, "find walk and engine disagree on %s\n", name.c_str());
      std::abort();
    }
    benchmark::RegisterBenchmark(("engine/" + name).c_str(), BM_Engine, page);
    benchmark::RegisterBenchmark(("find/" + name).c_str(), BM_Find, page);
    benchmark::RegisterBenchmark(("pcre2/" + name).c_str(), BM_Pcre2, page);
  }
  return true;
}();

}  // namespace
