// The update tool's page, its method pop-up, the running firmware's lines and the two lists.
#include <cstring>

#include "data/attribute_table.h"
#include "data/build_settings.h"
#include "data/theme/theme.h"
#include "engine/core/base/debug_print.h"
#include "engine/core/base/pool.h"
#include "engine/core/base/print.h"
#include "engine/core/hii/engine_strings.h"
#include "frontend.h"
#include "gui/frontend/files/folder_list.h"
#include "gui/frontend/files/volume_files.h"
#include "gui/frontend/hii_text.h"
#include "gui/frontend/item_binding.h"
#include "gui/frontend/page_frame.h"
#include "gui/frontend/popup_look.h"
#include "gui/frontend/popup_tree.h"
#include "gui/frontend/update/firmware_image.h"
#include "gui/frontend/update/qv_flash.h"
#include "gui/frontend/update/qv_flash_state.h"
#include "gui/toolkit/value_text.h"
#include "runtime/services.h"

using namespace attribute_table;

QV_FLASH_STATE gQv = {};

namespace {

// A button's text sits in the middle of its height, not at its top.
constexpr UINT32 kAttrLabelVerticalAlignment = 328;
constexpr attribute_table::Attr CentredLabel() {
  return attribute_table::Attribute(kAttrLabelVerticalAlignment, 1);
}

constexpr UINT32 kKindPageRoot = ITEM_KIND_ESC_HANDLER;  // 0x41006
constexpr UINT32 kKindMethodRoot = ITEM_KIND_POPUP_ROOT_3;
constexpr UINT32 kEditStyleProgress = 212;

void InternetRow(ITEM_DESCRIPTOR *item, void *event) {
  auto start = &StartInternetUpdate;
  if (start != nullptr) start(item, event);
}

constexpr LAYOUT_ROW kPageLayout[] = {
    {OnQvFlashPageKey, 0, 0, kWidgetPageContainer, 0, kQvRowRoot, kQvKeyRoot},
    {nullptr, 0, 0, kWidgetImage, kQvRowRoot, kQvRowBackground, kQvKeyBackground},
    {nullptr, 0, 0, kWidgetImage, kQvRowRoot, kQvRowLogo, kQvKeyLogo},
    {nullptr, 0, 0, kWidgetImage, kQvRowRoot, kQvRowFrame, kQvKeyFrame},
    {nullptr, kStrQvTitle, DISPLAY_STYLE_TEXT, kWidgetStaticText, kQvRowRoot, kQvRowTitle, kQvKeyTitle},
    {nullptr, 0, 0, kWidgetImage, kQvRowRoot, kQvRowRule, kQvKeyRule},
    {nullptr, kStrQvFlashCaption, DISPLAY_STYLE_TEXT, kWidgetStaticText, kQvRowRoot, kQvRowFlashCaption,
     kQvKeyFlashCaption},
    {nullptr, kStrQvModelLine, DISPLAY_STYLE_TEXT, kWidgetStaticText, kQvRowRoot, kQvRowModel, kQvKeyModel},
    {nullptr, kStrQvVersionLine, DISPLAY_STYLE_TEXT, kWidgetStaticText, kQvRowRoot, kQvRowVersion, kQvKeyVersion},
    {nullptr, kStrQvDateLine, DISPLAY_STYLE_TEXT, kWidgetStaticText, kQvRowRoot, kQvRowDate, kQvKeyDate},
    {nullptr, kStrQvPathLine, DISPLAY_STYLE_TEXT, kWidgetStaticText, kQvRowRoot, kQvRowPath, kQvKeyPath},
    {nullptr, kStrQvDrive, DISPLAY_STYLE_TEXT, kWidgetStaticText, kQvRowRoot, kQvRowDriveCaption, kQvKeyDriveCaption},
    {nullptr, kStrQvFolder, DISPLAY_STYLE_TEXT, kWidgetStaticText, kQvRowRoot, kQvRowFolderCaption,
     kQvKeyFolderCaption},
    {nullptr, 0, 0, kWidgetImage, kQvRowRoot, kQvRowInternetBox, kQvKeyInternetBox},
    {InternetRow, kStrQvInternetButton, DISPLAY_STYLE_TEXT, kWidgetButton, kQvRowRoot, kQvRowInternet, kQvKeyInternet},
    {nullptr, 0, 0, kWidgetSeparator, kQvRowRoot, kQvRowInternetSeparator, kQvKeyInternetSeparator},
    {nullptr, 0, 0, kWidgetImage, kQvRowRoot, kQvRowStorageBox, kQvKeyStorageBox},
    {nullptr, 0, 0, kWidgetImage, kQvRowRoot, kQvRowStorageImage, kQvKeyStorageImage},
    {nullptr, kStrQvStorageTab, DISPLAY_STYLE_TEXT, kWidgetStaticText, kQvRowRoot, kQvRowStorageCaption,
     kQvKeyStorageCaption},
    {nullptr, 0, 0, kWidgetImage, kQvRowRoot, kQvRowDriveBox, kQvKeyDriveBox},
    {nullptr, 0, 0, kWidgetImage, kQvRowRoot, kQvRowFolderBox, kQvKeyFolderBox},
    {OnQvFlashDriveChosen, 0, 0, kWidgetListBox, kQvRowRoot, kQvRowDriveList, kQvKeyDriveList},
    {OnQvFlashFileChosen, 0, 0, kWidgetListBox, kQvRowRoot, kQvRowFolderList, kQvKeyFolderList},
    {nullptr, 0, 0, kWidgetImage, kQvRowRoot, kQvRowFileBox, kQvKeyFileBox},
    {nullptr, 0, 0, kWidgetImage, kQvRowRoot, kQvRowFileImage, kQvKeyFileImage},
    {nullptr, kStrQvFileCaption, DISPLAY_STYLE_TEXT, kWidgetStaticText, kQvRowRoot, kQvRowFileCaption,
     kQvKeyFileCaption},
    {nullptr, kStrQvFileModel, DISPLAY_STYLE_TEXT, kWidgetStaticText, kQvRowRoot, kQvRowFileModel, kQvKeyFileModel},
    {nullptr, kStrQvFileVersion, DISPLAY_STYLE_TEXT, kWidgetStaticText, kQvRowRoot, kQvRowFileVersion,
     kQvKeyFileVersion},
    {nullptr, kStrQvFileDate, DISPLAY_STYLE_TEXT, kWidgetStaticText, kQvRowRoot, kQvRowFileDate, kQvKeyFileDate},
    {nullptr, 0, 0, kWidgetImage, kQvRowRoot, kQvRowHelpBox, kQvKeyHelpBox},
    {nullptr, 0, 0, kWidgetImage, kQvRowRoot, kQvRowHelpImage, kQvKeyHelpImage},
    {nullptr, kStrQvHelpCaption, DISPLAY_STYLE_TEXT, kWidgetStaticText, kQvRowRoot, kQvRowHelpCaption,
     kQvKeyHelpCaption},
    {nullptr, kStrQvHelpText, DISPLAY_STYLE_TEXT, kWidgetStaticText, kQvRowRoot, kQvRowHelpText, kQvKeyHelpText},
    {nullptr, kStrQvStatus, DISPLAY_STYLE_TEXT, kWidgetStaticText, kQvRowRoot, kQvRowStatus, kQvKeyStatus},
    {nullptr, 0, DISPLAY_STYLE_INT64, kWidgetProgressBar, kQvRowRoot, kQvRowProgress, kQvKeyProgress},
    {nullptr, 0, 0, kWidgetImage, kQvRowRoot, kQvRowExitBox, kQvKeyExitBox},
    {OnQvFlashExit, kStrQvExit, DISPLAY_STYLE_TEXT, kWidgetButton, kQvRowRoot, kQvRowExit, kQvKeyExit},
};
constexpr UINTN kPageRowCount = sizeof(kPageLayout) / sizeof(kPageLayout[0]);

UINT32 PageKind(const LAYOUT_ROW &row) {
  switch (row.Id) {
    case kQvRowRoot:
      return kKindPageRoot;
    case kQvRowInternet:
      // No hover attribute: the handler of this kind also hears hover events.
      return ITEM_KIND_HOVER_BUTTON;
    case kQvRowDriveList:
    case kQvRowFolderList:
      return ITEM_KIND_LIST_2;
    case kQvRowExit:
      return ITEM_KIND_BUTTON;
    case kQvRowProgress:
      // The bar is set directly from the work counter, never from an item value.
      return ITEM_KIND_NO_VALUE;
    default:
      return row.ControlType == kWidgetStaticText ? ITEM_KIND_TEXT : ITEM_KIND_NO_VALUE;
  }
}

void DressPageNode(ITEM_NODE *node, const LAYOUT_ROW &row) {
  if (row.Id == kQvRowRoot) node->Interactive = 1;
  if (row.Id == kQvRowProgress) node->EditStyle = kEditStyleProgress;
}

// Geometry of the page, on the 4-pixel grid.
using page_frame::kFrameHeight;
using page_frame::kFrameY;
using page_frame::kInnerWidth;
using page_frame::kInnerX;
using page_frame::kMargin;
using page_frame::kTitleY;
constexpr INT32 kInfoY = kFrameY + theme::Space(4);
constexpr INT32 kLine = theme::Space(6);
constexpr INT32 kHalfWidth = (kInnerWidth - theme::Space(4)) / 2;
constexpr INT32 kFileX = kInnerX + kHalfWidth + theme::Space(4);
constexpr INT32 kInfoBoxHeight = theme::Space(4) + 4 * kLine;
constexpr INT32 kPathY = kInfoY + kInfoBoxHeight + theme::Space(3);
constexpr INT32 kTabY = kPathY + kLine + theme::Space(2);
constexpr INT32 kTabWidth = theme::Space(52);
constexpr INT32 kTabHeight = theme::kTabHeight;
constexpr INT32 kCaptionY = kTabY + kTabHeight + theme::Space(3);
constexpr INT32 kListY = kCaptionY + kLine;
constexpr INT32 kDriveWidth = theme::Space(60);
constexpr INT32 kFolderX = kInnerX + kDriveWidth + theme::Space(4);
constexpr INT32 kFolderWidth = kInnerX + kInnerWidth - kFolderX;
constexpr INT32 kListRows = 7;
constexpr INT32 kListHeight = kListRows * theme::kRowHeight + theme::Space(2);
constexpr INT32 kHelpY = kListY + kListHeight + theme::Space(3);
constexpr INT32 kHelpHeight = theme::Space(14);
constexpr INT32 kStatusY = kHelpY + kHelpHeight + theme::Space(3);
constexpr INT32 kBarHeight = theme::Space(4);
constexpr INT32 kExitWidth = theme::Space(30);
constexpr INT32 kExitHeight = theme::Space(9);
constexpr INT32 kBarWidth = kInnerWidth - kExitWidth - theme::Space(6);
constexpr INT32 kExitX = kInnerX + kInnerWidth - kExitWidth;
constexpr INT32 kExitY = kStatusY;
static_assert(kExitY + kExitHeight <= kFrameY + kFrameHeight - theme::Space(3), "the page fits the screen");

constexpr auto kPageTable = AttributeTable(
    page_frame::RootRun(kQvKeyRoot), page_frame::BackgroundRun(kQvKeyBackground), page_frame::TitleMarkRun(kQvKeyLogo),
    page_frame::FrameRun(kQvKeyFrame),
    Item(kQvKeyTitle, X(kMargin + theme::Space(4)), Y(kTitleY), Width(theme::Space(150)), Height(theme::Space(9)),
         FontSize(theme::kFontTitle + 4), TextColor(theme::Text)),
    page_frame::RuleRun(kQvKeyRule),
    Item(kQvKeyFlashCaption, X(kInnerX), Y(kInfoY), Width(kHalfWidth), Height(kLine), FontSize(theme::kFontBody),
         TextColor(theme::Accent)),
    Item(kQvKeyModel, X(kInnerX), Y(kInfoY + kLine), Width(kHalfWidth), Height(kLine), FontSize(theme::kFontBody),
         TextColor(theme::Text)),
    Item(kQvKeyVersion, X(kInnerX), Y(kInfoY + 2 * kLine), Width(kHalfWidth), Height(kLine), FontSize(theme::kFontBody),
         TextColor(theme::Text)),
    Item(kQvKeyDate, X(kInnerX), Y(kInfoY + 3 * kLine), Width(kHalfWidth), Height(kLine), FontSize(theme::kFontBody),
         TextColor(theme::Text)),
    Item(kQvKeyFileBox, X(kFileX - theme::Space(3)), Y(kInfoY - theme::Space(2)), Width(kHalfWidth + theme::Space(3)),
         Height(kInfoBoxHeight), Fill(theme::SurfaceRaised), ShowFill(true)),
    Item(kQvKeyFileImage, X(kFileX - theme::Space(3)), Y(kInfoY - theme::Space(2)), Width(theme::Space(1)),
         Height(kInfoBoxHeight), Fill(theme::AccentDim), ShowFill(true)),
    Item(kQvKeyFileCaption, X(kFileX), Y(kInfoY), Width(kHalfWidth - theme::Space(2)), Height(kLine),
         FontSize(theme::kFontBody), TextColor(theme::Accent)),
    Item(kQvKeyFileModel, X(kFileX), Y(kInfoY + kLine), Width(kHalfWidth - theme::Space(2)), Height(kLine),
         FontSize(theme::kFontBody), TextColor(theme::Text)),
    Item(kQvKeyFileVersion, X(kFileX), Y(kInfoY + 2 * kLine), Width(kHalfWidth - theme::Space(2)), Height(kLine),
         FontSize(theme::kFontBody), TextColor(theme::Text)),
    Item(kQvKeyFileDate, X(kFileX), Y(kInfoY + 3 * kLine), Width(kHalfWidth - theme::Space(2)), Height(kLine),
         FontSize(theme::kFontBody), TextColor(theme::Text)),
    Item(kQvKeyPath, X(kInnerX), Y(kPathY), Width(kInnerWidth), Height(kLine), FontSize(theme::kFontBody),
         TextColor(theme::TextMuted)),
    Item(kQvKeyStorageBox, X(kInnerX), Y(kTabY), Width(kTabWidth), Height(kTabHeight), Fill(theme::SurfaceRaised),
         ShowFill(true)),
    Item(kQvKeyStorageImage, X(kInnerX), Y(kTabY + kTabHeight - 2), Width(kTabWidth), Height(2), Fill(theme::Accent),
         ShowFill(true)),
    Item(kQvKeyStorageCaption, X(kInnerX + theme::Space(3)), Y(kTabY + theme::Space(1)),
         Width(kTabWidth - theme::Space(6)), Height(kTabHeight - theme::Space(2)), FontSize(theme::kFontBody),
         TextColor(theme::Text)),
    Item(kQvKeyInternetBox, X(kInnerX + kTabWidth + theme::Space(2)), Y(kTabY), Width(kTabWidth), Height(kTabHeight),
         Fill(theme::Surface), ShowFill(true)),
    Item(kQvKeyInternet, X(kInnerX + kTabWidth + theme::Space(2)), Y(kTabY), Width(kTabWidth), Height(kTabHeight),
         FontSize(theme::kFontBody), TextColor(theme::TextMuted), FocusedTextColor(theme::TextOnAccent),
         BoxFill(theme::Surface), FocusedBoxFill(theme::Accent), Border(theme::Border), FocusedBorder(theme::Accent),
         ShowFill(true), ShowBorder(true), Attribute(ATTR_CLASS_VALUE, 1), CentredLabel()),
    Item(kQvKeyInternetSeparator, X(kInnerX), Y(kTabY + kTabHeight), Width(kInnerWidth), Height(1), Fill(theme::Border),
         ShowFill(true)),
    Item(kQvKeyDriveCaption, X(kInnerX), Y(kCaptionY), Width(kDriveWidth), Height(kLine), FontSize(theme::kFontSmall),
         TextColor(theme::TextMuted)),
    Item(kQvKeyFolderCaption, X(kFolderX), Y(kCaptionY), Width(kFolderWidth), Height(kLine),
         FontSize(theme::kFontSmall), TextColor(theme::TextMuted)),
    Item(kQvKeyDriveBox, X(kInnerX), Y(kListY), Width(kDriveWidth), Height(kListHeight), Fill(theme::Background),
         ShowFill(true)),
    Item(kQvKeyFolderBox, X(kFolderX), Y(kListY), Width(kFolderWidth), Height(kListHeight), Fill(theme::Background),
         ShowFill(true)),
    Item(kQvKeyDriveList, X(kInnerX), Y(kListY), Width(kDriveWidth), Height(kListHeight), FontSize(theme::kFontBody),
         TextColor(theme::Text), FocusedTextColor(theme::TextOnAccent), DisabledTextColor(theme::TextDisabled),
         FocusedFill(theme::Accent), BoxFill(theme::Background), Border(theme::Border), FocusedBorder(theme::Accent),
         ShowBorder(true)),
    Item(kQvKeyFolderList, X(kFolderX), Y(kListY), Width(kFolderWidth), Height(kListHeight), FontSize(theme::kFontBody),
         TextColor(theme::Text), FocusedTextColor(theme::TextOnAccent), DisabledTextColor(theme::TextDisabled),
         FocusedFill(theme::Accent), BoxFill(theme::Background), Border(theme::Border), FocusedBorder(theme::Accent),
         ShowBorder(true)),
    Item(kQvKeyHelpBox, X(kInnerX), Y(kHelpY), Width(kInnerWidth), Height(kHelpHeight), Fill(theme::SurfaceRaised),
         ShowFill(true)),
    Item(kQvKeyHelpImage, X(kInnerX), Y(kHelpY), Width(theme::Space(1)), Height(kHelpHeight), Fill(theme::AccentDim),
         ShowFill(true)),
    Item(kQvKeyHelpCaption, X(kInnerX + theme::Space(4)), Y(kHelpY + theme::Space(2)),
         Width(kInnerWidth - theme::Space(8)), Height(kLine), FontSize(theme::kFontSmall), TextColor(theme::Accent)),
    Item(kQvKeyHelpText, X(kInnerX + theme::Space(4)), Y(kHelpY + theme::Space(2) + kLine),
         Width(kInnerWidth - theme::Space(8)), Height(kHelpHeight - kLine - theme::Space(3)),
         FontSize(theme::kFontSmall), TextColor(theme::TextMuted)),
    Item(kQvKeyStatus, X(kInnerX), Y(kStatusY), Width(kBarWidth), Height(kLine), FontSize(theme::kFontBody),
         TextColor(theme::Text)),
    Item(kQvKeyProgress, X(kInnerX), Y(kStatusY + kLine + theme::Space(1)), Width(kBarWidth), Height(kBarHeight),
         Fill(theme::SurfaceRaised), BoxFill(theme::Accent), ShowFill(true)),
    Item(kQvKeyExitBox, X(kExitX), Y(kExitY), Width(kExitWidth), Height(kExitHeight), Fill(theme::Surface),
         ShowFill(true)),
    Item(kQvKeyExit, X(kExitX), Y(kExitY), Width(kExitWidth), Height(kExitHeight), FontSize(theme::kFontBody),
         TextColor(theme::Text), FocusedTextColor(theme::TextOnAccent), HoveredTextColor(theme::Text),
         BoxFill(theme::SurfaceRaised), FocusedBoxFill(theme::Accent), HoveredBoxFill(theme::BorderStrong),
         Border(theme::BorderStrong), FocusedBorder(theme::Accent), HoveredBorder(theme::Accent), ShowFill(true),
         ShowBorder(true), Attribute(ATTR_CLASS_VALUE, 1), CentredLabel()));

// The method pop-up.
enum MethodRow : UINT32 {
  kMethodRowRoot = 200,
  kMethodRowImage,
  kMethodRowBox,
  kMethodRowTitle,
  kMethodRowText,
  kMethodRowSeparator,
  kMethodRowButtonBox,
  kMethodRowStorage,
  kMethodRowInternetImage,
  kMethodRowInternet,
  kMethodRowNext,
};

constexpr LAYOUT_ROW kMethodLayout[] = {
    {nullptr, 0, 0, kWidgetPopupContainer, 0, kMethodRowRoot, kQvMethodKeyRoot},
    {nullptr, 0, 0, kWidgetImage, kMethodRowRoot, kMethodRowImage, kQvMethodKeyImage},
    {nullptr, 0, 0, kWidgetImage, kMethodRowRoot, kMethodRowBox, kQvMethodKeyBox},
    {nullptr, kStrQvMethodTitle, DISPLAY_STYLE_TEXT, kWidgetStaticText, kMethodRowRoot, kMethodRowTitle,
     kQvMethodKeyTitle},
    {nullptr, kStrQvMethodText, DISPLAY_STYLE_TEXT, kWidgetStaticText, kMethodRowRoot, kMethodRowText,
     kQvMethodKeyText},
    {nullptr, 0, 0, kWidgetSeparator, kMethodRowRoot, kMethodRowSeparator, kQvMethodKeySeparator},
    {nullptr, 0, 0, kWidgetImage, kMethodRowRoot, kMethodRowButtonBox, kQvMethodKeyButtonBox},
    {OnMethodStorage, kStrQvMethodStorage, DISPLAY_STYLE_TEXT, kWidgetButton, kMethodRowRoot, kMethodRowStorage,
     kQvMethodKeyStorage},
    {nullptr, 0, 0, kWidgetImage, kMethodRowRoot, kMethodRowInternetImage, kQvMethodKeyInternetImage},
    {OnMethodInternet, kStrQvMethodInternet, DISPLAY_STYLE_TEXT, kWidgetButton, kMethodRowRoot, kMethodRowInternet,
     kQvMethodKeyInternet},
    {OnMethodNext, kStrQvMethodNext, DISPLAY_STYLE_TEXT, kWidgetButton, kMethodRowRoot, kMethodRowNext,
     kQvMethodKeyNext},
};

UINT32 MethodKind(const LAYOUT_ROW &row) {
  if (row.Id == kMethodRowRoot) return kKindMethodRoot;
  if (row.ControlType == kWidgetButton) return ITEM_KIND_BUTTON;
  return row.ControlType == kWidgetStaticText ? ITEM_KIND_TEXT : ITEM_KIND_NO_VALUE;
}

constexpr INT32 kPopupX = 256;
constexpr INT32 kPopupY = 229;
constexpr INT32 kPopupWidth = 512;
constexpr INT32 kPopupHeight = 260;
constexpr INT32 kPopupInnerX = kPopupX + theme::Space(6);
constexpr INT32 kPopupInnerWidth = kPopupWidth - theme::Space(12);
constexpr INT32 kChoiceWidth = (kPopupInnerWidth - theme::Space(4)) / 2;
constexpr INT32 kChoiceHeight = theme::Space(12);
constexpr INT32 kChoiceY = kPopupY + theme::Space(28);
constexpr INT32 kNextWidth = theme::Space(30);

#define VORN_QV_BUTTON_LOOK                                                                           \
  FontSize(theme::kFontBody), TextColor(theme::Text), FocusedTextColor(theme::TextOnAccent),          \
      HoveredTextColor(theme::Text), BoxFill(theme::SurfaceRaised), FocusedBoxFill(theme::Accent),    \
      HoveredBoxFill(theme::BorderStrong), Border(theme::BorderStrong), FocusedBorder(theme::Accent), \
      HoveredBorder(theme::Accent), ShowFill(true), ShowBorder(true), Attribute(ATTR_CLASS_VALUE, 1), CentredLabel()

constexpr auto kMethodTable = AttributeTable(
    Item(kQvMethodKeyRoot, X(0), Y(0), Width(theme::kDesignWidth), Height(theme::kDesignHeight)),
    popup_look::ScrimRun(kQvMethodKeyImage),
    Item(kQvMethodKeyBox, X(kPopupX), Y(kPopupY), Width(kPopupWidth), Height(kPopupHeight), Fill(theme::Surface),
         ShowFill(true), Border(theme::Accent), ShowBorder(true)),
    Item(kQvMethodKeyTitle, X(kPopupInnerX), Y(kPopupY + theme::Space(5)), Width(kPopupInnerWidth),
         Height(theme::Space(8)), FontSize(theme::kFontTitle), TextColor(theme::Text)),
    Item(kQvMethodKeyText, X(kPopupInnerX), Y(kPopupY + theme::Space(14)), Width(kPopupInnerWidth),
         Height(theme::Space(6)), FontSize(theme::kFontBody), TextColor(theme::TextMuted)),
    Item(kQvMethodKeySeparator, X(kPopupInnerX), Y(kPopupY + theme::Space(23)), Width(kPopupInnerWidth), Height(1),
         Fill(theme::Border), ShowFill(true)),
    Item(kQvMethodKeyButtonBox, X(kPopupInnerX), Y(kChoiceY), Width(kPopupInnerWidth), Height(kChoiceHeight)),
    Item(kQvMethodKeyStorage, X(kPopupInnerX), Y(kChoiceY), Width(kChoiceWidth), Height(kChoiceHeight),
         VORN_QV_BUTTON_LOOK),
    Item(kQvMethodKeyInternetImage, X(kPopupInnerX + kChoiceWidth), Y(kChoiceY), Width(theme::Space(4)),
         Height(kChoiceHeight)),
    Item(kQvMethodKeyInternet, X(kPopupInnerX + kChoiceWidth + theme::Space(4)), Y(kChoiceY), Width(kChoiceWidth),
         Height(kChoiceHeight), VORN_QV_BUTTON_LOOK),
    Item(kQvMethodKeyNext, X(kPopupInnerX + kPopupInnerWidth - kNextWidth),
         Y(kPopupY + kPopupHeight - theme::Space(15)), Width(kNextWidth), Height(theme::Space(9)),
         VORN_QV_BUTTON_LOOK));
#undef VORN_QV_BUTTON_LOOK

// Rows left out without the Internet method, without volumes and with the logo hidden.
bool RowLeftOut(UINT32 id) {
  const bool internet = gQv.InternetOffered;
  switch (id) {
    case kQvRowInternetBox:
    case kQvRowInternet:
    case kQvRowInternetSeparator:
      return !internet;
    case kQvRowLogo:
      return gQv.LogoHidden;
    case kQvRowDriveList:
    case kQvRowFolderList:
      return !gQv.HaveVolumes;
    default:
      return false;
  }
}

// "%s<value>" with an engine string as the prefix, into a string of the engine package.
void SetPrefixedLine(UINT16 token, UINT16 prefixToken, const CHAR16 *separator, const CHAR8 *first,
                     const CHAR8 *second) {
  CHAR16 *prefix = HiiGetString(kEngineHiiHandleValue, prefixToken, nullptr);
  CHAR16 line[kQvLineChars] = {};
  SPrint(line, kQvLineChars, u"%s%s%a%a", prefix != nullptr ? prefix : u"", separator, first != nullptr ? first : "",
         second != nullptr ? second : "");
  FreePoolAndNull(&prefix);
  SetEngineText(token, line);
}

}  // namespace

void RefreshRow(UINT32 rowId) {
  ITEM_NODE *node = FindNodeByRowId(gQv.PageRoot, rowId);
  if (node == nullptr || !NodeHasWidget(node)) return;
  // The new text reaches the widget now: a paint-only pass applies no state levels.
  RefreshNodeStrings(node);
  ProcessNodeStates(node);
}

void SetEngineText(UINT16 token, const CHAR16 *text) {
  FormatStringInAllLanguages(kEngineHiiHandleValue, token, u"%s", text);
}

void SetPathLine() {
  CHAR16 *prefix = HiiGetString(kEngineHiiHandleValue, kStrQvFilePath, nullptr);
  CHAR16 line[kQvPathChars + kQvLineChars] = {};
  SPrint(line, kQvPathChars + kQvLineChars, u"%s%s", prefix != nullptr ? prefix : u"", gQv.Path);
  FreePoolAndNull(&prefix);
  SetEngineText(kStrQvPathLine, line);
}

void ReleasePageTree() {
  if (gQv.PageRoot != nullptr) {
    ForgetListRows(FindNodeByRowId(gQv.PageRoot, kQvRowFolderList));
    ForgetListRows(FindNodeByRowId(gQv.PageRoot, kQvRowDriveList));
  }
  ReleasePopupTree(&gQv.PageRoot);
}

ITEM_NODE *BuildQvFlashPage() {
  ReleasePageTree();
  // Rows left out get no item; the builder links each row to its parent, so only leaves are dropped.
  LAYOUT_ROW rows[kPageRowCount];
  UINTN count = 0;
  for (const LAYOUT_ROW &row : kPageLayout) {
    if (!RowLeftOut(row.Id)) rows[count++] = row;
  }
  const LAYOUT_BUILD build = {rows, count, kPageTable.data(), PageKind, EDIT_STYLE_OPTION_LIST, DressPageNode};
  gQv.PageRoot = BuildLayoutTree(build);
  return gQv.PageRoot;
}

ITEM_NODE *BuildQvFlashMethodPopup() {
  ReleasePopupTree(&gQv.MethodRoot);
  const LAYOUT_BUILD build = {kMethodLayout,
                              sizeof(kMethodLayout) / sizeof(kMethodLayout[0]),
                              kMethodTable.data(),
                              MethodKind,
                              0,
                              [](ITEM_NODE *node, const LAYOUT_ROW &row) {
                                if (row.Id == kMethodRowRoot) node->Interactive = 1;
                              }};
  gQv.MethodRoot = BuildLayoutTree(build);
  return gQv.MethodRoot;
}

void ShowCurrentFirmwareInfo() {
  FLASH_UPDATE_PROTOCOL *flash = ResidentFlashDriver();
  // Without a flash driver there is no running firmware to describe: the lines stay empty.
  if (flash == nullptr) return;
  // The version and date are this build's when the resident driver's record has none, as on the board line.
  const bool recorded = RunningFirmwareVersionMajor()[0] != 0 || RunningFirmwareVersionMinor()[0] != 0;
  const CHAR8 *major = recorded ? RunningFirmwareVersionMajor() : settings::kFirmwareVersionMajor;
  const CHAR8 *minor = recorded ? RunningFirmwareVersionMinor() : settings::kFirmwareVersionMinor;
  const CHAR8 *date = RunningFirmwareDate()[0] != 0 ? RunningFirmwareDate() : settings::kFirmwareDate;
  DebugPrint(0, "update: running firmware %a %a%a\n", RunningFirmwareModel(), major, minor);
  SetPrefixedLine(kStrQvModelLine, kStrQvModel, u" ", RunningFirmwareModel(), nullptr);
  SetPrefixedLine(kStrQvVersionLine, kStrQvVersion, u" ", major, minor);
  SetPrefixedLine(kStrQvDateLine, kStrQvDate, u"", date, nullptr);
  RefreshRow(kQvRowModel);
  RefreshRow(kQvRowVersion);
  RefreshRow(kQvRowDate);
}

void ClearImageFirmwareInfo() {
  SetPrefixedLine(kStrQvFileModel, kStrQvModel, u"", nullptr, nullptr);
  SetPrefixedLine(kStrQvFileVersion, kStrQvVersion, u"", nullptr, nullptr);
  SetPrefixedLine(kStrQvFileDate, kStrQvDate, u"", nullptr, nullptr);
}

void ShowImageFirmwareInfo() {
  FLASH_UPDATE_PROTOCOL *flash = CurrentFlashProtocol();
  SetPrefixedLine(kStrQvFileModel, kStrQvModel, u"", FlashInfoPointer<const CHAR8>(flash, kFlashInfoModel), nullptr);
  SetPrefixedLine(kStrQvFileVersion, kStrQvVersion, u"", FlashInfoPointer<const CHAR8>(flash, kFlashInfoVersionMajor),
                  FlashInfoPointer<const CHAR8>(flash, kFlashInfoVersionMinor));
  SetPrefixedLine(kStrQvFileDate, kStrQvDate, u"", FlashInfoPointer<const CHAR8>(flash, kFlashInfoDate), nullptr);
  RefreshRow(kQvRowFileModel);
  RefreshRow(kQvRowFileVersion);
  RefreshRow(kQvRowFileDate);
}

namespace {

// The page after its folder list took new rows: the path line, the list focused, the bar hidden again.
void ShowRefilledQvList(ITEM_NODE *list) {
  SetPathLine();
  RefreshRow(kQvRowPath);
  ShowItemTree(gQv.PageRoot, NodeDescriptor(list));
  ShowFlashProgressBar(kFlashBarHidden);
}

}  // namespace

// The drive list shows every volume, not only those on USB.
FOLDER_BROWSER QvFlashBrowser() {
  return {gQv.PageRoot,
          kQvRowFolderList,
          gQv.Path,
          kQvPathChars,
          u".cap",
          u".CAP",
          kQvLineChars,
          &gQv.Folder,
          ShowRefilledQvList,
          gFileSystemList.Labels,
          gFileSystemList.Names,
          gFileSystemList.VolumeCount,
          LeaveQvFlash};
}

void FillQvFlashLists() {
  RefillFolderList(QvFlashBrowser());
}

void OnQvFlashDriveChosen(ITEM_DESCRIPTOR *item, void *event) {
  OnDriveListEvent(QvFlashBrowser(), item, event);
}

void OnQvFlashFileChosen(ITEM_DESCRIPTOR *item, void *event) {
  const LIST_CHOICE choice = ReadListEvent(event);
  if (choice.Kind == LIST_EVENT::AsksOptions) {
    OfferListRows(item, gQv.Folder.Lines, gQv.Folder.Count);
    return;
  }
  if (gFileSystemList.VolumeCount == 0) ScanFileSystems();
  if (choice.Kind == LIST_EVENT::Escape) {
    LeaveQvFlash();
    return;
  }
  ChooseQvFlashEntry(choice.Index);
}

ITEM_NODE *QvFlashPageRoot() {
  return gQv.PageRoot;
}

const CHAR16 *QvFlashCurrentPath() {
  return gQv.Path;
}

void ReleaseQvFlash() {
  ReleasePageTree();
  ReleasePopupTree(&gQv.MethodRoot);
  ReleaseFolderLines(&gQv.Folder);
  FreePoolAndNull(&gQv.Path);
  FreeFileSystemList();
  gQv = QV_FLASH_STATE{};
}
