// Files as the front-end uses them on USB drives: create, write, list, rename, delete, and the failures a drive
// gives (write protection, a full drive, a write that fails, a handle left open).
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runtime/services.h"
#include "tests/fake_uefi/device_paths.h"
#include "tests/fake_uefi/fake_uefi.h"
#include "uefi/device_path_to_text.h"

namespace fake_uefi {
namespace {

// Drives emulated USB volumes through the EFI file protocol and cross-checks the outcome through
// the volume object's own helpers, such as ReadFile and Exists. Tests open a volume's root with
// OpenRoot, reach files and directories through that handle, and close what they opened. Handles
// still open when a FakeUefi goes away are reported as a test failure, which the third test
// provokes on purpose. Close and Delete both end a handle, so the order of those calls matters.
// The last test uses a volume as a boot source, joining its device path to a file path for
// LoadImage.
EFI_FILE_PROTOCOL *OpenRoot(FileSystemVolume &volume) {
  EFI_SIMPLE_FILE_SYSTEM_PROTOCOL *fs = nullptr;
  EXPECT_EQ(gBS->HandleProtocol(volume.Handle(), &gEfiSimpleFileSystemProtocolGuid, reinterpret_cast<VOID **>(&fs)),
            EFI_SUCCESS);
  EFI_FILE_PROTOCOL *root = nullptr;
  EXPECT_EQ(fs->OpenVolume(fs, &root), EFI_SUCCESS);
  return root;
}

// Takes two reads per entry: a zero size with no buffer reports the bytes needed without moving
// on, and the second read fetches the entry. Success with size zero marks the end. The names start
// from the handle's current position, and the handle is left at the end.
std::vector<std::u16string> ReadDirectory(EFI_FILE_PROTOCOL *directory) {
  std::vector<std::u16string> names;
  for (;;) {
    UINTN size = 0;
    EFI_STATUS status = directory->Read(directory, &size, nullptr);
    if (status == EFI_SUCCESS && size == 0) break;
    EXPECT_EQ(status, EFI_BUFFER_TOO_SMALL);
    std::vector<UINT8> buffer(size);
    EXPECT_EQ(directory->Read(directory, &size, buffer.data()), EFI_SUCCESS);
    // The name is copied out here because the buffer dies with this pass of the loop.
    names.emplace_back(reinterpret_cast<EFI_FILE_INFO *>(buffer.data())->FileName);
  }
  return names;
}

TEST(FakeUefiFiles, CreateWriteListRenameAndDelete) {
  FakeUefi uefi;
  FileSystemVolume &usb = uefi.AddVolume();
  usb.WriteFile(u"\\BIOS\\OLD.CAP", {1, 2, 3});
  EFI_FILE_PROTOCOL *root = OpenRoot(usb);

  EFI_FILE_PROTOCOL *file = nullptr;
  // The lower-case relative path lands in the existing \BIOS directory, since names match without
  // case and a path without a leading backslash starts at the handle it is opened from.
  ASSERT_EQ(
      root->Open(root, &file, u"bios\\shot.bmp", EFI_FILE_MODE_READ | EFI_FILE_MODE_WRITE | EFI_FILE_MODE_CREATE, 0),
      EFI_SUCCESS);
  UINTN size = 5;
  ASSERT_EQ(file->Write(file, &size, "hello"), EFI_SUCCESS);
  // The write left the position at 5. Going back to 1 leaves four bytes, so the 8-byte request
  // below comes back with size 4 and "ello".
  ASSERT_EQ(file->SetPosition(file, 1), EFI_SUCCESS);
  char text[8] = {};
  size = sizeof(text);
  ASSERT_EQ(file->Read(file, &size, text), EFI_SUCCESS);
  EXPECT_EQ(std::string(text, size), "ello");
  // Seeking past the end of the 5-byte file succeeds; the error belongs to the read that follows.
  EXPECT_EQ(file->SetPosition(file, 9), EFI_SUCCESS);
  size = 1;
  EXPECT_EQ(file->Read(file, &size, text), EFI_DEVICE_ERROR) << "reading beyond the end";

  // Renaming through the file information; the old name is then free.
  size = 0;
  ASSERT_EQ(file->GetInfo(file, &gEfiFileInfoGuid, &size, nullptr), EFI_BUFFER_TOO_SMALL);
  // The spare 32 bytes make room for the longer name: SHOT01.BMP needs two more characters than
  // shot.bmp, or 4 bytes.
  std::vector<UINT8> info(size + 32);
  ASSERT_EQ(file->GetInfo(file, &gEfiFileInfoGuid, &size, info.data()), EFI_SUCCESS);
  auto *fileInfo = reinterpret_cast<EFI_FILE_INFO *>(info.data());
  EXPECT_EQ(fileInfo->FileSize, 5u);
  std::u16string renamed = u"SHOT01.BMP";
  std::copy(renamed.begin(), renamed.end() + 1, fileInfo->FileName);
  // Size has to cover the new name with its terminator, here 11 characters or 22 bytes on top of
  // the structure, and is also the buffer size handed to SetInfo.
  fileInfo->Size = sizeof(EFI_FILE_INFO) + (renamed.size() + 1) * sizeof(CHAR16);
  ASSERT_EQ(file->SetInfo(file, &gEfiFileInfoGuid, fileInfo->Size, fileInfo), EFI_SUCCESS);
  ASSERT_EQ(file->Close(file), EFI_SUCCESS);
  EXPECT_EQ(usb.ReadFile(u"/BIOS/SHOT01.BMP"), (std::vector<UINT8>{'h', 'e', 'l', 'l', 'o'}));

  EFI_FILE_PROTOCOL *directory = nullptr;
  // Write access matters for the Delete below, so that the warning speaks of the files inside and
  // not of a read-only handle.
  ASSERT_EQ(root->Open(root, &directory, u"\\BIOS", EFI_FILE_MODE_READ | EFI_FILE_MODE_WRITE, 0), EFI_SUCCESS);
  EXPECT_EQ(ReadDirectory(directory), (std::vector<std::u16string>{u"OLD.CAP", u"SHOT01.BMP"}));
  // Delete ends the handle even when it answers with this warning, which is why the directory is
  // not closed afterwards.
  EXPECT_EQ(directory->Delete(directory), EFI_WARN_DELETE_FAILURE) << "a directory with files stays";
  EXPECT_EQ(root->Open(root, &file, u"BIOS\\missing.txt", EFI_FILE_MODE_READ, 0), EFI_NOT_FOUND);
  EXPECT_EQ(root->Open(root, &file, u"bad:name", EFI_FILE_MODE_READ | EFI_FILE_MODE_WRITE | EFI_FILE_MODE_CREATE, 0),
            EFI_INVALID_PARAMETER);
  ASSERT_EQ(root->Open(root, &file, u"\\BIOS\\OLD.CAP", EFI_FILE_MODE_READ | EFI_FILE_MODE_WRITE, 0), EFI_SUCCESS);
  EXPECT_EQ(file->Delete(file), EFI_SUCCESS);
  EXPECT_FALSE(usb.Exists(u"\\BIOS\\OLD.CAP"));
  // Using the stale handle surfaces as a Fault exception, not as a status code.
  EXPECT_THROW(file->Close(file), Fault) << "the handle went with the file";

  size = 0;
  ASSERT_EQ(root->GetInfo(root, &gEfiFileSystemInfoGuid, &size, nullptr), EFI_BUFFER_TOO_SMALL);
  std::vector<UINT8> fsInfo(size);
  ASSERT_EQ(root->GetInfo(root, &gEfiFileSystemInfoGuid, &size, fsInfo.data()), EFI_SUCCESS);
  EXPECT_EQ(std::u16string(reinterpret_cast<EFI_FILE_SYSTEM_INFO *>(fsInfo.data())->VolumeLabel), u"USBDRIVE");
  root->Close(root);
}

TEST(FakeUefiFiles, DriveFailuresReachTheCode) {
  FakeUefi uefi;
  VolumeOptions small;
  small.Capacity = 16 * 1024;
  FileSystemVolume &usb = uefi.AddVolume(small);
  EFI_FILE_PROTOCOL *root = OpenRoot(usb);
  EFI_FILE_PROTOCOL *file = nullptr;
  ASSERT_EQ(root->Open(root, &file, u"A.BIN", EFI_FILE_MODE_READ | EFI_FILE_MODE_WRITE | EFI_FILE_MODE_CREATE, 0),
            EFI_SUCCESS);
  std::vector<UINT8> big(32 * 1024, 0x42);
  UINTN size = big.size();
  // The refused write must store nothing, or the size check further down would not find exactly 4
  // bytes.
  EXPECT_EQ(file->Write(file, &size, big.data()), EFI_VOLUME_FULL);
  // Counting starts at this call: the next write succeeds and the one after it fails. The write
  // refused above does not count.
  usb.FailWrite(2);
  size = 4;
  EXPECT_EQ(file->Write(file, &size, big.data()), EFI_SUCCESS);
  // Size is both input and output, so it is set again before the next request.
  size = 4;
  EXPECT_EQ(file->Write(file, &size, big.data()), EFI_DEVICE_ERROR);
  EXPECT_EQ(usb.ReadFile(u"A.BIN")->size(), 4u) << "the failed write wrote nothing";
  file->Close(file);
  root->Close(root);

  VolumeOptions locked;
  locked.ReadOnly = true;
  // Both volumes are attached to the same FakeUefi, and the port keeps their device paths apart.
  locked.UsbPort = 5;
  FileSystemVolume &cd = uefi.AddVolume(locked);
  root = OpenRoot(cd);
  // A failed create yields no handle, so the root is all that needs closing.
  EXPECT_EQ(root->Open(root, &file, u"NEW.TXT", EFI_FILE_MODE_READ | EFI_FILE_MODE_WRITE | EFI_FILE_MODE_CREATE, 0),
            EFI_WRITE_PROTECTED);
  root->Close(root);
}

TEST(FakeUefiFiles, AnOpenHandleLeftAtTheEndIsReported) {
  // The inner block ends the life of FakeUefi inside the macro, where the report can be caught.
  // The macro accepts exactly one failure, so the root must be closed. The message carries the
  // stored name, although the file was opened in lower case.
  EXPECT_NONFATAL_FAILURE(
      {
        FakeUefi uefi;
        FileSystemVolume &usb = uefi.AddVolume();
        usb.WriteFile(u"\\PROFILE.CMO", {1});
        EFI_FILE_PROTOCOL *root = OpenRoot(usb);
        EFI_FILE_PROTOCOL *file = nullptr;
        EXPECT_EQ(root->Open(root, &file, u"profile.cmo", EFI_FILE_MODE_READ, 0), EFI_SUCCESS);
        EXPECT_EQ(usb.OpenFiles().size(), 2u);
        root->Close(root);
      },
      "\\PROFILE.CMO on volume USBDRIVE was opened and never closed");
}

TEST(FakeUefiFiles, LoadsAnImageFromAFilePath) {
  FakeUefi uefi;
  FileSystemVolume &usb = uefi.AddVolume();
  bool ran = false;
  // RegisterImage returns the bytes to store as the file; once they are loaded, StartImage runs
  // the function registered with them.
  usb.WriteFile(u"\\EFI\\BOOT\\BOOTX64.EFI", uefi.RegisterImage("loader", [&](EFI_HANDLE, EFI_SYSTEM_TABLE *) {
    ran = true;
    return EFI_SUCCESS;
  }));
  const std::vector<UINT8> &volumePath = usb.DevicePath();
  // Dropping the last 4 bytes removes the volume path's end node. Left in place, it would end the
  // path before the file node; the built file path brings its own.
  std::vector<UINT8> path(volumePath.begin(), volumePath.end() - 4);
  const std::vector<UINT8> file = DevicePathBuilder().FilePath(u"\\EFI\\BOOT\\BOOTX64.EFI").Build();
  path.insert(path.end(), file.begin(), file.end());
  EFI_HANDLE image = nullptr;
  // With no source buffer and size 0, LoadImage has to read the file named by the path.
  ASSERT_EQ(
      gBS->LoadImage(TRUE, gImageHandle, reinterpret_cast<EFI_DEVICE_PATH_PROTOCOL *>(path.data()), nullptr, 0, &image),
      EFI_SUCCESS);
  EXPECT_EQ(gBS->StartImage(image, nullptr, nullptr), EFI_SUCCESS);
  EXPECT_TRUE(ran);

  // The path as text, in the usual node forms.
  auto *toText = uefi.Locate<EFI_DEVICE_PATH_TO_TEXT_PROTOCOL>(gEfiDevicePathToTextProtocolGuid);
  ASSERT_NE(toText, nullptr);
  // Both flags are FALSE, which asks for the full form without shortcuts. The text is pool memory
  // that the caller frees.
  CHAR16 *text =
      toText->ConvertDevicePathToText(reinterpret_cast<EFI_DEVICE_PATH_PROTOCOL *>(path.data()), FALSE, FALSE);
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(std::u16string(text),
            u"PciRoot(0x0)/Pci(0x14,0x0)/USB(0x4,0x0)/HD(1,MBR,0x5a04,0x800,0x20000)/"
            u"\\EFI\\BOOT\\BOOTX64.EFI");
  gBS->FreePool(text);
}

}  // namespace
}  // namespace fake_uefi
