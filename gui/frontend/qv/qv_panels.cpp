/*
 * Feeds the live parts of the QV Mode page and takes the user's input on them. Nodes are looked up
 * by key under the page root, so before the page is built most functions here find nothing and
 * return. Timer ticks, arrow presses, the memory-profile choice and drags of the boot list change
 * one shared state, and strings, node attributes and widgets are then updated from it. A chosen
 * tuning profile and a dragged boot order are only kept at first; separate commit functions hand
 * them to the board and to the variable cache. After a rebuild the item tree must be shown before
 * the panel widgets are attached, since attaching works on existing widgets.
 */
#include "gui/frontend/qv/qv_panels.h"

#include <cstring>

#include "data/art/gui_images.h"
#include "engine/core/base/pool.h"
#include "engine/core/base/ucs2_string.h"
#include "engine/core/boot/boot_options.h"
#include "engine/core/engine_globals.h"
#include "engine/core/hii/engine_strings.h"
#include "engine/forms/cache/variable_cache.h"
#include "engine/forms/setup_data_lists.h"
#include "engine/forms/storage/variable_record.h"
#include "gui/frontend/board_info.h"
#include "gui/frontend/fans/dfan_page.h"
#include "gui/frontend/fans/fan_settings.h"
#include "gui/frontend/hii_text.h"
#include "gui/frontend/item_binding.h"
#include "gui/frontend/qv/qv_mode_page.h"
#include "gui/frontend/qv/qv_neighbours.h"
#include "gui/toolkit/compositor.h"
#include "gui/toolkit/element.h"
#include "gui/toolkit/value_text.h"
#include "gui/toolkit/widgets/check_box.h"
#include "gui/toolkit/widgets/drag_list_container.h"
#include "gui/toolkit/widgets/line_chart.h"
#include "gui/toolkit/widgets/progress_bar.h"
#include "protocols/memory_profiles.h"
#include "protocols/post_manager.h"
#include "uefi/global_variable.h"

// The order matters twice: the fan rows are made from the first entries, and the sensor refresh
// walks the table from front to back and finishes its pass at the last one. The value string ids
// must stay unique, because a row finds its entry again by that id.
const QV_FAN_ENTRY kQvFanTable[kQvFanTableSize] = {
    {kReadoutCpuFan, 339, 340},     {kReadoutCpuFan + 1, 341, 342}, {kReadoutCpuFan + 2, 343, 344},
    {kReadoutCpuFan + 3, 345, 346}, {kReadoutPump, 359, 360},       {kReadoutCoreVoltage, 288, 289},
    {kReadoutBoardTemp, 290, 291},
};

// Indexed by the profile number. The colour goes into the profile button, the two pictures into
// the big and the small icon.
const QV_TUNING_PROFILE kQvTuningProfiles[kQvTuningProfileCount] = {
    {370, gui_images::kTuningPowerSavingBig, gui_images::kTuningPowerSavingSmall, 0xFF6CE55A},
    {371, gui_images::kTuningNormalBig, gui_images::kTuningNormalSmall, 0xFFFFFFFF},
    {372, gui_images::kTuningOptimalBig, gui_images::kTuningOptimalSmall, 0xFFFF0037},
    {373, gui_images::kTuningCustomizedBig, gui_images::kTuningCustomizedSmall, 0xFF1CECFE},
};

// The item event handler's working boot order, which the drag of the list keeps (item_events.h,
// whose event codes the widgets' header repeats).
extern UINT16 *gWorkingBootOrder;
// Counts option numbers, not bytes. It is cleared together with the pointer wherever the order is
// dropped.
extern UINTN gWorkingBootOrderCount;

namespace {

// --- Strings (the engine's own package) ------------------------------------------------------
constexpr UINT16 kStrTemperature = 286;
// A target that is rewritten at run time; the three ids below are read as sources or as option
// texts.
constexpr UINT16 kStrKrtpStatus = 335;
constexpr UINT16 kStrProfileOne = 408;
constexpr UINT16 kStrProfileTwo = 409;
constexpr UINT16 kStrDisabled = 411;

// The fan speeds kept are those of readout items 16..22.
constexpr UINT32 kFirstFanReadout = kReadoutCpuFan;
constexpr UINT32 kLastFanReadout = kReadoutPump;
// A full pass of the refresh is one reading of each table entry; the history grows once a pass.
constexpr UINT32 kSensorPositions = kQvFanTableSize;
// Ten ticks make one second. With one table entry read per period, a pass over the seven entries
// takes about seven seconds, and the temperature history gains one point in that time.
constexpr UINT32 kChartTickPeriod = 10;  // 100 ms ticks
// The limit itself counts as fast: 999 picks the slow picture series, 1000 the fast one.
constexpr UINT64 kSlowFanRpm = 1000;
constexpr UINT32 kFanSeriesFast = 0;
constexpr UINT32 kFanSeriesSlow = 1;

// A boot option the boot list leaves out, and the list's limits.
constexpr UINT32 kLoadOptionHiddenFlag = 0x08;
// Stands for "no option": such a number in the boot order is skipped, and a row without a record
// reports it.
constexpr UINT16 kNoOption = 0xFFFF;
constexpr UINTN kBootRowRecordSize = 40;  // begins with the action record
static_assert(sizeof(ACTION_ITEM_DATA) <= kBootRowRecordSize);
constexpr UINTN kMaxBootRows = 10;  // the drag list orders at most this many rows
// Used when the device class function is not linked in; the row's key is then 47228 + 2 = 47230.
constexpr UINT32 kDefaultDeviceClass = 2;
// The platform whose tuning arrows skip profile 0.
constexpr UINT8 kPlatformSkipsFirst = 3;

// The switch-all layouts of the lower column.
struct LowerLayout {
  bool TuningShown;
  INT32 TuningHeight;
  INT32 BootAreaY;
  INT32 BootAreaHeight;
  INT32 ListHeight;
};
// Both layouts end at the same lower edge: 230 + 311 = 541 and 0 + 541 = 541. Expanding gives the
// list the 228 of the tuning area's height, 245 + 228 = 473. Change these numbers together.
constexpr LowerLayout kNormalLayout = {true, 228, 230, 311, 245};
constexpr LowerLayout kExpandedLayout = {false, 0, 0, 541, 473};

// The fan preview's plot, and its chart setup: fan-table mode, full scale 100.
constexpr UINT32 kFanPlotWidth = 236;
constexpr UINT32 kFanPlotHeight = 143;
// The chart's attribute stores the address of this array, not a copy, so it needs static storage.
constexpr UINT16 kFanChartSetup[8] = {1, 0, 0, 100, 0, 100, 0, 0};
static_assert(sizeof(kFanChartSetup) == sizeof(LINE_CHART_SETUP));

QvPanelState gPanels;
// The fan chart's converted record: attribute 361 points at it.
FAN_RECORD *gFanChartRecord = nullptr;

// NULL both before the page exists and for a key that is not on it, so callers need only one test.
ITEM_NODE *PageNode(UINT32 key) {
  return gQvModePageRoot != nullptr ? FindNodeByKey(gQvModePageRoot, key) : nullptr;
}

// The cast is unchecked: the caller must name the widget class that the layout gives this key. A
// missing node and a node without a widget both give NULL.
template <typename T>
T *NodeWidget(UINT32 key) {
  ITEM_NODE *node = PageNode(key);
  return node != nullptr ? static_cast<T *>(node->Widget) : nullptr;
}

// The strings, values and states of a subtree are read again and redrawn.
void Refresh(ITEM_NODE *node) {
  // NULL is accepted so that callers can pass a lookup's result directly. The strings are reloaded
  // and the state raised before the states are processed, as the last call is the one that acts on
  // them.
  if (node == nullptr) return;
  RefreshNodeStrings(node);
  RaiseNodeState(node, kNodeStateEditData);
  ProcessNodeStates(node);
}

// Each language takes the source's own text, so the status reads right after a later language change.
void SetStringFromEngineText(UINT16 target, UINT16 source) {
  CopyStringInAllLanguages(kEngineHiiHandleValue, target, source);
}

// Replaces the value of an attribute the node already carries, or appends it.
void SetNodeAttribute(ITEM_NODE *node, UINT32 id, UINT16 length, const void *value) {
  // The length must not exceed the node's value field, since the copy below has no bound of its
  // own.
  for (ATTRIBUTE_NODE *at = node->Attributes; at != nullptr && at->Id != kAttributeEnd; at = at->Next) {
    if (at->Id != id) continue;
    // Cleared first so that a shorter value leaves no bytes of a longer earlier one behind it.
    std::memset(at->Value, 0, sizeof(at->Value));
    std::memcpy(at->Value, value, length);
    at->Length = length;
    return;
  }
  AppendAttributeRecord(&node->Attributes, id, length, value);
}

// --- Front-end nodes of the panels --------------------------------------------------------------

ITEM_NODE *NewPanelNode(ITEM_NODE *parent, UINT32 controlType, UINT32 key, UINT32 kind, UINTN recordSize) {
  // The node belongs to the parent's tree as soon as it is returned, so a caller that gives up
  // halfway has nothing to free.
  ITEM_NODE *node = NewFrontEndNode(kind, recordSize, controlType, key);
  if (node != nullptr) AppendChildNode(parent, node);
  return node;
}

ITEM_NODE *NewTextNode(ITEM_NODE *parent, UINT32 key, UINT16 stringId) {
  ITEM_NODE *node = NewPanelNode(parent, kWidgetStaticText, key, ITEM_KIND_TEXT, sizeof(TEXT_ITEM_DATA));
  if (node == nullptr) return nullptr;
  static_cast<TEXT_ITEM_DATA *>(NodeDescriptor(node)->Data)->StringId = stringId;
  node->DisplayStyle = DISPLAY_STYLE_TEXT;
  node->EditStyle = EDIT_STYLE_PLAIN;
  return node;
}

// Widgets go first, while the node is still whole; then the node is unlinked, so that the parent
// holds no pointer to it when it is freed.
void FreePanelNode(ITEM_NODE *parent, ITEM_NODE *node) {
  DetachItemWidgets(node);
  RemoveChildNode(parent, node);
  FreeBuiltLayoutTree(node);
}

// The speed text's string id is the only link from a built row back to its table entry.
const QV_FAN_ENTRY *FanEntryBySpeedText(UINT16 valueId) {
  for (const QV_FAN_ENTRY &entry : kQvFanTable) {
    if (entry.ValueId == valueId) return &entry;
  }
  return nullptr;
}

// Also the bounds check for the array of kept speeds, which is indexed by readout minus the first
// fan readout. Test it before indexing.
bool IsFanReadout(UINT32 readout) {
  return readout >= kFirstFanReadout && readout <= kLastFanReadout;
}

// The board's number is compared at its full 64 bits before it is narrowed: 4 gives four rows, 9
// gives the table's seven.
UINTN FanRowCount() {
  const UINT64 rows = gBoardInfoProvider.QvFanRows;
  return rows < kQvFanTableSize ? static_cast<UINTN>(rows) : kQvFanTableSize;
}

// --- The temperature history ------------------------------------------------------------------

void AppendTemperature(UINT64 degrees) {
  CLineChart *chart = NodeWidget<CLineChart>(kQvKeyTemperatureChart);
  if (chart == nullptr) return;
  std::span<UINT16> values = chart->Values();
  // Leaving here on an empty array also keeps the point count minus one below from wrapping round.
  if (values.empty()) return;
  const UINT32 points = chart->PointCount();
  const auto value = static_cast<UINT16>(degrees > 0xFFFF ? 0xFFFF : degrees);
  // The first reading fills the history, so the chart shows a level line at once, not one point.
  if (!gPanels.HistoryStarted) {
    for (UINT32 i = 0; i < points; ++i) values[i] = value;
    gPanels.HistoryStarted = true;
  }
  // The oldest reading drops out on the left: 40, 41, 42 with a new 45 becomes 41, 42, 45. The
  // ranges overlap, hence memmove.
  std::memmove(values.data(), values.data() + 1, (points - 1) * sizeof(UINT16));
  values[points - 1] = value;
  chart->GetElement()->MarkDirty();
}

// --- The fan chart ------------------------------------------------------------------------------

// The chart keeps a curve's points in its two arrays: x in the temperatures, y in the duties.
void CurveToPlot(FAN_CURVE *curve) {
  // Works in place and replaces temperatures and duties by pixels. Use it once on a fresh copy; a
  // second run would treat pixels as temperatures and duties.
  const FAN_CHART_POINTS points = CurveToChartPixels(*curve, kFanPlotWidth, kFanPlotHeight);
  for (UINTN i = 0; i < kFanCurvePoints; ++i) {
    curve->Temperature[i] = static_cast<UINT32>(points.X[i]);
    curve->Duty[i] = static_cast<UINT32>(points.Y[i]);
  }
}

// A pool copy of the CPU fan's live record in plot pixels; NULL when the pool is exhausted.
FAN_RECORD *ConvertedCpuFanRecord() {
  // The caller owns the copy. All five curves are converted in it, while the live fan record keeps
  // its real temperatures and duties.
  auto *copy = static_cast<FAN_RECORD *>(EfiLibAllocateZeroPool(sizeof(FAN_RECORD)));
  if (copy == nullptr) return nullptr;
  *copy = gFanRecords[0];
  for (FAN_CURVE *curve : {&copy->Standard, &copy->Turbo, &copy->Silent, &copy->FullSpeed, &copy->Manual}) {
    CurveToPlot(curve);
  }
  return copy;
}

// --- K.R.T.P. -------------------------------------------------------------------------------------

MEMORY_INFO_PROTOCOL *MemoryInfo() {
  return static_cast<MEMORY_INFO_PROTOCOL *>(GetMemoryInfoProtocol());
}

// A missing interface (or one without the operation) carries no profile.
UINT8 ProfilesPresent(MEMORY_INFO_PROTOCOL *memory) {
  if (memory == nullptr || memory->ProfilesPresent == nullptr) return kMemoryProfilesNone;
  return memory->ProfilesPresent() & kMemoryProfilesBoth;
}

// The driver's selection as an option index: 255, a failed read or an index past the profiles
// is "Disabled", the last option.
UINT16 SelectedOption(MEMORY_INFO_PROTOCOL *memory, UINT16 count) {
  // The count includes "Disabled" and so must be at least 1, which KrtpOptionsFor ensures. With
  // three options, 0 and 1 pass through, and 2 or 255 both become 2.
  const UINT16 disabled = static_cast<UINT16>(count - 1);
  if (memory == nullptr || memory->GetSelection == nullptr) return disabled;
  UINT8 selection = kMemoryProfileDisabled;
  if (EFI_ERROR(memory->GetSelection(&selection)) || selection >= disabled) return disabled;
  return selection;
}

CHOICE_ITEM_DATA *KrtpRecord() {
  ITEM_NODE *node = PageNode(kQvKeyKrtpDropDown);
  ITEM_DESCRIPTOR *descriptor = node != nullptr ? NodeDescriptor(node) : nullptr;
  return descriptor != nullptr ? static_cast<CHOICE_ITEM_DATA *>(descriptor->Data) : nullptr;
}

// The options anew from the driver; the selection is kept inside them.
UINT16 RefreshKrtpOptions(CHOICE_ITEM_DATA *record, MEMORY_INFO_PROTOCOL *memory) {
  // The record points into the panel state instead of holding its own list, so refilling the array
  // changes the drop-down's options at once. If three options shrink to one, a selection of 2 is
  // pulled back to 0.
  const UINT16 count = KrtpOptionsFor(ProfilesPresent(memory), gPanels.KrtpOptions);
  record->StringIds = gPanels.KrtpOptions;
  record->Count = count;
  if (record->Selected >= count) record->Selected = static_cast<UINT16>(count - 1);
  return count;
}

// String 335 from the driver's description: a bounded copy of a field that need not end.
void ShowKrtpDescription(MEMORY_INFO_PROTOCOL *memory) {
  // One element longer than the driver's field and zeroed, so the text is terminated even when the
  // field is full.
  CHAR16 text[kMemoryProfileDescriptionChars + 1] = {};
  for (UINTN i = 0; memory != nullptr && i < kMemoryProfileDescriptionChars && memory->Description[i] != 0; ++i) {
    text[i] = memory->Description[i];
  }
  // An empty or "Disabled" description is replaced by the engine's own string, which exists per
  // language. Other driver text is written alike into all languages.
  if (text[0] == 0 || StrCmp(text, u"Disabled") == 0) {
    SetStringFromEngineText(kStrKrtpStatus, kStrDisabled);
    return;
  }
  FormatStringInAllLanguages(kEngineHiiHandleValue, kStrKrtpStatus, u"%s", text);
}

// --- Tuning profile ---------------------------------------------------------------------------------

bool PlatformSkipsFirstProfile() {
  UINT8 id = 0, flag = 0;
  // The function is a weak symbol, so its address is tested before the call. If it is absent or
  // fails, the answer rests on the CPU test below, which is guarded in the same way.
  const bool platform3 =
      &GetPlatformId != nullptr && !EFI_ERROR(GetPlatformId(&id, &flag)) && id == kPlatformSkipsFirst;
  return platform3 || (&IsCpuFamily17Model8 != nullptr && IsCpuFamily17Model8());
}

// Setting the pending profile makes ShowTuningProfile keep this choice instead of reading the
// board's value over it. The board is told nothing until CommitTuningProfile.
void ChooseProfile(ITEM_DESCRIPTOR *item, UINT8 profile) {
  gFocusItem = item;
  gPanels.CurrentProfile = profile;
  gPanels.PendingProfile = profile;
  ShowTuningProfile();
}

// All four fill states get the profile's colour, so focus or hover does not change it. The node's
// attributes are set before they are applied to the widget, which takes its colours from them.
void ShowProfileButton(const QV_TUNING_PROFILE &profile) {
  ITEM_NODE *button = PageNode(kQvKeyProfileButton);
  ITEM_DESCRIPTOR *descriptor = button != nullptr ? NodeDescriptor(button) : nullptr;
  if (descriptor == nullptr || descriptor->Data == nullptr) return;
  static_cast<ACTION_ITEM_DATA *>(descriptor->Data)->StringId = profile.NameId;
  for (UINT32 id : {ATTR_FILL_COLOR, ATTR_FILL_COLOR_FOCUSED, ATTR_FILL_COLOR_HOVERED, ATTR_FILL_COLOR_DISABLED}) {
    SetNodeAttribute(button, id, sizeof(profile.Colour), &profile.Colour);
  }
  if (button->Widget != nullptr) button->Widget->ApplyAttributes(button->Attributes);
  Refresh(button);
}

// The node's attribute is changed even without a widget, so the node still carries the right
// picture. For a reveal, the old picture must be in the icon's previous image before the animation
// starts; a previous id of 0 means there is none.
void ShowProfileIcon(UINT32 key, UINT16 previousId, UINT16 id, bool reveal) {
  ITEM_NODE *node = PageNode(key);
  if (node == nullptr) return;
  SetNodeAttribute(node, ATTR_IMAGE_ID_NORMAL, sizeof(id), &id);
  auto *icon = static_cast<CIconButton *>(node->Widget);
  if (icon == nullptr) return;
  if (reveal && previousId != 0) icon->Previous()->SetImageById(gGuiImageSetGuid, previousId);
  icon->SetImageId(id);
  if (reveal) {
    icon->StartRevealAnimation();
  } else {
    icon->GetElement()->MarkDirty();
  }
}

// --- Boot priority ----------------------------------------------------------------------------------

UINT32 DeviceClassOf(UINT16 option) {
  return &BootOptionDeviceClass != nullptr ? BootOptionDeviceClass(option) : kDefaultDeviceClass;
}

// Leaves out the empty marker, numbers for which no boot option is found, and options that carry
// the hidden flag.
bool IsListedOption(UINT16 number) {
  if (number == kNoOption) return false;
  const BOOT_OPTION_INFO *option = FindBootOption(number);
  return option != nullptr && (option->Attributes & kLoadOptionHiddenFlag) == 0;
}

// In boot rows the record's string id field holds the boot option number, not a string, so this
// compares option numbers.
bool HasRowFor(const ITEM_NODE *list, UINT16 number) {
  for (const ITEM_NODE *row = list->FirstChild; row != nullptr; row = row->Next) {
    const auto *record = static_cast<const ACTION_ITEM_DATA *>(NodeDescriptor(row)->Data);
    if (record != nullptr && record->StringId == number) return true;
  }
  return false;
}

// Gives the option number stored in the row's string id field.
UINT16 RowOption(const ITEM_NODE *row) {
  const ITEM_DESCRIPTOR *descriptor = NodeDescriptor(row);
  const auto *record = descriptor != nullptr ? static_cast<const ACTION_ITEM_DATA *>(descriptor->Data) : nullptr;
  return record != nullptr ? static_cast<UINT16>(record->StringId) : kNoOption;
}

// The engine variable "BootOrder" of the global variable GUID; false when the list has none.
bool FindBootOrderVariable(UINT32 *index) {
  // The index is written only on success. GUID and name must both match, since a UEFI variable is
  // identified by the pair and the same name may exist under another GUID.
  const UINT32 count = GetVariableCount();
  for (UINT32 i = 0; i < count; ++i) {
    const VARIABLE_INFO *record = GetVariableInfo(i);
    if (record == nullptr) continue;
    const EFI_GUID guid = RecordGuid(record);
    if (!(guid == gEfiGlobalVariableGuid)) continue;
    VariableName name(record);
    if (StrCmp(name.Text(), u"BootOrder") != 0) continue;
    *index = i;
    return true;
  }
  return false;
}

// Each part is skipped when its node or element does not exist, so this can run on a page that is
// only partly shown.
void ApplyLowerLayout(const LowerLayout &layout) {
  if (ITEM_NODE *tuning = PageNode(kQvKeyTuningArea); tuning != nullptr && NodeElement(tuning) != nullptr) {
    CElement *area = NodeElement(tuning);
    // Visibility and pointer input change together with the height: in the expanded layout the
    // boot area moves up to y 0, into the place of the tuning area, which must neither draw nor
    // take clicks there.
    area->SetVisible(layout.TuningShown);
    area->SetAcceptsPointer(layout.TuningShown);
    area->SetNoParentRelayout(!layout.TuningShown);
    area->SetHeight(layout.TuningHeight);
  }
  if (ITEM_NODE *boot = PageNode(kQvKeyBootArea); boot != nullptr && NodeElement(boot) != nullptr) {
    NodeElement(boot)->SetY(layout.BootAreaY);
    NodeElement(boot)->SetHeight(layout.BootAreaHeight);
  }
  if (auto *list = NodeWidget<CDragListContainer>(kQvKeyBootList)) {
    list->GetElement()->SetHeight(layout.ListHeight);
    // The scroll position belonged to the old height, so the list starts again from the top.
    list->ResetScroll();
  }
  if (gQvModePageRoot != nullptr && NodeElement(gQvModePageRoot) != nullptr) {
    // The whole page is redrawn, because both areas change their extent and uncover background.
    CCompositor::Instance().Invalidate(NodeElement(gQvModePageRoot));
  }
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Rules.

UINT8 NextTuningProfile(UINT8 current, UINT8 count, bool skipsFirst) {
  // The arrows step through all profiles but the last one of the count. With a count of 4 they go
  // 0, 1, 2, 0; when the first is skipped, 1, 2, 1.
  if (count < 2) return 0;
  const UINT8 next = current + 2 < count ? static_cast<UINT8>(current + 1) : 0;
  return next == 0 && skipsFirst ? 1 : next;
}

// The mirror of NextTuningProfile: with a count of 4 it goes 2, 1, 0, 2, or 2, 1, 2 when the first
// is skipped. From the last profile, 3, it steps into the cycle at 2.
UINT8 PreviousTuningProfile(UINT8 current, UINT8 count, bool skipsFirst) {
  if (count < 2) return 0;
  if (current == 0 || (skipsFirst && current == 1)) return static_cast<UINT8>(count - 2);
  return static_cast<UINT8>(current - 1);
}

// Compares how often each number occurs, so duplicates count: {1, 2, 2} against {1, 1, 2} fails at
// the 1, found once and twice. As both arrays have the same length, checking the numbers of one
// side is enough. Both must hold at least that many entries.
bool IsReorderingOf(const UINT16 *order, const UINT16 *other, UINTN count) {
  for (UINTN i = 0; i < count; ++i) {
    UINTN inOrder = 0, inOther = 0;
    for (UINTN k = 0; k < count; ++k) {
      inOrder += order[k] == order[i] ? 1 : 0;
      inOther += other[k] == order[i] ? 1 : 0;
    }
    if (inOrder != inOther) return false;
  }
  return true;
}

// "Disabled" is added in every case and comes last, so the result is 1 to 3 and the count minus
// one is its index. Both profiles give 408, 409, 411; only the second gives 409, 411; none gives
// 411.
UINT16 KrtpOptionsFor(UINT8 present, UINT16 ids[3]) {
  UINT16 count = 0;
  if ((present & kMemoryProfileOne) != 0) ids[count++] = kStrProfileOne;
  if ((present & kMemoryProfileTwo) != 0) ids[count++] = kStrProfileTwo;
  ids[count++] = kStrDisabled;
  return count;
}

QvPanelState &QvPanels() {
  return gPanels;
}

// Restores the defaults of the state only. The fan chart's record lies outside it and is freed by
// ReleaseQvPanels.
void ResetQvPanels() {
  gPanels = QvPanelState();
}

// The provider's outputs start from the values already held, so without a provider function the
// state stays as it was, apart from the limits. A count of 6 is cut to 4, and a current profile of
// 7 then becomes 3; a count of 0 gives profile 0.
void ReadTuningProfile() {
  UINT8 current = gPanels.CurrentProfile;
  UINT8 count = gPanels.ProfileCount;
  if (gBoardInfoProvider.GetTuningProfile != nullptr) gBoardInfoProvider.GetTuningProfile(&current, &count);
  if (count > kQvTuningProfileCount) count = kQvTuningProfileCount;
  if (count != 0 && current >= count) current = static_cast<UINT8>(count - 1);
  gPanels.ProfileCount = count;
  gPanels.CurrentProfile = count != 0 ? current : 0;
}

// ---------------------------------------------------------------------------------------------
// Sensors and fans.

void RefreshQvSensors(ITEM_DESCRIPTOR *descriptor) {
  // Each call reads a single table entry and remembers where to go on, which spreads the sensor
  // reads over many ticks. Descriptors other than the temperature chart's are ignored.
  ITEM_NODE *chart = PageNode(kQvKeyTemperatureChart);
  if (descriptor == nullptr || chart == nullptr || NodeDescriptor(chart) != descriptor) return;
  if (gPanels.SensorPosition >= kSensorPositions) gPanels.SensorPosition = 0;
  const UINT32 position = gPanels.SensorPosition;
  const QV_FAN_ENTRY &entry = kQvFanTable[position];
  CHAR16 *text = nullptr;
  UINT64 raw = 0;
  GetReadoutText(entry.Readout, &text, &raw);
  // With no text the string and the kept speed retain their last values.
  if (text != nullptr) {
    FormatStringInAllLanguages(kEngineHiiHandleValue, entry.ValueId, u"%s", text);
    if (IsFanReadout(entry.Readout)) gPanels.FanSpeeds[entry.Readout - kFirstFanReadout] = raw;
    // The text is this function's to free. It is also set to NULL because the same variable is
    // tested again after the CPU temperature's read.
    FreePoolAndNull(&text);
  }
  Refresh(PageNode(kQvKeyFanRows));
  Refresh(PageNode(kQvKeyTemperatureRow));
  Refresh(PageNode(kQvKeyVoltageRow));
  // Only at the last entry are the speeds of a whole pass known, so the fan pictures, the history
  // and the CPU temperature text are updated here.
  if (position + 1 == kSensorPositions) {
    UpdateFanAnimations(true);
    UINT64 degrees = 0;
    ReadSensor(kBoardSensorCpuTemp, &degrees);
    AppendTemperature(degrees);
    GetReadoutText(kReadoutCpuTemp, &text, nullptr);
    if (text != nullptr) {
      FormatStringInAllLanguages(kEngineHiiHandleValue, kStrTemperature, u"%s", text);
      FreePoolAndNull(&text);
    }
    Refresh(PageNode(kQvKeyTemperatureValue));
  }
  gPanels.SensorPosition = position + 1;
}

// Starting from position 0, seven calls make exactly one pass and so add one point to the history.
void RefreshAllQvSensors() {
  ITEM_NODE *chart = PageNode(kQvKeyTemperatureChart);
  if (chart == nullptr) return;
  gPanels.SensorPosition = 0;
  for (UINT32 i = 0; i < kSensorPositions; ++i) RefreshQvSensors(NodeDescriptor(chart));
}

void RefreshQvSensorsHandler(ITEM_DESCRIPTOR *descriptor, void *) {
  RefreshQvSensors(descriptor);
}

// UpdateFanAnimations relies on the children being icon, name and speed, in this order. Each call
// appends rows, so run it once per built page.
void BuildQvFanRows() {
  ITEM_NODE *holder = PageNode(kQvKeyFanRows);
  if (holder == nullptr) return;
  const UINTN rows = FanRowCount();
  for (UINTN i = 0; i < rows; ++i) {
    ITEM_NODE *row = NewPanelNode(holder, kWidgetFlowContainer, kQvKeyFanRow, ITEM_KIND_TEXT, sizeof(TEXT_ITEM_DATA));
    if (row == nullptr) break;
    if (NewPanelNode(row, kWidgetAnimatedImage, kQvKeyFanIcon, ITEM_KIND_TEXT, sizeof(TEXT_ITEM_DATA)) == nullptr ||
        NewTextNode(row, kQvKeyFanName, kQvFanTable[i].LabelId) == nullptr ||
        NewTextNode(row, kQvKeyFanSpeed, kQvFanTable[i].ValueId) == nullptr) {
      break;
    }
  }
  // Runs after an allocation failure too, so the rows made up to then still get their attributes.
  BindNodeAttributes(holder, QvModeAttributes());
}

void UpdateFanAnimations(bool run) {
  ITEM_NODE *holder = PageNode(kQvKeyFanRows);
  for (ITEM_NODE *row = holder != nullptr ? holder->FirstChild : nullptr; row != nullptr; row = row->Next) {
    ITEM_NODE *iconNode = row->FirstChild;
    // The speed text is the third child; a row that was left incomplete is passed over.
    ITEM_NODE *speedNode = iconNode != nullptr && iconNode->Next != nullptr ? iconNode->Next->Next : nullptr;
    if (speedNode == nullptr || iconNode->Widget == nullptr) continue;
    const auto *text = static_cast<const TEXT_ITEM_DATA *>(NodeDescriptor(speedNode)->Data);
    const QV_FAN_ENTRY *entry = text != nullptr ? FanEntryBySpeedText(text->StringId) : nullptr;
    if (entry == nullptr || !IsFanReadout(entry->Readout)) continue;
    auto *icon = static_cast<CAnimatedImage *>(iconNode->Widget);
    const UINT64 speed = gPanels.FanSpeeds[entry->Readout - kFirstFanReadout];
    // The pump is shown as a still picture whatever its speed.
    if (entry->Readout == kReadoutPump) {
      icon->SetRunning(false);
      icon->stillImageId = gui_images::kPump;
    } else if (speed != 0 && run) {
      // The still picture is cleared before the animation is started. With run false, a turning
      // fan is halted without getting the stopped picture, which is kept for speed 0.
      icon->stillImageId = 0;
      icon->SetSpeed(speed < kSlowFanRpm ? kFanSeriesSlow : kFanSeriesFast);
      icon->SetRunning(true);
    } else {
      icon->SetRunning(false);
      if (speed == 0) icon->stillImageId = gui_images::kFanStopped;
    }
    icon->GetElement()->MarkDirty();
  }
}

void SetQvFanChartAttributes() {
  ITEM_NODE *chart = PageNode(kQvKeyFanChart);
  if (chart == nullptr) return;
  const UINT64 setup = reinterpret_cast<UINTN>(kFanChartSetup);
  SetNodeAttribute(chart, ATTR_CHART_SETUP, sizeof(setup), &setup);
  FAN_RECORD *record = ConvertedCpuFanRecord();
  if (record == nullptr) return;  // the chart keeps the curve it has
  const UINT64 address = reinterpret_cast<UINTN>(record);
  SetNodeAttribute(chart, ATTR_FAN_TABLE, sizeof(address), &address);
  // The old record is freed only after the attribute points at the new one, so the node never
  // holds the address of freed memory.
  FreePoolAndNull(&gFanChartRecord);
  gFanChartRecord = record;
  if (chart->Widget != nullptr) chart->Widget->ApplyAttributes(chart->Attributes);
}

void RefreshQvFanChart() {
  // Without the QV page (not built in this run) there is no chart to keep a copy for.
  if (PageNode(kQvKeyFanChart) == nullptr) return;
  auto *chart = NodeWidget<CLineChart>(kQvKeyFanChart);
  FAN_RECORD *record = ConvertedCpuFanRecord();
  if (record == nullptr) return;
  static_assert(sizeof(FAN_RECORD) == kFanTableBytes);
  if (chart != nullptr) {
    // The chart keeps its own table, so the new points are copied into it directly, without
    // applying the attributes again. The size check above keeps this copy within the record.
    std::memcpy(chart->FanTable(), record, kFanTableBytes);
    chart->GetElement()->MarkDirty();
  }
  if (ITEM_NODE *node = PageNode(kQvKeyFanChart)) {
    const UINT64 address = reinterpret_cast<UINTN>(record);
    SetNodeAttribute(node, ATTR_FAN_TABLE, sizeof(address), &address);
  }
  FreePoolAndNull(&gFanChartRecord);
  gFanChartRecord = record;
}

// ---------------------------------------------------------------------------------------------
// Tuning profile.

void ShowTuningProfile() {
  // The board is asked only while no profile is pending, which is the first showing. Later calls
  // draw the chosen profile, or return if it is already on the screen.
  if (gPanels.PendingProfile == kNoPendingProfile) {
    ReadTuningProfile();
    gPanels.PendingProfile = gPanels.CurrentProfile;
  } else if (gPanels.CurrentProfile == gPanels.LastShownProfile) {
    return;
  }
  const UINT8 current = gPanels.CurrentProfile < kQvTuningProfileCount ? gPanels.CurrentProfile : 0;
  const QV_TUNING_PROFILE &profile = kQvTuningProfiles[current];
  // Before the first showing the last profile lies outside the table, so there is no old picture
  // to reveal from and the icons are set at once.
  const bool reveal = gPanels.LastShownProfile < kQvTuningProfileCount;
  const QV_TUNING_PROFILE *last = reveal ? &kQvTuningProfiles[gPanels.LastShownProfile] : nullptr;
  ShowProfileButton(profile);
  ShowProfileIcon(kQvKeyTuningIconBig, last != nullptr ? last->BigIconId : 0, profile.BigIconId, reveal);
  ShowProfileIcon(kQvKeyTuningIconSmall, last != nullptr ? last->SmallIconId : 0, profile.SmallIconId, reveal);
  gPanels.LastShownProfile = current;
  Refresh(PageNode(kQvKeyTuningIconBig));
  Refresh(PageNode(kQvKeyTuningIconSmall));
}

void QvNextProfileHandler(ITEM_DESCRIPTOR *item, void *value) {
  if (value != nullptr) return;  // pointer notices are no presses
  ChooseProfile(item, NextTuningProfile(gPanels.CurrentProfile, gPanels.ProfileCount, PlatformSkipsFirstProfile()));
}

void QvPreviousProfileHandler(ITEM_DESCRIPTOR *item, void *value) {
  if (value != nullptr) return;
  ChooseProfile(item, PreviousTuningProfile(gPanels.CurrentProfile, gPanels.ProfileCount, PlatformSkipsFirstProfile()));
}

// Sends the current profile whether or not the arrows were used. With a count of 0, or no function
// to take it, nothing is sent.
void CommitTuningProfile() {
  if (gPanels.ProfileCount == 0 || gBoardInfoProvider.SetTuningProfile == nullptr) return;
  gBoardInfoProvider.SetTuningProfile(gPanels.CurrentProfile);
}

// ---------------------------------------------------------------------------------------------
// K.R.T.P.

void FillKrtpRecord(CHOICE_ITEM_DATA *record) {
  // Fills the record without touching the status string, unlike RefreshKrtpDropDown. When no
  // profile is present, "Disabled" is the single option, hence index 0.
  if (record == nullptr) return;
  MEMORY_INFO_PROTOCOL *memory = MemoryInfo();
  const UINT16 count = RefreshKrtpOptions(record, memory);
  record->Selected = ProfilesPresent(memory) == kMemoryProfilesNone ? 0 : SelectedOption(memory, count);
  record->TitleId = gPanels.KrtpOptions[record->Selected];
}

// Forcing "Disabled" changes only what is shown; the driver's selection is not written. Nothing is
// redrawn here either, so the caller has to refresh the page.
void RefreshKrtpDropDown(bool forceDisabled) {
  CHOICE_ITEM_DATA *record = KrtpRecord();
  if (record == nullptr) return;
  MEMORY_INFO_PROTOCOL *memory = MemoryInfo();
  const UINT16 count = RefreshKrtpOptions(record, memory);
  const UINT16 disabled = static_cast<UINT16>(count - 1);
  if (forceDisabled || ProfilesPresent(memory) == kMemoryProfilesNone) {
    SetStringFromEngineText(kStrKrtpStatus, kStrDisabled);
    record->Selected = disabled;
  } else {
    record->Selected = SelectedOption(memory, count);
    if (record->Selected == disabled) {
      SetStringFromEngineText(kStrKrtpStatus, kStrDisabled);
    } else {
      ShowKrtpDescription(memory);
    }
  }
  record->TitleId = gPanels.KrtpOptions[record->Selected];
}

void QvKrtpChosenHandler(ITEM_DESCRIPTOR *item, void *) {
  auto *record = item != nullptr ? static_cast<CHOICE_ITEM_DATA *>(item->Data) : nullptr;
  if (record == nullptr) return;
  MEMORY_INFO_PROTOCOL *memory = MemoryInfo();
  // The choice goes to the driver before the options and the description are read back, so that
  // the status can follow the new selection.
  if (memory != nullptr && memory->SetSelection != nullptr) memory->SetSelection(static_cast<UINT8>(record->Selected));
  const UINT16 count = RefreshKrtpOptions(record, memory);
  if (record->Selected == count - 1 || ProfilesPresent(memory) == kMemoryProfilesNone) {
    SetStringFromEngineText(kStrKrtpStatus, kStrDisabled);
  } else {
    ShowKrtpDescription(memory);
  }
  record->TitleId = gPanels.KrtpOptions[record->Selected];
  Refresh(gQvModePageRoot);
}

// ---------------------------------------------------------------------------------------------
// Boot priority.

void BuildBootPriorityList() {
  ITEM_NODE *list = PageNode(kQvKeyBootList);
  // The boot order is read by its fixed place in the variable cache, so the cache must reach that
  // far.
  if (list == nullptr || GetVariableCount() <= kVarBootOrder) return;
  UINTN size = 0;
  auto *order = static_cast<UINT16 *>(CopyCachedVariable(kVarBootOrder, &size));
  if (order == nullptr) return;
  const UINTN count = size / sizeof(UINT16);
  UINTN rows = 0;
  // Entries that are left out do not use up a place; only rows made in this call count towards the
  // ten. The list should therefore be empty at the start, as after FreeBootPriorityItems.
  for (UINTN i = 0; i < count && rows < kMaxBootRows; ++i) {
    const UINT16 number = order[i];
    // A number listed twice gets one row: the drag list puts each row's option in one place.
    if (!IsListedOption(number) || HasRowFor(list, number)) continue;
    ITEM_NODE *row = NewPanelNode(list, kWidgetButton, kQvKeyBootRowBase + DeviceClassOf(number),
                                  ITEM_KIND_BOOT_PRIORITY, kBootRowRecordSize);
    if (row == nullptr) break;
    // The option number is kept in the string id field, where HasRowFor and RowOption look for it.
    static_cast<ACTION_ITEM_DATA *>(NodeDescriptor(row)->Data)->StringId = number;
    row->DisplayStyle = DISPLAY_STYLE_TEXT;
    row->EditStyle = EDIT_STYLE_PLAIN;
    row->Interactive = 1;
    ++rows;
  }
  // The list keeps only numbers, so the pool copy of the variable can go here, also after a row
  // could not be made.
  VornPoolFree(order);
  BindNodeAttributes(list, QvModeAttributes());
  RaiseNodeState(list, kNodeStateRecreate);
}

// Takes the first child until none is left, which works because FreePanelNode unlinks each node
// before it frees it.
void FreeBootPriorityItems(ITEM_NODE *list) {
  while (list != nullptr && list->FirstChild != nullptr) FreePanelNode(list, list->FirstChild);
}

void WriteBootOrderToCache() {
  if (gWorkingBootOrder == nullptr || gWorkingBootOrderCount == 0) return;
  UINT32 index = 0;
  if (!FindBootOrderVariable(&index)) return;
  const VARIABLE_CACHE_ENTRY *entry = VariableCacheEntry(gVariableCache, index);
  const UINTN bytes = gWorkingBootOrderCount * sizeof(UINT16);
  // The order is written over the cached bytes, so both must have the same size: five options need
  // an entry of exactly 10 bytes. Otherwise the working order is kept and nothing is written.
  if (entry == nullptr || entry->Size != bytes) return;
  // The bytes go in as they are: a question's write would read them as one boot-order edit.
  if (EFI_ERROR(
          CopyCacheBytes(kCacheWrite, gVariableCache, index, 0, bytes, reinterpret_cast<UINT8 *>(gWorkingBootOrder)))) {
    return;
  }
  // Set only after the write succeeded, so a failed copy does not mark the setup as changed.
  gSetupModified = TRUE;
  // Once in the cache the dragged order is spent: a later F10 or leave must not copy it over
  // what was edited meanwhile in Advanced Mode.
  FreePoolAndNull(&gWorkingBootOrder);
  gWorkingBootOrderCount = 0;
}

// The drag list reports the whole order, options without a row included; the working copy takes
// all of it when it is a reordering of the same options, so that no number is lost or doubled.
void QvBootListHandler(ITEM_DESCRIPTOR *item, void *) {
  gFocusItem = item;
  auto *list = NodeWidget<CDragListContainer>(kQvKeyBootList);
  if (list == nullptr || list->Order() == nullptr || gWorkingBootOrder == nullptr) return;
  if (list->OrderCount() != gWorkingBootOrderCount) return;
  const VARIABLE_CACHE_ENTRY *entry = VariableCacheEntry(gVariableCache, kVarBootOrder);
  if (entry == nullptr || entry->Size != gWorkingBootOrderCount * sizeof(UINT16)) return;
  const auto *cached = reinterpret_cast<const UINT16 *>(entry->Buffer);
  // Checked against the cached order, not the working one, so the list must still hold the same
  // options as the cache. The two size tests above make the comparison and the copy stay within
  // their buffers.
  if (!IsReorderingOf(list->Order(), cached, gWorkingBootOrderCount)) return;
  std::memcpy(gWorkingBootOrder, list->Order(), gWorkingBootOrderCount * sizeof(UINT16));
}

void QvSwitchAllHandler(ITEM_DESCRIPTOR *item, void *value) {
  if (value != nullptr) return;
  gPanels.SwitchAll = !gPanels.SwitchAll;
  ApplyLowerLayout(gPanels.SwitchAll ? kExpandedLayout : kNormalLayout);
  gFocusItem = item;
}

void QvBootMenuHandler(ITEM_DESCRIPTOR *, void *value) {
  if (value != nullptr) return;
  // The pop-up is a weak symbol; without it the press does nothing.
  if (&OpenBootMenuPopup != nullptr) OpenBootMenuPopup();
}

// ---------------------------------------------------------------------------------------------
// Page life.

void RefreshQvModeAfterDefaults() {
  // Dropped first, so that an order dragged before the defaults were loaded cannot be written over
  // them by a later save.
  FreePoolAndNull(&gWorkingBootOrder);
  gWorkingBootOrderCount = 0;
  RefreshKrtpDropDown(false);
  CheckOcProfile();
  // Called explicitly because ShowTuningProfile does not ask the board again once a profile is
  // pending.
  ReadTuningProfile();
  ShowTuningProfile();
  // The old rows must go before the list is built again: they would keep their old places, and
  // their options would count as already listed.
  FreeBootPriorityItems(PageNode(kQvKeyBootList));
  BuildBootPriorityList();
  if (gQvModePageRoot == nullptr) return;
  RaiseNodeState(gQvModePageRoot, kNodeStateEditData);
  // Creates the widgets that AttachQvPanelWidgets then looks for, so these two calls cannot change
  // places.
  ShowItemTree(gQvModePageRoot, gFocusItem);
  AttachQvPanelWidgets();
}

void AttachQvPanelWidgets() {
  // The timer id doubles as the running flag, so a repeated call does not start a second timer.
  if (auto *chart = NodeWidget<CLineChart>(kQvKeyTemperatureChart); chart != nullptr && chart->TimerId() == 0) {
    if (!chart->StartTimer(static_cast<INT32>(kChartTickPeriod))) chart->SetTimerId(0);  // none free: no tick
  }
  ITEM_NODE *list = PageNode(kQvKeyBootList);
  auto *widget = list != nullptr ? static_cast<CDragListContainer *>(list->Widget) : nullptr;
  if (widget == nullptr) return;
  for (ITEM_NODE *row = list->FirstChild; row != nullptr; row = row->Next) {
    // Tells the drag list which boot option each row element stands for. A row without an element
    // is passed over.
    if (CElement *element = NodeElement(row)) widget->SetRowOption(element, RowOption(row));
  }
  widget->ResetScroll();
  // Applied last, so that the page comes back in the layout the user had chosen.
  ApplyLowerLayout(gPanels.SwitchAll ? kExpandedLayout : kNormalLayout);
}

// The chart's tick stops while the page is hidden: the item event handler would hand a hidden
// chart's ticks to the Advanced frame's monitor, which would then run at twice its pace.
void StopQvPanelTimers() {
  auto *chart = NodeWidget<CLineChart>(kQvKeyTemperatureChart);
  if (chart == nullptr || chart->TimerId() == 0) return;
  const UINT32 id = chart->TimerId();
  CTimerService &timers = CTimerService::Instance();
  // Without the marker bit the id is the slot's index: the bit plus 3 means slot 3. The slot is
  // switched off only if the index is in range and it still belongs to this chart, so a timer of
  // another object is left running.
  const UINT32 index = id & ~kCallbackTimerIdBit;
  if ((id & kCallbackTimerIdBit) != 0 && index < CTimerService::kCallbackTimers &&
      timers.callbackTimers[index].object == chart->TimerClient()) {
    timers.callbackTimers[index].active = false;
  }
  // An id of 0 lets AttachQvPanelWidgets start the tick again when the page returns.
  chart->SetTimerId(0);
}

// The fan chart node's attribute may still hold the address of this record, so its attributes must
// not be applied again afterwards unless a new record has been set.
void ReleaseQvPanels() {
  FreePoolAndNull(&gFanChartRecord);
}
