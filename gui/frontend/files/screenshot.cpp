// The F12 screenshot and its USB drive chooser.
#include <initializer_list>

#include "gui/frontend/files/screenshot.h"

#include <cstring>
#include <utility>

#include "data/attribute_table.h"
#include "data/theme/theme.h"
#include "engine/core/base/pool.h"
#include "engine/core/base/print.h"
#include "engine/core/hii/engine_strings.h"
#include "gui/frontend/files/volume_files.h"
#include "gui/frontend/hii_text.h"
#include "gui/frontend/item_binding.h"
#include "gui/toolkit/widgets/modal_state.h"
#include "gui/frontend/popup_tree.h"
#include "gui/frontend/popups_message.h"
#include "gui/toolkit/compositor.h"
#include "gui/toolkit/element.h"
#include "gui/toolkit/gui_manager.h"
#include "gui/toolkit/value_text.h"
#include "runtime/memory.h"
#include "runtime/services.h"
#include "string_ids.h"

using namespace attribute_table;

namespace {

constexpr UINT16 kStrCaptureDone = 413;
constexpr UINT16 kStrSavedIn = 414;
constexpr UINT16 kStrCaptureFailed = 415;
constexpr UINT16 kStrNoUsbDrive = 416;
constexpr UINT16 kStrSelectUsbDrive = 417;
constexpr UINT16 kStrCancel = 57;

constexpr FallbackText kCannotCreateText = {STR_USB_NTFS, u"USB flash drive with NTFS format is not supported."};
constexpr FallbackText kOutOfResourcesText = {STR_USB_OUT_OF_RESOURCES, u"USB flash drive is out of resources."};

constexpr UINT16 kScanEsc = 0x17;
// Events of the chooser's list box.
constexpr UINT32 kListAsksOptions = 0xFFFFFFFF;
constexpr UINT32 kListEscape = 0xFFFFFFFE;

constexpr UINTN kFileNameChars = 100;
constexpr UINTN kMessageChars = 200;
constexpr UINT32 kYearBase = 2000;
constexpr UINT32 kBytesPerPixel = 4;

constexpr UINT32 kKindChooserRoot = 0x41008;
constexpr UINT32 kKindPrompt = ITEM_KIND_TEXT;
constexpr UINT32 kKindList = ITEM_KIND_LIST_2;
constexpr UINT32 kKindCancel = ITEM_KIND_BUTTON;
constexpr UINT32 kKindPlain = ITEM_KIND_NO_VALUE;

// Row ids are the chooser's own, so are the item keys of its attribute table.
enum Row : UINT32 {
  kRowRoot = 1,
  kRowLayer = 2,
  kRowPanel = 3,
  kRowBody = 4,
  kRowPrompt = 5,
  kRowSeparator = 6,
  kRowList = 7,
  kRowCancel = 8,
};
enum Key : UINT32 {
  kKeyRoot = 0x5100,
  kKeyLayer,
  kKeyPanel,
  kKeyBody,
  kKeyPrompt,
  kKeySeparator,
  kKeyList,
  kKeyCancel,
};

void CancelRow(ITEM_DESCRIPTOR *item, void *event) {
  CancelUsbDriveChooser(item, event);
}

constexpr LAYOUT_ROW kChooserLayout[] = {
    {OnUsbDriveChooserKey, 0, 0, kWidgetPopupContainer, 0, kRowRoot, kKeyRoot},
    {nullptr, 0, 0, kWidgetImage, kRowRoot, kRowLayer, kKeyLayer},
    {nullptr, 0, 0, kWidgetImage, kRowRoot, kRowPanel, kKeyPanel},
    {nullptr, 0, 0, kWidgetFlowContainer, kRowRoot, kRowBody, kKeyBody},
    {nullptr, kStrSelectUsbDrive, DISPLAY_STYLE_TEXT, kWidgetStaticText, kRowBody, kRowPrompt, kKeyPrompt},
    {nullptr, 0, 0, kWidgetSeparator, kRowBody, kRowSeparator, kKeySeparator},
    {OnUsbDriveChosen, 0, 0, kWidgetListBox, kRowBody, kRowList, kKeyList},
    {CancelRow, kStrCancel, DISPLAY_STYLE_TEXT, kWidgetButton, kRowBody, kRowCancel, kKeyCancel},
};

UINT32 ChooserKind(const LAYOUT_ROW &row) {
  switch (row.Id) {
    case kRowRoot:
      return kKindChooserRoot;
    case kRowPrompt:
      return kKindPrompt;
    case kRowList:
      return kKindList;
    case kRowCancel:
      return kKindCancel;
    default:
      return kKindPlain;
  }
}

// The band across the screen and the content box inside it; the box flows its rows downward.
constexpr INT32 kPanelY = 229;
constexpr INT32 kPanelHeight = 410;
constexpr UINT32 kPanelFill = 0xFF2B2C2D;
constexpr INT32 kBodyX = 256;
constexpr INT32 kBodyY = 239;
constexpr INT32 kBodyWidth = 512;
constexpr INT32 kBodyHeight = 340;
constexpr INT32 kPromptHeight = 28;
constexpr INT32 kListHeight = 8 * theme::kRowHeight + theme::Space(2);
constexpr INT32 kButtonWidth = 130;
constexpr INT32 kButtonHeight = 35;

constexpr auto kChooserTable = AttributeTable(
    Item(kKeyRoot, X(0), Y(0), Width(theme::kDesignWidth), Height(theme::kDesignHeight)),
    // The page stays visible, dimmed, behind the chooser.
    Item(kKeyLayer, X(0), Y(0), Width(theme::kDesignWidth), Height(theme::kDesignHeight), Fill(theme::Scrim),
         ShowFill(true)),
    Item(kKeyPanel, X(0), Y(kPanelY), Width(theme::kDesignWidth), Height(kPanelHeight), Fill(kPanelFill),
         ShowFill(true)),
    Item(kKeyBody, X(kBodyX), Y(kBodyY), Width(kBodyWidth), Height(kBodyHeight), Layout(5, theme::Space(3))),
    Item(kKeyPrompt, Width(kBodyWidth), Height(kPromptHeight), FontSize(theme::kFontTitle), TextColor(theme::Text)),
    Item(kKeySeparator, Width(kBodyWidth), Height(1), TextColor(theme::Border), Fill(theme::Border), ShowFill(true)),
    Item(kKeyList, Width(kBodyWidth), Height(kListHeight), FontSize(theme::kFontBody), TextColor(theme::Text),
         FocusedTextColor(theme::TextOnAccent), DisabledTextColor(theme::TextDisabled), FocusedFill(theme::Accent),
         BoxFill(theme::Background), FocusedBoxFill(theme::Background), Border(theme::Border), ShowBorder(true)),
    Item(kKeyCancel, X(kBodyWidth - kButtonWidth), Width(kButtonWidth), Height(kButtonHeight),
         FontSize(theme::kFontBody), TextColor(theme::Text), FocusedTextColor(theme::TextOnAccent),
         HoveredTextColor(theme::Text), BoxFill(theme::SurfaceRaised), FocusedBoxFill(theme::Accent),
         HoveredBoxFill(theme::BorderStrong), Border(theme::BorderStrong), FocusedBorder(theme::Accent),
         HoveredBorder(theme::Accent), ShowFill(true), ShowBorder(true), Attribute(ATTR_CLASS_VALUE, 1),
         Attribute(ATTR_VERTICAL_ALIGNMENT, 1)));

// Everything the screenshot keeps between F12 and the chooser's answer.
struct SCREENSHOT_STATE {
  PoolBuffer Capture;  // the back buffer's pixels, packed rows
  UINT32 CaptureWidth;
  UINT32 CaptureHeight;
  ITEM_NODE *RememberedTree;
  ITEM_DESCRIPTOR *RememberedFocus;
  BOOLEAN MessageShown;  // one of the screenshot's messages is up: F12 waits
  ITEM_NODE *ChooserRoot;
  FILE_SYSTEM_LIST Volumes;  // the screenshot's own scan, never the shared list
};

SCREENSHOT_STATE gShot = {};

// The screen F12 was pressed on; the current page when there was none, so the chooser never stays
// the active tree once it is closed.
void ShowRememberedScreen() {
  if (gShot.RememberedTree != nullptr) {
    ShowItemTree(gShot.RememberedTree, gShot.RememberedFocus);
  } else {
    ShowItemTree(gPageRootNode, gFocusItem);
  }
}

// The message box is built in the Confirmation pop-up's tree, anew for its one button: a screen
// remembered on that pop-up is the rebuilt tree afterwards, and no item of the old one is left.
void FollowRebuiltConfirmation(bool rememberedOnConfirmation) {
  if (!rememberedOnConfirmation) return;
  gShot.RememberedTree = gConfirmationPopupRoot;
  gShot.RememberedFocus = nullptr;
}

void ShowFailure(UINT16 messageToken) {
  const bool onConfirmation = gShot.RememberedTree != nullptr && gShot.RememberedTree == gConfirmationPopupRoot;
  gShot.MessageShown = TRUE;
  GuiMessageBoxTokens(kStrCaptureFailed, messageToken, MSGBOX_TYPE_OK, nullptr);
  gShot.MessageShown = FALSE;
  FollowRebuiltConfirmation(onConfirmation);
}

// While a message is up, a second F12 would rescan the list the running answer still reads.
void ShowMessageText(UINT16 titleToken, const CHAR16 *text) {
  const bool onConfirmation = gShot.RememberedTree != nullptr && gShot.RememberedTree == gConfirmationPopupRoot;
  gShot.MessageShown = TRUE;
  GuiMessageBoxTextMessage(titleToken, const_cast<CHAR16 *>(text), MSGBOX_TYPE_OK, nullptr);
  gShot.MessageShown = FALSE;
  FollowRebuiltConfirmation(onConfirmation);
}

void ShowFailureText(const FallbackText &text) {
  CHAR16 *shown = LocalText(text);
  ShowMessageText(kStrCaptureFailed, shown != nullptr ? shown : text.English);
  FreePoolAndNull(&shown);
}

// Copies the back buffer row by row, so that the capture holds exactly width x 4 bytes per row
// whatever the buffer's row length.
bool CaptureBackBuffer() {
  gShot.Capture = PoolBuffer();
  gShot.CaptureWidth = gShot.CaptureHeight = 0;
  const gfx::Bitmap &back = CCompositor::Instance().BackBuffer();
  if (back.IsEmpty()) return false;
  const UINTN rowBytes = static_cast<UINTN>(back.Width()) * kBytesPerPixel;
  PoolBuffer capture = PoolBuffer::Allocate(rowBytes * back.Height());
  if (!capture) return false;
  for (INT32 y = 0; y < back.Height(); ++y) memcpy(capture.Data() + rowBytes * y, back.Row(y), rowBytes);
  gShot.Capture = std::move(capture);
  gShot.CaptureWidth = static_cast<UINT32>(back.Width());
  gShot.CaptureHeight = static_cast<UINT32>(back.Height());
  return true;
}

// Writes the capture to the root of USB drive n; the file name and the message text share the
// time stamp.
void SaveCaptureToDrive(UINT64 usbOrdinal) {
  EFI_TIME now = {};
  gRT->GetTime(&now, nullptr);
  const CHAR16 *volumeName = gShot.Volumes.Names[gShot.Volumes.UsbIndexMap[usbOrdinal]];
  const UINT32 year = now.Year >= kYearBase ? now.Year - kYearBase : 0;
  CHAR16 stamp[kFileNameChars] = {};
  SPrint(stamp, kFileNameChars, u"%02d%02d%02d%02d%02d%02d.BMP", year, now.Month, now.Day, now.Hour, now.Minute,
         now.Second);
  CHAR16 path[kFileNameChars] = {};
  SPrint(path, kFileNameChars, u"%s%s", volumeName, stamp);
  EFI_FILE_PROTOCOL *file =
      OpenVolumeFile(&gShot.Volumes, path, EFI_FILE_MODE_CREATE | EFI_FILE_MODE_READ | EFI_FILE_MODE_WRITE);
  if (file == nullptr) {
    ShowFailureText(kCannotCreateText);
    return;
  }
  const EFI_STATUS status = WriteBmpFile(file, gShot.Capture.Data(), gShot.Capture.Size() / kBytesPerPixel,
                                         gShot.CaptureWidth, gShot.CaptureHeight);
  // What a full drive took is no picture and goes; a drive that was pulled out keeps it, and the message tells.
  if (EFI_ERROR(status)) {
    file->Delete(file);
  } else {
    file->Close(file);
  }
  ShowItemTree(gPageRootNode, gFocusItem);
  if (EFI_ERROR(status)) {
    ShowFailureText(kOutOfResourcesText);
    return;
  }
  CHAR16 *savedIn = HiiGetString(kEngineHiiHandleValue, kStrSavedIn, nullptr);
  CHAR16 message[kMessageChars] = {};
  SPrint(message, kMessageChars, u"%s %s%s", savedIn != nullptr ? savedIn : u"", volumeName, stamp);
  FreePoolAndNull(&savedIn);
  ShowMessageText(kStrCaptureDone, message);
}

// The chooser's ways out all end here: the screenshot's volume list goes with it.
void EndChooser() {
  // The list box's record points at the labels about to go; the tree stays until the next F12.
  auto *list = NodeData<LIST_ITEM_DATA>(FindNodeByRowId(gShot.ChooserRoot, kRowList));
  if (list != nullptr) {
    list->Strings = nullptr;
    list->Count = 0;
  }
  ReleaseFileSystemList(&gShot.Volumes);
  CloseUsbDriveChooser();
  ShowRememberedScreen();
}

}  // namespace

EFI_STATUS WriteBmpFile(EFI_FILE_PROTOCOL *file, const VOID *pixels, UINTN pixelCount, UINT32 width, UINT32 height) {
  constexpr UINTN kHeaderSize = sizeof(SCREENSHOT_BMP_HEADER);
  // The rows are copied by the screen's width: anything but whole rows of it would be read past.
  if (file == nullptr || pixels == nullptr || width == 0 || height == 0 ||
      pixelCount != static_cast<UINTN>(width) * height || pixelCount > (UINT32_MAX - kHeaderSize) / kBytesPerPixel) {
    return EFI_INVALID_PARAMETER;
  }
  static constexpr SCREENSHOT_BMP_HEADER kTemplate = {{'B', 'M'}, 0,  0, 0, kHeaderSize, 40, 0, 0,
                                                      1,          32, 0, 0, 0,           0,  0, 0};
  SCREENSHOT_BMP_HEADER header = kTemplate;
  const UINTN imageSize = pixelCount * kBytesPerPixel;
  header.ImageSize = static_cast<UINT32>(imageSize);
  header.FileSize = static_cast<UINT32>(imageSize + kHeaderSize);
  header.Width = static_cast<INT32>(width);
  header.Height = static_cast<INT32>(height);
  PoolBuffer bytes = PoolBuffer::Allocate(imageSize + kHeaderSize);
  if (!bytes) return EFI_OUT_OF_RESOURCES;
  if (EFI_ERROR(file->SetPosition(file, 0))) return EFI_UNSUPPORTED;
  memcpy(bytes.Data(), &header, kHeaderSize);
  const UINTN rowBytes = static_cast<UINTN>(width) * kBytesPerPixel;
  const auto *source = static_cast<const UINT8 *>(pixels);
  UINT8 *out = bytes.Data() + kHeaderSize;
  for (UINT32 row = height; row > 0; --row, out += rowBytes) memcpy(out, source + rowBytes * (row - 1), rowBytes);
  return WriteWholeFile(file, bytes.Data(), bytes.Size()) == 0 ? EFI_UNSUPPORTED : EFI_SUCCESS;
}

EFI_STATUS WriteScreenshotBmp(EFI_FILE_PROTOCOL *file, const VOID *pixels, UINTN pixelCount) {
  const CGopScreen &screen = CGopScreen::Instance();
  return WriteBmpFile(file, pixels, pixelCount, screen.width, screen.height);
}

ITEM_NODE *BuildUsbDriveChooser() {
  ReleasePopupTree(&gShot.ChooserRoot);
  const LAYOUT_BUILD build = {kChooserLayout,         sizeof(kChooserLayout) / sizeof(kChooserLayout[0]),
                              kChooserTable.data(),   ChooserKind,
                              EDIT_STYLE_OPTION_LIST, nullptr};
  gShot.ChooserRoot = BuildLayoutTree(build);
  return gShot.ChooserRoot;
}

void TakeScreenshot() {
  if (gShot.MessageShown) return;
  if (gShot.ChooserRoot != nullptr && gActiveItemTree == gShot.ChooserRoot) return;
  gShot.RememberedTree = gActiveItemTree;
  gShot.RememberedFocus = gFocusItem;
  const EFI_STATUS scan = ScanFileSystemList(&gShot.Volumes);
  if (EFI_ERROR(scan) || gShot.Volumes.UsbVolumeCount == 0) {
    ReleaseFileSystemList(&gShot.Volumes);
    ShowFailure(kStrNoUsbDrive);
    ShowRememberedScreen();
    return;
  }
  if (!CaptureBackBuffer() || BuildUsbDriveChooser() == nullptr) {
    ReleaseFileSystemList(&gShot.Volumes);
    ShowFailureText(kOutOfResourcesText);
    ShowRememberedScreen();
    return;
  }
  ShowItemTree(gShot.ChooserRoot, nullptr);
}

void OnUsbDriveChosen(ITEM_DESCRIPTOR *item, void *event) {
  const UINT32 value = event != nullptr ? *static_cast<const UINT32 *>(event) : kListAsksOptions;
  if (value == kListAsksOptions) {
    auto *list = item != nullptr ? static_cast<LIST_ITEM_DATA *>(item->Data) : nullptr;
    if (list != nullptr) {
      list->Count = static_cast<UINT16>(gShot.Volumes.UsbVolumeCount);
      list->Strings = gShot.Volumes.UsbLabels;
    }
  } else if (value == kListEscape) {
    if (CGuiManager::Instance().lastKey.ScanCode == kScanEsc) CancelUsbDriveChooser();
  } else if (value < gShot.Volumes.UsbVolumeCount && gShot.Capture) {
    // A row of a list shown before the drives changed is no drive: only rows of this scan count.
    SaveCaptureToDrive(value);
    EndChooser();
  }
  gModalPopupActive = FALSE;
}

void OnUsbDriveChooserKey(ITEM_DESCRIPTOR *, void *) {
  if (CGuiManager::Instance().lastKey.ScanCode == kScanEsc) CancelUsbDriveChooser();
}

void CancelUsbDriveChooser(ITEM_DESCRIPTOR *, void *) {
  EndChooser();
}

void CloseUsbDriveChooser() {
  if (gShot.ChooserRoot == nullptr) return;
  CElement *element = NodeElement(gShot.ChooserRoot);
  if (element == nullptr) return;
  if (CElement *parent = element->GetParent()) parent->SendToBack(element);
  CCompositor::Instance().Invalidate(element);
}

ITEM_NODE *UsbDriveChooserRoot() {
  return gShot.ChooserRoot;
}

const UINT8 *ScreenshotCapture(UINTN *size) {
  if (size != nullptr) *size = gShot.Capture.Size();
  return gShot.Capture.Data();
}

const FILE_SYSTEM_LIST *ScreenshotVolumes() {
  return &gShot.Volumes;
}

void ReleaseScreenshotState() {
  ReleasePopupTree(&gShot.ChooserRoot);
  ReleaseFileSystemList(&gShot.Volumes);
  gShot.Capture = PoolBuffer();
  gShot.CaptureWidth = gShot.CaptureHeight = 0;
  gShot.RememberedTree = nullptr;
  gShot.RememberedFocus = nullptr;
  gShot.MessageShown = FALSE;
}
