/*
 * Stands in for the front end and plays the user for the edit-widget tests. The front-end
 * functions the widgets call are defined here as doubles that write into the global gCalls, while
 * item events go through RecordEvent into the bound Item. A test first builds a Scene, which
 * resets that record and installs the font, then sends keys and pointer events through the GUI
 * manager and reads both records. The pointer helpers run the deferred updates themselves; Press
 * leaves that to the caller.
 */
#include "tests/unit/widgets_edit/support.h"

#include <gtest/gtest.h>

#include "gfx/glyph_cache.h"
#include "gfx/typeface.h"

#include "frontend.h"
#include "gui/toolkit/widgets/input_panel_calls.h"
#include "gui/toolkit/widgets/message_box_calls.h"
#include "gui/toolkit/widgets/edit_box.h"
#include "gui/toolkit/update_queue.h"
#include "hooks.h"
#include "tests/unit/gui_toolkit/font_support.h"

#include <algorithm>

// --- Front-end doubles --------------------------------------------------------------------------------

float gScaleX = 1.0f;
float gScaleY = 1.0f;
ITEM_NODE *gActiveItemTree = nullptr;

// Returns at once as if the box had been closed. The call is recorded before duringMessageBox
// runs, so that callback already sees the new count and can act at the moment the box would be
// open.
EFI_STATUS GuiRunMessageBox(const MSGBOX_TEMPLATE *msgTemplate, UINT8 type) {
  EXPECT_EQ(type, kMessageBoxOk);
  ++widgets_test::gCalls.messageBoxes;
  widgets_test::gCalls.lastTitle = msgTemplate->TitleToken;
  widgets_test::gCalls.lastMessage = msgTemplate->MessageToken;
  if (widgets_test::gCalls.duringMessageBox) widgets_test::gCalls.duringMessageBox();
  return EFI_SUCCESS;
}

// The title and message share their fields with the message box, so the later of the two calls is
// the one a test reads.
void FillConfirmPopup(const MSGBOX_TEMPLATE *msgTemplate, UINT32 action) {
  ++widgets_test::gCalls.confirmFills;
  widgets_test::gCalls.lastTitle = msgTemplate->TitleToken;
  widgets_test::gCalls.lastMessage = msgTemplate->MessageToken;
  widgets_test::gCalls.lastConfirmAction = action;
}

void ShowItemTree(ITEM_NODE *root, ITEM_DESCRIPTOR *) {
  ++widgets_test::gCalls.itemTreesShown;
  widgets_test::gCalls.lastShownTree = root;
}

// Null until a test sets it, since each Scene starts with a fresh record.
ITEM_NODE *ConfirmationPopupRoot() {
  return widgets_test::gCalls.confirmationPopup;
}

void ShowInputPanel(UINT8 mode) {
  widgets_test::gCalls.panelModes.push_back(mode);
}

void HideInputPanel() {
  // Modes are unsigned bytes, so -1 cannot be mistaken for one.
  widgets_test::gCalls.panelModes.push_back(-1);
}

BOOLEAN InputPanelHoldsPointer() {
  return widgets_test::gCalls.panelHoldsPointer;
}

// The engine links to the front-end's start and display services; these tests start no setup.
EFI_STATUS EnterGraphicalSetup() {
  return EFI_NOT_FOUND;
}
void SelectNativeDisplayMode() {}
void ScaleBitmapBilinear(const EFI_GRAPHICS_OUTPUT_BLT_PIXEL *, UINTN, UINTN, EFI_GRAPHICS_OUTPUT_BLT_PIXEL *, UINTN,
                         UINTN) {}

namespace widgets_test {

FrontEndCalls gCalls;

std::vector<UINT32> Item::Codes() const {
  std::vector<UINT32> codes;
  for (const Event &event : events) codes.push_back(event.code);
  return codes;
}

// The user data must be the Item given to Bind, and the event record must begin with its 32-bit
// code. A null value is recorded as absent, with number 0 and an empty text.
void RecordEvent(void *userData, void *eventRecord, void *value) {
  auto *item = static_cast<Item *>(userData);
  Event event = {*static_cast<UINT32 *>(eventRecord), value != nullptr, 0, u""};
  if (value != nullptr) {
    if (item->textValues) {
      event.text = TextOf(static_cast<const CHAR16 *>(value));
    } else {
      // valueBytes may be at most 8, the size of number, and no more than the value really holds.
      // The bytes not copied stay zero, so a one-byte 20 reads as 20.
      std::memcpy(&event.number, value, item->valueBytes);
    }
  }
  // Stored before the reaction runs, so the event is kept even when the reaction removes the
  // widget.
  item->events.push_back(event);
  if (item->react) item->react(event.code, value);
}

// The control gets the item's address, so the item has to stay in place for as long as events can
// arrive.
void Bind(CControl &control, Item &item) {
  control.SetUserData(&item);
  control.SetEventHandler(RecordEvent);
}

// Four bytes are copied whatever the length says. With length 1 a small value still reads
// correctly, because its low byte comes first.
Attributes &Attributes::Number(UINT32 id, UINT32 value, UINT16 length) {
  ATTRIBUTE_NODE node = {};
  node.Id = id;
  node.Length = length;
  std::memcpy(node.Value, &value, sizeof(value));
  nodes_.push_back(node);
  return *this;
}

Attributes &Attributes::Guid(UINT32 id, const EFI_GUID &guid) {
  ATTRIBUTE_NODE node = {};
  node.Id = id;
  node.Length = sizeof(EFI_GUID);
  std::memcpy(node.Value, &guid, sizeof(guid));
  nodes_.push_back(node);
  return *this;
}

// The links are made here and not while adding, because a growing vector moves its nodes. The
// returned list is good until the next addition or the end of this object; an empty list gives
// null.
const ATTRIBUTE_NODE *Attributes::List() {
  for (size_t i = 0; i < nodes_.size(); ++i) nodes_[i].Next = i + 1 < nodes_.size() ? &nodes_[i + 1] : nullptr;
  return nodes_.empty() ? nullptr : &nodes_[0];
}

// The block includes the terminator, so "3200" takes 10 bytes, the size tests then pass to
// SetValue.
CHAR16 *PoolText(const char16_t *text) {
  size_t length = 0;
  while (text[length] != 0) ++length;
  auto *copy = static_cast<CHAR16 *>(VornPoolAllocate((length + 1) * sizeof(CHAR16)));
  std::memcpy(copy, text, (length + 1) * sizeof(CHAR16));
  return copy;
}

bool Press(CElement *element, UINT32 action, CHAR16 character, UINT16 scanCode) {
  CGuiManager &manager = CGuiManager::Instance();
  manager.lastKey = {};
  manager.lastKey.UnicodeChar = character;
  manager.lastKey.ScanCode = scanCode;
  Ref<CElement> target = Ref<CElement>::Share(element);
  // A handler may remove the element it runs on, so each one is held by a reference while it hears
  // the key. If it has lost its parent by then, the walk ends there.
  for (Ref<CElement> e = target; e; e = Ref<CElement>::Share(e->GetParent())) {
    if (e->SendKey(action)) return true;
  }
  return false;
}

void TypeText(CElement *element, const char16_t *text) {
  for (; *text != 0; ++text) Press(element, ACTION_ALPHA, *text);
}

// Null gives an empty text, and a longer text is cut at 64 characters.
std::u16string TextOf(const CHAR16 *text) {
  std::u16string out;
  for (size_t i = 0; text != nullptr && text[i] != 0 && i < 64; ++i) out.push_back(text[i]);
  return out;
}

void ProcessUpdates() {
  CUpdateQueue::ProcessPending(CUpdateQueue::Instance());
}

namespace {

template <typename Call>
void ToPointerListeners(INT32 x, INT32 y, Call call) {
  CGuiManager &manager = CGuiManager::Instance();
  // The position is stored before any listener is called, so one that asks the manager gets the
  // new place.
  manager.pointerX = static_cast<UINT32>(x);
  manager.pointerY = static_cast<UINT32>(y);
  // A listener may leave the table while it hears the event: the table is read at each step.
  for (int i = 0; i < CGuiManager::kPointerListenerSlots; ++i) {
    if (CPointerListener *listener = manager.pointerListeners[i]) call(listener);
  }
  ProcessUpdates();
}

}  // namespace

void PointerPress(INT32 x, INT32 y) {
  // The held state changes before the event goes out, here and in PointerRelease, so listeners see
  // the button as it now is.
  CGuiManager::Instance().leftHeld = true;
  ToPointerListeners(x, y, [&](CPointerListener *l) { l->OnLeftPress(x, y, 0); });
}

void PointerMove(INT32 x, INT32 y) {
  ToPointerListeners(x, y, [&](CPointerListener *l) { l->OnMove(x, y, 0); });
}

void PointerRelease(INT32 x, INT32 y) {
  CGuiManager::Instance().leftHeld = false;
  ToPointerListeners(x, y, [&](CPointerListener *l) { l->OnLeftRelease(x, y, 0); });
}

// Both axes advance together and the last step is shortened: from 50 to 99 in steps of 4 there are
// twelve full moves to 98 and one of a single pixel. Equal ends give a press and a release with no
// move. The step must be positive, or the loop would not end.
void Drag(INT32 fromX, INT32 fromY, INT32 toX, INT32 toY, INT32 step) {
  PointerPress(fromX, fromY);
  INT32 x = fromX;
  INT32 y = fromY;
  while (x != toX || y != toY) {
    x += toX > x ? std::min(step, toX - x) : -std::min(step, x - toX);
    y += toY > y ? std::min(step, toY - y) : -std::min(step, y - toY);
    PointerMove(x, y);
  }
  PointerRelease(toX, toY);
}

// The system's CJK font, which covers Latin, Cyrillic and the CJK scripts.
gfx::Ref<gfx::Typeface> TestTypeface() {
  return gui_test::FileTypeface(VORN_TEST_FONT);
}

Scene::Scene() {
  gfx::SetDefaultTypeface(TestTypeface());
  // These globals outlive a test, so they are reset here. Anything a test sets in gCalls must come
  // after its Scene.
  gCalls = FrontEndCalls();
  gEditState = 0;
  parent = session.Add(nullptr, 0, 0, 600, 400);
}

// The widgets go first, without blurs: a test's items may already be gone.
Scene::~Scene() {
  // The widgets leave while the font is still installed. The typeface and the cached glyphs go
  // last, so nothing drawn here carries over into the next test.
  session.root->RemoveChild(parent);
  session.manager.ClearFocusChains();
  gfx::SetDefaultTypeface(nullptr);
  gfx::PurgeGlyphCaches();
}

}  // namespace widgets_test
