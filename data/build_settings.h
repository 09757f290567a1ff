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

// The two update servers of the Internet update: the first serves boards whose "FTMActiveFlag" exists and is
// not 1, the second every other board (with the factory index).
inline constexpr CHAR8 kUpdateServerHost[] = "www.vorn.example";
inline constexpr CHAR8 kUpdateServerHostFactory[] = "ftm.vorn.example";
// The resolver asked after a DHCP link, and after a silent DNS server: the reference board's update network.
inline constexpr UINT8 kPublicResolverAddress[4] = {10, 55, 0, 1};
// The board's model as the update server names its index file.
inline constexpr CHAR8 kIndexModelName[] = "X570-VORN";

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

// --- Setup passwords -----------------------------------------------------------------------------------------
// The multiplier of the stored password scramble: character j (1-based) of a record is XORed with the low 16 bits
// of j times this. Records written by one value are read only by the same value, so it is fixed per product. Its
// high byte must not be zero, or a printable first character could encode to 0 and read as "no password".
inline constexpr UINT16 kPasswordScrambleMultiplier = 0x9D2B;
static_assert((kPasswordScrambleMultiplier >> 8) != 0, "a zero high byte lets a first character encode to 0");
static_assert((kPasswordScrambleMultiplier & 1) != 0, "an odd multiplier never turns a padding position into 0");

// --- Secure-boot status --------------------------------------------------------------------------------------
// SHA-256 digests of the platform vendor's own certificates (the first signature of an RSA-2048 or X.509 list).
// A database holding one of them shows as "vendor keys" in setup.
inline constexpr UINT8 kVendorCertificateDigests[2][32] = {
    {0x3B, 0x8E, 0x51, 0xC2, 0x07, 0x9A, 0x44, 0xD1, 0x6F, 0x20, 0xB8, 0x13, 0xE5, 0x7C, 0x92, 0x0A,
     0xD4, 0x61, 0x2F, 0x88, 0xC3, 0x19, 0x5E, 0xA7, 0x40, 0xFB, 0x36, 0x0D, 0x9C, 0x72, 0xE1, 0x55},
    {0x81, 0x0C, 0xF7, 0x3A, 0x6D, 0xB2, 0x49, 0xE0, 0x15, 0xAB, 0x98, 0x27, 0x5C, 0xD3, 0x06, 0x7E,
     0xC9, 0x34, 0xA1, 0x5F, 0x02, 0xE8, 0x7B, 0x96, 0x2D, 0x60, 0xBF, 0x43, 0x1A, 0xF5, 0x88, 0xCE},
};
// --- Firmware identity -------------------------------------------------------------------------------------------
// What the board's flash driver reports for the running firmware, and what tools/mkcap.py writes into images by
// default. The model names the board an image is for: an image of another model is refused.
inline constexpr CHAR8 kFirmwareModel[] = "VORN X570 PRO";
inline constexpr CHAR8 kFirmwareVersionMajor[] = "42";
inline constexpr CHAR8 kFirmwareVersionMinor[] = "04";
inline constexpr CHAR8 kFirmwareDate[] = "11/30/2018";
static_assert(sizeof(kFirmwareModel) - 1 <= 18, "the update page shows at most 18 characters of the model");

// --- Firmware update -----------------------------------------------------------------------------------------------
// The password the update tool locks console input with while and after it flashes (11 characters); nothing
// unlocks it, since a reset follows.
inline constexpr CHAR16 kUpdateInputLockPassword[] = u"VuLock-2018";
static_assert(sizeof(kUpdateInputLockPassword) / sizeof(CHAR16) == 12);

}  // namespace settings
