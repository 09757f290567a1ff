// Reading the driver's own file from its volume, as the engine reads its setup data, and loading an image from a
// volume file.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "runtime/services.h"
#include "tests/fake_uefi/device_paths.h"
#include "tests/fake_uefi/fake_uefi.h"

namespace fake_uefi {
namespace {

// Fills firmware volumes through the fake's own objects and reads them back through the protocols
// that a driver would use. The first test goes from the running image to its volume with
// ImageVolumeOf, then checks how sections are picked, how buffers are supplied and how files are
// walked. The second builds a separate volume, loads an image from it by device path and starts
// it. The setup data GUID has two roles: a section subtype in the first test, and a file name that
// the volume does not hold in the second.
constexpr EFI_GUID kSetupDataSubtype = EfiGuid("FE612B72-203C-47B1-8560-A66D946EB371");
constexpr EFI_GUID kOtherSubtype = EfiGuid("4A9B0C7E-21D3-4F68-9E5A-7B1C3D5E7F90");
constexpr EFI_GUID kAppFile = EfiGuid("7B2E4F61-93A8-4C0D-B5E2-1F3A5C7E9B0D");

// Goes from the image handle to its loaded image record, then from that record's DeviceHandle to
// the volume protocol on the same handle. The caller checks the result for null.
EFI_FIRMWARE_VOLUME2_PROTOCOL *ImageVolumeOf(EFI_HANDLE image) {
  EFI_LOADED_IMAGE_PROTOCOL *loaded = nullptr;
  gBS->HandleProtocol(image, &gEfiLoadedImageProtocolGuid, reinterpret_cast<VOID **>(&loaded));
  EFI_FIRMWARE_VOLUME2_PROTOCOL *volume = nullptr;
  gBS->HandleProtocol(loaded->DeviceHandle, &gEfiFirmwareVolume2ProtocolGuid, reinterpret_cast<VOID **>(&volume));
  return volume;
}

TEST(FakeUefiFirmwareVolume, SectionsByTypeAndInstance) {
  Options options;
  FakeUefi uefi(options);
  // The file takes the name from the same options that configured FakeUefi, so the name found in
  // the loaded image's path leads back to it.
  uefi.ImageVolume().AddFile(options.ImageFile, EFI_FV_FILETYPE_DRIVER,
                             {Section::Pe32({'M', 'Z', 1}), Section::Freeform(kOtherSubtype, {9, 9}),
                              Section::Freeform(kSetupDataSubtype, {1, 2, 3, 4, 5})});
  EFI_FIRMWARE_VOLUME2_PROTOCOL *volume = ImageVolumeOf(gImageHandle);
  ASSERT_NE(volume, nullptr);
  EFI_LOADED_IMAGE_PROTOCOL *loaded = uefi.LoadedImage();
  EFI_GUID file{};
  ASSERT_TRUE(FindFirmwareFileNode(loaded->FilePath, &file));

  // The second freeform section, allocated by the volume: subtype GUID first, then the data.
  VOID *buffer = nullptr;
  UINTN size = 0;
  UINT32 authentication = 0;
  // Instances count from zero within one section type: the PE32 section is not counted,
  // kOtherSubtype is 0 and the setup data is 1. A null buffer asks the volume to allocate, and the
  // caller frees the result.
  ASSERT_EQ(volume->ReadSection(volume, &file, EFI_SECTION_FREEFORM_SUBTYPE_GUID, 1, &buffer, &size, &authentication),
            EFI_SUCCESS);
  ASSERT_EQ(size, sizeof(EFI_GUID) + 5);
  EXPECT_EQ(std::memcmp(buffer, &kSetupDataSubtype, sizeof(EFI_GUID)), 0);
  // The GUID takes 16 bytes, so index 16 + 4 = 20 is the last of the 21 bytes returned.
  EXPECT_EQ(static_cast<UINT8 *>(buffer)[sizeof(EFI_GUID) + 4], 5);
  gBS->FreePool(buffer);
  EXPECT_EQ(volume->ReadSection(volume, &file, EFI_SECTION_FREEFORM_SUBTYPE_GUID, 2, &buffer, &size, &authentication),
            EFI_NOT_FOUND);

  // A caller's buffer that is too small gets the start and a warning.
  UINT8 small[2] = {};
  // A non-null pointer selects the caller's buffer, with size giving its room. The section holds
  // three bytes, so 'M' and 'Z' fit and the last is cut off.
  VOID *into = small;
  size = sizeof(small);
  EXPECT_EQ(volume->ReadSection(volume, &file, EFI_SECTION_PE32, 0, &into, &size, &authentication),
            EFI_WARN_BUFFER_TOO_SMALL);
  EXPECT_EQ(small[1], 'Z');

  // A section whose size runs past the file is corruption, not absence.
  constexpr EFI_GUID kBroken = EfiGuid("0D1E2F3A-4B5C-4D6E-8F70-8192A3B4C5D6");
  // The section header gives its size in three bytes, low byte first: 0x40 is 64, while the file
  // holds 6 bytes in all. AddFileBytes takes the contents raw, which allows such a mismatch.
  uefi.ImageVolume().AddFileBytes(kBroken, EFI_FV_FILETYPE_FREEFORM, {0x40, 0, 0, EFI_SECTION_RAW, 1, 2});
  // Back to null, so the call asks for an allocation again.
  buffer = nullptr;
  EXPECT_EQ(volume->ReadSection(volume, &kBroken, EFI_SECTION_RAW, 0, &buffer, &size, &authentication),
            EFI_VOLUME_CORRUPTED);

  // GetNextFile walks the files of one type.
  UINT64 key = 0;
  EFI_FV_FILETYPE type = EFI_FV_FILETYPE_FREEFORM;
  EFI_GUID name{};
  EFI_FV_FILE_ATTRIBUTES attributes = 0;
  ASSERT_EQ(volume->GetNextFile(volume, &key, &type, &name, &attributes, &size), EFI_SUCCESS);
  EXPECT_EQ(name, kBroken);
  // The type is a filter going in and the found file's type coming out, so it is set again before
  // the walk goes on. The key stays as it is, which makes this call look beyond kBroken.
  type = EFI_FV_FILETYPE_FREEFORM;
  EXPECT_EQ(volume->GetNextFile(volume, &key, &type, &name, &attributes, &size), EFI_NOT_FOUND);
}

TEST(FakeUefiFirmwareVolume, LoadsAnImageFromAVolumeFile) {
  FakeUefi uefi;
  EFI_HANDLE started = nullptr;
  const std::vector<UINT8> image = uefi.RegisterImage("app", [&](EFI_HANDLE handle, EFI_SYSTEM_TABLE *) {
    started = handle;
    return EFI_SUCCESS;
  });
  constexpr EFI_GUID kVolumeName = EfiGuid("2C4E6A8B-0D1F-4325-A7C9-E1F3A5B7C9D1");
  FirmwareVolume &volume = uefi.AddFirmwareVolume(kVolumeName);
  // LoadImage is given a path to the file, not to a section, and has to take the PE32 section as
  // the image.
  volume.AddFile(kAppFile, EFI_FV_FILETYPE_APPLICATION, {Section::Pe32(image), Section::UserInterface(u"App")});
  std::vector<UINT8> path = DevicePathBuilder().FirmwareVolume(kVolumeName).FirmwareFile(kAppFile).Build();
  EFI_HANDLE handle = nullptr;
  ASSERT_EQ(gBS->LoadImage(FALSE, gImageHandle, reinterpret_cast<EFI_DEVICE_PATH_PROTOCOL *>(path.data()), nullptr, 0,
                           &handle),
            EFI_SUCCESS);
  EFI_LOADED_IMAGE_PROTOCOL *loaded = nullptr;
  ASSERT_EQ(gBS->HandleProtocol(handle, &gEfiLoadedImageProtocolGuid, reinterpret_cast<VOID **>(&loaded)), EFI_SUCCESS);
  // The loaded image's device is the volume it came from, the link that ImageVolumeOf relies on.
  EXPECT_EQ(loaded->DeviceHandle, volume.Handle());
  EXPECT_EQ(gBS->StartImage(handle, nullptr, nullptr), EFI_SUCCESS);
  // The entry point receives the same handle that LoadImage returned.
  EXPECT_EQ(started, handle);

  // The volume exists but has no file of this name, so the failure is about the file and not the
  // volume.
  std::vector<UINT8> missing = DevicePathBuilder().FirmwareVolume(kVolumeName).FirmwareFile(kSetupDataSubtype).Build();
  EXPECT_EQ(gBS->LoadImage(FALSE, gImageHandle, reinterpret_cast<EFI_DEVICE_PATH_PROTOCOL *>(missing.data()), nullptr,
                           0, &handle),
            EFI_NOT_FOUND);
}

}  // namespace
}  // namespace fake_uefi
