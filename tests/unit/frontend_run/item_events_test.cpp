// The item event handler over small item trees: front-end items by their records, engine questions
// through a working cache of one variable, ESC on the Advanced frame, the page tick and the keys.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/core/engine_globals.h"
#include "engine/forms/cache/variable_cache.h"
#include "engine/forms/setup_data_lists.h"
#include "frontend.h"
#include "gui/frontend/item_binding.h"
#include "gui/frontend/item_events.h"
#include "gui/toolkit/widgets/modal_state.h"
#include "gui/toolkit/gui_manager.h"
#include "gui/toolkit/page_switch.h"
#include "gui/toolkit/pointer_router.h"
#include "gui/toolkit/control.h"
#include "gui/toolkit/text_label.h"
#include "gui/toolkit/value_text.h"
#include "runtime/services.h"
#include "setup_data.h"
#include "tests/fake_uefi/fake_uefi.h"
#include "uefi/console.h"
#include "uefi/ifr.h"

// --- What the handler reaches in other modules, played by the test ---------------------------------

namespace {
// Eight units with the null, so a copied text keeps at most seven characters.
CHAR16 gSearchText[8] = {};
std::vector<std::string> gCalls;
}  // namespace

void ShowConfirmPopup(const MSGBOX_TEMPLATE *, UINT32 action) {
  gCalls.push_back("confirm " + std::to_string(action));
}

// The pop-ups and the Advanced pages of this build, as the test sees them.
int gMessageBoxes = 0;
// Answers EFI_NOT_FOUND and leaves the answer byte unwritten, so no test gets a choice from a
// message box.
EFI_STATUS GuiShowMessageBox(CHAR16 *, CHAR16 *, UINT8, UINT8 *) {
  ++gMessageBoxes;
  return EFI_NOT_FOUND;
}
EFI_STATUS GuiRunMessageBox(const MSGBOX_TEMPLATE *, UINT8) {
  return EFI_NOT_FOUND;
}
VOID *GuiShowEditBox(EFI_HII_HANDLE, UINT16, UINT16, CHAR16 *, UINTN) {
  return nullptr;
}
void FillConfirmPopup(const MSGBOX_TEMPLATE *, UINT32) {}
UINT32 gCurrentPageIndex = 0;
UINT16 gDefaultParentPage = 0;
ITEM_NODE *FindAdvancedPageNode(UINT16) {
  return nullptr;
}
void BuildAdvancedPageItems(UINT32, UINT32) {}
// Records the page number instead of switching, so the current page stays the one the test has
// set.
void GoToAdvancedPage(UINT16 page) {
  gCalls.push_back("go " + std::to_string(page));
}

namespace {

// Tells only whether a value came along, since some events call a handler with their value and
// others without it.
void Handler(ITEM_DESCRIPTOR *, void *value) {
  gCalls.push_back(value == nullptr ? "handler" : "handler with value");
}

// An item with its node, descriptor and one record of each shape. The node and the descriptor
// point into the item itself, so it has to stay where it was built for as long as they are used.
struct Item {
  ITEM_NODE node = {};
  ITEM_DESCRIPTOR descriptor = {};
  TEXT_ITEM_DATA text = {};
  ACTION_ITEM_DATA action = {};
  CHOICE_ITEM_DATA choice = {};

  // The record must have the shape that belongs to the kind, because the descriptor's data pointer
  // carries no type of its own. Kinds that are neither actions nor choices get the text record; a
  // test that needs another one replaces Data afterwards.
  Item(UINT32 origin, UINT32 kind) {
    descriptor.Origin = origin;
    descriptor.Kind = kind;
    node.Descriptor = &descriptor;
    if (IsActionKind(kind)) {
      action.Handler = Handler;
      descriptor.Data = &action;
    } else if (kind == ITEM_KIND_CHOICE) {
      choice.Handler = Handler;
      descriptor.Data = &choice;
    } else {
      text.Handler = Handler;
      descriptor.Data = &text;
    }
  }
};

// Delivers the event directly, without a widget or a loop, so its effects can be checked as soon
// as this returns.
void Send(Item &item, UINT32 code, void *value = nullptr) {
  UINT32 record[2] = {code, 0};
  HandleItemEvent(&item.descriptor, record, value);
}

class ItemEventsTest : public testing::Test {
 protected:
  void SetUp() override {
    gCalls.clear();
    ResetItemEventState();
    // The capacity is in characters, not bytes, and must match the size of gSearchText.
    SetItemTextBuffer(ITEM_KIND_EDIT_TEXT_3, gSearchText, 8);
  }
  // Tests point these globals at their own locals and set these flags, so both are cleared before
  // the next test could read a pointer to an object that is gone.
  void TearDown() override {
    gPageRootNode = gCurrentPageNode = nullptr;
    gFocusItem = nullptr;
    gDateTimePopupTime = nullptr;
    gModalPopupActive = FALSE;
    gResetRequired = FALSE;
  }
  fake_uefi::FakeUefi uefi_;
};

// Each field is limited, and a month or a year that shortens the month takes the day along.
TEST_F(ItemEventsTest, DateAndTimeFieldsAreCorrectedThenTheirHandlerRuns) {
  struct Case {
    const char *what;
    EFI_TIME before;
    UINT32 kind;
    UINT16 typed;
    EFI_TIME after;
  };
  // The times list year, month, day, hour, minute and second. The length of February follows the
  // new year: 2028 is a leap year and keeps day 29, while 2023 cuts it to 28. Minute 60 becomes 0
  // and leaves the hour at 9.
  const Case cases[] = {
      {"February in a leap year", {2024, 1, 31, 9}, ITEM_KIND_MONTH, 2, {2024, 2, 29, 9}},
      {"a common year after 29 February", {2024, 2, 29, 9}, ITEM_KIND_YEAR, 2023, {2023, 2, 28, 9}},
      {"a leap year keeps 29 February", {2024, 2, 29, 9}, ITEM_KIND_YEAR, 2028, {2028, 2, 29, 9}},
      {"a year past the range", {2024, 3, 5, 9}, ITEM_KIND_YEAR, 2100, {2097, 3, 5, 9}},
      {"a year before the range", {2024, 3, 5, 9}, ITEM_KIND_YEAR, 1990, {1998, 3, 5, 9}},
      {"month 0", {2024, 3, 5, 9}, ITEM_KIND_MONTH, 0, {2024, 1, 5, 9}},
      {"month 13", {2024, 3, 31, 9}, ITEM_KIND_MONTH, 13, {2024, 12, 31, 9}},
      {"30 February", {2023, 2, 1, 9}, ITEM_KIND_DAY, 30, {2023, 2, 28, 9}},
      {"day 0", {2023, 2, 1, 9}, ITEM_KIND_DAY, 0, {2023, 2, 1, 9}},
      {"hour 24, the day stays", {2024, 2, 29, 9}, ITEM_KIND_HOUR, 24, {2024, 2, 29, 0}},
      {"minute 60", {2024, 2, 29, 9, 30}, ITEM_KIND_MINUTE, 60, {2024, 2, 29, 9, 0}},
      {"second 59 stays", {2024, 2, 29, 9, 30}, ITEM_KIND_SECOND, 59, {2024, 2, 29, 9, 30, 59}},
  };
  for (const Case &c : cases) {
    gCalls.clear();
    EFI_TIME time = c.before;
    // The event carries just the typed number; the field it belongs to is corrected in the time
    // this global points at.
    gDateTimePopupTime = &time;
    Item field(ITEM_ORIGIN_FRONTEND, c.kind);
    UINT16 typed = c.typed;
    Send(field, kItemEventActivate, &typed);
    // All six fields are compared, so a correction that spills into a neighbouring field fails as
    // well.
    EXPECT_EQ(
        std::vector<UINT16>({time.Year, time.Month, time.Day, time.Hour, time.Minute, time.Second}),
        std::vector<UINT16>({c.after.Year, c.after.Month, c.after.Day, c.after.Hour, c.after.Minute, c.after.Second}))
        << c.what;
    EXPECT_EQ(gCalls, (std::vector<std::string>{"handler"})) << c.what << ": always without a value";
  }
}

TEST_F(ItemEventsTest, OctetsTextsAndChoicesLandInTheirBuffers) {
  Item firstOctet(ITEM_ORIGIN_FRONTEND, ITEM_KIND_ADDRESS_OCTET);
  // The distance from ITEM_KIND_ADDRESS_OCTET is the index into gNetworkAddressOctets, so this
  // item writes element 4.
  Item maskOctet(ITEM_ORIGIN_FRONTEND, ITEM_KIND_ADDRESS_OCTET + 4);
  // Above both limits, so one number shows the two results: 223 for the address and 255 for the
  // mask.
  UINT16 big = 300;
  Send(firstOctet, kItemEventActivate, &big);
  Send(maskOctet, kItemEventActivate, &big);
  EXPECT_EQ(gNetworkAddressOctets[0], 223);
  EXPECT_EQ(gNetworkAddressOctets[4], 255);
  EXPECT_TRUE(gCalls.empty()) << "octets have no handler";

  Item search(ITEM_ORIGIN_FRONTEND, ITEM_KIND_EDIT_TEXT_3);
  CHAR16 typed[] = u"a long search text";
  Send(search, kItemEventActivate, typed);
  EXPECT_EQ(std::u16string(gSearchText), u"a long ") << "never more than the buffer holds";

  Item choice(ITEM_ORIGIN_FRONTEND, ITEM_KIND_CHOICE);
  // The index is in the low 16 bits: 0x00050002 selects 2, and the 5 in the upper half must not
  // reach Selected.
  UINT32 third = 0x00050002;
  Send(choice, kItemEventActivate, &third);
  EXPECT_EQ(choice.choice.Selected, 2);
}

// Four activations leave one call. An item without a record, one whose handler is null and the
// kNoDescriptor marker must each be passed over without a call through a bad pointer.
TEST_F(ItemEventsTest, OnlyAHandlerTheRecordReallyHasIsCalled) {
  Item plain(ITEM_ORIGIN_FRONTEND, ITEM_KIND_TEXT);
  Send(plain, kItemEventActivate);
  Item boot(ITEM_ORIGIN_FRONTEND, ITEM_KIND_MESSAGE_TEXT);  // a kind without a record
  boot.descriptor.Data = nullptr;
  Send(boot, kItemEventActivate);
  Item none(ITEM_ORIGIN_FRONTEND, ITEM_KIND_TEXT);
  none.text.Handler = nullptr;
  Send(none, kItemEventActivate);
  UINT32 activate = kItemEventActivate;
  HandleItemEvent(kNoDescriptor, &activate, nullptr);
  EXPECT_EQ(gCalls, (std::vector<std::string>{"handler"}));
}

TEST_F(ItemEventsTest, RowFocusPageShownAndTheTickNotices) {
  // The row callback sits in the descriptor, not in the record. Both are set to the same recorder
  // here, so the single entry also shows that only one of them ran.
  Item row(ITEM_ORIGIN_ENGINE, ITEM_KIND_QUESTION_ROW);
  row.descriptor.RowCallback = Handler;
  UINT32 lost = 3;
  Send(row, kItemEventRowFocus, &lost);
  EXPECT_EQ(gCalls, (std::vector<std::string>{"handler with value"}));

  Item page(ITEM_ORIGIN_FRONTEND, ITEM_KIND_PAGE_LINK);
  // The value of this event is the descriptor that is to have the focus, and it is kept as a
  // pointer, not copied.
  Send(page, kItemEventPageShown, &row.descriptor);
  EXPECT_EQ(gFocusItem, &row.descriptor);

  Item editor(ITEM_ORIGIN_FRONTEND, ITEM_KIND_YEAR);
  // An open editor panel holds the timed refresh back, and the notice that it has closed must
  // allow it again; without the second notice the refresh would stay off.
  UINT32 opened = kEditorPanelOpened, closed = kEditorPanelClosed;
  Send(editor, kItemEventTick, &opened);
  EXPECT_FALSE(gTimedRefreshAllowed);
  Send(editor, kItemEventTick, &closed);
  EXPECT_TRUE(gTimedRefreshAllowed);
}

// The Advanced frame's root with the page shown in it.
struct Frame {
  Item root{ITEM_ORIGIN_FRONTEND, ITEM_KIND_FRAME_ROOT};
  // Zeroed bytes with the alignment of a PAGE_INFO. Only ParentPage is filled in, so whatever else
  // the handler reads from the page is zero.
  alignas(PAGE_INFO) UINT8 info[sizeof(PAGE_INFO)] = {};
  ITEM_NODE pageNode = {};
  ITEM_DESCRIPTOR pageDescriptor = {};

  // The page globals are pointed into this object, so it must live until the event has been
  // handled.
  explicit Frame(UINT16 parent) {
    std::memcpy(info + offsetof(PAGE_INFO, ParentPage), &parent, sizeof(parent));
    pageDescriptor.Origin = ITEM_ORIGIN_ENGINE;
    pageDescriptor.Kind = ITEM_KIND_PAGE;
    pageDescriptor.Data = info;
    pageNode.Descriptor = &pageDescriptor;
    gPageRootNode = &root.node;
    gCurrentPageNode = &pageNode;
  }
};

TEST_F(ItemEventsTest, EscOnATopPageAsksToLeaveAndOnASubPageGoesUp) {
  // Parents 0 and 1 both count as the top level, where ESC asks for confirmation; any other
  // number, such as 7 below, is the page to go up to.
  for (UINT16 parent : {0, 1}) {
    gCalls.clear();
    Frame frame(parent);
    Send(frame.root, kItemEventEscape);
    EXPECT_EQ(gCalls, (std::vector<std::string>{"confirm " + std::to_string(kConfirmExitWithoutSaving)})) << parent;
  }
  gCalls.clear();
  Frame sub(7);
  Send(sub.root, kItemEventEscape);
  EXPECT_EQ(gCalls, (std::vector<std::string>{"go 7"}));
}

// --- Engine questions over a working cache of one 8-byte variable ------------------------------------

class QuestionTest : public ItemEventsTest {
 protected:
  // Builds the least the handler needs to find a question's storage: a variable list with one
  // record and a cache with one entry, both at index 0. A test then reads the result straight from
  // the entry's buffer.
  void SetUp() override {
    ItemEventsTest::SetUp();
    VARIABLE_INFO info = {};
    info.VendorGuid = EfiGuid("EC87D643-EBA4-4BB5-A1E5-3F3E36B20DA9");
    std::memcpy(info.Name, u"Setup", sizeof(u"Setup"));
    info.Flags = kVariableFlagEfiStore;
    info.Size = 8;
    // One record, found 8 bytes from the start of the list, which is right behind this header.
    const UINT32 header[2] = {1, 8};
    list_.assign(8 + sizeof(info), 0);
    std::memcpy(list_.data(), header, sizeof(header));
    std::memcpy(list_.data() + 8, &info, sizeof(info));
    // Saved before the change, because Variables will point into list_, which ends with the
    // fixture.
    saved_ = gSetupLists;
    gSetupLists.Variables = reinterpret_cast<OFFSET_LIST *>(list_.data());
    gVariableCache = AllocateVariableCache(1);
    VARIABLE_CACHE_ENTRY *entry = VariableCacheEntry(gVariableCache, 0);
    VOID *buffer = nullptr;
    gBS->AllocatePool(EfiBootServicesData, 8, &buffer);
    // Pool memory comes with unknown contents. From zeroes, a byte that differs afterwards was
    // written by the handler.
    std::memset(buffer, 0, 8);
    entry->Buffer = static_cast<UINT8 *>(buffer);
    entry->Size = 8;
  }
  void TearDown() override {
    // The cache goes first, while uefi_, whose pool the buffer came from, still exists. The old
    // lists are back before list_ is destroyed.
    FreeVariableCache(&gVariableCache);
    gSetupLists = saved_;
    ItemEventsTest::TearDown();
  }

  // A question at byte 2 of the variable: a one-byte ONE_OF or a CHECKBOX.
  Item Question(UINT8 opcode, UINT16 type, UINT32 flags) {
    // The opcode as IFR lays it out: question id 7 at byte 6, variable store 1 at byte 8, offset 2
    // at byte 10 and the type's own flags at byte 13. Zero flags make a numeric or one-of value
    // one byte wide; tests overwrite byte 13 for other sizes or storage.
    op_ = {opcode, 17, 1, 0, 2, 0, 7, 0, 1, 0, 2, 0, 0, 0, 0, 1, 0};
    question_ = {};
    question_.ControlType = type;
    question_.Flags = flags;
    question_.QuestionId = 7;
    // The question points at the fixture's op_, and the item at question_, so the item can be
    // returned by value and a test can still change either afterwards. A second call replaces the
    // question of the first, so only one is usable at a time.
    question_.QuestionOpcode = op_.data();
    Item item(ITEM_ORIGIN_ENGINE, ITEM_KIND_VALUE);
    item.descriptor.Data = &question_;
    return item;
  }
  UINT8 Stored() { return VariableCacheEntry(gVariableCache, 0)->Buffer[2]; }

  std::vector<UINT8> list_;
  std::vector<UINT8> op_;
  CONTROL_INFO question_ = {};
  SETUP_DATA_LISTS saved_{};
};

TEST_F(QuestionTest, AOneOfNeedingAResetWritesItsOptionAndAsksForTheReset) {
  Item item = Question(EFI_IFR_ONE_OF_OP, kControlTypeOneOf, kControlFlagResetRequired);
  OPTION_VECTOR_ENTRY entries[] = {{10, 0}, {11, 5}};
  OPTION_VECTOR options = {2, entries, nullptr};
  item.descriptor.Options = &options;
  // The event carries the option's position, not its value: index 1 picks the second entry, and
  // that entry's 5 is what lands in byte 2.
  UINT32 index = 1;
  Send(item, kItemEventActivate, &index);
  EXPECT_EQ(Stored(), 5);
  EXPECT_TRUE(gResetRequired);
  // An index past the options changes nothing.
  gResetRequired = FALSE;
  index = 2;
  Send(item, kItemEventActivate, &index);
  EXPECT_EQ(Stored(), 5);
  EXPECT_FALSE(gResetRequired);
}

TEST_F(QuestionTest, ACheckBoxWritesItsByteWithoutAResetOfItsOwn) {
  Item item = Question(EFI_IFR_CHECKBOX_OP, kControlTypeCheckbox, 0);
  UINT8 on = 1;
  Send(item, kItemEventActivate, &on);
  EXPECT_EQ(Stored(), 1);
  EXPECT_FALSE(gResetRequired);
}

TEST_F(ItemEventsTest, FocusHoverAndTypingReachOnlyTheKindsThatListenForThem) {
  struct Case {
    const char *what;
    UINT32 kind;
    UINT32 code;
    std::vector<std::string> calls;
  };
  // An empty list means that the kind ignores the event. Typing in a date field passes its value
  // to the handler, whereas activating the same field calls it without one.
  const Case cases[] = {
      {"focus on a focus button", ITEM_KIND_FOCUS_BUTTON, kItemEventFocusGained, {"handler with value"}},
      {"blur of a focus button", ITEM_KIND_FOCUS_BUTTON, kItemEventFocusLost, {"handler with value"}},
      {"focus on a hover button", ITEM_KIND_HOVER_BUTTON, kItemEventFocusGained, {}},
      {"hover on a hover button", ITEM_KIND_HOVER_BUTTON, kItemEventPointerEntered, {"handler with value"}},
      {"leave of a switch", ITEM_KIND_TOGGLE_2, kItemEventPointerLeft, {"handler with value"}},
      {"hover on plain text", ITEM_KIND_TEXT, kItemEventPointerEntered, {}},
      {"typing in a date field stops the live clock", ITEM_KIND_YEAR, kItemEventTextChanged, {"handler with value"}},
      {"typing in a search box", ITEM_KIND_EDIT_TEXT_3, kItemEventTextChanged, {}},
  };
  for (const Case &c : cases) {
    gCalls.clear();
    Item item(ITEM_ORIGIN_FRONTEND, c.kind);
    if (c.kind == ITEM_KIND_TOGGLE_2) item.descriptor.Data = &item.text;  // a record with a handler first
    UINT32 value = 1;
    Send(item, c.code, &value);
    EXPECT_EQ(gCalls, c.calls) << c.what;
  }
}

TEST_F(ItemEventsTest, EscOnAPopUpEndsItsModalLoopOrShowsThePageAgain) {
  Item popup(ITEM_ORIGIN_FRONTEND, ITEM_KIND_POPUP_ROOT);
  CGuiManager &manager = CGuiManager::Instance();
  // The manager is shared by all tests, so the flag is cleared before each half; otherwise the
  // second check would see what the first ESC left.
  manager.modalEnd = false;
  gModalPopupActive = TRUE;
  Send(popup, kItemEventEscape);
  EXPECT_TRUE(manager.modalEnd);
  manager.modalEnd = false;
  gModalPopupActive = FALSE;
  Send(popup, kItemEventEscape);
  EXPECT_FALSE(manager.modalEnd);
  // This kind answers ESC with its own handler. The single entry also shows that neither ESC on
  // the pop-up above called one.
  Item esc(ITEM_ORIGIN_FRONTEND, 0x41006);
  Send(esc, kItemEventEscape);
  EXPECT_EQ(gCalls, (std::vector<std::string>{"handler"}));
}

// A page with one button, on a desktop page layer of its own, for the loop to show.
const LAYOUT_ROW kPageRows[] = {
    {nullptr, 0, 0, kWidgetPageContainer, 0, 1, 0x7101},
    {Handler, 56, DISPLAY_STYLE_TEXT, kWidgetButton, 1, 2, 0x7102},
};
ATTRIBUTE_ROW SizeRow(UINT32 item, UINT32 id, UINT32 value) {
  ATTRIBUTE_ROW row{item, id, {}};
  std::memcpy(row.Value, &value, sizeof(value));
  return row;
}
// The rows of one item stand together and close with a row of id 0; a row of zeroes closes the
// table.
const ATTRIBUTE_ROW kPageAttributes[] = {
    SizeRow(0x7101, 303, 400), SizeRow(0x7101, 304, 300), SizeRow(0x7101, 0, 0), SizeRow(0x7102, 303, 120),
    SizeRow(0x7102, 304, 30),  SizeRow(0x7102, 0, 0),     SizeRow(0, 0, 0),
};
// Row id 1 is the page container, which becomes the root of the tree; the button is row id 2.
UINT32 PageRowKind(const LAYOUT_ROW &row) {
  return row.Id == 1 ? ITEM_KIND_POPUP_ROOT_3 : ITEM_KIND_BUTTON;
}

// Plays a pop-up's widget at the end of the first pass of a loop, ESC on the pop-up, and notes what
// every pass left behind.
struct EscAtFirstPassEnd final : CPassEndListener {
  Item *popup = nullptr;
  ITEM_NODE *page = nullptr;
  UINT32 passes = 0;
  UINT32 endAfter = 3;
  // One entry per pass in both lists, sampled at the same moment, so equal positions describe the
  // same pass.
  std::vector<bool> pageShown;
  std::vector<bool> pending;
  void OnPassEnd() override {
    // Sent before the samples are taken, so the first entries show the state right after the event
    // has returned.
    if (++passes == 1) Send(*popup, kItemEventEscape);
    pageShown.push_back(gActiveItemTree == page);
    pending.push_back(gPageSwitchPending != FALSE);
    // Another screen comes up: a request the loop served shows nothing again.
    if (passes == 2) gActiveItemTree = nullptr;
    // Run goes on until quit is set, so without this the test would hang.
    if (passes == endAfter) CGuiManager::Instance().quit = true;
  }
};

// ESC on a non-modal pop-up's own widget: the main loop shows the page with its focus item after the
// event has returned, once, and clears the request. A nested loop, which serves no switch, shows it at once.
TEST_F(ItemEventsTest, EscOnAPopUpInTheMainLoopShowsThePageOnceTheEventHasReturned) {
  CDesktop &desktop = CDesktop::Instance();
  desktop.AddRef();  // the test's hold, so the desktop outlives its page layer
  auto *layer = new CElement(nullptr);
  layer->SetWidth(1024);
  layer->SetHeight(768);
  layer->SetOwnerView(&desktop);
  desktop.AddRef();  // the page layer's reference
  // Must exist before the loop shows the page, since the check after Run looks here for the
  // focused button.
  CFocusChain chain;
  const LAYOUT_BUILD build{kPageRows, 2, kPageAttributes, PageRowKind, 0, nullptr};
  ITEM_NODE *page = BuildLayoutTree(build);
  ASSERT_NE(page, nullptr);
  ITEM_NODE *button = FindNodeByKey(page, 0x7102);
  // These two are what ESC on the pop-up brings back: the page to show and the item on it that
  // gets the focus.
  gPageRootNode = page;
  gFocusItem = NodeDescriptor(button);
  Item popup(ITEM_ORIGIN_FRONTEND, ITEM_KIND_POPUP_ROOT_3);

  CGuiManager &manager = CGuiManager::Instance();
  manager.FindKeyboard();  // this test's console; no key waits in it
  manager.SetPointerEventSource(nullptr);
  EscAtFirstPassEnd loop;
  loop.popup = &popup;
  loop.page = page;
  manager.SetPassEndListener(&loop);
  manager.Run();
  // Pass 1 ends with the request pending and the page not yet shown. Pass 2 serves it, so the page
  // is up and the request cleared; the listener then takes the page away, and pass 3 must not
  // bring it back.
  EXPECT_EQ(loop.pageShown, (std::vector<bool>{false, true, false}));
  EXPECT_EQ(loop.pending, (std::vector<bool>{true, false, false}));
  ASSERT_NE(button->Widget, nullptr);
  EXPECT_EQ(chain.FocusedElement(), button->Widget->GetElement());

  // The listener left no active tree in pass 2 and pass 3 added none, so the page can be seen
  // again only if this second ESC shows it.
  EscAtFirstPassEnd nested;
  nested.popup = &popup;
  nested.page = page;
  manager.SetPassEndListener(&nested);
  // A single pass outside Run. Its only sample comes straight after ESC, so the page must be shown
  // within the event itself and leave no request behind.
  manager.RunModalPass();
  EXPECT_EQ(nested.pageShown, (std::vector<bool>{true}));
  EXPECT_EQ(nested.pending, (std::vector<bool>{false}));

  // The users go before what they use: the listener is a local of this test, the widgets leave
  // their nodes before the tree is freed, and desktop and layer are unhooked before the layer is
  // released.
  manager.SetPassEndListener(nullptr);
  DetachItemWidgets(page);
  FreeBuiltLayoutTree(page);
  ResetItemBinding();
  desktop.BindElement(nullptr);
  layer->SetOwnerView(nullptr);
  layer->Release();
}

TEST_F(QuestionTest, ASubmenuGoesToItsPageAndOneWithoutATargetStays) {
  Item item = Question(EFI_IFR_REF_OP, kControlTypeRef, 0);
  question_.DestPage = 5;
  Send(item, kItemEventActivate);
  // The target is read anew at each event, so changing the question between two sends is enough.
  // Without a target no second call is recorded.
  question_.DestPage = kNoDestPage;
  Send(item, kItemEventActivate);
  EXPECT_EQ(gCalls, (std::vector<std::string>{"go 5"}));
}

TEST_F(QuestionTest, ANumberNeedingAResetIsWrittenWholeAndAsksForIt) {
  Item item = Question(EFI_IFR_NUMERIC_OP, kControlTypeNumeric, kControlFlagResetRequired);
  op_[13] = EFI_IFR_NUMERIC_SIZE_2;  // two bytes at offset 2
  // The event carries 64 bits and the question's size decides how many are stored: two bytes, low
  // byte first, so 0x34 goes to byte 2 and 0x12 to byte 3.
  UINT64 value = 0x1234;
  Send(item, kItemEventActivate, &value);
  EXPECT_EQ(Stored(), 0x34);
  EXPECT_EQ(VariableCacheEntry(gVariableCache, 0)->Buffer[3], 0x12);
  EXPECT_TRUE(gResetRequired);
}

// A date or time question keeps its own storage: a variable's bytes, or the clock for a clock question.
TEST_F(QuestionTest, DateAndTimeQuestionsWriteWhereTheyAreStored) {
  struct Case {
    const char *what;
    UINT8 opcode;
    UINT16 type;
    UINT8 storage;  // the question's storage flags
    std::vector<UINT8> bytes;
    EFI_TIME clock;
  };
  // The expected clocks start from the fake's own time, so the fields a question must leave alone
  // compare equal.
  const EFI_TIME start = uefi_.Time();
  EFI_TIME clockDate = start;
  clockDate.Year = 2023;
  clockDate.Month = 2;
  clockDate.Day = 28;
  EFI_TIME clockTime = start;
  clockTime.Hour = 7;
  clockTime.Minute = 8;
  clockTime.Second = 9;
  // The year is stored low byte first: 2023 is 0x07E7, hence E7 07, followed by month and day. A
  // time takes hour, minute and second, and the byte after them stays 0. With 0x10 the clock
  // changes and the variable's bytes stay zero.
  const Case cases[] = {
      {"a date in a variable", EFI_IFR_DATE_OP, kControlTypeDate, 0, {0xE7, 0x07, 2, 28}, start},
      {"a time in a variable", EFI_IFR_TIME_OP, kControlTypeTime, 0, {7, 8, 9, 0}, start},
      {"the clock's date", EFI_IFR_DATE_OP, kControlTypeDate, 0x10, {0, 0, 0, 0}, clockDate},
      {"the clock's time", EFI_IFR_TIME_OP, kControlTypeTime, 0x10, {0, 0, 0, 0}, clockTime},
  };
  for (const Case &c : cases) {
    // Clock and buffer are reset for each row, so a result left by the row before cannot pass for
    // this one's.
    uefi_.SetTime(start);
    std::memset(VariableCacheEntry(gVariableCache, 0)->Buffer, 0, 8);
    Item item = Question(c.opcode, c.type, 0);
    op_[13] = c.storage;
    // Holds both a date and a time, so each row also shows that the half its question does not own
    // is ignored.
    EFI_TIME chosen = {2023, 2, 28, 7, 8, 9};
    Send(item, kItemEventActivate, &chosen);
    const UINT8 *stored = VariableCacheEntry(gVariableCache, 0)->Buffer + 2;
    EXPECT_EQ(std::vector<UINT8>(stored, stored + 4), c.bytes) << c.what;
    const EFI_TIME now = uefi_.Time();
    EXPECT_EQ(std::vector<UINT16>({now.Year, now.Month, now.Day, now.Hour, now.Minute}),
              std::vector<UINT16>({c.clock.Year, c.clock.Month, c.clock.Day, c.clock.Hour, c.clock.Minute}))
        << c.what;
  }
}

}  // namespace
