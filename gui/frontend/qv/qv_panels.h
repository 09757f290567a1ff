// The live panels of the QV Mode page: sensor values and the CPU-temperature history refreshed from
// the chart's tick, the fan rows with their spinning icons and the CPU fan's curve preview, the
// system-tuning profiles, the K.R.T.P. memory-profile selector, and the boot priority list that
// the user reorders by dragging, with its "Switch all" layout. The page (qv_mode_page.h) builds the
// static tree and calls in here when it is built, entered and left.
#pragma once

#include "gui/frontend/item_tree.h"
#include "uefi/base.h"

// --- The fan table: the fan rows, then the two sensor rows that share the refresh -------------
struct QV_FAN_ENTRY {
  UINT32 Readout;  // GetReadoutText item
  UINT16 LabelId;
  UINT16 ValueId;
};
inline constexpr UINTN kQvFanTableSize = 7;
extern const QV_FAN_ENTRY kQvFanTable[kQvFanTableSize];

// --- Tuning profiles ------------------------------------------------------------------------------
struct QV_TUNING_PROFILE {
  UINT16 NameId;
  UINT16 BigIconId;
  UINT16 SmallIconId;
  UINT32 Colour;
};
inline constexpr UINTN kQvTuningProfileCount = 4;
extern const QV_TUNING_PROFILE kQvTuningProfiles[kQvTuningProfileCount];
inline constexpr UINT8 kNoPendingProfile = 255;

// The profile that next and previous go to from `current` with `count` profiles. On platforms
// that skip profile 0 (platform id 3, or a family 17h model 08h CPU) next gives 1 for 0, and
// previous gives 2 for 1. The last profile is never reached by either.
UINT8 NextTuningProfile(UINT8 current, UINT8 count, bool skipsFirst);
UINT8 PreviousTuningProfile(UINT8 current, UINT8 count, bool skipsFirst);

// --- K.R.T.P. ------------------------------------------------------------------------------------
// The options for what the memory driver reports (0 none, 1 profile 1, 2 profile 2, 3 both);
// "Disabled" is always last. Returns the count.
UINT16 KrtpOptionsFor(UINT8 present, UINT16 ids[3]);

// --- Panel state, reset by ResetQvPanels ---------------------------------------------------------
struct QvPanelState {
  UINT64 FanSpeeds[kQvFanTableSize] = {};  // by readout item 16..22
  UINT32 SensorPosition = 0;               // 0..6
  bool SwitchAll = false;                  // the expanded boot-priority layout
  UINT8 ProfileCount = 0;
  UINT8 CurrentProfile = 0;
  UINT8 PendingProfile = kNoPendingProfile;
  UINT8 LastShownProfile = kNoPendingProfile;
  UINT16 KrtpOptions[3] = {};
};
QvPanelState &QvPanels();
void ResetQvPanels();

// The profile count and current profile from the provider, the current clamped below the count.
void ReadTuningProfile();

// --- Operations ------------------------------------------------------------------------------------
// One step of the sensor refresh; acts only for the temperature chart's descriptor.
void RefreshQvSensors(ITEM_DESCRIPTOR *descriptor);
void BuildQvFanRows();
// Spins or stops the fan icons by their speeds; run false stops them all.
void UpdateFanAnimations(bool run);
void SetQvFanChartAttributes();
void RefreshQvFanChart();
void ShowTuningProfile();
// With forceDisabled, or without profiles, the selector shows "Disabled".
void RefreshKrtpDropDown(bool forceDisabled);
// The K.R.T.P. row's record, filled from the memory driver (the page's build makes the node).
void FillKrtpRecord(CHOICE_ITEM_DATA *record);
void BuildBootPriorityList();
void FreeBootPriorityItems(ITEM_NODE *list);
// The dragged order into the working cache, then dropped, so that later edits made elsewhere stand.
void WriteBootOrderToCache();
// The selected tuning profile into the settings.
void CommitTuningProfile();
// After defaults were loaded with the page shown: the selector, the profile and the boot list anew.
void RefreshQvModeAfterDefaults();
// Starts the temperature chart's tick and gives the boot rows their option numbers; after the
// page's widgets exist.
void AttachQvPanelWidgets();
// Frees what the panels hold (the fan-chart record).
void ReleaseQvPanels();

// --- Row handlers -----------------------------------------------------------------------------------
// The temperature chart's: the same step as its tick.
void RefreshQvSensorsHandler(ITEM_DESCRIPTOR *item, void *value);
void QvNextProfileHandler(ITEM_DESCRIPTOR *item, void *value);
void QvPreviousProfileHandler(ITEM_DESCRIPTOR *item, void *value);
void QvKrtpChosenHandler(ITEM_DESCRIPTOR *item, void *value);
void QvSwitchAllHandler(ITEM_DESCRIPTOR *item, void *value);
void QvBootListHandler(ITEM_DESCRIPTOR *item, void *value);
void QvBootMenuHandler(ITEM_DESCRIPTOR *item, void *value);
