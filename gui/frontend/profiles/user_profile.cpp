// The user profile page: its tree, the two lists, the keys, and the load and save of profile files.
#include "gui/frontend/profiles/user_profile.h"

#include <cstring>

#include "data/attribute_table.h"
#include "data/build_settings.h"
#include "data/theme/theme.h"
#include "engine/core/base/debug_print.h"
#include "engine/core/base/pool.h"
#include "engine/core/base/print.h"
#include "engine/core/base/ucs2_string.h"
#include "engine/core/hii/engine_strings.h"
#include "frontend.h"
#include "gui/frontend/files/folder_list.h"
#include "gui/frontend/files/volume_files.h"
#include "gui/frontend/hii_text.h"
#include "gui/frontend/item_binding.h"
#include "gui/frontend/page_frame.h"
#include "gui/frontend/popup_tree.h"
#include "gui/frontend/popups_message.h"
#include "gui/frontend/setup_bridge.h"
#include "gui/frontend/setup_run.h"
#include "gui/frontend/update/firmware_image.h"
#include "gui/toolkit/gui_manager.h"
#include "gui/toolkit/value_text.h"
#include "protocols/setup_bridge.h"
#include "runtime/services.h"
#include "string_ids.h"
#include "uefi/console.h"

using namespace attribute_table;

namespace {

// String ids in the engine's package. kStrPathLine, kStrModelLine, kStrVersionLine and
// kStrDateLine are not fixed texts: SetPathLine and SetIdentityLines rewrite them at run time from
// a caption (kStrFilePath, kStrModel, kStrVersion, kStrDate) plus the value, and the rows of
// kLayout name the rewritten ones.
enum ProfileString : UINT16 {
  kStrEmpty = 642,
  kStrIntro = 644,
  kStrLoadAsk = 645,
  kStrLoaded = 646,
  kStrLoadUnknown = 648,
  kStrReadFailed = 650,
  kStrSaveAsk = 651,
  kStrSaved = 652,
  kStrSaveFailed = 654,
  kStrExitAsk = 656,
  kStrHelpText = 657,
  kStrDrive = 658,
  kStrFolder = 659,
  kStrHelp = 660,
  kStrExit = 661,
  kStrFilePath = 662,
  kStrPathLine = 663,
  kStrFlash = 664,
  kStrModel = 665,
  kStrModelLine = 666,
  kStrVersion = 667,
  kStrVersionLine = 668,
  kStrDate = 669,
  kStrDateLine = 670,
  kStrTitle = 672,
  kStrSettingsAsk = 673,
};

// What the serializer's load results mean to the user (0 is success, anything else unknown).
constexpr FallbackText kLoadFailures[] = {
    {STR_UPR_LOAD_DAMAGED, u"VORN User Profile failed to load the profile. \n(File has been damaged)"},
    {STR_UPR_LOAD_PLATFORM, u"VORN User Profile failed to load the profile. \n(File is not for this platform)"},
    {STR_UPR_LOAD_CPU_FAMILY, u"VORN User Profile failed to load the profile. \n(File is not for this CPU family)"},
    {STR_UPR_LOAD_CONTROL_VERSION,
     u"VORN User Profile failed to load the profile. \n(File is not for this control version)"},
};
// A fixed text without a string id, so ShowCannotCreate passes characters and not a token. It
// appears when ReplaceFile returns EFI_ACCESS_DENIED.
constexpr const CHAR16 *kCannotCreateTitle = u"VORN User Profile";
constexpr FallbackText kCannotCreateText = {STR_USB_NTFS, u"USB flash drive with NTFS format is not supported."};
constexpr FallbackText kSavedIn = {STR_UPR_SAVED_IN, u"BIOS settings saved: %s"};

// UEFI scan codes; OnUserProfileKey compares them with the last key's ScanCode, so a key that
// carries just a character matches neither.
constexpr UINT16 kScanEsc = 0x17;
constexpr UINT16 kScanF2 = 0x0C;
constexpr UINT8 kMessageOk = 1;
constexpr UINT8 kMessageYesNo = 3;
// Yes is zero, so a variable handed to a question starts at 1: a box that closes without writing
// an answer then counts as no.
constexpr UINT8 kAnswerYes = 0;
// Capacity in characters, terminator included, of the page's path and of the path buffers on the
// stack: the longest path has 349 characters.
constexpr UINTN kPathChars = 350;
constexpr UINTN kLineChars = 160;
constexpr UINTN kNameChars = 20;
// Room for a full path plus 40 characters of the sentence around it in ShowSaved.
constexpr UINTN kMessageChars = kPathChars + 40;
constexpr UINT32 kKindPageRoot = 0x41007;
// A button's text sits in the middle of its height, not at its top.
constexpr UINT32 kAttrLabelVerticalAlignment = 328;

// What outlives a single event. Root is NULL while no page is built. Path is allocated at the
// first opening and kept until ReleaseUserProfilePage. Folder holds the lines that the folder list
// offers as its rows.
struct PROFILE_PAGE_STATE {
  ITEM_NODE *Root;
  CHAR16 *Path;  // kPathChars characters, ending in '\' while it names a folder
  FOLDER_LINES Folder;
};
PROFILE_PAGE_STATE gProfile = {};

// The page's key handler and Exit button share the exit question.
void ExitRow(ITEM_DESCRIPTOR *item, void *event) {
  LeaveUserProfile(item, event);
}

// Keys that tie a row of kLayout to its item in kTable. They count up from 0x5380 to kKeyExit at
// 0x5396; a key without an item would leave its row without geometry and colours.
enum ProfileKey : UINT32 {
  kKeyRoot = 0x5380,
  kKeyBackground,
  kKeyLogo,
  kKeyFrame,
  kKeyIntro,
  kKeyRule,
  kKeyFlashCaption,
  kKeyModel,
  kKeyVersion,
  kKeyDate,
  kKeyPath,
  kKeyDriveCaption,
  kKeyFolderCaption,
  kKeyDriveBox,
  kKeyFolderBox,
  kKeyDriveList,
  kKeyFolderList,
  kKeyHelpBox,
  kKeyHelpImage,
  kKeyHelpCaption,
  kKeyHelpText,
  kKeyExitBox,
  kKeyExit,
};

constexpr UINT32 T = kWidgetStaticText;
// Parent id of every row but the root, so the tree is one level deep below its container.
constexpr UINT32 R = kProfileRowRoot;
// Each row gives handler, string id, display style, widget, parent id, own id and attribute key.
// The root's handler takes the page's keys, while the two lists and the Exit button have handlers
// of their own.
constexpr LAYOUT_ROW kLayout[] = {
    {OnUserProfileKey, 0, 0, kWidgetPageContainer, 0, kProfileRowRoot, kKeyRoot},
    {nullptr, 0, 0, kWidgetImage, R, kProfileRowBackground, kKeyBackground},
    {nullptr, 0, 0, kWidgetImage, R, kProfileRowLogo, kKeyLogo},
    {nullptr, 0, 0, kWidgetImage, R, kProfileRowFrame, kKeyFrame},
    {nullptr, kStrIntro, DISPLAY_STYLE_TEXT, T, R, kProfileRowIntro, kKeyIntro},
    {nullptr, 0, 0, kWidgetImage, R, kProfileRowRule, kKeyRule},
    {nullptr, kStrFlash, DISPLAY_STYLE_TEXT, T, R, kProfileRowFlashCaption, kKeyFlashCaption},
    {nullptr, kStrModelLine, DISPLAY_STYLE_TEXT, T, R, kProfileRowModel, kKeyModel},
    {nullptr, kStrVersionLine, DISPLAY_STYLE_TEXT, T, R, kProfileRowVersion, kKeyVersion},
    {nullptr, kStrDateLine, DISPLAY_STYLE_TEXT, T, R, kProfileRowDate, kKeyDate},
    {nullptr, kStrPathLine, DISPLAY_STYLE_TEXT, T, R, kProfileRowPath, kKeyPath},
    {nullptr, kStrDrive, DISPLAY_STYLE_TEXT, T, R, kProfileRowDriveCaption, kKeyDriveCaption},
    {nullptr, kStrFolder, DISPLAY_STYLE_TEXT, T, R, kProfileRowFolderCaption, kKeyFolderCaption},
    {nullptr, 0, 0, kWidgetImage, R, kProfileRowDriveBox, kKeyDriveBox},
    {nullptr, 0, 0, kWidgetImage, R, kProfileRowFolderBox, kKeyFolderBox},
    {OnProfileDriveChosen, 0, DISPLAY_STYLE_OPTION, kWidgetListBox, R, kProfileRowDriveList, kKeyDriveList},
    {OnProfileFileChosen, 0, DISPLAY_STYLE_OPTION, kWidgetListBox, R, kProfileRowFolderList, kKeyFolderList},
    {nullptr, 0, 0, kWidgetImage, R, kProfileRowHelpBox, kKeyHelpBox},
    {nullptr, 0, 0, kWidgetImage, R, kProfileRowHelpImage, kKeyHelpImage},
    {nullptr, kStrHelp, DISPLAY_STYLE_TEXT, T, R, kProfileRowHelpCaption, kKeyHelpCaption},
    {nullptr, kStrHelpText, DISPLAY_STYLE_TEXT, T, R, kProfileRowHelpText, kKeyHelpText},
    {nullptr, 0, 0, kWidgetImage, R, kProfileRowExitBox, kKeyExitBox},
    {ExitRow, kStrExit, DISPLAY_STYLE_TEXT, kWidgetButton, R, kProfileRowExit, kKeyExit},
};
// Taken from the table, so a row added to kLayout also enlarges the stack copy in
// BuildUserProfilePage.
constexpr UINTN kRowCount = sizeof(kLayout) / sizeof(kLayout[0]);

// Chooses the record kind for a row. Rows without a case of their own go by widget:
// kProfileRowModel is static text and becomes ITEM_KIND_TEXT, kProfileRowRule is an image and
// becomes ITEM_KIND_NO_VALUE. A new list or button needs its own case, or it would get
// ITEM_KIND_NO_VALUE.
UINT32 KindOfRow(const LAYOUT_ROW &row) {
  switch (row.Id) {
    case kProfileRowRoot:
      return kKindPageRoot;
    case kProfileRowDriveList:
    case kProfileRowFolderList:
      return ITEM_KIND_LIST_2;
    case kProfileRowExit:
      return ITEM_KIND_BUTTON;
    default:
      return row.ControlType == kWidgetStaticText ? ITEM_KIND_TEXT : ITEM_KIND_NO_VALUE;
  }
}

// Geometry, on the 4-pixel grid; the same frame as the update tool's page.
using page_frame::kFrameHeight;
using page_frame::kFrameY;
using page_frame::kInnerWidth;
using page_frame::kInnerX;
using page_frame::kMargin;
using page_frame::kTitleY;
// The vertical positions form a chain, so a change of kLine or of a gap moves what lies below it;
// the static_assert at the end stops a page that grew past the frame.
constexpr INT32 kLine = theme::Space(6);
constexpr INT32 kInfoY = kFrameY + theme::Space(4);
// Four lines stand above the path: flash caption, model, version and date, at kInfoY plus 0, 1, 2
// and 3 times kLine.
constexpr INT32 kPathY = kInfoY + 4 * kLine + theme::Space(3);
constexpr INT32 kCaptionY = kPathY + kLine + theme::Space(4);
constexpr INT32 kListY = kCaptionY + kLine;
constexpr INT32 kDriveWidth = theme::Space(60);
constexpr INT32 kFolderX = kInnerX + kDriveWidth + theme::Space(4);
// The folder list takes what the drive list and the gap leave, so its right edge stays at the end
// of the inner area whatever kDriveWidth is.
constexpr INT32 kFolderWidth = kInnerX + kInnerWidth - kFolderX;
constexpr INT32 kListHeight = 8 * theme::kRowHeight + theme::Space(2);
constexpr INT32 kHelpY = kListY + kListHeight + theme::Space(3);
constexpr INT32 kHelpHeight = theme::Space(25);
constexpr INT32 kExitWidth = theme::Space(30);
constexpr INT32 kExitHeight = theme::Space(9);
constexpr INT32 kExitY = kHelpY + kHelpHeight + theme::Space(3);
static_assert(kExitY + kExitHeight <= kFrameY + kFrameHeight - theme::Space(2), "the page fits the screen");

// The look shared by the drive and folder lists. It expands to a run of attributes inside an Item
// and is undefined again after the table.
#define VORN_PROFILE_LIST_LOOK                                                                        \
  FontSize(theme::kFontBody), TextColor(theme::Text), FocusedTextColor(theme::TextOnAccent),          \
      DisabledTextColor(theme::TextDisabled), FocusedFill(theme::Accent), BoxFill(theme::Background), \
      Border(theme::Border), FocusedBorder(theme::Accent), ShowBorder(true)

// Geometry and colours by key. A box image has the same rectangle as the list or button it belongs
// to, so the two must move together. kKeyHelpImage starts at the help box's corner but is one grid
// step wide, which makes it a strip at the left edge. The Exit button is placed from the right:
// its x is the inner right edge less kExitWidth.
constexpr auto kTable = AttributeTable(
    page_frame::RootRun(kKeyRoot), page_frame::BackgroundRun(kKeyBackground), page_frame::TitleMarkRun(kKeyLogo),
    page_frame::FrameRun(kKeyFrame),
    Item(kKeyIntro, X(kMargin + theme::Space(4)), Y(kTitleY),
         Width(theme::kDesignWidth - 2 * kMargin - theme::Space(8)), Height(theme::Space(9)),
         FontSize(theme::kFontTitle), TextColor(theme::Text)),
    page_frame::RuleRun(kKeyRule),
    Item(kKeyFlashCaption, X(kInnerX), Y(kInfoY), Width(kInnerWidth), Height(kLine), FontSize(theme::kFontBody),
         TextColor(theme::Accent)),
    Item(kKeyModel, X(kInnerX), Y(kInfoY + kLine), Width(kInnerWidth), Height(kLine), FontSize(theme::kFontBody),
         TextColor(theme::Text)),
    Item(kKeyVersion, X(kInnerX), Y(kInfoY + 2 * kLine), Width(kInnerWidth), Height(kLine), FontSize(theme::kFontBody),
         TextColor(theme::Text)),
    Item(kKeyDate, X(kInnerX), Y(kInfoY + 3 * kLine), Width(kInnerWidth), Height(kLine), FontSize(theme::kFontBody),
         TextColor(theme::Text)),
    Item(kKeyPath, X(kInnerX), Y(kPathY), Width(kInnerWidth), Height(kLine), FontSize(theme::kFontBody),
         TextColor(theme::TextMuted)),
    Item(kKeyDriveCaption, X(kInnerX), Y(kCaptionY), Width(kDriveWidth), Height(kLine), FontSize(theme::kFontSmall),
         TextColor(theme::TextMuted)),
    Item(kKeyFolderCaption, X(kFolderX), Y(kCaptionY), Width(kFolderWidth), Height(kLine), FontSize(theme::kFontSmall),
         TextColor(theme::TextMuted)),
    Item(kKeyDriveBox, X(kInnerX), Y(kListY), Width(kDriveWidth), Height(kListHeight), Fill(theme::Background),
         ShowFill(true)),
    Item(kKeyFolderBox, X(kFolderX), Y(kListY), Width(kFolderWidth), Height(kListHeight), Fill(theme::Background),
         ShowFill(true)),
    Item(kKeyDriveList, X(kInnerX), Y(kListY), Width(kDriveWidth), Height(kListHeight), VORN_PROFILE_LIST_LOOK),
    Item(kKeyFolderList, X(kFolderX), Y(kListY), Width(kFolderWidth), Height(kListHeight), VORN_PROFILE_LIST_LOOK),
    Item(kKeyHelpBox, X(kInnerX), Y(kHelpY), Width(kInnerWidth), Height(kHelpHeight), Fill(theme::SurfaceRaised),
         ShowFill(true)),
    Item(kKeyHelpImage, X(kInnerX), Y(kHelpY), Width(theme::Space(1)), Height(kHelpHeight), Fill(theme::AccentDim),
         ShowFill(true)),
    Item(kKeyHelpCaption, X(kInnerX + theme::Space(4)), Y(kHelpY + theme::Space(2)),
         Width(kInnerWidth - theme::Space(8)), Height(kLine), FontSize(theme::kFontSmall), TextColor(theme::Accent)),
    Item(kKeyHelpText, X(kInnerX + theme::Space(4)), Y(kHelpY + theme::Space(2) + kLine),
         Width(kInnerWidth - theme::Space(8)), Height(kHelpHeight - kLine - theme::Space(3)),
         FontSize(theme::kFontSmall), TextColor(theme::TextMuted)),
    Item(kKeyExitBox, X(kInnerX + kInnerWidth - kExitWidth), Y(kExitY), Width(kExitWidth), Height(kExitHeight),
         Fill(theme::Surface), ShowFill(true)),
    Item(kKeyExit, X(kInnerX + kInnerWidth - kExitWidth), Y(kExitY), Width(kExitWidth), Height(kExitHeight),
         FontSize(theme::kFontBody), TextColor(theme::Text), FocusedTextColor(theme::TextOnAccent),
         HoveredTextColor(theme::Text), BoxFill(theme::SurfaceRaised), FocusedBoxFill(theme::Accent),
         HoveredBoxFill(theme::BorderStrong), Border(theme::BorderStrong), FocusedBorder(theme::Accent),
         HoveredBorder(theme::Accent), ShowFill(true), ShowBorder(true), Attribute(ATTR_CLASS_VALUE, 1),
         Attribute(kAttrLabelVerticalAlignment, 1)));
#undef VORN_PROFILE_LIST_LOOK

// Every message box and question ends the loop the page runs in: the page goes on.
void KeepPageRunning() {
  CGuiManager::Instance().modalEnd = false;
}

// Shows a message whose two texts are string ids, with one OK button; the null answer pointer says
// that nobody asks how it was closed.
void ShowTokens(UINT16 title, UINT16 text) {
  GuiMessageBoxTokens(title, text, kMessageOk, nullptr);
  KeepPageRunning();
}

// Uses the language's own text when LocalText finds one and the English characters otherwise. The
// const_cast adapts the fallback to the box's parameter type. The text stays allocated until the
// box has returned.
void ShowTitleText(UINT16 title, const FallbackText &text) {
  CHAR16 *shown = LocalText(text);
  GuiMessageBoxTextMessage(title, shown != nullptr ? shown : const_cast<CHAR16 *>(text.English), kMessageOk, nullptr);
  FreePoolAndNull(&shown);
  KeepPageRunning();
}

void ShowCannotCreate() {
  CHAR16 *text = LocalText(kCannotCreateText);
  GuiShowMessageBox(const_cast<CHAR16 *>(kCannotCreateTitle),
                    text != nullptr ? text : const_cast<CHAR16 *>(kCannotCreateText.English), kMessageOk, nullptr);
  FreePoolAndNull(&text);
  KeepPageRunning();
}

// Reads a string of the engine's package. The callers own the result, free it with FreePoolAndNull
// and replace a null by an empty text before they use it.
CHAR16 *EngineString(UINT16 token) {
  CHAR16 *text = HiiGetString(kEngineHiiHandleValue, token, nullptr);
  return text;
}

// Stores caption plus current path for all languages, so it must run again after a change of
// gProfile.Path. A row already on screen also needs the RefreshNodeStrings call in
// ShowRefilledProfileList.
void SetPathLine() {
  CHAR16 *prefix = EngineString(kStrFilePath);
  FormatStringInAllLanguages(kEngineHiiHandleValue, kStrPathLine, u"%s%s", prefix != nullptr ? prefix : u"",
                             gProfile.Path);
  FreePoolAndNull(&prefix);
}

// The running firmware as its flash driver reports it (this build's identity without one).
const CHAR8 *OrBuilt(const CHAR8 *running, const CHAR8 *built) {
  // A null pointer and an empty text count the same: both give the built-in value.
  return running != nullptr && running[0] != 0 ? running : built;
}

// Fills the model, version and date rows. OrBuilt decides for each value on its own, so a driver
// that reports a model but no date gives its model next to the built-in date. Captions are CHAR16
// text (%s), values CHAR8 text (%a).
void SetIdentityLines() {
  CHAR16 *model = EngineString(kStrModel);
  CHAR16 *version = EngineString(kStrVersion);
  CHAR16 *date = EngineString(kStrDate);
  FormatStringInAllLanguages(kEngineHiiHandleValue, kStrModelLine, u"%s %a", model != nullptr ? model : u"",
                             OrBuilt(RunningFirmwareModel(), settings::kFirmwareModel));
  // Major and minor follow each other without a separator: "12" and "a" show as "12a".
  FormatStringInAllLanguages(kEngineHiiHandleValue, kStrVersionLine, u"%s %a%a", version != nullptr ? version : u"",
                             OrBuilt(RunningFirmwareVersionMajor(), settings::kFirmwareVersionMajor),
                             OrBuilt(RunningFirmwareVersionMinor(), settings::kFirmwareVersionMinor));
  FormatStringInAllLanguages(kEngineHiiHandleValue, kStrDateLine, u"%s%a", date != nullptr ? date : u"",
                             OrBuilt(RunningFirmwareDate(), settings::kFirmwareDate));
  FreePoolAndNull(&model);
  FreePoolAndNull(&version);
  FreePoolAndNull(&date);
}

// The path of a name under the current folder, when it fits.
bool JoinPath(CHAR16 *out, const CHAR16 *name, const CHAR16 *suffix) {
  // out must hold kPathChars characters. On false the callers show the save message and touch
  // nothing on the drive.
  return JoinFolderPath(out, kPathChars, gProfile.Path, name, suffix);
}

// A typed name is a file name: no folder separators, nothing that walks out of the folder.
bool IsPlainName(const CHAR16 *name) {
  // Both separators are refused, the slash as well as the backslash: "a/b" fails at its second
  // character.
  for (const CHAR16 *c = name; *c != 0; ++c) {
    if (*c == u'\\' || *c == u'/') return false;
  }
  // An empty name fails too; with its ending added it would look like a usable file name.
  return *name != 0;
}

// Returns whether a name was given. The parameter is a reference to an array, so a buffer of
// another size does not compile.
bool AskName(UINT16 prompt, CHAR16 (&name)[kNameChars + 1]) {
  // Cleared first, so a box that is cancelled without writing leaves an empty name and the result
  // is false.
  std::memset(name, 0, sizeof(name));
  // The edit box counts its buffer in characters: the name takes at most kNameChars and its terminator.
  GuiShowEditBox(kEngineHiiHandleValue, kStrTitle, prompt, name, kNameChars + 1);
  KeepPageRunning();
  return name[0] != 0;
}

// Without the valid bit the modifier bits carry no meaning in UEFI, so such a key counts as
// pressed without Ctrl. Either Ctrl key will do.
bool ControlHeld() {
  const UINT32 shift = CGuiManager::Instance().lastKey.KeyShiftState;
  return (shift & EFI_SHIFT_STATE_VALID) != 0 && (shift & (EFI_LEFT_CONTROL_PRESSED | EFI_RIGHT_CONTROL_PRESSED)) != 0;
}

// Gives an open file another name in its folder.
EFI_STATUS RenameOpenFile(EFI_FILE_PROTOCOL *file, const CHAR16 *name) {
  // In bytes and with the terminator: "A.CMO" has 5 characters and takes 12 bytes.
  const UINTN nameBytes = (StrLen(name) + 1) * sizeof(CHAR16);
  UINTN infoSize = 0;
  // UEFI renames a file by setting an information record with a new FileName. This first GetInfo
  // has no buffer and is expected to fail with EFI_BUFFER_TOO_SMALL, since that answer carries the
  // size of the present record.
  const EFI_STATUS probe = file->GetInfo(file, &gEfiFileInfoGuid, &infoSize, nullptr);
  if (probe != EFI_BUFFER_TOO_SMALL) return EFI_DEVICE_ERROR;
  // Room for the present record plus the new name, which can be longer than the old one.
  PoolBuffer info = PoolBuffer::Allocate(infoSize + nameBytes);
  UINT8 *raw = info.Data();
  if (raw == nullptr) return EFI_OUT_OF_RESOURCES;
  if (EFI_ERROR(file->GetInfo(file, &gEfiFileInfoGuid, &infoSize, raw))) return EFI_DEVICE_ERROR;
  // The other fields stay as GetInfo read them, because SetInfo applies the whole record:
  // attributes, times and file size would change with it.
  std::memcpy(raw + offsetof(EFI_FILE_INFO, FileName), name, nameBytes);
  const UINT64 recordSize = sizeof(EFI_FILE_INFO) + nameBytes;
  std::memcpy(raw + offsetof(EFI_FILE_INFO, Size), &recordSize, sizeof(recordSize));
  return file->SetInfo(file, &gEfiFileInfoGuid, static_cast<UINTN>(recordSize), raw);
}

// Renames the file at path; the handle is closed either way.
EFI_STATUS RenameFileAt(const CHAR16 *path, const CHAR16 *name) {
  // Opened for writing, because a rename through a read-only handle is refused.
  EFI_FILE_PROTOCOL *file = OpenVolumeFile(&gFileSystemList, path, EFI_FILE_MODE_READ | EFI_FILE_MODE_WRITE);
  if (file == nullptr) return EFI_NOT_FOUND;
  const EFI_STATUS status = RenameOpenFile(file, name);
  file->Close(file);
  return status;
}

// Deletes the file at path when it is there.
void DeleteFileAt(const CHAR16 *path) {
  if (EFI_FILE_PROTOCOL *file = OpenVolumeFile(&gFileSystemList, path, EFI_FILE_MODE_READ | EFI_FILE_MODE_WRITE)) {
    // Delete closes the handle whatever its result, so no Close follows.
    file->Delete(file);
  }
}

// Writes the bytes as the file at path, replacing an older one only once the new one is whole: a full, read-only
// or removed drive leaves the old file. A FAT folder cannot rename over a file, so the old file steps aside under
// a backup name first and comes back when the new one cannot take its name; it goes only once the new file holds
// the name. EFI_ACCESS_DENIED when the file cannot be made at all.
EFI_STATUS ReplaceFile(const CHAR16 *path, const CHAR16 *name, const VOID *bytes, UINTN size) {
  // Both endings have four characters. With kPathChars at 350 the longest path let through has
  // 345: 345 + 4 + 1 for the terminator fills the buffer exactly.
  constexpr UINTN kSuffixChars = 4;  // ".TMP", ".OLD"
  if (StrLen(path) + kSuffixChars >= kPathChars || StrLen(name) + kSuffixChars >= kPathChars) {
    return EFI_BAD_BUFFER_SIZE;
  }
  CHAR16 staging[kPathChars] = {};
  CHAR16 backup[kPathChars] = {};
  CHAR16 backupName[kPathChars] = {};
  SPrint(staging, kPathChars, u"%s.TMP", path);
  SPrint(backup, kPathChars, u"%s.OLD", path);
  SPrint(backupName, kPathChars, u"%s.OLD", name);
  constexpr UINT64 kCreate = EFI_FILE_MODE_CREATE | EFI_FILE_MODE_READ | EFI_FILE_MODE_WRITE;
  // A staging file left by an earlier save goes first: opening with the create mode keeps an
  // existing file's bytes, and a shorter new image would end in the old tail.
  DeleteFileAt(staging);
  EFI_FILE_PROTOCOL *file = OpenVolumeFile(&gFileSystemList, staging, kCreate);
  if (file == nullptr) return EFI_ACCESS_DENIED;
  // The byte count is compared as well as the flush, so a full drive shows up here, while the file
  // under the final name is still untouched.
  if (WriteWholeFile(file, bytes, size) != size || EFI_ERROR(file->Flush(file))) {
    file->Delete(file);
    return EFI_DEVICE_ERROR;
  }
  // The old file steps aside; a backup left by an earlier interrupted save is only a copy of it.
  bool oldMoved = false;
  // Opening for reading tests whether there is an older file. Without one oldMoved stays false,
  // and a backup of that name is neither deleted nor restored.
  if (EFI_FILE_PROTOCOL *old = OpenVolumeFile(&gFileSystemList, path, EFI_FILE_MODE_READ)) {
    old->Close(old);
    // The backup name has to be free before the rename, since a FAT rename does not overwrite.
    DeleteFileAt(backup);
    if (EFI_ERROR(RenameFileAt(path, backupName))) {
      file->Delete(file);
      return EFI_DEVICE_ERROR;
    }
    oldMoved = true;
  }
  // The staging file takes its final name through the handle it was written with, which has stayed
  // open until now.
  const EFI_STATUS renamed = RenameOpenFile(file, name);
  if (EFI_ERROR(renamed)) {
    file->Delete(file);
    // Puts the old file back under its name; the result is still an error, since the new bytes
    // were not kept.
    if (oldMoved) RenameFileAt(backup, name);
    return EFI_DEVICE_ERROR;
  }
  file->Close(file);
  if (oldMoved) DeleteFileAt(backup);
  return EFI_SUCCESS;
}

void ShowSaved(const CHAR16 *path) {
  CHAR16 text[kMessageChars] = {};
  CHAR16 *format = LocalText(kSavedIn);
  SPrint(text, kMessageChars, format != nullptr ? format : kSavedIn.English, path);
  FreePoolAndNull(&format);
  GuiMessageBoxTextMessage(kStrSaved, text, kMessageOk, nullptr);
  KeepPageRunning();
}

// Zero is success and -1 to -4 choose a line of kLoadFailures, so the order of that table is part
// of the contract with the serializer. A result of -3 gives index 3 - 1 = 2, the CPU family
// message; -5 or 1 gives the unknown one.
void ShowLoadResult(INT64 result) {
  if (result == 0) {
    ShowTokens(kStrTitle, kStrLoaded);
  } else if (result <= -1 && result >= -4) {
    ShowTitleText(kStrTitle, kLoadFailures[-result - 1]);
  } else {
    ShowTokens(kStrTitle, kStrLoadUnknown);
  }
}

}  // namespace

// Works in the order its parts need: path, path string, tree, identity strings and at last the
// folder list, which is looked up in the tree. A failed allocation or build ends it early. Opening
// again reuses the path buffer but starts over at the first volume.
void OpenUserProfilePage() {
  if (gProfile.Path == nullptr)
    gProfile.Path = static_cast<CHAR16 *>(EfiLibAllocateZeroPool(kPathChars * sizeof(CHAR16)));
  if (gProfile.Path == nullptr) return;
  const CHAR16 *first = gFileSystemList.UsbVolumeCount > 0 ? gFileSystemList.UsbNames[0] : u"fs0:\\";
  SPrint(gProfile.Path, kPathChars, u"%s", first);
  SetPathLine();
  if (BuildUserProfilePage() == nullptr) return;
  SetIdentityLines();
  FillProfileFolderList();
  DebugPrint(0, "profile: page shown on %s\n", gProfile.Path);
}

// Keeps the new tree in gProfile.Root and returns it, NULL when the build fails. A tree from an
// earlier call is released first.
ITEM_NODE *BuildUserProfilePage() {
  if (gProfile.Root != nullptr) {
    // The rows shown by the lists belong to gProfile.Folder and to the volume table, not to the
    // tree, so the lists let go of them before the tree is released.
    ForgetListRows(FindNodeByRowId(gProfile.Root, kProfileRowFolderList));
    ForgetListRows(FindNodeByRowId(gProfile.Root, kProfileRowDriveList));
    ReleasePopupTree(&gProfile.Root);
  }
  LAYOUT_ROW rows[kRowCount];
  UINTN count = 0;
  for (const LAYOUT_ROW &row : kLayout) {
    // The logo follows the board's flag as the front-end read it at its start.
    if (row.Id == kProfileRowLogo && gBoardItemFlag != 0) continue;
    // count grows for kept rows only, so the copy has no gap where the logo was left out.
    rows[count++] = row;
  }
  const LAYOUT_BUILD build = {
      rows, count, kTable.data(), KindOfRow, EDIT_STYLE_OPTION_LIST, [](ITEM_NODE *node, const LAYOUT_ROW &row) {
        if (row.Id == kProfileRowRoot) node->Interactive = 1;
      }};
  gProfile.Root = BuildLayoutTree(build);
  return gProfile.Root;
}

namespace {

// The page after its folder list took new rows: the path line, the list focused.
void ShowRefilledProfileList(ITEM_NODE *list) {
  // Given to the folder browser as a callback. The string is set before the path row is refreshed
  // and the tree shown; before the first showing the row has no widget and needs no refresh.
  SetPathLine();
  if (ITEM_NODE *path = FindNodeByRowId(gProfile.Root, kProfileRowPath); path != nullptr && NodeHasWidget(path)) {
    RefreshNodeStrings(path);
  }
  ShowItemTree(gProfile.Root, NodeDescriptor(list));
}

// The browser wants a function without parameters, and default arguments do not give
// LeaveUserProfile that type.
void LeaveProfilePage() {
  LeaveUserProfile();
}

// The drive list offers the USB volumes only.
FOLDER_BROWSER ProfileBrowser() {
  // Made anew for each call, because it copies gProfile.Root and the volume count: one kept across
  // BuildUserProfilePage would point at a released tree. Path and Folder go in as pointers, so the
  // browser's changes reach the page's state.
  return {gProfile.Root,
          kProfileRowFolderList,
          gProfile.Path,
          kPathChars,
          u".CMO",
          u".cmo",
          kLineChars,
          &gProfile.Folder,
          ShowRefilledProfileList,
          gFileSystemList.UsbNames,
          gFileSystemList.UsbNames,
          gFileSystemList.UsbVolumeCount,
          LeaveProfilePage};
}

}  // namespace

// Needs a built tree and a path, so it runs after BuildUserProfilePage. OnUserProfileKey calls it
// after a save to bring the new file into view.
void FillProfileFolderList() {
  RefillFolderList(ProfileBrowser());
  DebugPrint(0, "profile: %s lists %d entries\n", gProfile.Path, static_cast<UINT32>(gProfile.Folder.Count));
}

void OnProfileDriveChosen(ITEM_DESCRIPTOR *item, void *event) {
  OnDriveListEvent(ProfileBrowser(), item, event);
}

// One handler gets three kinds of event: a request for the rows, Escape, and a chosen index. The
// rows handed out are gProfile.Folder.Lines themselves, so they have to outlive the list's use of
// them.
void OnProfileFileChosen(ITEM_DESCRIPTOR *item, void *event) {
  const LIST_CHOICE choice = ReadListEvent(event);
  if (choice.Kind == LIST_EVENT::AsksOptions) {
    OfferListRows(item, gProfile.Folder.Lines, gProfile.Folder.Count);
    return;
  }
  if (choice.Kind == LIST_EVENT::Escape) {
    LeaveUserProfile();
    return;
  }
  LoadProfileEntry(choice.Index);
  // The question and its message leave the focus on the row that was chosen, not on the drive list.
  if (ITEM_NODE *folder = FindNodeByRowId(gProfile.Root, kProfileRowFolderList); folder != nullptr) {
    ShowItemTree(gProfile.Root, NodeDescriptor(folder));
  }
}

// EFI_SUCCESS means more than a loaded profile: a folder, an answer of no, an empty read and a
// refused profile return it too. The serializer's verdict goes to the user through ShowLoadResult,
// not to the caller.
EFI_STATUS LoadProfileEntry(UINT64 entry) {
  CHAR16 path[kPathChars] = {};
  // A folder is walked into; a row that is gone or a name that would not fit the path is no choice.
  if (TakeFolderEntry(ProfileBrowser(), entry, path) != FOLDER_ENTRY::File) return EFI_SUCCESS;
  UINT8 answer = 1;
  GuiMessageBoxTokens(kStrTitle, kStrLoadAsk, kMessageYesNo, &answer);
  KeepPageRunning();
  if (answer != kAnswerYes) return EFI_SUCCESS;
  EFI_FILE_PROTOCOL *file = OpenVolumeFile(&gFileSystemList, path, EFI_FILE_MODE_READ);
  if (file == nullptr) return EFI_LOAD_ERROR;
  VOID *bytes = nullptr;
  UINTN size = 0;
  const UINTN read = ReadWholeFile(file, &bytes, &size, 0);
  // Closed before the read is judged, so both ways out leave no open handle.
  file->Close(file);
  if (read == 0) {
    ShowTokens(kStrTitle, kStrReadFailed);
    return EFI_SUCCESS;
  }
  // contents takes over the pool buffer. The serializer gets the addresses of separate copies of
  // length and pointer, so a change it makes to them does not touch what contents holds.
  PoolBuffer contents = PoolBuffer::Adopt(bytes, size);
  UINT64 length = contents.Size();
  VOID *data = contents.Data();
  // With no serializer the result is 1, which ShowLoadResult shows as the unknown failure.
  const INT64 result = gProfileSerializer != nullptr ? gProfileSerializer(kProfileLoad, &length, &data) : 1;
  DebugPrint(0, "profile: load of %d bytes: %d\n", static_cast<UINT32>(contents.Size()), static_cast<INT32>(result));
  ShowLoadResult(result);
  return EFI_SUCCESS;
}

// Each way out shows one message: save failed for a bad name, a missing image or a write error,
// the drive message when no file can be created, and the path when it worked.
void SaveProfileAs(const CHAR16 *name) {
  CHAR16 path[kPathChars] = {};
  // A name of 20, four characters of ending and the terminator need 25 of these 28.
  CHAR16 fileName[kNameChars + 8] = {};
  SPrint(fileName, kNameChars + 8, u"%s.CMO", name);
  // A name that names a folder or does not fit is no file of this folder.
  if (!IsPlainName(name) || !JoinPath(path, fileName, u"")) {
    ShowTokens(kStrTitle, kStrSaveFailed);
    return;
  }
  // The profile is made before anything is touched on the drive: without one the old file stays.
  UINT64 size = 0;
  VOID *image = nullptr;
  if (gProfileSerializer != nullptr) gProfileSerializer(kProfileSave, &size, &image);
  // Without a serializer both locals keep their start values, so that case ends here too.
  if (image == nullptr || size == 0) {
    ShowTokens(kStrTitle, kStrSaveFailed);
    return;
  }
  const EFI_STATUS status = ReplaceFile(path, fileName, image, static_cast<UINTN>(size));
  DebugPrint(0, "profile: save of %d bytes: %r\n", static_cast<UINT32>(size), status);
  // Tested before the general error, because EFI_ACCESS_DENIED is an error code as well and would
  // otherwise show as a failed save.
  if (status == EFI_ACCESS_DENIED) {
    ShowCannotCreate();
  } else if (EFI_ERROR(status)) {
    ShowTokens(kStrTitle, kStrSaveFailed);
  } else {
    ShowSaved(path);
  }
}

void SaveSettingsListAs(const CHAR16 *name) {
  CHAR16 path[kPathChars] = {};
  // The ending has 12 characters, so a name of 20 needs 33 of these 36 with its terminator.
  CHAR16 fileName[kNameChars + 16] = {};
  SPrint(fileName, kNameChars + 16, u"%s_setting.txt", name);
  // As for a profile: a name that names a folder or does not fit is refused with the save message.
  if (!IsPlainName(name) || !JoinPath(path, fileName, u"")) {
    ShowTokens(kStrTitle, kStrSaveFailed);
    return;
  }
  SETTINGS_LIST list = {};
  // From here on there is no early return, so the one FreeSettingsList below covers each outcome.
  BuildSettingsList(&list);
  // No setting to list writes nothing and says nothing.
  if (list.Count > 0 && list.File != nullptr) {
    const EFI_STATUS status = ReplaceFile(path, fileName, list.File, list.FileSize);
    DebugPrint(0, "profile: settings list of %d lines: %r\n", static_cast<UINT32>(list.Count), status);
    if (status == EFI_ACCESS_DENIED) {
      ShowCannotCreate();
    } else if (!EFI_ERROR(status)) {
      ShowSaved(path);
    }
  }
  FreeSettingsList(&list);
}

void OnUserProfileKey(ITEM_DESCRIPTOR *, void *) {
  const KEY_RECORD &key = CGuiManager::Instance().lastKey;
  if (key.ScanCode == kScanEsc) {
    LeaveUserProfile();
    return;
  }
  if (key.ScanCode != kScanF2) return;
  // Read before AskName: the edit box takes keys of its own, after which lastKey no longer tells
  // how F2 was pressed. key is a reference to that same record.
  const bool control = ControlHeld();
  CHAR16 name[kNameChars + 1];
  if (AskName(control ? kStrSettingsAsk : kStrSaveAsk, name)) {
    if (control) {
      SaveSettingsListAs(name);
    } else {
      SaveProfileAs(name);
    }
  }
  // Runs after a cancelled name as well, so the page comes back with its folder list.
  FillProfileFolderList();
  KeepPageRunning();
}

// The Exit button, Esc and the browser all end up here. A yes sets modalEnd and leaves the tree in
// place; another answer clears the flag and shows the page again.
void LeaveUserProfile(ITEM_DESCRIPTOR *, void *) {
  CHAR16 *title = EngineString(kStrExitAsk);
  CHAR16 *text = EngineString(kStrEmpty);
  UINT8 answer = 1;
  GuiShowMessageBox(title != nullptr ? title : const_cast<CHAR16 *>(u""),
                    text != nullptr ? text : const_cast<CHAR16 *>(u""), kMessageYesNo, &answer);
  FreePoolAndNull(&title);
  FreePoolAndNull(&text);
  if (answer == kAnswerYes) {
    // The page's loop ends; the launcher shows the page that was there before.
    DebugPrint(0, "profile: page left\n");
    CGuiManager::Instance().modalEnd = true;
    return;
  }
  KeepPageRunning();
  ShowItemTree(gProfile.Root, nullptr);
}

ITEM_NODE *UserProfilePageRoot() {
  return gProfile.Root;
}

// Unlike ReleaseUserProfilePage this keeps the path and the folder lines.
void ForgetUserProfilePage() {
  // The launcher released the records already; the nodes go here.
  if (gProfile.Root != nullptr) FreeBuiltLayoutTree(gProfile.Root);
  gProfile.Root = nullptr;
}

// Borrowed from the page: NULL before the first opening and after ReleaseUserProfilePage, and not
// for the caller to free.
const CHAR16 *UserProfileCurrentPath() {
  return gProfile.Path;
}

// Takes the page down by dependency: the lists let go of their rows, the tree goes, then the lines
// and the path that it used. After the reset a later OpenUserProfilePage begins with a new path
// buffer.
void ReleaseUserProfilePage() {
  if (gProfile.Root != nullptr) {
    ForgetListRows(FindNodeByRowId(gProfile.Root, kProfileRowFolderList));
    ForgetListRows(FindNodeByRowId(gProfile.Root, kProfileRowDriveList));
    ReleasePopupTree(&gProfile.Root);
  }
  ReleaseFolderLines(&gProfile.Folder);
  FreePoolAndNull(&gProfile.Path);
  gProfile = PROFILE_PAGE_STATE{};
}
