// Checks of the UEFI declarations: GUID text parsing against the bytes in memory, status
// classes, and the byte-level helpers and bit fields that stored layouts depend on. The
// compile-time part also builds in the firmware flavour; sizes and offsets are asserted in
// the headers themselves.
#include "uefi/acpi.h"
#include "uefi/base.h"
#include "uefi/bds.h"
#include "uefi/block_io.h"
#include "uefi/boot_services.h"
#include "uefi/capsule.h"
#include "uefi/component_name.h"
#include "uefi/console.h"
#include "uefi/console_control.h"
#include "uefi/decompress.h"
#include "uefi/device_path.h"
#include "uefi/device_path_to_text.h"
#include "uefi/disk_info.h"
#include "uefi/driver_health.h"
#include "uefi/dxe_services.h"
#include "uefi/edid.h"
#include "uefi/file_system.h"
#include "uefi/firmware_volume.h"
#include "uefi/form_browser.h"
#include "uefi/global_variable.h"
#include "uefi/graphics_output.h"
#include "uefi/hii.h"
#include "uefi/hob.h"
#include "uefi/ifr.h"
#include "uefi/image_authentication.h"
#include "uefi/legacy_bios.h"
#include "uefi/load_file.h"
#include "uefi/loaded_image.h"
#include "uefi/network.h"
#include "uefi/oem_badging.h"
#include "uefi/pci_root_bridge_io.h"
#include "uefi/pointer.h"
#include "uefi/runtime_services.h"
#include "uefi/shell.h"
#include "uefi/status_code.h"
#include "uefi/system_table.h"
#include "uefi/unicode_collation.h"
#include "uefi/usb_io.h"

namespace {

struct GuidCase {
  const char *text;
  UINT8 bytes[16];  // as stored in memory
};

// The first three groups are little-endian numbers, the last two plain bytes.
constexpr GuidCase kGuidCases[] = {
    {"8BE4DF61-93CA-11D2-AA0D-00E098032B8C",
     {0x61, 0xDF, 0xE4, 0x8B, 0xCA, 0x93, 0xD2, 0x11, 0xAA, 0x0D, 0x00, 0xE0, 0x98, 0x03, 0x2B, 0x8C}},
    {"387477c1-69c7-11d2-8e39-00a0c969723b",
     {0xC1, 0x77, 0x74, 0x38, 0xC7, 0x69, 0xD2, 0x11, 0x8E, 0x39, 0x00, 0xA0, 0xC9, 0x69, 0x72, 0x3B}},
    {"FE612B72-203C-47B1-8560-A66D946EB371",
     {0x72, 0x2B, 0x61, 0xFE, 0x3C, 0x20, 0xB1, 0x47, 0x85, 0x60, 0xA6, 0x6D, 0x94, 0x6E, 0xB3, 0x71}},
    {"00000000-0000-0000-0000-000000000000", {}},
    {"FFFFFFFF-FFFF-FFFF-FFFF-FFFFFFFFFFFF",
     {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},
};

constexpr size_t Length(const char *text) {
  size_t n = 0;
  while (text[n] != '\0') ++n;
  return n;
}

// Compares field values, so it can run at compile time.
constexpr bool ParsesTo(const GuidCase &c) {
  EFI_GUID guid{};
  if (!TryParseGuid(c.text, Length(c.text), &guid)) return false;
  const UINT8 *b = c.bytes;
  if (guid.Data1 != (UINT32{b[0]} | (UINT32{b[1]} << 8) | (UINT32{b[2]} << 16) | (UINT32{b[3]} << 24))) return false;
  if (guid.Data2 != (b[4] | (b[5] << 8)) || guid.Data3 != (b[6] | (b[7] << 8))) return false;
  for (int i = 0; i < 8; ++i) {
    if (guid.Data4[i] != b[8 + i]) return false;
  }
  return true;
}

constexpr bool AllGuidCasesParse() {
  for (const GuidCase &c : kGuidCases) {
    if (!ParsesTo(c)) return false;
  }
  return true;
}
static_assert(AllGuidCasesParse());
static_assert(EfiGuid("387477C1-69C7-11D2-8E39-00A0C969723B") == gEfiSimpleTextInProtocolGuid);
static_assert(EfiGuid("387477c1-69c7-11d2-8e39-00a0c969723b") == gEfiSimpleTextInProtocolGuid);
static_assert(!(gEfiSimpleTextInProtocolGuid == gEfiSimpleTextOutProtocolGuid));

// The disk information protocol also goes by the SATA device information name; one GUID.
static_assert(gEfiDiskInfoProtocolGuid == EfiGuid("D432A67F-14DC-484B-B3BB-3F0291849327"));

constexpr const char *kMalformedGuids[] = {
    "",
    "8BE4DF61-93CA-11D2-AA0D-00E098032B8",    // one digit short
    "8BE4DF61-93CA-11D2-AA0D-00E098032B8C0",  // one digit long
    "8BE4DF6193CA-11D2-AA0D-00E098032B8C0",   // dash missing
    "8BE4DF61-93CA-11D2-AA0D_00E098032B8C",   // wrong separator
    "8BE4DF6-193CA-11D2-AA0D-00E098032B8C",   // dash moved
    "8BE4DF61-93CA-11D2-AA0D-00E098032B8G",   // not hexadecimal
    "8BE4DF61-93CA-11D2-AA0D-00E098032B 8",   // space
    "{8BE4DF61-93CA-11D2-AA0D-00E098032B8}",  // braces are not part of the form
    "8BE4DF61-93CA-11D2-AA-0D00E098032B8C",   // registry groups, wrong split
};

constexpr bool NoMalformedGuidParses() {
  for (const char *text : kMalformedGuids) {
    EFI_GUID guid{};
    if (TryParseGuid(text, Length(text), &guid)) return false;
  }
  return true;
}
static_assert(NoMalformedGuidParses());

// Status classes.
static_assert(EFI_ERROR(EFI_NOT_FOUND) && EFI_NOT_FOUND == 0x800000000000000EULL);
static_assert(EFI_ERROR(EFI_CONNECTION_FIN) && EFI_CONNECTION_FIN == 0x8000000000000068ULL);
static_assert(EFI_ERROR(EFI_INTERRUPT_PENDING) && EFI_NOT_AVAILABLE_YET == 0xA000000000000002ULL);
static_assert(EFI_ERROR(EFI_DBE_BOF) && EFI_DBE_EOF == 0xC000000000000001ULL);
static_assert(!EFI_ERROR(EFI_SUCCESS) && !EFI_ERROR(EFI_WARN_BUFFER_TOO_SMALL));

// Signatures are the ASCII text in memory order.
static_assert(EFI_BOOT_SERVICES_SIGNATURE == 0x56524553544F4F42ULL);
static_assert(EFI_SYSTEM_TABLE_SIGNATURE == 0x5453595320494249ULL);
static_assert(EFI_FVH_SIGNATURE == 0x4856465F);
static_assert(EFI_ACPI_BOOT_GRAPHICS_RESOURCE_TABLE_SIGNATURE == 0x54524742);

static_assert(EisaPnpId(0x0A03) == 0x0A0341D0 && IsPnpEisaId(0x0A0341D0) && EisaIdToProduct(0x0A0341D0) == 0x0A03);
static_assert(EfiPciAddress(1, 2, 3, 0x10) == 0x01020310);
static_assert(EfiSizeToPages(0) == 0 && EfiSizeToPages(1) == 1 && EfiSizeToPages(4096) == 1 &&
              EfiSizeToPages(4097) == 2);
static_assert(EfiTextAttr(EFI_WHITE, EFI_BLUE) == (EFI_WHITE | EFI_BACKGROUND_BLUE));

}  // namespace

#if defined(VORN_HOST)
#include <gtest/gtest.h>

#include <cstring>

namespace {

TEST(UefiGuid, ParsedGuidHasTheStoredBytes) {
  for (const GuidCase &c : kGuidCases) {
    EFI_GUID guid{};
    ASSERT_TRUE(TryParseGuid(c.text, Length(c.text), &guid)) << c.text;
    EXPECT_EQ(0, std::memcmp(&guid, c.bytes, sizeof(guid))) << c.text;
  }
}

TEST(UefiGuid, RejectsMalformedTextAndMissingArguments) {
  for (const char *text : kMalformedGuids) {
    EFI_GUID guid{};
    EXPECT_FALSE(TryParseGuid(text, Length(text), &guid)) << '"' << text << '"';
  }
  EFI_GUID guid{};
  EXPECT_FALSE(TryParseGuid(nullptr, kGuidTextLength, &guid));
  EXPECT_FALSE(TryParseGuid(kGuidCases[0].text, kGuidTextLength, nullptr));
}

TEST(UefiGuid, EqualityLooksAtEveryByte) {
  for (size_t i = 0; i < sizeof(EFI_GUID); ++i) {
    EFI_GUID other = gEfiGlobalVariableGuid;
    reinterpret_cast<UINT8 *>(&other)[i] ^= 0x01;
    EXPECT_FALSE(other == gEfiGlobalVariableGuid) << "byte " << i;
  }
}

// Bit fields of stored headers decode the bytes as the firmware writes them.
TEST(UefiLayout, PackedBitFieldsReadStoredBytes) {
  const UINT8 packageBytes[] = {0x34, 0x12, 0x00, EFI_HII_PACKAGE_STRINGS};
  EFI_HII_PACKAGE_HEADER package;
  std::memcpy(&package, packageBytes, sizeof(package));
  EXPECT_EQ(0x1234u, package.Length);
  EXPECT_EQ(EFI_HII_PACKAGE_STRINGS, package.Type);

  const UINT8 opBytes[] = {EFI_IFR_FORM_SET_OP, 0xA7};
  EFI_IFR_OP_HEADER op;
  std::memcpy(&op, opBytes, sizeof(op));
  EXPECT_EQ(EFI_IFR_FORM_SET_OP, op.OpCode);
  EXPECT_EQ(0x27, op.Length);
  EXPECT_EQ(1, op.Scope);

  const UINT8 ipBytes[] = {0x45, 0x00};
  EFI_IP4_HEADER ip{};
  std::memcpy(&ip, ipBytes, sizeof(ipBytes));
  EXPECT_EQ(4, ip.Version);
  EXPECT_EQ(5, ip.HeaderLength);
}

TEST(UefiLayout, LittleEndianLengthHelpersRoundTrip) {
  for (UINT16 length : {UINT16{4}, UINT16{0x00FF}, UINT16{0x0100}, UINT16{0xFFFF}}) {
    EFI_DEVICE_PATH_PROTOCOL node{};
    SetDevicePathNodeLength(node, length);
    EXPECT_EQ(length, DevicePathNodeLength(node));
    EXPECT_EQ(length & 0xFF, node.Length[0]);
  }
  const EFI_DEVICE_PATH_PROTOCOL end = EndEntireDevicePathNode();
  EXPECT_TRUE(IsDevicePathEnd(end));
  EXPECT_EQ(sizeof(EFI_DEVICE_PATH_PROTOCOL), DevicePathNodeLength(end));

  for (UINT32 size : {0u, 0x18u, 0x123456u, kFfsMaxSmallFileSize}) {
    EFI_COMMON_SECTION_HEADER section{};
    SetFfs24BitSize(section.Size, size);
    EXPECT_EQ(size, Ffs24BitSize(section.Size));
  }
}

// Every argument of a ten-argument service reaches an EFIAPI implementation in its place.
UINTN gBltArguments[10];
EFI_STATUS EFIAPI RecordBlt(EFI_GRAPHICS_OUTPUT_PROTOCOL *, EFI_GRAPHICS_OUTPUT_BLT_PIXEL *,
                            EFI_GRAPHICS_OUTPUT_BLT_OPERATION operation, UINTN sx, UINTN sy, UINTN dx, UINTN dy,
                            UINTN width, UINTN height, UINTN delta) {
  const UINTN values[] = {operation, sx, sy, dx, dy, width, height, delta};
  std::memcpy(gBltArguments, values, sizeof(values));
  return EFI_WARN_WRITE_FAILURE;
}

TEST(UefiLayout, ServiceTablesCallThroughTheFirmwareConvention) {
  EFI_GRAPHICS_OUTPUT_PROTOCOL gop{};
  gop.Blt = RecordBlt;
  EXPECT_EQ(EFI_WARN_WRITE_FAILURE, gop.Blt(&gop, nullptr, EfiBltBufferToVideo, 1, 2, 3, 4, 5, 6, 7));
  const UINTN expected[] = {EfiBltBufferToVideo, 1, 2, 3, 4, 5, 6, 7};
  EXPECT_EQ(0, std::memcmp(gBltArguments, expected, sizeof(expected)));
}

}  // namespace
#endif
