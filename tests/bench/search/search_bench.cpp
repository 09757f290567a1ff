// The search over a board-sized setup: 5,000 questions on 100 pages of the main formset, each with
// an English prompt, one in ten of them a match. Prints one "name value unit" line per figure.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "gui/frontend/search.h"
#include "tests/unit/forms_values/values_fixture.h"

namespace {

using values_test::IfrBuilder;

constexpr UINT16 kQuestions = 5000;
constexpr UINT16 kPerForm = 50;
constexpr UINT16 kFirstForm = 20000;
constexpr UINT16 kFirstPrompt = 0x1000;
constexpr int kRuns = 11;  // the fastest run counts: other work on the machine only slows runs down

class SearchBench : public values_test::ValuesTest {
 public:
  void TestBody() override {}

  void Prepare() {
    SetUp();
    Attach();
    IfrBuilder ifr;
    ifr.FormSet(values_test::kFormSetGuid, 1, 1)
        .VarStoreEfi(values_test::kSetupGuid, values_test::kSetupStore, kDefaultVariableAttributes,
                     values_test::kSetupSize, "Setup");
    std::vector<std::pair<EFI_STRING_ID, std::u16string>> strings = {{1, u"Setup"}};
    ifr.Form(10001, 1);
    for (UINT16 form = 0; form < kQuestions / kPerForm; ++form) {
      forms_test::Question link;
      link.QuestionId = static_cast<UINT16>(0x7000 + form);
      link.Prompt = 1;
      ifr.Ref(link, static_cast<UINT16>(kFirstForm + form));
    }
    ifr.End();
    for (UINT16 id = 0; id < kQuestions; ++id) {
      if (id % kPerForm == 0) ifr.Form(static_cast<UINT16>(kFirstForm + id / kPerForm), 1);
      const UINT16 prompt = static_cast<UINT16>(kFirstPrompt + id);
      ifr.Checkbox(values_test::SetupQuestion(static_cast<UINT16>(id + 1), id % values_test::kSetupSize, 0, prompt))
          .End();
      std::string ascii = (id % 10 == 0 ? "Cpu Power Setting " : "Memory Timing Setting ") + std::to_string(id);
      strings.emplace_back(prompt, std::u16string(ascii.begin(), ascii.end()));
      if (id % kPerForm == kPerForm - 1) ifr.End();
    }
    ifr.End();
    Publish(ifr, strings);
    OpenSetup();
  }
  void Finish() {
    ResetSearch();
    TearDown();
  }
};

}  // namespace

int main() {
  SearchBench bench;
  bench.Prepare();
  double best = 1e9;
  UINTN found = 0;
  for (int run = 0; run < kRuns; ++run) {
    CHAR16 query[kSearchQueryChars + 1] = u"cpu power";
    const auto start = std::chrono::steady_clock::now();
    found = RunSearch(query);
    const auto end = std::chrono::steady_clock::now();
    best = std::min(best, std::chrono::duration<double, std::milli>(end - start).count());
  }
  bench.Finish();
  std::printf("search_5000_questions %.2f ms\n", best);
  std::printf("search_5000_questions_matches %zu count\n", static_cast<size_t>(found));
  return found == kQuestions / 10 ? 0 : 1;
}
