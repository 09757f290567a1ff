// The pop-up tests' fixture and scripted loop.
#include "tests/unit/frontend_popups/popups_fixture.h"

#include <cstring>
#include <deque>

#include "engine/core/popups/message_boxes.h"
#include "gui/frontend/item_binding.h"
#include "gui/frontend/popups_date_time.h"
#include "gui/frontend/popups_edit.h"
#include "gui/frontend/popups_list.h"
#include "gui/frontend/popups_message.h"
#include "gui/frontend/popups_password.h"
#include "gui/frontend/save_review.h"
#include "gui/toolkit/gui_manager.h"

namespace popups_test {

namespace {

// Counts passes that find no step. gIdle is not reset between loops, so a loop closed early at 3
// idle passes leaves only 2 before the next one is ended.
constexpr UINTN kIdlePassesBeforeEnd = 5;

std::deque<std::function<void()>> gSteps;
UINTN gIdle = 0;
// Rises by one on each read and is not reset by SetUp, so time does not run backwards for the
// runner, which stays registered from test to test.
UINT64 gClockMs = 0;

// One step per pass; with none left the loop is ended after a few passes.
class ScriptRunner : public CTickClient {
 public:
  void OnTick() override {
    if (!gSteps.empty()) {
      // The step leaves the queue before it runs. If it opens a nested modal loop, the passes of
      // that loop take the following step instead of this one again.
      auto step = std::move(gSteps.front());
      gSteps.pop_front();
      step();
      return;
    }
    if (++gIdle % kIdlePassesBeforeEnd == 0) CGuiManager::Instance().modalEnd = true;
  }
};

ScriptRunner gRunner;
// The manager is one instance for the whole process, so the runner is added by the first SetUp
// only; a second registration could take two steps in one pass.
bool gRunnerAdded = false;

}  // namespace

void PopupsTest::SetUp() {
  ValuesTest::SetUp();
  ResetBinding();
  CGuiManager &manager = CGuiManager::Instance();
  manager.clockOverride = [] { return ++gClockMs; };
  manager.FindKeyboard();
  manager.quit = manager.modalEnd = false;
  manager.pointerSource = nullptr;
  if (!gRunnerAdded) {
    manager.AddTickClient(&gRunner, 1, gClockMs);
    gRunnerAdded = true;
  }
  gSteps.clear();
  gIdle = 0;
  page_ = AllocateItemRecord<ITEM_NODE>();
  ASSERT_NE(page_, nullptr);
  page_->Descriptor = kNoDescriptor;
  gPageRootNode = page_;
  BuildConfirmationPopup();
  BuildMessageBox();
}

void PopupsTest::TearDown() {
  // Steps left over may hold references to the finished test's locals, so they are dropped before
  // anything else.
  gSteps.clear();
  ReleaseMessagePopups();
  ReleaseListPopup();
  ReleaseEditBoxPopup();
  ReleasePasswordPopup();
  ReleaseSaveReview();
  ReleaseDateTimePopup();
  ResetBinding();
  FreeItemRecord(page_);
  CGuiManager &manager = CGuiManager::Instance();
  manager.quit = manager.modalEnd = false;
  // The manager outlives this test's machine: it must not keep its keyboard.
  manager.textInput = nullptr;
  manager.keyCodeInput = nullptr;
  ValuesTest::TearDown();
}

void PopupsTest::Script(std::vector<std::function<void()>> steps) {
  for (auto &step : steps) gSteps.push_back(std::move(step));
}

UINTN PopupsTest::IdlePasses() {
  return gIdle;
}

// A failed assertion returns from here only: the test goes on without the handler having run.
void PopupsTest::Activate(ITEM_NODE *root, UINT32 itemKey) {
  ITEM_NODE *node = FindNodeByKey(root, itemKey);
  ASSERT_NE(node, nullptr) << "no item " << itemKey;
  ITEM_DESCRIPTOR *descriptor = NodeDescriptor(node);
  ASSERT_NE(descriptor, nullptr);
  // The kind decides which record Data points to, and so where the handler is read from.
  ITEM_HANDLER handler = IsActionKind(descriptor->Kind) ? static_cast<ACTION_ITEM_DATA *>(descriptor->Data)->Handler
                                                        : static_cast<TEXT_ITEM_DATA *>(descriptor->Data)->Handler;
  ASSERT_NE(handler, nullptr);
  handler(descriptor, nullptr);
}

void PopupsTest::PressEsc() {
  CGuiManager::Instance().modalEnd = true;
}

UINT16 PopupsTest::TextOf(ITEM_NODE *root, UINT32 itemKey) {
  ITEM_NODE *node = FindNodeByKey(root, itemKey);
  ITEM_DESCRIPTOR *descriptor = node != nullptr ? NodeDescriptor(node) : nullptr;
  // An action's Data is not a text record, so it must be ruled out before the cast.
  if (descriptor == nullptr || descriptor->Data == nullptr || IsActionKind(descriptor->Kind)) return 0;
  return static_cast<TEXT_ITEM_DATA *>(descriptor->Data)->StringId;
}

INT64 PopupsTest::AttributeOf(ITEM_NODE *root, UINT32 itemKey, UINT32 attribute) {
  ITEM_NODE *node = FindNodeByKey(root, itemKey);
  for (ATTRIBUTE_NODE *at = node != nullptr ? node->Attributes : nullptr; at != nullptr; at = at->Next) {
    if (at->Id != attribute) continue;
    INT32 value = 0;
    // Four bytes are copied as a signed number and widened: FF FF FF FF gives -1, the same answer
    // as a missing attribute.
    std::memcpy(&value, at->Value, sizeof(value));
    return value;
  }
  return -1;
}

}  // namespace popups_test
