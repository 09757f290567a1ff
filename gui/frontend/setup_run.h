// One run of the graphical setup, from the engine's call to the GUI's main loop and back: the
// 1024-wide graphics mode and the scale factors, the pointer, the fonts, the desktop, the screens
// built once per run, the five post-manager operations the front-end serves while it runs, the
// choice between the boot list, the firmware update and the setup pages, and at the end the
// teardown and the pending reset. EnterGraphicalSetup, RunGraphicalSetup, PrepareSetupEntry and
// PrepareGraphicalSetup are declared in frontend.h.
#pragma once

#include "board_item_control.h"
#include "gfx/typeface.h"
#include "gui/toolkit/gui_manager.h"
#include "protocols/pointer_input.h"
#include "uefi/base.h"
#include "uefi/graphics_output.h"

// --- Globals of the graphical setup ---------------------------------------------------------------
// The graphics mode's resolution after the mode switch.
extern UINT32 gScreenWidth;
extern UINT32 gScreenHeight;
// PrepareSetupEntry ran in this boot.
extern BOOLEAN gSetupPrepared;
// The front-end start did its one-time work in this run.
extern BOOLEAN gFrontEndStarted;
// Byte 9 of "SIBoardItemControl": the frame and the QV Mode page drop board-specific rows.
extern UINT8 gBoardItemFlag;
// The platform language as it was at the first front-end start (ASCII, NUL-terminated).
inline constexpr UINTN kEntryLanguageBytes = 40;
extern CHAR8 gEntryLanguageCode[kEntryLanguageBytes];
// The graphics output the run draws on; NULL outside a run.
extern EFI_GRAPHICS_OUTPUT_PROTOCOL *gSetupGraphicsOutput;
// The pointer input protocol of the run; NULL outside a run.
extern POINTER_INPUT_PROTOCOL *gSetupPointer;

// Variables the start reads.
inline constexpr EFI_GUID kBoardItemControlGuid = gBoardItemControlGuid;
inline constexpr UINTN kBoardItemFlagOffset = kItemControlHideLogoOffset;
inline constexpr EFI_GUID kEnterQvUpdateGuid = EfiGuid("96569704-FCF8-4D11-9972-95C0E1FF65B7");
inline constexpr EFI_GUID kFrontEndVariableGuid = EfiGuid("4034591C-48EA-4CDC-864F-E7CB61CFD0F2");
inline constexpr EFI_GUID kSetupVariableGuid = EfiGuid("EC87D643-EBA4-4BB5-A1E5-3F3E36B20DA9");
inline constexpr UINTN kSetupQvModeOffset = 447;  // "Setup": non-zero opens the QV Mode page

// Pointer set-up of a run.
inline constexpr UINT32 kPointerCursorShape = 3;

// The first Advanced page the setup opens on.
inline constexpr UINT16 kFirstAdvancedFormId = 10004;

// --- The pointer event source ---------------------------------------------------------------------
// Owned by the run, installed as the GUI manager's pointer source. It reports a state only when the
// position or the button changed.
class CSetupPointerSource final : public CPointerEventSource {
 public:
  EFI_STATUS GetState(POINTER_STATE *state) override;

  UINT32 lastX = 0;
  UINT32 lastY = 0;
  INT32 lastZ = 0;
  UINT32 lastButton = kPointerButtonNone;
  UINT32 screenWidth = 0;
  UINT32 screenHeight = 0;
};
// The record bytes of a button state of the pointer protocol.
void FillPointerButtons(UINT32 buttonState, POINTER_STATE *state);
// -1 (as a status) without a protocol.
EFI_STATUS PollPointer(CSetupPointerSource *source, POINTER_STATE *state);

// --- The font table -------------------------------------------------------------------------------
// The fonts of the GUI, as raw sections of firmware files: the first is the default face.
inline constexpr UINTN kGuiFontCount = 3;
extern const EFI_GUID kGuiFontFiles[kGuiFontCount];
struct GUI_FONT_ENTRY {
  EFI_GUID File;
  VOID *Bytes;  // pool; the typeface reads them in place
  UINTN Size;
};

// --- Steps of a run -------------------------------------------------------------------------------
// Sets the first mode 1024 pixels wide; no change when there is none.
void SetFirst1024WideMode();
// Builds the desktop and the screens and runs the GUI manager's main loop; the status of the start.
EFI_STATUS RunGuiSession();
// The setup part of a run (also the Start page's "enter setup").
EFI_STATUS StartFrontEnd();
void LoadGuiFonts();
void ReleaseGuiResources();
EFI_STATUS ShowBootDeviceList();
// Leaving setup without saving: the input overlay goes, and a language changed since the front-end
// started is set back to the one it started in, the pre-built screens retranslated.
void RestoreEntryLanguage();

// Puts every global of the run back to its load-time value (tests; a driver that starts again).
void ResetSetupRunState();
// "vorn: idle" on the debug console once the screen has settled: after the first frame, then after
// each key or pointer report. System tests wait for it before they type. Stop ends the reports.
void StartIdleReports();
void StopIdleReports();
