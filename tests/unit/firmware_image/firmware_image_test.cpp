// The search for the flash driver inside candidate images, and the swap of flash drivers that the resident
// driver guards.
#include "gui/frontend/update/firmware_image.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "lzma_fixture.h"
#include "runtime/services.h"
#include "uefi/boot_services.h"
#include "tests/fake_uefi/fake_uefi.h"
#include "uefi/decompress.h"
#include "uefi/firmware_volume.h"

namespace {

using Bytes = std::vector<UINT8>;

constexpr EFI_GUID kOtherFile = EfiGuid("0B7B6B4C-6F0C-4E69-9A0F-1E2D3C4B5A69");
constexpr EFI_GUID kUnlistedExtractor = EfiGuid("5F0A9D3E-2B1C-4D8E-9F7A-6B5C4D3E2F10");
constexpr EFI_GUID kLzmaExtractor = EfiGuid("EE4E5898-3914-4259-9D6E-DC7BD79403CF");
constexpr UINT8 kFileTypeDriver = 0x07;

void Put16(Bytes &b, size_t at, UINT16 v) {
  std::memcpy(b.data() + at, &v, 2);
}
void Put32(Bytes &b, size_t at, UINT32 v) {
  std::memcpy(b.data() + at, &v, 4);
}
void Put64(Bytes &b, size_t at, UINT64 v) {
  std::memcpy(b.data() + at, &v, 8);
}
void Append(Bytes &to, const Bytes &from) {
  to.insert(to.end(), from.begin(), from.end());
}
void PadTo(Bytes &b, size_t alignment, UINT8 fill = 0) {
  while (b.size() % alignment != 0) b.push_back(fill);
}
Bytes Text(const std::string &s) {
  return Bytes(s.begin(), s.end());
}

// --- A small image builder ------------------------------------------------------------------------------------

Bytes Section(UINT8 type, const Bytes &data) {
  Bytes s(4);
  const UINT32 size = static_cast<UINT32>(4 + data.size());
  s[0] = size & 0xFF;
  s[1] = (size >> 8) & 0xFF;
  s[2] = (size >> 16) & 0xFF;
  s[3] = type;
  Append(s, data);
  return s;
}
Bytes CompressionSection(UINT8 compression, UINT32 uncompressedLength, const Bytes &data) {
  Bytes body(5);
  Put32(body, 0, uncompressedLength);
  body[4] = compression;
  Append(body, data);
  return Section(EFI_SECTION_COMPRESSION, body);
}
Bytes GuidSection(const EFI_GUID &definition, const Bytes &data) {
  Bytes body(20);
  std::memcpy(body.data(), &definition, 16);
  Put16(body, 16, 24);
  Append(body, data);
  return Section(EFI_SECTION_GUID_DEFINED, body);
}
Bytes File(const EFI_GUID &name, UINT8 type, const Bytes &sections, UINT8 state = 0xF8) {
  Bytes f(24);
  std::memcpy(f.data(), &name, 16);
  f[18] = type;
  const UINT32 size = static_cast<UINT32>(24 + sections.size());
  f[20] = size & 0xFF;
  f[21] = (size >> 8) & 0xFF;
  f[22] = (size >> 16) & 0xFF;
  f[23] = state;
  Append(f, sections);
  return f;
}
// A volume of the given files; Length pads it with erased bytes (0 = just the files).
Bytes Volume(std::initializer_list<Bytes> files, size_t length = 0) {
  Bytes v(72);
  Put32(v, 40, EFI_FVH_SIGNATURE);
  Put16(v, 48, 72);
  v[55] = 2;
  for (const Bytes &f : files) {
    PadTo(v, 8, 0xFF);
    Append(v, f);
  }
  PadTo(v, 8, 0xFF);
  if (length > v.size()) v.resize(length, 0xFF);
  Put64(v, 32, v.size());
  return v;
}
Bytes Capsule(const Bytes &image, UINT16 offset = 80) {
  Bytes c(offset);
  std::memcpy(c.data(), &gFirmwareCapsuleGuid, 16);
  Append(c, image);
  Put32(c, kCapsuleImageSizeOffset, static_cast<UINT32>(c.size()));
  Put16(c, kCapsuleImageOffsetOffset, offset);
  return c;
}
Bytes DriverFile(const Bytes &pe) {
  return File(gFlashDriverFileGuid, kFileTypeDriver, Section(EFI_SECTION_PE32, pe));
}
Bytes LzmaSections() {
  return Bytes(std::begin(kLzmaSections), std::end(kLzmaSections));
}

std::string PeOf(const Bytes &image) {
  IMAGE_PART part;
  if (EFI_ERROR(FindSectionInImage(image.data(), image.size(), &gFlashDriverFileGuid, EFI_SECTION_PE32, &part))) {
    return "<none>";
  }
  const auto data = part.Data();
  return std::string(data.begin(), data.end());
}

// The platform's decompression: present, but the standard compression is the fake's own copy-through format.
EFI_STATUS EFIAPI CopyGetInfo(EFI_DECOMPRESS_PROTOCOL *, VOID *, UINT32 size, UINT32 *destination, UINT32 *scratch) {
  *destination = size;
  *scratch = 16;
  return EFI_SUCCESS;
}
EFI_STATUS EFIAPI CopyDecompress(EFI_DECOMPRESS_PROTOCOL *, VOID *source, UINT32 size, VOID *destination, UINT32,
                                 VOID *, UINT32) {
  std::memcpy(destination, source, size);
  return EFI_SUCCESS;
}
EFI_DECOMPRESS_PROTOCOL gDecompress = {CopyGetInfo, CopyDecompress};

class ImageSearchTest : public ::testing::Test {
 protected:
  void SetUp() override { uefi_.Install(gEfiDecompressProtocolGuid, &gDecompress); }
  fake_uefi::FakeUefi uefi_;
};

TEST_F(ImageSearchTest, FindsTheDriverWhereverAnImageMayCarryIt) {
  const Bytes pe = Text("MZ flash driver");
  Bytes junkThenVolume(4096, 0x5A);
  Append(junkThenVolume, Volume({DriverFile(pe)}));
  Bytes misaligned(100, 0);
  Append(misaligned, Volume({DriverFile(pe)}));
  Bytes sizeMismatch = Capsule(Volume({DriverFile(pe)}));
  Put32(sizeMismatch, kCapsuleImageSizeOffset, static_cast<UINT32>(sizeMismatch.size() - 1));
  const Bytes nested = Volume({File(kOtherFile, EFI_FV_FILETYPE_FIRMWARE_VOLUME_IMAGE,
                                    Section(EFI_SECTION_FIRMWARE_VOLUME_IMAGE, Volume({DriverFile(pe)})))});
  // The volume image section inside an LZMA compression section, as xz writes it.
  const Bytes inLzma =
      Volume({File(kOtherFile, EFI_FV_FILETYPE_FIRMWARE_VOLUME_IMAGE,
                   CompressionSection(2, kLzmaVolumeSectionLength,
                                      Bytes(std::begin(kLzmaVolumeSection), std::end(kLzmaVolumeSection))))});
  // Free space ends the first volume's walk; the second volume, a 4 KiB step later, still holds the driver.
  Bytes freeSpaceThenNext =
      Volume({File(kOtherFile, kFileTypeDriver, Section(EFI_SECTION_RAW, Text("x"))),
              File(gFlashDriverFileGuid, kFileTypeDriver, Section(EFI_SECTION_PE32, Text("hidden")), 0xFF)},
             4096);
  Append(freeSpaceThenNext, Volume({DriverFile(pe)}));

  struct Case {
    const char *what;
    Bytes image;
    UINTN offset;
    std::string pe;
  } cases[] = {
      {"raw volume", Volume({DriverFile(pe)}), 0, "MZ flash driver"},
      {"capsule", Capsule(Volume({DriverFile(pe)})), 80, "MZ flash driver"},
      {"capsule searched from byte 0 when its size differs", sizeMismatch, 0, "<none>"},
      {"volume on a 4 KiB step", junkThenVolume, 0, "MZ flash driver"},
      {"volume off the steps", misaligned, 0, "<none>"},
      {"volume inside a volume image file", nested, 0, "MZ flash driver"},
      {"volume image section in LZMA", inLzma, 0, kLzmaDeepPayload},
      {"free space, then the next volume", freeSpaceThenNext, 0, "MZ flash driver"},
  };
  for (const Case &c : cases) {
    UINTN offset = 99;
    ASSERT_EQ(LocateFirmwareImage(c.image.data(), c.image.size(), &offset), EFI_SUCCESS) << c.what;
    EXPECT_EQ(offset, c.offset) << c.what;
    const Bytes image(c.image.begin() + static_cast<long>(offset), c.image.end());
    EXPECT_EQ(PeOf(image), c.pe) << c.what;
  }
}

TEST_F(ImageSearchTest, OpensCompressedSections) {
  const std::string payload = kLzmaPayload;
  // LZMA as xz writes it (unknown size, end marker) inside the driver file.
  const Bytes lzma =
      Volume({File(gFlashDriverFileGuid, kFileTypeDriver, CompressionSection(2, kLzmaSectionsLength, LzmaSections()))});
  EXPECT_EQ(PeOf(lzma), payload);
  // The same stream with its size written into its header.
  Bytes sized = LzmaSections();
  Put64(sized, 5, kLzmaSectionsLength);
  EXPECT_EQ(PeOf(Volume({File(gFlashDriverFileGuid, kFileTypeDriver, CompressionSection(2, 0, sized))})), payload);
  // Standard compression through the platform's protocol, and no compression at all.
  const Bytes pe = Section(EFI_SECTION_PE32, Text("standard"));
  EXPECT_EQ(PeOf(Volume({File(gFlashDriverFileGuid, kFileTypeDriver,
                              CompressionSection(1, static_cast<UINT32>(pe.size()), pe))})),
            "standard");
  EXPECT_EQ(PeOf(Volume({File(gFlashDriverFileGuid, kFileTypeDriver, CompressionSection(0, 0, pe))})), "standard");

  // A cut stream, a dictionary above the cap and a size above the largest image are refused, not decoded.
  Bytes cut = LzmaSections();
  cut.resize(cut.size() / 2);
  Bytes bigDictionary = LzmaSections();
  Put32(bigDictionary, 1, 1u << 30);
  Bytes hugeSize = LzmaSections();
  Put64(hugeSize, 5, 0xFFFFFFF0ull);
  for (const Bytes &bad : {cut, bigDictionary, hugeSize, Bytes(10, 0)}) {
    EXPECT_EQ(PeOf(Volume({File(gFlashDriverFileGuid, kFileTypeDriver, CompressionSection(2, 4096, bad))})), "<none>");
  }
}

int gUnlistedCalls = 0;
EFI_STATUS EFIAPI UnlistedExtract(const EFI_GUIDED_SECTION_EXTRACTION_PROTOCOL *, const VOID *, VOID **, UINTN *,
                                  UINT32 *) {
  ++gUnlistedCalls;
  return EFI_SUCCESS;
}
EFI_STATUS EFIAPI CopyExtract(const EFI_GUIDED_SECTION_EXTRACTION_PROTOCOL *, const VOID *input, VOID **output,
                              UINTN *size, UINT32 *authentication) {
  const UINT8 *section = static_cast<const UINT8 *>(input);
  const UINTN total = section[0] | (section[1] << 8) | (section[2] << 16);
  *size = total - 24;
  gBS->AllocatePool(EfiBootServicesData, *size, output);
  std::memcpy(*output, section + 24, *size);
  *authentication = 0;
  return EFI_SUCCESS;
}

TEST_F(ImageSearchTest, CallsOnlyListedSectionExtractors) {
  EFI_GUIDED_SECTION_EXTRACTION_PROTOCOL unlisted = {UnlistedExtract};
  EFI_GUIDED_SECTION_EXTRACTION_PROTOCOL listed = {CopyExtract};
  uefi_.Install(kUnlistedExtractor, &unlisted);
  uefi_.Install(kLzmaExtractor, &listed);
  const Bytes pe = Section(EFI_SECTION_PE32, Text("guided"));
  EXPECT_EQ(PeOf(Volume({File(gFlashDriverFileGuid, kFileTypeDriver, GuidSection(kUnlistedExtractor, pe))})), "<none>");
  EXPECT_EQ(gUnlistedCalls, 0);
  EXPECT_EQ(PeOf(Volume({File(gFlashDriverFileGuid, kFileTypeDriver, GuidSection(kLzmaExtractor, pe))})), "guided");
}

TEST_F(ImageSearchTest, BadSizesEndTheWalkInsteadOfLooping) {
  const Bytes good = Volume({DriverFile(Text("MZ"))});
  struct Case {
    const char *what;
    size_t at;
    int width;
    UINT64 value;
  } cases[] = {
      {"volume length 0", 32, 8, 0},
      {"volume length past the buffer", 32, 8, 1ull << 40},
      {"file size 0", 72 + 20, 3, 0},
      {"file size below its header", 72 + 20, 3, 10},
      {"file size past the volume", 72 + 20, 3, 0xFFFFF0},
      {"section size 0", 72 + 24, 3, 0},
      {"section size below its header", 72 + 24, 3, 2},
      {"large section size past the file", 72 + 24, 3, 0xFFFFFF},
      {"ext header past the volume", 52, 2, 0xFFF0},
  };
  for (const Case &c : cases) {
    Bytes image = good;
    for (int i = 0; i < c.width; ++i) image[c.at + i] = static_cast<UINT8>(c.value >> (8 * i));
    IMAGE_PART part;
    const EFI_STATUS status =
        FindSectionInImage(image.data(), image.size(), &gFlashDriverFileGuid, EFI_SECTION_PE32, &part);
    if (!EFI_ERROR(status)) {
      // Only a length clipped to the buffer may still find the driver, inside the buffer.
      EXPECT_GE(part.Header, image.data()) << c.what;
      EXPECT_LE(part.Header + part.Size, image.data() + image.size()) << c.what;
    }
  }
  // Nesting beyond the cap is not followed.
  Bytes deep = Section(EFI_SECTION_PE32, Text("deep"));
  for (int i = 0; i < 20; ++i) deep = CompressionSection(0, 0, deep);
  EXPECT_EQ(PeOf(Volume({File(gFlashDriverFileGuid, kFileTypeDriver, deep)})), "<none>");
}

// --- The flash driver swap --------------------------------------------------------------------------------------

// A flash driver as the tests see it: its record, its answers and how often it was asked.
struct FakeFlash {
  FLASH_UPDATE_PROTOCOL Protocol{};
  UINT8 Info[kFlashInfoMinimumSize]{};
  UINT32 Options = 0;
  UINT32 Counter = 0;
  const char *Model = "";
  EFI_STATUS Answer = 0;
  int Checks = 0;
  UINT32 OptionsAtCheck = 0;

  explicit FakeFlash(const char *model, EFI_STATUS answer) : Model(model), Answer(answer) {
    Protocol.FlashInfo = Info;
    const UINT32 *options = &Options;
    std::memcpy(Info + kFlashInfoOptions, &options, sizeof(options));
    std::memcpy(Info + kFlashInfoModel, &Model, sizeof(Model));
  }
};
FakeFlash *gChecking = nullptr;
FakeFlash *gCandidate = nullptr;

EFI_STATUS EFIAPI ResidentCheck(VOID *, FLASH_PROGRESS_CALLBACK, UINTN mode) {
  ++gChecking->Checks;
  gChecking->OptionsAtCheck = gChecking->Options;
  return mode == kFlashCallMode ? gChecking->Answer : EFI_INVALID_PARAMETER;
}

class FlashSwapTest : public ImageSearchTest {
 protected:
  void SetUp() override {
    ImageSearchTest::SetUp();
    ResetFlashDriverState();
    resident_.Protocol.Check = ResidentCheck;
    gChecking = &resident_;
    gCandidate = &candidate_;
  }
  void TearDown() override { ResetFlashDriverState(); }

  // An image whose driver, when started, installs the candidate's flash interface (or fails).
  Bytes ImageWithDriver(EFI_STATUS startStatus) {
    const Bytes pe =
        uefi_.RegisterImage("candidate flash driver",
                            [startStatus](EFI_HANDLE, EFI_SYSTEM_TABLE *) {
                              if (EFI_ERROR(startStatus)) return startStatus;
                              EFI_HANDLE handle = nullptr;
                              return gBS->InstallProtocolInterface(&handle, &gFlashUpdateProtocolGuid,
                                                                   EFI_NATIVE_INTERFACE, &gCandidate->Protocol);
                            },
                            {.Driver = true});
    return Capsule(Volume({DriverFile(pe)}));
  }
  FLASH_UPDATE_PROTOCOL *Installed() { return uefi_.Locate<FLASH_UPDATE_PROTOCOL>(gFlashUpdateProtocolGuid); }
  size_t InstalledCount() { return uefi_.HandlesWith(gFlashUpdateProtocolGuid).size(); }

  FakeFlash resident_{"VORN X570 RESIDENT", 0};
  FakeFlash candidate_{"VORN X570 CANDIDATE", 0};
};

TEST_F(FlashSwapTest, TheResidentDriverJudgesTheBufferBeforeAnyOfItRuns) {
  uefi_.Install(gFlashUpdateProtocolGuid, &resident_.Protocol);
  EXPECT_STREQ(RunningFirmwareModel(), "VORN X570 RESIDENT");

  resident_.Answer = 1;  // refused
  const Bytes image = ImageWithDriver(EFI_SUCCESS);
  EXPECT_EQ(LoadImageFlashDriver(image.data(), image.size()), EFI_SECURITY_VIOLATION);
  EXPECT_EQ(resident_.Checks, 1);
  EXPECT_EQ(resident_.OptionsAtCheck, kFlashOptions);
  EXPECT_TRUE(uefi_.StartedImages().empty());
  EXPECT_EQ(Installed(), &resident_.Protocol);

  resident_.Answer = 0;  // accepted: the candidate's own driver takes over
  EXPECT_EQ(LoadImageFlashDriver(image.data(), image.size()), EFI_SUCCESS);
  EXPECT_EQ(uefi_.StartedImages().size(), 1u);
  EXPECT_EQ(InstalledCount(), 1u);
  EXPECT_EQ(Installed(), &candidate_.Protocol);
  // The running model stays the resident one; declining puts the resident driver back.
  EXPECT_STREQ(RunningFirmwareModel(), "VORN X570 RESIDENT");
  EXPECT_EQ(RestoreResidentFlashDriver(), EFI_SUCCESS);
  EXPECT_EQ(InstalledCount(), 1u);
  EXPECT_EQ(Installed(), &resident_.Protocol);
}

TEST_F(FlashSwapTest, RefusesWhatNoCheckMayRead) {
  uefi_.Install(gFlashUpdateProtocolGuid, &resident_.Protocol);
  Bytes cut = ImageWithDriver(EFI_SUCCESS);
  cut.erase(cut.end() - 100, cut.end());  // the size field now exceeds the buffer
  Bytes badOffset = ImageWithDriver(EFI_SUCCESS);
  Put16(badOffset, kCapsuleImageOffsetOffset, 0xFFFF);
  for (const Bytes &bad : {cut, badOffset, Bytes(31, 0)}) {
    EXPECT_EQ(LoadImageFlashDriver(bad.data(), bad.size()), EFI_INVALID_PARAMETER);
  }
  EXPECT_EQ(resident_.Checks, 0);
  // Accepted by the resident driver, but no flash driver inside: nothing is withdrawn.
  const Bytes foreign = Capsule(Volume({File(kOtherFile, kFileTypeDriver, Section(EFI_SECTION_PE32, Text("x")))}));
  EXPECT_EQ(LoadImageFlashDriver(foreign.data(), foreign.size()), EFI_NOT_FOUND);
  EXPECT_EQ(Installed(), &resident_.Protocol);
}

TEST_F(FlashSwapTest, NoResidentDriverStartsNothing) {
  const Bytes image = ImageWithDriver(EFI_SUCCESS);
  EXPECT_EQ(LoadImageFlashDriver(image.data(), image.size()), EFI_NOT_FOUND);
  EXPECT_TRUE(uefi_.StartedImages().empty());
  EXPECT_STREQ(RunningFirmwareModel(), "");
}

TEST_F(FlashSwapTest, AFailedStartPutsTheResidentDriverBack) {
  // The resident interface was its handle's only one: the handle goes with it, and a new one carries it back.
  uefi_.Install(gFlashUpdateProtocolGuid, &resident_.Protocol);
  const Bytes image = ImageWithDriver(EFI_LOAD_ERROR);
  EXPECT_EQ(LoadImageFlashDriver(image.data(), image.size()), EFI_LOAD_ERROR);
  EXPECT_EQ(InstalledCount(), 1u);
  EXPECT_EQ(Installed(), &resident_.Protocol);
}

TEST(CheckFirmwareImageTest, SetsTheOptionsAndMapsTheAnswer) {
  FakeFlash flash("M", 0);
  flash.Protocol.Check = ResidentCheck;
  gChecking = &flash;
  UINT8 image[4] = {};
  EXPECT_EQ(CheckFirmwareImage(image, EFI_WARN_STALE_DATA, &flash.Protocol), EFI_WARN_STALE_DATA);
  EXPECT_EQ(flash.OptionsAtCheck, kFlashOptions);
  flash.Answer = 7;
  EXPECT_EQ(CheckFirmwareImage(image, EFI_SUCCESS, &flash.Protocol), EFI_UNSUPPORTED);
  EXPECT_EQ(CheckFirmwareImage(image, EFI_SUCCESS, nullptr), EFI_UNSUPPORTED);
}

}  // namespace
