// The reference board's fan-calibration driver. When the setup announces the fan page is ready (by
// installing the page-ready protocol), it measures every header and stores the results before the
// install returns: the lowest duty each fan still turns at, which mode that applies to, and each
// header's fan type.
#pragma once

#include "uefi/base.h"

namespace board::fans {

// Calibrations answered since the start.
UINT32 CalibrationCount();

EFI_STATUS StartFanCalibration();

}  // namespace board::fans
