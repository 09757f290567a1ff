// How parsing and merging scale: a formset of 1,000 and of 10,000 questions, merged from its IFR
// at run time and from static data made from it. Prints one "name value unit" line per figure.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

#include "engine/forms/merge/formset_merge.h"
#include "engine/forms/setup_data_lists.h"
#include "tests/fake_uefi/fake_uefi.h"
#include "tests/fake_uefi/fake_hii.h"
#include "tests/unit/forms/forms_doubles.h"
#include "tests/unit/forms/ifr_builder.h"
#include "tests/unit/forms/setup_blob.h"

namespace {

using forms_test::IfrBuilder;
using forms_test::Question;

constexpr EFI_GUID kFormSet = EfiGuid("1F2E3D4C-5B6A-4798-8A9B-0C1D2E3F4A5B");
constexpr EFI_GUID kStore = EfiGuid("2E3D4C5B-6A79-4887-9ABC-1D2E3F4A5B6C");
constexpr EFI_GUID kList = EfiGuid("3D4C5B6A-7988-4976-ABCD-2E3F4A5B6C7D");
constexpr UINT16 kQuestionsPerForm = 50;
constexpr int kRuns = 11;  // the fastest run counts: other work on the machine only slows runs down
constexpr int kRounds = 3;

// A board-like formset: a main form with a REF to every other form; each form holds checkboxes,
// one-ofs with options and numerics with defaults, some under conditions.
std::vector<UINT8> FormSetOf(UINT32 questions) {
  IfrBuilder ifr;
  ifr.FormSet(kFormSet, 1, 2).ClassOpcode(1).SubClassOpcode(0).VarStore(kStore, 1, 0xFFFF, "Setup");
  const UINT32 forms = (questions + kQuestionsPerForm - 1) / kQuestionsPerForm;
  ifr.Form(1, 3);
  for (UINT32 form = 0; form < forms; ++form) {
    ifr.Ref({4, 5, static_cast<UINT16>(0x8000 + form), 0, 0, 0}, static_cast<UINT16>(form + 2));
  }
  ifr.End();
  UINT16 id = 1;
  for (UINT32 form = 0; form < forms; ++form) {
    ifr.Form(static_cast<UINT16>(form + 2), 6).Subtitle(7);
    for (UINT16 at = 0; at < kQuestionsPerForm && id <= questions; ++at, ++id) {
      const Question q{8, 9, id, 1, static_cast<UINT16>(id % 0x7FFF), 0};
      switch (id % 4) {
        case 0:
          ifr.Checkbox(q, EFI_IFR_CHECKBOX_DEFAULT).End();
          break;
        case 1:
          ifr.OneOf(q).Option(10, EFI_IFR_OPTION_DEFAULT, 0, 0).Option(11, 0, 0, 1).Option(12, 0, 0, 2).End();
          break;
        case 2:
          ifr.Numeric(q, EFI_IFR_NUMERIC_SIZE_2, 0, 1000, 1).Default(0, EFI_IFR_TYPE_NUM_SIZE_16, 5).End();
          break;
        default:
          ifr.SuppressIf().EqIdVal(static_cast<UINT16>(id - 1), 1).Checkbox(q, 0).End().End();
          break;
      }
    }
    ifr.End();
  }
  ifr.End();
  return fake_uefi::PackageListBytes(kList, {ifr.Package()});
}

double Milliseconds(std::chrono::steady_clock::duration duration) {
  return std::chrono::duration<double, std::milli>(duration).count();
}

double FastestMerge() {
  std::vector<double> times;
  for (int run = 0; run < kRuns; ++run) {
    const auto start = std::chrono::steady_clock::now();
    if (MergeHiiFormSets() != EFI_SUCCESS) std::fprintf(stderr, "merge failed\n");
    times.push_back(Milliseconds(std::chrono::steady_clock::now() - start));
  }
  return *std::min_element(times.begin(), times.end());
}

struct Figures {
  double Parse;
  double Static;
};

Figures Measure(UINT32 questions) {
  fake_uefi::Options options;
  options.Graphics = false;
  options.Pointers = false;
  fake_uefi::FakeUefi uefi(options);
  uefi.AllowLeaks();
  Figures figures = {};
  {
    forms_test::ResetWorld();
    std::vector<UINT8> empty = forms_test::EmptySetupBlob(55);
    AttachSetupData(reinterpret_cast<SETUP_DATA *>(empty.data()));
    uefi.Hii().Add(FormSetOf(questions));
    figures.Parse = FastestMerge();
    std::vector<UINT8> blob = forms_test::BlobFromCurrentLists();
    FreeDynamicSetupData();
    AttachSetupData(reinterpret_cast<SETUP_DATA *>(blob.data()));
    figures.Static = FastestMerge();
    FreeDynamicSetupData();
    forms_test::ResetWorld();
    DetachSetupData();
  }
  return figures;
}

}  // namespace

int main() {
  // The two sizes take turns, so that a burst of other work on the machine slows both alike; the fastest
  // figure of each size counts.
  Figures small = Measure(1000);
  Figures large = Measure(10000);
  for (int round = 1; round < kRounds; ++round) {
    const Figures moreSmall = Measure(1000);
    const Figures moreLarge = Measure(10000);
    small = {std::min(small.Parse, moreSmall.Parse), std::min(small.Static, moreSmall.Static)};
    large = {std::min(large.Parse, moreLarge.Parse), std::min(large.Static, moreLarge.Static)};
  }
  std::printf("forms_parse_merge_1000 %.2f ms\n", small.Parse);
  std::printf("forms_parse_merge_10000 %.2f ms\n", large.Parse);
  std::printf("forms_parse_merge_ratio %.2f x\n", large.Parse / small.Parse);
  std::printf("forms_static_merge_1000 %.2f ms\n", small.Static);
  std::printf("forms_static_merge_10000 %.2f ms\n", large.Static);
  std::printf("forms_static_merge_ratio %.2f x\n", large.Static / small.Static);
  return 0;
}
