// Writing templates from an example on the largest pages of the corpus, beside the plain
// walk of the template it wrote over the same page:
//   suggest/PAGE  SuggestTemplate with the page's example (that of bench/suggest_corpus.py)
//   walk/PAGE     MatchFields + BuildHeadlines of the suggested templates, as a check runs
//                 them: the floor, since a suggestion walks its own result at least once
// Ratios: tarvo_bench --benchmark_filter='^(suggest|walk)/' --benchmark_repetitions=5
//         --benchmark_format=json | bench/ratios.py walk
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "templates/reference_template.h"
#include "templates/template_matching.h"
#include "templates/template_suggestion.h"

namespace {

struct Example {
  const char* page;
  std::vector<std::string> examples;
};

// The pages of 500 KB and more, and a generated page of 1 MB.
const Example kExamples[] = {
    {"yahoo-stream.html", {"Russia says foreign spies plan cyber attack on banking system"}},
    {"cnn-article.html", {"Harry and Meghan talk about decision to leave royal life"}},
    {"googlede-serp.html", {"Cloud Computing \xE2\x80\x93 Wikipedia"}},
    {"furche-dossier.html", {"Bolsonaro und Corona"}},
};

struct Loaded {
  std::string name;
  std::string page;
  std::vector<std::string> examples;
  TemplateSuggestion suggestion;
};

std::vector<Loaded>& Pages() {
  static std::vector<Loaded> pages;
  return pages;
}

// 1 MB of stories in a list between a menu and a footer of the same markup, with filler.
std::string GeneratedPage() {
  std::string page = "<html><body><ul class=\"menu\">";
  for (int i = 0; i < 20; ++i) page += "<li><a href=\"/section/" + std::to_string(i) + "\">Section</a></li>";
  page += "</ul><ul class=\"stories\">\n";
  int story = 0;
  while (page.size() < (1u << 20)) {
    page += "<li class=\"story\"><a href=\"/story/" + std::to_string(story) + ".html\">Story number <b>" +
            std::to_string(story) + "</b> of the day</a><p class=\"summary\">Lorem ipsum dolor sit amet, consectetur "
            "adipiscing elit, sed do eiusmod tempor incididunt ut labore et dolore magna aliqua.</p></li>\n";
    ++story;
  }
  return page + "</ul><ul class=\"footer\"><li><a href=\"/about\">About</a></li></ul></body></html>\n";
}

void BM_Suggest(benchmark::State& state, const Loaded* loaded) {
  std::size_t stories = 0;
  for (auto _ : state) {
    const TemplateSuggestion suggestion = SuggestTemplate(loaded->page, loaded->examples);
    stories = suggestion.Stories;
    benchmark::DoNotOptimize(suggestion.Headlines.data());
  }
  state.counters["stories"] = static_cast<double>(stories);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * loaded->page.size()));
}

void BM_Walk(benchmark::State& state, const Loaded* loaded) {
  const ReferenceTemplate tokens = CompileReferenceTemplate(loaded->suggestion.HeadlineTemplate);
  std::size_t headlines = 0;
  for (auto _ : state) {
    const auto fields = MatchFields(loaded->page, loaded->suggestion.PageTemplate);
    const auto built = BuildHeadlines(tokens, fields);
    headlines = built.size();
    benchmark::DoNotOptimize(built.data());
  }
  state.counters["headlines"] = static_cast<double>(headlines);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * loaded->page.size()));
}

const bool kRegistered = [] {
  const char* env = std::getenv("TARVO_CORPUS");
  const std::filesystem::path dir = std::filesystem::path(env != nullptr ? env : TARVO_CORPUS_DIR) / "pages";
  Pages().reserve(std::size(kExamples) + 1);
  for (const Example& example : kExamples) {
    std::ifstream in(dir / example.page, std::ios::binary);
    if (!in) {
      std::fprintf(stderr, "corpus page %s not found under %s: left out\n", example.page, dir.c_str());
      continue;
    }
    Pages().push_back({example.page,
                       std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()),
                       example.examples,
                       {}});
  }
  Pages().push_back({"generated-1MB", GeneratedPage(), {"Story number 0 of the day"}, {}});
  for (Loaded& loaded : Pages()) {
    loaded.suggestion = SuggestTemplate(loaded.page, loaded.examples);
    // Timing a suggestion that found nothing would measure the wrong path.
    if (!loaded.suggestion.Found) {
      std::fprintf(stderr, "no suggestion on %s: %s\n", loaded.name.c_str(), loaded.suggestion.Missing.Reason.c_str());
      std::abort();
    }
    benchmark::RegisterBenchmark(("suggest/" + loaded.name).c_str(), BM_Suggest, &loaded)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(("walk/" + loaded.name).c_str(), BM_Walk, &loaded)->Unit(benchmark::kMillisecond);
  }
  return true;
}();

}  // namespace
