// The order matters where one stand-in serves the next: the debug output first, so that every later one can report;
// the simulated registers before anything of the setup driver runs.
#include "board/base/stand_ins.h"

#include "board/base/board_services.h"
#include "board/base/boot/boot_options.h"
#include "board/base/console_control.h"
#include "board/base/drive_security.h"
#include "board/base/driver_health.h"
#include "board/base/edid.h"
#include "board/base/edid.h"
#include "board/base/drive_security.h"
#include "board/base/driver_health.h"
#include "board/base/fans/dram_registers.h"
#include "board/base/fans/fan_calibration.h"
#include "board/base/fans/fan_controller.h"
#include "board/base/fans/storage_ports.h"
#include "board/base/gop_modes.h"
#include "board/base/hwsim/registers.h"
#include "board/base/image_set.h"
#include "board/base/keycode_input.h"
#include "board/base/memory_profiles.h"
#include "board/base/password_policy.h"
#include "board/base/platform_languages.h"
#include "board/base/pointer/pointer_input.h"
#include "board/base/pointer/usb_pointer.h"
#include "board/base/sensors/board_monitor.h"
#include "board/base/setup_defaults.h"
#include "board/base/status_code_sink.h"
#include "board/legacy_bios.h"
#include "board/base/trace.h"
#include "board/menu/board_menu.h"
#include "board/menu/information_rows.h"

namespace board {
namespace {

// The menu's information rows are reported on the debug console, where tests read what the board filled in.
EFI_STATUS StartSetupMenu() {
  menu::SetInformationRowReport(Trace);
  return menu::StartBoardMenu();
}

}  // namespace

const StandIn kStandIns[] = {
    {"status-code sink", StartStatusCodeSink},
    {"simulated registers", hwsim::StartHardwareSimulation},
    {"setup defaults", StartSetupDefaults},
    {"platform languages", StartPlatformLanguages},
    {"board services", StartBoardServices},
    {"console control", StartConsoleControl},
    {"key-code input", StartKeycodeInput},
    {"graphics modes", StartGraphicsModes},
    {"monitor block", StartEdid},
    {"pointer input", pointer::StartPointerInput},
    {"USB pointer driver", pointer::StartUsbPointerDriver},
    {"boot options", StartBootOptions},
    {"drive security", StartDriveSecurity},
    {"driver health", StartDriverHealth},
    {"GUI image set", StartImageSet},
    {"hardware monitor", sensors::StartBoardMonitor},
    // The fan hardware and the memory controllers the setup's board tools read.
    {"fan controller", fans::StartFanController},
    {"board registers", fans::StartBoardRegisters},
    {"fan calibration", fans::StartFanCalibration},
    {"memory controllers", fans::StartDramRegisters},
    {"SATA ports", fans::StartStoragePorts},
    // The memory profiles of the QV Mode page's K.R.T.P. selector.
    {"memory profiles", StartMemoryProfiles},
    // Off unless the board setting turns it on; after the boot options, whose disks it lists.
    {"legacy BIOS", StartLegacyBios},
    {"setup menu", StartSetupMenu},
    // Off unless the board setting turns it on: the user password is then asked at setup entry, not at POST.
    {"password policy", StartPasswordPolicy},
};
const size_t kStandInCount = sizeof(kStandIns) / sizeof(kStandIns[0]);

}  // namespace board
