// Build settings: the values a board maker sets per product without touching the code. One file, grouped by the
// part of the driver that reads them.
#pragma once

#include "uefi/base.h"

namespace settings {

// --- Boot graphics table ---------------------------------------------------------------------------------------
// The six-character OEM id of the ACPI tables the driver publishes (the boot graphics table).
inline constexpr char kAcpiOemId[] = "VORN  ";
static_assert(sizeof(kAcpiOemId) - 1 <= 6, "an ACPI OEM id has six characters");

// --- Update network stack ------------------------------------------------------------------------------------
// The update server's built-in host name (three labels), resolved by GetIdxIPbyName.
inline constexpr CHAR8 kUpdateServerBuiltInName[] = "update.vorn.example";
// A connect, a response or a close that makes no progress for this long fails instead of holding setup.
inline constexpr UINT64 kHttpIdleTimeoutMs = 20000;
// The largest response body and unpacked image accepted; the flash chip holds 8 MiB.
inline constexpr UINT64 kHttpMaxBodySize = 64ull << 20;

// Each wait of the PPPoE session phase (LCP, authentication, IPCP) gives up after this long in all, so a
// concentrator that falls silent ends in a failure instead of holding setup.
inline constexpr UINT64 kPppoeSessionTimeoutMs = 30000;

// --- Firmware images ---------------------------------------------------------------------------------------------
// Definition GUIDs of the GUID-defined sections whose platform extractor an image search may call; a section of
// any other GUID counts as not found. The standard LZMA section of stock-built volumes.
inline constexpr EFI_GUID kSectionExtractorGuids[] = {EfiGuid("EE4E5898-3914-4259-9D6E-DC7BD79403CF")};
// How deep volumes, files and encapsulating sections may nest inside one image.
inline constexpr UINT32 kImageMaxNesting = 8;
// The largest image accepted and the largest section content decompressed from it.
inline constexpr UINT64 kImageMaxSize = 32ull << 20;
// The largest LZMA dictionary a compressed section may ask for.
inline constexpr UINT64 kImageMaxLzmaDictionary = 16ull << 20;

// --- Firmware identity -------------------------------------------------------------------------------------------
// What the board's flash driver reports for the running firmware, and what tools/mkcap.py writes into images by
// default. The model names the board an image is for: an image of another model is refused.
inline constexpr CHAR8 kFirmwareModel[] = "VORN X570 PRO";
inline constexpr CHAR8 kFirmwareVersionMajor[] = "42";
inline constexpr CHAR8 kFirmwareVersionMinor[] = "04";
inline constexpr CHAR8 kFirmwareDate[] = "11/30/2018";
static_assert(sizeof(kFirmwareModel) - 1 <= 18, "the update page shows at most 18 characters of the model");

}  // namespace settings
