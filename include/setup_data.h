// The setup-data model: the SETUP_DATA blob that the firmware build stores beside the driver, and
// the records of pages, controls, variable stores, formset GUIDs and special controls through
// which the forms layer, the text-mode controls and the graphical front-end address the setup
// menu by index. The records are packed: in the blob they follow 4-byte offset tables and packed
// default blocks, so none of them is naturally aligned.
#pragma once

#include <cstring>

#include "uefi/base.h"
#include "uefi/hii.h"

// GUIDs inside packed records may lie on any byte: they are compared by their bytes, never through
// a reference that assumes their alignment.
inline bool GuidBytesEqual(const void *a, const void *b) {
  return std::memcmp(a, b, sizeof(EFI_GUID)) == 0;
}

// ---------------------------------------------------------------------------------------------
// Where the blob lies and the GUIDs the engine knows by heart.

// Subtype GUID of the freeform section of the driver's own file that holds the blob.
inline constexpr EFI_GUID gSetupDataSectionGuid = EfiGuid("FE612B72-203C-47B1-8560-A66D946EB371");
// The board's main formset; always in the static data.
inline constexpr EFI_GUID gMainFormSetGuid = EfiGuid("7B59104A-C00D-4158-87FF-F04D6396A915");
// Vendor GUID of the "Setup" variable (engine variable 0).
inline constexpr EFI_GUID gSetupVariableGuid = EfiGuid("EC87D643-EBA4-4BB5-A1E5-3F3E36B20DA9");
// A CHECKBOX whose scope holds a GUID opcode with this GUID becomes a special checkbox (type 31).
inline constexpr EFI_GUID gSpecialCheckboxGuid = EfiGuid("7FDE1BF0-D936-4E50-AEF6-56A16D461CB6");
// "DynamicPageCount": the number of formsets added at run time.
inline constexpr EFI_GUID gDynamicPageCountGuid = EfiGuid("B63BF800-F267-4F55-9217-E97FB3B69846");
inline constexpr const CHAR16 kDynamicPageCountName[] = u"DynamicPageCount";

#pragma pack(push, 1)

// ---------------------------------------------------------------------------------------------
// The blob header. Every offset counts from the first byte of the blob; numbers are little-endian.
struct SETUP_DATA {
  UINT8 Reserved0[20];
  EFI_GUID RootFormSetGuid;  // formset GUID of the root formset the merge synthesizes
  UINT8 Reserved1[4];
  UINT32 ScreenStringOffset;
  UINT32 PageListOffset;
  UINT32 ControlDataOffset;
  UINT32 VariableListOffset;
  UINT32 FormSetLengthTableOffset;
  UINT32 SpecialControlListOffset;  // also the end of the formset length table
  UINT32 GuidInfoListOffset;
};
static_assert(sizeof(SETUP_DATA) == 68);
static_assert(offsetof(SETUP_DATA, RootFormSetGuid) == 20 && offsetof(SETUP_DATA, ScreenStringOffset) == 40);
static_assert(offsetof(SETUP_DATA, PageListOffset) == 44 && offsetof(SETUP_DATA, ControlDataOffset) == 48);
static_assert(offsetof(SETUP_DATA, VariableListOffset) == 52 && offsetof(SETUP_DATA, FormSetLengthTableOffset) == 56);
static_assert(offsetof(SETUP_DATA, SpecialControlListOffset) == 60 && offsetof(SETUP_DATA, GuidInfoListOffset) == 64);

// Title and version lines of the text-mode page when a page gives no title of its own; both are
// ids in the engine's own string package.
struct SCREEN_STRING_INFO {
  UINT8 Reserved[8];
  UINT16 TitleToken;
  UINT16 VersionToken;
};
static_assert(sizeof(SCREEN_STRING_INFO) == 12 && offsetof(SCREEN_STRING_INFO, TitleToken) == 8);

// Every list has this shape: a count, that many offsets, then the records. An offset counts from
// the start of the list, except that the stored page list counts from the blob start and a page's
// control offsets count from the start of the control data.
struct OFFSET_LIST {
  UINT32 Count;
  UINT32 Offset[];
};
static_assert(sizeof(OFFSET_LIST) == 4);

// One entry per GUID-info record from 1 on: the length (the 24-bit package-header length) of the
// forms package the build made that formset's pages from.
struct FORMSET_LENGTH_ENTRY {
  UINT32 PackageLength;
  UINT32 Reserved;
};
static_assert(sizeof(FORMSET_LENGTH_ENTRY) == 8);

// ---------------------------------------------------------------------------------------------
// Pages. Page 0 is the root page (the main menu of formsets); page ids from 1 are the forms.
struct PAGE_INFO {
  EFI_HII_HANDLE HiiHandle;  // 0: empty slot; 0xFFFF: formset removed, awaiting clean-up
  UINT16 GuidInfoIndex;
  UINT16 FormId;
  UINT16 Reserved0;
  UINT16 TitleToken;
  UINT16 PageId;      // the page's own index in the page list
  UINT16 ParentPage;  // 0: no parent
  UINT32 Flags;       // kPageFlag*
  UINT32 Reserved1;
  UINT32 ControlCount;
  UINT32 ControlOffset[];  // offsets in the control data; may repeat; 0 names the first record
};
static_assert(sizeof(PAGE_INFO) == 32);
static_assert(offsetof(PAGE_INFO, GuidInfoIndex) == 8 && offsetof(PAGE_INFO, FormId) == 10);
static_assert(offsetof(PAGE_INFO, TitleToken) == 14 && offsetof(PAGE_INFO, PageId) == 16);
static_assert(offsetof(PAGE_INFO, ParentPage) == 18 && offsetof(PAGE_INFO, Flags) == 20);
static_assert(offsetof(PAGE_INFO, ControlCount) == 28 && offsetof(PAGE_INFO, ControlOffset) == 32);

inline constexpr UINT32 kPageFlagNotTopLevel = 0x01;    // left out of tab bar, setup tree and text menu
inline constexpr UINT32 kPageFlagModal = 0x10;          // the form carries a MODAL_TAG
inline constexpr UINT32 kPageFlagDefaultParent = 0x20;  // hung under the default parent page
inline constexpr UINT32 kPageFlagStandardMap = 0x40;    // FORM_MAP with the standard method

inline constexpr UINT32 kRootPageIndex = 0;
inline constexpr UINT64 kPageHandleRemoved = 0xFFFF;

// A page record is copied as 36 + 4 n bytes (the header, the offsets and 4 bytes behind them), and
// as 40 bytes when it has no controls.
constexpr UINTN PageRecordSize(UINT32 controlCount) {
  return controlCount == 0 ? 40 : 36 + 4 * static_cast<UINTN>(controlCount);
}

// ---------------------------------------------------------------------------------------------
// Controls: one question, statement, rule or check; a 64-byte header and then its defaults.
struct CONTROL_INFO {
  EFI_HII_HANDLE HiiHandle;  // all ones for controls the engine made for itself
  UINT32 VarIndex;
  UINT16 QuestionId;  // a RULE's rule id
  UINT16 DevicePathToken;
  UINT8 DefaultCount;  // CONTROL_DEFAULT entries behind the two default values
  UINT8 Reserved0;
  UINT16 DestQuestionId;  // REF: question to focus in the target form; 0 when none
  UINT16 ControlType;     // kControlType*
  UINT16 PageIndex;
  UINT16 DestPage;  // REF: target page (0 when not found); kNoDestPage for the rest
  UINT16 Reserved1;
  UINT32 Flags;  // kControlFlag*
  UINT16 HelpToken;
  UINT16 SecondIdentityWord;  // with ScanCount and the page's FormId it names a question across boots; 0
  UINT16 ScanCount;           // opcodes the parser had walked in the form when it made the control
  UINT16 Reserved2;
  // In the blob: the question opcode's offset from the forms package start (header included) and
  // the condition's offset from the question opcode, or from the package start without one; 0 is
  // none. In memory both point into the pool copy of the formset's forms package.
  UINT8 *QuestionOpcode;   // NULL for INCONSISTENT_IF and NO_SUBMIT_IF records
  UINT8 *ConditionOpcode;  // outermost enclosing condition, or a RULE's expression; NULL when none
  UINT16 Width;            // width of the defaults: the storage width with a default, else 0
  UINT16 DataWidth;        // width w of each default value; 0 means no defaults
  UINT16 PromptToken;      // a SUBTITLE's text
  UINT16 Reserved3;
  // Then: manufacturing default (w bytes), standard default (w bytes), DefaultCount entries of
  // CONTROL_DEFAULT (UINT16 DefaultId and w value bytes).
};
static_assert(sizeof(CONTROL_INFO) == 64);
static_assert(offsetof(CONTROL_INFO, VarIndex) == 8 && offsetof(CONTROL_INFO, QuestionId) == 12);
static_assert(offsetof(CONTROL_INFO, DevicePathToken) == 14 && offsetof(CONTROL_INFO, DefaultCount) == 16);
static_assert(offsetof(CONTROL_INFO, DestQuestionId) == 18 && offsetof(CONTROL_INFO, ControlType) == 20);
static_assert(offsetof(CONTROL_INFO, PageIndex) == 22 && offsetof(CONTROL_INFO, DestPage) == 24);
static_assert(offsetof(CONTROL_INFO, Flags) == 28 && offsetof(CONTROL_INFO, HelpToken) == 32);
static_assert(offsetof(CONTROL_INFO, SecondIdentityWord) == 34 && offsetof(CONTROL_INFO, ScanCount) == 36);
static_assert(offsetof(CONTROL_INFO, QuestionOpcode) == 40 && offsetof(CONTROL_INFO, ConditionOpcode) == 48);
static_assert(offsetof(CONTROL_INFO, Width) == 56 && offsetof(CONTROL_INFO, DataWidth) == 58);
static_assert(offsetof(CONTROL_INFO, PromptToken) == 60);

// One DEFAULT opcode of a question: its DefaultId, then DataWidth value bytes.
struct CONTROL_DEFAULT {
  UINT16 DefaultId;
  UINT8 Value[];
};
static_assert(sizeof(CONTROL_DEFAULT) == 2);

inline constexpr UINTN kControlRecordAlignment = 8;

// Bytes of a control record with its defaults, without the padding that aligns the next one.
constexpr UINTN ControlRecordSize(UINT16 dataWidth, UINT8 defaultCount) {
  return sizeof(CONTROL_INFO) + 2 * static_cast<UINTN>(dataWidth) +
         static_cast<UINTN>(defaultCount) * (static_cast<UINTN>(dataWidth) + 2);
}
// The same, padded to the alignment of records in the control data.
constexpr UINTN ControlRecordStride(UINT16 dataWidth, UINT8 defaultCount) {
  return (ControlRecordSize(dataWidth, defaultCount) + kControlRecordAlignment - 1) & ~(kControlRecordAlignment - 1);
}
static_assert(ControlRecordSize(2, 3) == 80 && ControlRecordSize(1, 1) == 69 && ControlRecordStride(1, 1) == 72);

inline UINTN ControlRecordSize(const CONTROL_INFO *control) {
  return ControlRecordSize(control->DataWidth, control->DefaultCount);
}
inline UINT8 *ControlMfgDefault(CONTROL_INFO *control) {
  return reinterpret_cast<UINT8 *>(control) + sizeof(CONTROL_INFO);
}
inline UINT8 *ControlStdDefault(CONTROL_INFO *control) {
  return ControlMfgDefault(control) + control->DataWidth;
}
// Entry `index` (below DefaultCount) of the default list.
inline CONTROL_DEFAULT *ControlDefaultEntry(CONTROL_INFO *control, UINTN index) {
  return reinterpret_cast<CONTROL_DEFAULT *>(ControlMfgDefault(control) + 2 * control->DataWidth +
                                             index * (control->DataWidth + 2u));
}

// Control types.
inline constexpr UINT16 kControlTypeRef = 1;  // also the root page's synthesized REFs
inline constexpr UINT16 kControlTypeLabel = 2;
inline constexpr UINT16 kControlTypeText = 3;
inline constexpr UINT16 kControlTypeDate = 4;
inline constexpr UINT16 kControlTypeTime = 5;
inline constexpr UINT16 kControlTypeOneOf = 6;
inline constexpr UINT16 kControlTypeSubtitle = 8;
inline constexpr UINT16 kControlTypeInconsistentIf = 9;
inline constexpr UINT16 kControlTypeCheckbox = 10;
inline constexpr UINT16 kControlTypeNumeric = 11;
inline constexpr UINT16 kControlTypePassword = 13;
inline constexpr UINT16 kControlTypeMenuBar = 14;
inline constexpr UINT16 kControlTypeOrderedList = 15;
inline constexpr UINT16 kControlTypeString = 19;
inline constexpr UINT16 kControlTypeNoSubmitIf = 22;
inline constexpr UINT16 kControlTypeAction = 27;
inline constexpr UINT16 kControlTypeResetButton = 28;
inline constexpr UINT16 kControlTypeRule = 29;
inline constexpr UINT16 kControlTypeStaticLink = 30;  // static data only; followed like a REF
inline constexpr UINT16 kControlTypeSpecialCheckbox = 31;

inline constexpr UINT16 kNoDestPage = 0xFFFF;
inline constexpr UINT64 kEngineControlHandle = ~0ULL;

// Control flags.
inline constexpr UINT32 kControlFlagCreatable = 0x01;
inline constexpr UINT32 kControlAccessLevelMask = 0x06;
inline constexpr UINT32 kControlAccessLevelShift = 1;
inline constexpr UINT32 kAccessLevelGrayed = 2;  // under a user-level login
inline constexpr UINT32 kAccessLevelHidden = 3;
inline constexpr UINT32 kControlFlagResetRequired = 0x08;
inline constexpr UINT32 kControlFlagReadOnly = 0x10;
inline constexpr UINT32 kControlFlagInteractive = 0x20;
inline constexpr UINT32 kControlFlagDefaultExpression = 0x40;
inline constexpr UINT32 kControlRefreshMask = 0xFF00;  // refresh interval in 0.2-second units
inline constexpr UINT32 kControlRefreshShift = 8;
inline constexpr UINT32 kControlFlagRefreshEvent = 0x10000;
inline constexpr UINT32 kControlFlagStandardMap = 0x20000;

inline constexpr UINT32 ControlAccessLevel(UINT32 flags) {
  return (flags & kControlAccessLevelMask) >> kControlAccessLevelShift;
}
inline constexpr UINT32 ControlRefreshInterval(UINT32 flags) {
  return (flags & kControlRefreshMask) >> kControlRefreshShift;
}

// ---------------------------------------------------------------------------------------------
// Variable stores: each is an engine variable, addressed by its index in the variable list.
inline constexpr UINTN kVariableNameChars = 40;

struct VARIABLE_INFO {
  EFI_GUID VendorGuid;
  CHAR16 Name[kVariableNameChars];  // NUL-terminated
  UINT32 Attributes;                // UEFI variable attributes; 0 reads as kDefaultVariableAttributes
  UINT32 VarStoreId;                // the IFR varstore id
  UINT32 Flags;                     // kVariableFlag*
  UINT16 NameToken;                 // name/value store: string id of the value's name
  UINT16 Reserved0;
  EFI_HII_HANDLE HiiHandle;  // package list that declared it; 0: none yet
  UINT16 Size;
  UINT8 Reserved1[6];
};
static_assert(sizeof(VARIABLE_INFO) == 128);
static_assert(offsetof(VARIABLE_INFO, Name) == 16 && offsetof(VARIABLE_INFO, Attributes) == 96);
static_assert(offsetof(VARIABLE_INFO, VarStoreId) == 100 && offsetof(VARIABLE_INFO, Flags) == 104);
static_assert(offsetof(VARIABLE_INFO, NameToken) == 108 && offsetof(VARIABLE_INFO, HiiHandle) == 112);
static_assert(offsetof(VARIABLE_INFO, Size) == 120);

inline constexpr UINT32 kVariableFlagNoWriteBack = 0x2;
inline constexpr UINT32 kVariableFlagCacheOnly = 0x4;
inline constexpr UINT32 kVariableFlagEfiStore = 0x1000;    // VARSTORE_EFI: a plain UEFI variable
inline constexpr UINT32 kVariableFlagNameValue = 0x2000;   // VARSTORE_NAME_VALUE
inline constexpr UINT32 kDefaultVariableAttributes = 0x7;  // non-volatile, boot-service, run-time
inline constexpr UINT32 kChangeFlagVarStoreId = 0xF017;

// Engine variable indices that the engine relies on; the build fixes the order of the static list.
inline constexpr UINT32 kVarSetup = 0;
inline constexpr UINT32 kVarLanguage = 1;  // questions see it as an index into the language list
inline constexpr UINT32 kVarTimeout = 2;
inline constexpr UINT32 kVarUserDefaults = 3;
inline constexpr UINT32 kVarPasswords = 5;
inline constexpr UINT32 kVarDriveSecurity = 6;
inline constexpr UINT32 kVarBootOrder = 7;
inline constexpr UINT32 kVarLegacyDevOrder = 8;
inline constexpr UINT32 kVarBootOptionCount = 11;
inline constexpr UINT32 kVarBootOverrideCount = 12;
inline constexpr UINT32 kVarBootOverride = 15;
inline constexpr UINT32 kVarDynamicPageCount = 18;  // re-read whenever "DynamicPageCount" is written
inline constexpr UINT32 kVarDriverOrder = 23;

// Indices that are plain UEFI variables whoever declared them.
constexpr bool IsPlainVariableIndex(UINT32 index) {
  return (index >= 1 && index <= 15) || (index >= 22 && index <= 25) || (index >= 47 && index <= 54);
}

// A store is a plain UEFI variable when it is a VARSTORE_EFI or sits at one of those indices;
// every other store is reached through HII configuration routing.
inline bool IsPlainVariableStore(UINT32 index, const VARIABLE_INFO &record) {
  return (record.Flags & kVariableFlagEfiStore) != 0 || IsPlainVariableIndex(index);
}

// ---------------------------------------------------------------------------------------------
// Formset GUIDs, one record per {formset GUID, class, subclass}. The records lie back to back,
// 20 bytes apart: record i is found from record 0, not through the offset table.
struct GUID_INFO {
  EFI_GUID FormSetGuid;
  UINT16 Class;
  UINT16 SubClass;
};
static_assert(sizeof(GUID_INFO) == 20 && offsetof(GUID_INFO, Class) == 16 && offsetof(GUID_INFO, SubClass) == 18);

// ---------------------------------------------------------------------------------------------
// Special controls: a control whose SUPPRESS_IF or GRAY_OUT_IF tests a question stored in a
// variable with this record's GUID is a command. Laid out like VARIABLE_INFO.
struct SPECIAL_CONTROL_INFO {
  EFI_GUID Guid;
  CHAR16 PathList[kVariableNameChars];  // '|'-separated
  UINT32 SpecialFlags;                  // kSpecialFlag*
  UINT32 SpecialKind;                   // kSpecialKind*
  UINT8 Reserved[24];
};
static_assert(sizeof(SPECIAL_CONTROL_INFO) == 128);
static_assert(offsetof(SPECIAL_CONTROL_INFO, PathList) == 16 && offsetof(SPECIAL_CONTROL_INFO, SpecialFlags) == 96);
static_assert(offsetof(SPECIAL_CONTROL_INFO, SpecialKind) == 100);

inline constexpr UINT32 kSpecialFlagRunsAction = 0x1;
inline constexpr UINT32 kSpecialFlagFvApplication = 0x2;
inline constexpr UINT32 kSpecialFlagFilePathList = 0x4;
inline constexpr UINT32 kSpecialFlagNotifyBeforeExpand = 0x8;

inline constexpr UINT32 kSpecialKindBootPriority = 1;  // boot priorities and boot override
inline constexpr UINT32 kSpecialKindAction = 2;        // the action selector
inline constexpr UINT32 kSpecialKindDriverEntries = 3;
inline constexpr UINT32 kSpecialKindLanguage = 5;
inline constexpr UINT32 kSpecialKindLegacyDevice = 7;
inline constexpr UINT32 kSpecialKindDriveSecurity = 8;
inline constexpr UINT32 kSpecialKindDynamicPages = 14;
inline constexpr UINT32 kSpecialKindHealthDrivers = 16;
inline constexpr UINT32 kSpecialKindHealthControllers = 17;
inline constexpr UINT32 kSpecialKindDriverManager = 18;

#pragma pack(pop)

// ---------------------------------------------------------------------------------------------
// Limits. Both are reported once reached, and parsing goes on.
inline constexpr UINT32 kMaxSetupVariables = 299;  // the 300th is appended, then reported
inline constexpr UINT32 kMaxPageControls = 65533;  // a page reaching 65534 is reported

// One engine variable in a cache: the whole variable, owned by the cache; empty is {NULL, 0}.
struct VARIABLE_CACHE_ENTRY {
  UINT8 *Buffer;
  UINTN Size;
};
