// The formset the search tests share: a main page, a top-level page whose submenus loop, a page
// of default favourites, and two pages the search leaves out; with English prompts.
#pragma once

#include <string>
#include <vector>

#include "engine/core/base/pool.h"
#include "engine/core/hii/engine_strings.h"
#include "gui/frontend/favorites.h"
#include "gui/frontend/search.h"
#include "tests/unit/forms_values/values_fixture.h"

namespace search_test {

using values_test::IfrBuilder;
using values_test::SetupQuestion;
using values_test::ValuesTest;

// Prompts.
enum : UINT16 {
  kTitle = 0x100,
  kFanControl = 0x201,
  // The prompts from here to kSuppressedCpu count up from 0x202 to 0x20A, clear of the fixed
  // values below.
  kLoopA,
  kMemorySpeed,
  kLoopB,
  kBackToA,
  kCpuRatio,
  kToHidden,
  kHiddenCpu,
  kExcludedCpu,
  kSuppressedCpu,
  kVoltage = 505,         // a default favourite of form 10010
  kSecondDefault = 2898,  // another
  kFanControlHelp = 0x300,
};

// A question for Ref, with no place in the variable store. Links use ids from 0x60, so they do not
// collide with the settings, which use 1 to 8.
inline forms_test::Question Link(UINT16 id, UINT16 prompt) {
  forms_test::Question q;
  q.QuestionId = id;
  q.Prompt = prompt;
  return q;
}

// The calls below give question n the offset n - 1. Each value takes one byte, so no two settings
// overlap in the store.
inline forms_test::Question Setting(UINT16 id, UINT16 offset, UINT16 prompt) {
  return SetupQuestion(id, offset, 0, prompt);
}

class FavoritesTest : public ValuesTest {
 protected:
  // The formset has to be complete before Publish hands it over with its strings, and OpenSetup
  // then works on what was published.
  void SetUp() override {
    ValuesTest::SetUp();
    Attach();
    IfrBuilder ifr;
    ifr.FormSet(values_test::kFormSetGuid, kTitle, kTitle)
        .VarStoreEfi(values_test::kSetupGuid, values_test::kSetupStore, kDefaultVariableAttributes,
                     values_test::kSetupSize, "Setup");
    ifr.Form(10001, kTitle).Ref(Link(0x60, kTitle), 10004).Ref(Link(0x61, kTitle), 10010).End();
    // A top-level page whose submenus loop A -> B -> A, and one to a page the tree never opens.
    forms_test::Question fanControl = Setting(1, 0, kFanControl);
    fanControl.Help = kFanControlHelp;
    // This End closes only the checkbox. The form stays open for the two links that follow, and
    // the End after them closes it.
    ifr.Form(10004, kTitle).Checkbox(fanControl).End();
    ifr.Ref(Link(0x62, kLoopA), 10040).Ref(Link(0x63, kToHidden), 10022).End();
    ifr.Form(10040, kTitle)
        .OneOf(Setting(2, 1, kMemorySpeed))
        .Option(kMemorySpeed, 0, EFI_IFR_TYPE_NUM_SIZE_8, 0)
        .End();
    ifr.Ref(Link(0x64, kLoopB), 10041).End();
    // Closes the loop: 10040 links to 10041 and this leads back, so a walk that follows links must
    // remember which forms it has visited or it will not finish.
    ifr.Form(10041, kTitle).Ref(Link(0x65, kBackToA), 10040);
    ifr.Numeric(Setting(3, 2, kCpuRatio), EFI_IFR_NUMERIC_SIZE_1, 0, 9, 1).End().End();
    ifr.Form(10010, kTitle).Numeric(Setting(4, 3, kVoltage), EFI_IFR_NUMERIC_SIZE_1, 0, 9, 1).End();
    ifr.Checkbox(Setting(5, 4, kSecondDefault)).End();
    // The condition is constantly true, so this checkbox stays suppressed although its form is
    // reachable. The three Ends close the checkbox, the condition and the form, in that order.
    ifr.SuppressIf().True().Checkbox(Setting(6, 5, kSuppressedCpu)).End().End().End();
    ifr.Form(10022, kTitle).Checkbox(Setting(7, 6, kHiddenCpu)).End().End();
    // No link in the formset leads to this form, unlike 10022, which 10004 links to.
    ifr.Form(10076, kTitle).Checkbox(Setting(8, 7, kExcludedCpu)).End().End();
    ifr.End();
    // The prompts spell the word as "CPU", "cpu" and "Cpu", so a query in one spelling also meets
    // the others.
    Publish(ifr, {{kTitle, u"Page"},
                  {kFanControl, u"CPU Fan Control"},
                  {kFanControlHelp, u"Lets the board set the CPU fan's speed."},
                  {kLoopA, u"Loop A"},
                  {kMemorySpeed, u"Memory Speed"},
                  {kLoopB, u"Loop B"},
                  {kBackToA, u"Back to A"},
                  {kCpuRatio, u"cpu Ratio"},
                  {kToHidden, u"Hidden page"},
                  {kHiddenCpu, u"CPU Hidden"},
                  {kExcludedCpu, u"CPU Elsewhere"},
                  {kSuppressedCpu, u"Suppressed Cpu"},
                  {kVoltage, u"Core Voltage"},
                  {kSecondDefault, u"Second"}});
    OpenSetup();
  }
  void TearDown() override {
    // Both resets come before the base teardown, while the environment their data was built in
    // still exists.
    ResetSearch();
    ResetFavorites();
    ValuesTest::TearDown();
  }

  std::vector<FAVORITE_ENTRY> Entries() {
    // Returns a copy, so a test can compare it after the list has changed.
    return std::vector<FAVORITE_ENTRY>(FavoriteEntries(), FavoriteEntries() + gFavoriteCount);
  }
  std::vector<UINT16> EntryForms() {
    std::vector<UINT16> forms;
    for (const FAVORITE_ENTRY &e : Entries()) forms.push_back(e.FormId);
    return forms;
  }
  static std::u16string Text(const ITEM_NODE *node) {
    const auto *record = static_cast<const FAVORITE_ITEM_DATA *>(NodeDescriptor(node)->Data);
    // The string id only has meaning in the question's own package list, hence its handle. The
    // returned text is a pool allocation, so it is copied before being freed; a missing string
    // gives empty text. The node must carry a favourite record with a question.
    CHAR16 *text = HiiGetString(record->Item.Question->HiiHandle, record->Item.StringId, u"en-US");
    std::u16string out = text != nullptr ? text : u"";
    FreePoolAndNull(&text);
    return out;
  }
  // The tree as text: each node's prompt, its children in brackets.
  static std::u16string Shape(const ITEM_NODE *parent) {
    // Each level starts its own string, so commas only separate siblings. A node A with children B
    // and C, followed by D, gives "A [B, C], D"; a parent without children gives an empty string.
    std::u16string out;
    for (const ITEM_NODE *n = parent->FirstChild; n != nullptr; n = n->Next) {
      if (!out.empty()) out += u", ";
      out += Text(n);
      if (n->FirstChild != nullptr) out += u" [" + Shape(n) + u"]";
    }
    return out;
  }
  // Counts direct children only; rows nested deeper are not included.
  static UINTN Rows(const ITEM_NODE *list) {
    UINTN n = 0;
    for (const ITEM_NODE *row = list->FirstChild; row != nullptr; row = row->Next) ++n;
    return n;
  }
  std::vector<UINT8> DeleteAllFlag() { return Stored(kDeleteAllVariableName, kFavoritesVariableGuid); }
};

}  // namespace search_test
