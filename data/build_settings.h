// Build settings of the driver: values a board maker sets once per product. Each is named where it is used.
#pragma once

namespace build_settings {

// The six-character OEM id of the ACPI tables the driver publishes (the boot graphics table).
inline constexpr char kAcpiOemId[] = "VORN  ";
static_assert(sizeof(kAcpiOemId) - 1 <= 6, "an ACPI OEM id has six characters");

}  // namespace build_settings
