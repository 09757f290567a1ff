/*
 * Supplies the widget tests with pictures, attribute lists and pool-allocated values, and records
 * what the item event handler is told. The picture callbacks and the handler are static, so they
 * reach their state through a class-wide pointer and a static log. That state outlives a single
 * test, so WidgetTest clears the log at both ends of its life and resets the scheduler and tick
 * clients before it adds the page.
 */
#include "tests/unit/widgets_values/fixture.h"

#include "gui/toolkit/animation.h"
#include "gui/toolkit/compositor.h"
#include "tests/unit/widgets_values/png_io.h"

namespace widget_test {

// One set may live at a time, because the static callbacks find it through current_, which is set
// before Install exposes them.
PictureSet::PictureSet(gui_test::Session &session) : session_(session) {
  current_ = this;
  protocol_.GetImage = &GetImage;
  protocol_.GetImageVariant = &GetImageVariant;
  handle_ = session.uefi.Install(gImageSetProtocolGuid, &protocol_);
}

void PictureSet::Remove() {
  // A second call finds no handle and does nothing.
  if (handle_ == nullptr) return;
  session_.uefi.Uninstall(handle_, gImageSetProtocolGuid, &protocol_);
  handle_ = nullptr;
  FreeBitmapCache();
}

PictureSet::~PictureSet() {
  FreeBitmapCache();
  current_ = nullptr;
}

EFI_STATUS EFIAPI PictureSet::GetImage(const EFI_GUID *, UINT16 id, VOID **data, UINTN *size) {
  if (current_ == nullptr || id == 0 || id == kMissingPicture) return EFI_NOT_FOUND;
  // Only ids that are served get logged; 0 and kMissingPicture return before this.
  current_->asked.push_back(id);
  // Each request appends a file, even for a repeated id. Appending to a deque leaves earlier
  // elements in place, so pointers already handed out stay valid while the set lives.
  current_->files_.push_back(SolidPng(4, 4, id));
  *data = current_->files_.back().data();
  *size = current_->files_.back().size();
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI PictureSet::GetImageVariant(const EFI_GUID *set, UINT16 id, UINTN, UINTN, VOID **data, UINTN *size) {
  return GetImage(set, id, data, size);
}

UINT16 ShownId(const CElement *element) {
  if (element == nullptr || !element->GetShowImage() || element->GetImage() == nullptr) return 0;
  // The mask drops the upper half, alpha included: a pixel of 0xFF00012C reads back as id 300.
  return static_cast<UINT16>(element->GetImage()->PixelAt(0, 0) & 0xFFFF);
}

// Runs after each append, since the former last node must now point to the new one.
void Attributes::Link() {
  for (size_t i = 0; i < nodes_.size(); ++i) nodes_[i].Next = i + 1 < nodes_.size() ? &nodes_[i + 1] : nullptr;
}

Attributes &Attributes::Number(UINT32 id, UINT32 value, UINT16 length) {
  ATTRIBUTE_NODE node = {};
  node.Id = id;
  node.Length = length;
  // Four bytes are copied whatever the length says; a length of 2 still leaves the whole value in
  // the node.
  std::memcpy(node.Value, &value, sizeof(value));
  nodes_.push_back(node);
  Link();
  return *this;
}

Attributes &Attributes::Guid(UINT32 id, const EFI_GUID &guid) {
  ATTRIBUTE_NODE node = {};
  node.Id = id;
  node.Length = sizeof(EFI_GUID);
  std::memcpy(node.Value, &guid, sizeof(guid));
  nodes_.push_back(node);
  Link();
  return *this;
}

Attributes &Attributes::Address(UINT32 id, const void *address) {
  ATTRIBUTE_NODE node = {};
  node.Id = id;
  node.Length = sizeof(UINT64);
  // Widened first, so the node holds eight bytes even where pointers have four. The record itself
  // isn't copied and must outlive the list's use.
  const auto bits = static_cast<UINT64>(reinterpret_cast<UINTN>(address));
  std::memcpy(node.Value, &bits, sizeof(bits));
  nodes_.push_back(node);
  Link();
  return *this;
}

void Reports::Handler(void *, void *eventRecord, void *value) {
  Report report = {};
  std::memcpy(&report.code, eventRecord, sizeof(report.code));
  report.hasValue = value != nullptr;
  // Reads four bytes, so a value must have at least that many; the rest of the array stays zero.
  if (value != nullptr) std::memcpy(report.value, value, sizeof(UINT32));
  log.push_back(report);
  // Runs after logging and gets the local copy, so nested reports that grow the log can't
  // invalidate it.
  if (then) then(report);
}

std::vector<UINT32> Reports::Codes() {
  std::vector<UINT32> codes;
  for (const Report &report : log) codes.push_back(report.code);
  return codes;
}

WidgetTest::WidgetTest() {
  Reports::Clear();
  // An animation that ran when the previous session ended leaves the scheduler marked active, and a
  // new session's first animation would then never ask for its phase.
  CAnimationScheduler::Instance().active = false;
  // Tick clients count from the previous session's clock, which may stand later than this one's.
  for (auto &client : session.manager.tickClients) client.lastTickMs = gui_test::Session::clockMs;
  page = session.Add(nullptr, 0, 0, 800, 600);
}

// A callback may capture a test's locals by reference, so it is dropped before the session and its
// widgets are torn down.
WidgetTest::~WidgetTest() {
  Reports::Clear();
}

void WidgetTest::Bind(CControl &control, bool focusable) {
  control.SetUserData(kItem);
  control.SetEventHandler(Reports::Handler);
  control.SetFocusable(focusable);
}

void WidgetTest::ClickAt(CElement *element, INT32 x, INT32 y) {
  // Keeps the element alive until Click returns, even if a handler removes it from its parent.
  Ref<CElement> hold = Ref<CElement>::Share(element);
  element->Click(x, y, 0, element);
}

void WidgetTest::GiveText(CControl &control, const CHAR16 *text) {
  size_t length = 0;
  while (text[length] != 0) ++length;
  // Counts the terminator: "Hi" takes 6 bytes.
  const size_t bytes = (length + 1) * sizeof(CHAR16);
  void *copy = VornPoolAllocate(bytes);
  std::memcpy(copy, text, bytes);
  control.SetValue(copy, bytes);
}

}  // namespace widget_test

namespace widget_test {

EDIT_OPTION_LIST_DATA *MakeOptionList(const std::vector<std::u16string> &texts) {
  size_t bytes = texts.size() * sizeof(EDIT_OPTION_ENTRY);
  for (const std::u16string &text : texts) bytes += (text.size() + 1) * sizeof(CHAR16);
  // An empty list still asks for one byte.
  auto *block = static_cast<UINT8 *>(VornPoolAllocate(bytes == 0 ? 1 : bytes));
  std::memset(block, 0, bytes == 0 ? 1 : bytes);
  auto *entries = reinterpret_cast<EDIT_OPTION_ENTRY *>(block);
  // Texts follow the entry array: "A" and "BC" take 4 and 6 bytes after two entries, and each Text
  // points into this same block.
  auto *chars = reinterpret_cast<CHAR16 *>(block + texts.size() * sizeof(EDIT_OPTION_ENTRY));
  for (size_t i = 0; i < texts.size(); ++i) {
    entries[i].Style = EDIT_STYLE_OPTION_ENTRY;
    entries[i].DisplayStyle = DISPLAY_STYLE_TEXT;
    entries[i].Text = chars;
    std::memcpy(chars, texts[i].c_str(), (texts[i].size() + 1) * sizeof(CHAR16));
    chars += texts[i].size() + 1;
  }
  auto *list = static_cast<EDIT_OPTION_LIST_DATA *>(VornPoolAllocate(sizeof(EDIT_OPTION_LIST_DATA)));
  *list = {EDIT_STYLE_OPTION_LIST, static_cast<UINT32>(texts.size()), entries, nullptr};
  return list;
}

void *OptionIndex(UINT16 index) {
  void *value = VornPoolAllocate(sizeof(UINT64));
  // Zero-extended to fill all eight bytes, the size the tests pass to SetValue.
  const UINT64 wide = index;
  std::memcpy(value, &wide, sizeof(wide));
  return value;
}

}  // namespace widget_test
