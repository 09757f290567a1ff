// The control base and its attribute pass.
#include "gui/toolkit/control.h"

#include <cstring>

#include "gui/toolkit/compositor.h"
#include "gui/toolkit/gui_manager.h"
#include "gui/toolkit/notify.h"
#include "gui/toolkit/paint_trace.h"
#include "gui/toolkit/pointer_router.h"
#include "gui/toolkit/text_label.h"
#include "gui/toolkit/value_text.h"

namespace {

constexpr UINTN kAllOnes = ~static_cast<UINTN>(0);

// An attribute's number, read by the node's own length (a byte, two, four), never past it.
UINT32 NumberOf(const ATTRIBUTE_NODE &node) {
  UINTN length = node.Length;
  if (length > sizeof(UINT32)) length = sizeof(UINT32);
  UINT32 value = 0;
  for (UINTN i = length; i-- > 0;) value = (value << 8) | node.Value[i];
  return value;
}

bool FlagOf(const ATTRIBUTE_NODE &node) {
  return node.Length >= 1 && node.Value[0] != 0;
}

// A 16-byte GUID value; none when the node is shorter.
std::optional<EFI_GUID> GuidOf(const ATTRIBUTE_NODE &node) {
  if (node.Length < sizeof(EFI_GUID)) return std::nullopt;
  EFI_GUID guid;
  std::memcpy(&guid, node.Value, sizeof(guid));
  return guid;
}

struct KeyNotification {
  UINT32 action;
  UINT32 code;
};
constexpr KeyNotification kKeyNotifications[] = {
    {ACTION_LEFT, NOTIFY_NAV_LEFT}, {ACTION_RIGHT, NOTIFY_NAV_RIGHT}, {ACTION_UP, NOTIFY_NAV_UP},
    {ACTION_DOWN, NOTIFY_NAV_DOWN}, {ACTION_PAGE_UP, NOTIFY_PAGE_UP}, {ACTION_PAGE_DOWN, NOTIFY_PAGE_DOWN},
    {ACTION_NEXT, NOTIFY_NAV_TAB},  {ACTION_HOME, NOTIFY_HOME},       {ACTION_END, NOTIFY_END},
};

// The picture attributes of the looks that have them (the disabled look has none): the picture's own
// GUID, the GUID of the set that holds it, and its id in that set.
struct LookPictureIds {
  UINT32 guid;
  UINT32 set;
  UINT32 id;
  int look;
};
constexpr LookPictureIds kLookPictureIds[] = {
    {ATTR_IMAGE_GUID_NORMAL, ATTR_IMAGE_SET_NORMAL, ATTR_IMAGE_ID_NORMAL, CControl::kLookNormal},
    {ATTR_IMAGE_GUID_FOCUSED, ATTR_IMAGE_SET_FOCUSED, ATTR_IMAGE_ID_FOCUSED, CControl::kLookFocused},
    {ATTR_IMAGE_GUID_HOVERED, ATTR_IMAGE_SET_HOVERED, ATTR_IMAGE_ID_HOVERED, CControl::kLookHovered},
    {ATTR_IMAGE_GUID_HOVERED_FOCUSED, ATTR_IMAGE_SET_HOVERED_FOCUSED, ATTR_IMAGE_ID_HOVERED_FOCUSED,
     CControl::kLookHoveredFocused},
};

// The look whose attribute of that kind the id is; -1 for none.
int LookOfPictureAttribute(UINT32 id, UINT32 LookPictureIds::*kind) {
  for (const LookPictureIds &row : kLookPictureIds) {
    if (row.*kind == id) return row.look;
  }
  return -1;
}

}  // namespace

CControl::CControl(CElement *parent) : CPanelView(parent) {
  marginX = marginY = 0;
  cornerRadius = 0;
  shadowInset = kShadowInset;
  fillColour = 0;
  borderColour = 0;
  for (ImageSlot &slot : imageSlots) slot.set = gGuiImageSetGuid;
  content_->SetPadding1(0);
  content_->SetPadding2(0);
  content_->SetX(0);
  content_->SetY(0);
  CElement *main = GetElement();
  main->SetAcceptsPointer(true);
  main->SetFill(false);
  main->SetBorder(false);
  main->SetShadow(false);
  main->SetForeColour(textColour);
}

CControl::~CControl() {
  ReleaseEditValue(std::exchange(data_, nullptr), editStyle);
}

bool CControl::HasItem() const {
  const auto bits = reinterpret_cast<UINTN>(userData);
  return bits != 0 && bits != kAllOnes;
}

// --- Attributes -----------------------------------------------------------------------------------

void CControl::ApplyAttributes(const ATTRIBUTE_NODE *list) {
  buffer308 = PoolBuffer();
  fontGuid.reset();
  for (auto &image : lookImages) image.reset();
  attributes = list;
  for (const ATTRIBUTE_NODE *node = list; node != nullptr; node = node->Next) ApplyOne(*node);
}

bool CControl::HasIconIds() const {
  for (int slot = kIconSlotNormal; slot <= kIconSlotDisabled; ++slot) {
    if (imageSlots[slot].id != 0) return true;
  }
  return false;
}

void CControl::NoteLookPictures() {
  for (int look = kLookFocused; look <= kLookHoveredFocused; ++look) imagePresent[look - 1] = HasLookPicture(look);
}

bool CControl::ShowLookPicture(CElement &target, int look) {
  if (lookImages[look]) {
    target.SetShowImage(true);
    target.SetImageById(*lookImages[look], 0);
    return true;
  }
  if (imageSlots[look].id == 0) return false;
  target.SetShowImage(true);
  target.SetImageById(imageSlots[look].set, imageSlots[look].id);
  return true;
}

bool CControl::GiveLabelFont(CTextLabel &label) {
  label.fontGuid = fontGuid ? &*fontGuid : nullptr;
  if (fontSize == 0) return false;
  label.fontSize = fontSize;
  return true;
}

void CControl::FitWidthToContent(CElement &inner) {
  if (!inner.GetAutoWidth() && !inner.GetAutoSize()) inner.SetWidth(content_->GetWidth());
}

void CControl::FitHeightToContent(CElement &inner) {
  if (!inner.GetAutoHeight() && !inner.GetAutoSize()) inner.SetHeight(content_->GetHeight());
}

void CControl::ShowSlot(int slot) {
  CElement *main = GetElement();
  if (main == nullptr || imageSlots[slot].id == 0) return;
  main->SetShowImage(true);  // showing a picture turns picture display on
  main->SetImageById(imageSlots[slot].set, imageSlots[slot].id);
}

void CControl::ApplyOne(const ATTRIBUTE_NODE &node) {
  CElement *main = GetElement();
  const UINT32 number = NumberOf(node);
  const auto colour = number;
  const auto value = static_cast<INT32>(number);
  switch (node.Id) {
    case ATTR_X:
      main->SetX(value);
      return;
    case ATTR_Y:
      main->SetY(value);
      return;
    case ATTR_WIDTH:
      main->SetWidth(value);
      return;
    case ATTR_HEIGHT:
      main->SetHeight(value);
      return;
    case ATTR_TEXT_COLOR:
      textColour = colour;
      main->SetForeColour(colour);
      return;
    case ATTR_FILL_COLOR:
      mainFill = colour;
      main->SetFillColour(colour);
      return;
    case ATTR_BUFFER: {
      const UINTN length = node.Length < sizeof(node.Value) ? node.Length : sizeof(node.Value);
      PoolBuffer copy = PoolBuffer::Allocate(length);
      if (copy) std::memcpy(copy.Data(), node.Value, length);
      buffer308 = static_cast<PoolBuffer &&>(copy);
      return;
    }
    case ATTR_FONT_GUID:
      fontGuid = GuidOf(node);
      return;
    case ATTR_FONT_SIZE:
      fontSize = value;
      return;
    case ATTR_CLASS_VALUE:
      classValue = value;
      return;
    case ATTR_TEXT_COLOR_FOCUSED:
      textColours[0] = colour;
      return;
    case ATTR_TEXT_COLOR_DISABLED:
      textColours[1] = colour;
      return;
    case ATTR_TEXT_COLOR_HOVERED:
      textColours[2] = colour;
      return;
    case ATTR_TEXT_COLOR_HOVERED_FOCUSED:
      textColours[3] = colour;
      return;
    case ATTR_HORIZONTAL_INSET:
      main->SetPadding1(value);
      content_->SetPadding1(value);
      content_->SetX(value);
      return;
    case ATTR_VERTICAL_INSET:
      main->SetPadding2(value);
      content_->SetPadding2(value);
      content_->SetY(value);
      return;
    case ATTR_IMAGE_GUID_NORMAL:
    case ATTR_IMAGE_GUID_FOCUSED:
    case ATTR_IMAGE_GUID_HOVERED:
    case ATTR_IMAGE_GUID_HOVERED_FOCUSED: {
      const int look = LookOfPictureAttribute(node.Id, &LookPictureIds::guid);
      lookImages[look] = GuidOf(node);
      if (lookImages[look]) {
        main->SetShowImage(true);
        main->SetImageById(*lookImages[look], 0);
      }
      return;
    }
    case ATTR_ALPHA:
      main->SetAlpha(static_cast<UINT8>(number));
      return;
    case ATTR_AUTO_HEIGHT:
      main->SetAutoHeight(FlagOf(node));
      return;
    case ATTR_AUTO_WIDTH:
      main->SetAutoWidth(FlagOf(node));
      return;
    case ATTR_AUTO_SIZE:
      main->SetAutoSize(FlagOf(node));
      return;
    case ATTR_FOCUSABLE:
      main->SetFocusable(FlagOf(node));
      return;
    case ATTR_FILL_COLOR_FOCUSED:
      mainFills[0] = colour;
      return;
    case ATTR_FILL_COLOR_DISABLED:
      mainFills[1] = colour;
      return;
    case ATTR_FILL_COLOR_HOVERED:
      mainFills[2] = colour;
      return;
    case ATTR_FILL_COLOR_HOVERED_FOCUSED:
      mainFills[3] = colour;
      return;
    case ATTR_MARK_LINKED_END:
      main->SetMarkLinkedEnd(FlagOf(node));
      return;
    case ATTR_FILL_FLAG:
      main->SetFill(FlagOf(node));
      return;
    case ATTR_BORDER_FLAG:
      main->SetBorder(FlagOf(node));
      return;
    case ATTR_SHADOW_FLAG:
      main->SetShadow(FlagOf(node));
      return;
    case ATTR_PASS_KEYS:
      main->SetPassKeysToNext(FlagOf(node));
      return;
    case ATTR_TEXT_COLOR_SELECTED:
      selectedTextColour = colour;
      return;
    default:
      break;
  }
  if (node.Id >= ATTR_LAYOUT_FIRST && node.Id <= ATTR_LAYOUT_LAST) {
    layoutValues[node.Id - ATTR_LAYOUT_FIRST] = value;
    return;
  }
  if (node.Id >= ATTR_BORDER_NORMAL && node.Id <= ATTR_BORDER_HOVERED_FOCUSED) {
    stateBorders[node.Id - ATTR_BORDER_NORMAL] = colour;
    return;
  }
  if (node.Id >= ATTR_FILL_NORMAL && node.Id <= ATTR_FILL_HOVERED_FOCUSED) {
    stateFills[node.Id - ATTR_FILL_NORMAL] = colour;
    return;
  }
  if (const int slot = LookOfPictureAttribute(node.Id, &LookPictureIds::set); slot >= 0) {
    if (std::optional<EFI_GUID> guid = GuidOf(node)) {
      imageSlots[slot].set = *guid;
      ShowSlot(slot);
    }
    return;
  }
  if (const int slot = LookOfPictureAttribute(node.Id, &LookPictureIds::id); slot >= 0) {
    if (number == 0) return;  // an id of 0 leaves the picture as it was
    imageSlots[slot].id = static_cast<UINT16>(number);
    ShowSlot(slot);
    return;
  }
  if (node.Id >= ATTR_ICON_SET_FIRST && node.Id <= ATTR_ICON_SET_LAST) {
    if (std::optional<EFI_GUID> guid = GuidOf(node))
      imageSlots[kIconSlotNormal + node.Id - ATTR_ICON_SET_FIRST].set = *guid;
    return;
  }
  if (node.Id >= ATTR_ICON_ID_FIRST && node.Id <= ATTR_ICON_ID_LAST) {
    imageSlots[kIconSlotNormal + node.Id - ATTR_ICON_ID_FIRST].id = static_cast<UINT16>(number);
  }
}

// --- Item binding ---------------------------------------------------------------------------------

void CControl::SetValue(void *value, UINTN size) {
  if (value != value_.get()) value_.reset(value);
  valueSize_ = value != nullptr ? size : 0;
}

void CControl::SetData(void *data) {
  if (data == data_) return;
  ReleaseEditValue(std::exchange(data_, data), editStyle);
}

void CControl::SetState(UINT32 state) {
  state_ = state;
  CElement *main = GetElement();
  main->SetVisible(state != kControlHidden);
  main->SetSelectable(state == kControlNormal);
}

void CControl::SetFocusable(bool on) {
  GetElement()->SetFocusable(on);
}

void CControl::RegisterFocus() {
  CElement *main = GetElement();
  if (main->GetFocusable()) CGuiManager::Instance().AddFocusable(main, state_ == kControlNormal);
}

CHAR16 CControl::GetLastKeyChar() {
  return CGuiManager::Instance().lastKey.UnicodeChar;
}

UINT16 CControl::GetLastKeyScanCode() {
  return CGuiManager::Instance().lastKey.ScanCode;
}

const KEY_RECORD *CControl::GetKeyData(bool needsKeyProtocol) {
  CGuiManager &manager = CGuiManager::Instance();
  if (needsKeyProtocol && manager.keyCodeInput == nullptr) return nullptr;
  return &manager.lastKey;
}

void CControl::FocusNavigate(UINT32 kind, CElement **out) {
  for (CFocusChain *chain : CGuiManager::Instance().focusChains) {
    if (chain != nullptr) chain->Navigate(kind, out);
  }
}

void CControl::FocusReorder(CElement *const *elements, UINT32 count) {
  for (CFocusChain *chain : CGuiManager::Instance().focusChains) {
    if (chain != nullptr) chain->Reorder(elements, count);
  }
}

void CControl::FocusInsertAfter(CElement *anchor, CElement *const *elements, UINT32 count) {
  for (CFocusChain *chain : CGuiManager::Instance().focusChains) {
    if (chain != nullptr) chain->InsertAfter(anchor, elements, count);
  }
}

void CControl::FocusRemoveAfter(CElement *anchor, CElement *const *elements, UINT32 count) {
  for (CFocusChain *chain : CGuiManager::Instance().focusChains) {
    if (chain != nullptr) chain->RemoveRun(anchor, elements, count);
  }
}

// --- Hover, focus, keys and notifications ---------------------------------------------------------

bool CControl::ChangesCursor() const {
  return eventHandler != nullptr && HasItem() && const_cast<CControl *>(this)->GetElement()->GetFocusable();
}

void CControl::SetCursor(UINT16 image) {
  if (CElement *cursor = CCompositor::Instance().CursorElement()) cursor->SetImageById(gGuiImageSetGuid, image);
}

void CControl::OnPointerHover(int32_t, int32_t, UINT32, CElement *) {
  if (hovered_) return;
  hovered_ = true;
  GetElement()->NotifyOwningControl(NOTIFY_HOVER_ENTER);
  if (ChangesCursor()) SetCursor(kImageHandCursor);
}

void CControl::OnPointerLeave(int32_t, int32_t, UINT32, CElement *) {
  hovered_ = false;
  GetElement()->NotifyOwningControl(NOTIFY_HOVER_LEAVE);
  if (ChangesCursor()) SetCursor(kImageArrowCursor);
}

void CControl::OnFocus() {
  focused_ = true;
  gFocusedControlElement = GetElement();
  GetElement()->NotifyOwningControl(NOTIFY_FOCUS_IN);
}

void CControl::OnBlur() {
  focused_ = false;
  GetElement()->NotifyOwningControl(NOTIFY_FOCUS_OUT);
}

bool CControl::OnKey(UINT32 action) {
  for (const KeyNotification &entry : kKeyNotifications) {
    if (entry.action != action) continue;
    GetElement()->NotifyOwningControl(entry.code);
    return true;
  }
  return false;
}

void CControl::Notify(UINT32 code, UINTN argument) {
  if (code == NOTIFY_SHOW_ITEM || code == NOTIFY_FOCUS_IN || code == NOTIFY_FOCUS_OUT) {
    GetElement()->NotifyOwningControl(code, argument);
  }
}

void CControl::SyncMarked() {
  marked_ = GetElement()->GetMarked();
}

int CControl::CurrentLook() const {
  if (state_ == kControlDisabled) return kLookDisabled;
  if (hovered_ && focused_) return kLookHoveredFocused;
  if (hovered_) return kLookHovered;
  if (focused_) return kLookFocused;
  return kLookNormal;
}

void CControl::UpdateStateVisuals() {
  ShowLookFrame(CurrentLook());
}

void CControl::ShowLookFrame(int look) {
  bool changed = false;
  if (stateBorders[look] != 0 && stateBorders[look] != borderColour) {
    borderColour = stateBorders[look];
    changed = true;
  }
  if (stateFills[look] != 0 && stateFills[look] != fillColour) {
    fillColour = stateFills[look];
    changed = true;
  }
  if (changed) GetElement()->MarkDirty();
}

// --- Slides and pictures -------------------------------------------------------------------------

void CControl::ScrollToShow(CElement *e, CElement *a, CElement *b, INT32 offset, UINT32 axis, UINT32 kind) {
  if (e == nullptr || a == nullptr || b == nullptr) return;
  animatedElement = e;
  slideStartX = slideEndX = e->GetX();
  slideStartY = slideEndY = e->GetY();
  const bool vertical = axis == kSlideVertical;
  const INT32 aPos = vertical ? a->GetAbsoluteY() : a->GetAbsoluteX();
  const INT32 bPos = vertical ? b->GetAbsoluteY() : b->GetAbsoluteX();
  const INT32 aSize = vertical ? a->GetHeight() : a->GetWidth();
  const INT32 bSize = vertical ? b->GetHeight() : b->GetWidth();
  INT32 &end = vertical ? slideEndY : slideEndX;
  const INT32 start = vertical ? slideStartY : slideStartX;
  if (kind == kAlignLeading) end = start + (bPos - aPos) + offset;
  if (kind == kAlignTrailing) end = start + (bPos + bSize) - (aPos + aSize) - offset;
  slide.Start();
}

void CControl::ScrollToShowNow(CElement *e, CElement *a, CElement *b, INT32 offset, UINT32 kind) {
  if (e == nullptr || a == nullptr || b == nullptr) return;
  const INT32 start = e->GetY();
  if (kind == kAlignLeading) {
    e->SetY(start + (b->GetAbsoluteY() - a->GetAbsoluteY()) + offset);
  } else if (kind == kAlignTrailing) {
    e->SetY(start + (b->GetAbsoluteY() + b->GetHeight()) - (a->GetAbsoluteY() + a->GetHeight()) - offset);
  }
}

void CControl::Step(UINT32 cookie, double value) {
  (void)cookie;
  if (animatedElement == nullptr) return;
  Ref<CElement> hold = Ref<CElement>::Share(animatedElement);
  const INT32 x = static_cast<INT32>(slideStartX + (slideEndX - slideStartX) * value);
  const INT32 y = static_cast<INT32>(slideStartY + (slideEndY - slideStartY) * value);
  const bool moved = x != animatedElement->GetX() || y != animatedElement->GetY();
  animatedElement->SetX(x);
  animatedElement->SetY(y);
  // The slid element scrolls inside its parent, the viewport that clips it.
  const CElement *viewport = animatedElement->GetParent();
  if (moved && viewport != nullptr) paint_trace::Scrolled(viewport->GetWidth(), viewport->GetHeight());
}

// A picture by id without a set GUID stays in the slot's set (the GUI image set unless named).
void CControl::SetLookImage(int look, UINTN length, const void *source, UINT16 id) {
  if (id != 0 && source == nullptr) {
    imageSlots[look].id = id;
    return;
  }
  if (source == nullptr || length < sizeof(EFI_GUID)) return;
  EFI_GUID guid;
  std::memcpy(&guid, source, sizeof(guid));
  if (id == 0) {
    lookImages[look] = guid;
  } else {
    imageSlots[look].set = guid;
    imageSlots[look].id = id;
  }
}

void CControl::SetFontGuid(UINTN length, const void *source) {
  if (source == nullptr || length < sizeof(EFI_GUID)) {
    fontGuid.reset();
    return;
  }
  EFI_GUID guid;
  std::memcpy(&guid, source, sizeof(guid));
  fontGuid = guid;
}
