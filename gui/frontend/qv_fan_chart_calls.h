// What the DFan page calls of the QV Mode page's fan preview, declared here until the QV Mode page's
// own header takes over (then this file goes). Weak: without the QV Mode page nothing is refreshed.
#pragma once

// Redraws the preview's curve from the live fan records.
__attribute__((weak)) void RefreshQvFanChart();
// Gives the preview's chart the records again after a calibration.
__attribute__((weak)) void SetQvFanChartAttributes();
