// The file layer over the fake's volumes: which volumes count as USB, names and labels, paths,
// whole-file reads and writes, and directory listings.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gui/frontend/files/volume_files.h"
#include "runtime/services.h"
#include "tests/fake_uefi/device_paths.h"
#include "tests/fake_uefi/fake_uefi.h"
#include "uefi/device_path.h"

namespace {

using fake_uefi::DevicePathBuilder;

// The first two values are device path node types and the last two are subtypes. A subtype only
// has meaning within its type: SATA is a messaging node and CD-ROM a media node.
constexpr UINT8 kMessaging = 3;
constexpr UINT8 kMedia = 4;
constexpr UINT8 kSata = 18;
constexpr UINT8 kCdRom = 2;

// A volume whose root never opens, on a device path of the test's choosing.
struct BrokenVolume {
  static EFI_STATUS EFIAPI OpenVolume(EFI_SIMPLE_FILE_SYSTEM_PROTOCOL *, EFI_FILE_PROTOCOL **) {
    return EFI_DEVICE_ERROR;
  }
  EFI_SIMPLE_FILE_SYSTEM_PROTOCOL protocol{EFI_SIMPLE_FILE_SYSTEM_PROTOCOL_REVISION, OpenVolume};
  std::vector<UINT8> path;
  // The firmware database gets the addresses of this object's own members, so the object must stay
  // in place and outlive each scan that may look at it. The path is moved into the member before
  // its data pointer is handed out. Passing the first call's handle to the second puts both
  // protocols on one handle, which is how a volume is tied to its device path.
  BrokenVolume(fake_uefi::FakeUefi &uefi, std::vector<UINT8> devicePath) : path(std::move(devicePath)) {
    EFI_HANDLE handle = uefi.Install(gEfiSimpleFileSystemProtocolGuid, &protocol);
    uefi.Install(gEfiDevicePathProtocolGuid, path.data(), handle);
  }
};

// Turns null into a visible marker, because building a std::u16string from a null pointer is
// undefined. A missing name then fails its comparison and the test goes on.
std::u16string Text(const CHAR16 *text) {
  return text != nullptr ? std::u16string(text) : std::u16string(u"(null)");
}

class VolumeFilesTest : public ::testing::Test {
 protected:
  // Runs while the fake firmware is still alive, as fixture members are destroyed only after
  // TearDown. It also meets lists that are already empty or released, so releasing twice has to
  // work.
  void TearDown() override { ReleaseFileSystemList(&list_); }
  fake_uefi::FakeUefi uefi_;
  FILE_SYSTEM_LIST list_ = {};
};

TEST_F(VolumeFilesTest, UsbTestFollowsTheNodesBeforeAnyOtherMessagingNode) {
  // With the 4-byte node header these payloads give nodes of 10 and 24 bytes, the standard lengths
  // for SATA and CD-ROM nodes.
  const UINT8 sataPayload[6] = {};
  const UINT8 cdPayload[20] = {};
  struct Case {
    const char *what;
    std::vector<UINT8> path;
    bool usb;
  };
  const Case cases[] = {
      {"stick", DevicePathBuilder().PciRoot().Pci(20, 0).Usb(4).Build(), true},
      {"hub", DevicePathBuilder().PciRoot().Pci(20, 0).Usb(1).Usb(3).Build(), true},
      {"CD after USB", DevicePathBuilder().PciRoot().Usb(2).Node(kMedia, kCdRom, cdPayload, sizeof(cdPayload)).Build(),
       false},
      {"SATA before USB",
       DevicePathBuilder().PciRoot().Node(kMessaging, kSata, sataPayload, sizeof(sataPayload)).Usb(1).Build(), false},
      {"no messaging node", DevicePathBuilder().PciRoot().Pci(1, 0).Build(), false},
  };
  for (const Case &c : cases) EXPECT_EQ(IsUsbDevicePath(c.path.data()), c.usb) << c.what;

  // A node claiming less than its own header would hold the walk in place.
  std::vector<UINT8> broken = DevicePathBuilder().PciRoot().Usb(4).Build();
  // The first node's header is overwritten: type, subtype, then a two-byte length. Type 3 with
  // subtype 5 is a USB node, but the length becomes 0, so adding it to the position would never
  // advance. The expected answer is false even though type and subtype match.
  broken[1] = 5;
  broken[0] = kMessaging;
  broken[2] = 0;
  broken[3] = 0;
  EXPECT_FALSE(IsUsbDevicePath(broken.data()));
}

TEST_F(VolumeFilesTest, ScanNamesByVolumeIndexAndLabelsUsbDrivesByOrdinal) {
  const UINT8 sataPayload[6] = {};
  // Creation order sets the volume index: SATA is 0, STICK 1, the dead stick 2, the fifteen-letter
  // drive 3 and OTHER 4. The expectations below depend on this order.
  BrokenVolume sata(uefi_, DevicePathBuilder().PciRoot().Node(kMessaging, kSata, sataPayload, 6).Build());
  uefi_.AddVolume({.Label = u"STICK", .Capacity = 64ull << 20, .UsbPort = 1});
  BrokenVolume deadStick(uefi_, DevicePathBuilder().PciRoot().Pci(20, 0).Usb(2).Build());
  // 15 label characters do not fit the volume information record: the name stands alone.
  uefi_.AddVolume({.Label = u"FIFTEEN_LETTERS", .Capacity = 128ull << 20, .UsbPort = 3});
  uefi_.AddVolume({.Label = u"OTHER", .Capacity = 32ull << 20, .UsbPort = 5});

  ASSERT_EQ(ScanFileSystemList(&list_), EFI_SUCCESS);
  ASSERT_EQ(list_.VolumeCount, 5u);
  // The dead stick has a USB path but its root does not open, so it counts as a volume and not as
  // a USB drive. That leaves 3 of 5.
  ASSERT_EQ(list_.UsbVolumeCount, 3u);
  // The map leads from USB ordinal to volume index, while the flags are indexed by volume. Ordinal
  // 1 gives volume 3, and flag 3 is set.
  EXPECT_EQ(std::vector<UINT64>(list_.UsbIndexMap, list_.UsbIndexMap + 3), (std::vector<UINT64>{1, 3, 4}));
  EXPECT_EQ(std::vector<UINT8>(list_.UsbFlags, list_.UsbFlags + 5), (std::vector<UINT8>{0, 1, 0, 1, 1}));
  EXPECT_EQ(Text(list_.Names[2]), u"fs2:\\");
  EXPECT_EQ(Text(list_.Labels[0]), u"fs0:\\");  // its root does not open
  EXPECT_EQ(Text(list_.Labels[1]), u"fs1:\\ [64 MB]");
  EXPECT_EQ(Text(list_.Labels[3]), u"fs3:\\");
  EXPECT_EQ(Text(list_.UsbLabels[0]), u"fs0:\\ [USB 64 MB]");
  // With no volume record to build from, the label falls back to the volume's name and so shows
  // index 3 instead of ordinal 1.
  EXPECT_EQ(Text(list_.UsbLabels[1]), u"fs3:\\");
  EXPECT_EQ(Text(list_.UsbLabels[2]), u"fs2:\\ [USB 32 MB]");
  // The same drive is labelled fs2 by its ordinal but named fs4 by its volume index. Paths must be
  // built from the name, since opening a file goes by volume index.
  EXPECT_EQ(Text(list_.UsbNames[2]), u"fs4:\\");

  // A second scan starts from nothing, and the release leaves nothing behind.
  ASSERT_EQ(ScanFileSystemList(&list_), EFI_SUCCESS);
  EXPECT_EQ(list_.UsbVolumeCount, 3u);
  ReleaseFileSystemList(&list_);
  EXPECT_EQ(list_.VolumeCount, 0u);
  EXPECT_EQ(list_.Handles, nullptr);
}

TEST_F(VolumeFilesTest, ScanWithoutVolumesOrMemoryLeavesAnEmptyList) {
  EXPECT_EQ(ScanFileSystemList(&list_), EFI_UNSUPPORTED);
  EXPECT_EQ(list_.VolumeCount, 0u);
  uefi_.AddVolume({});
  uefi_.AddVolume({.UsbPort = 6});
  // Each pass makes a later allocation fail, so the scan is interrupted at successive points and
  // must leave no half-built list. Once nth exceeds the number of allocations made, the scan
  // succeeds and the pass has nothing to check.
  for (UINT64 nth = 1; nth <= 12; ++nth) {
    uefi_.FailAllocation(nth);
    const EFI_STATUS status = ScanFileSystemList(&list_);
    uefi_.ClearAllocationFaults();
    if (status == EFI_SUCCESS) continue;  // the failed allocation was not the scan's
    // The firmware's own handle buffer failing reads as no volume.
    EXPECT_TRUE(status == EFI_OUT_OF_RESOURCES || status == EFI_UNSUPPORTED) << nth;
    EXPECT_EQ(list_.VolumeCount, 0u);
    EXPECT_EQ(list_.UsbVolumeCount, 0u);
  }
}

TEST_F(VolumeFilesTest, VolumeIndexIsTheNumberBeforeTheColon) {
  struct Case {
    const CHAR16 *path;
    UINT64 index;
  };
  // The prefix letters are not checked and the colon is optional. A number too large for 64 bits
  // saturates at UINT64_MAX instead of wrapping round to some existing volume, and a path without
  // digits reads as 0.
  const Case cases[] = {
      {u"fs12:\\a.cap", 12}, {u"fs0:\\", 0}, {u"sf 7:\\x", 7}, {u"fs3", 3}, {u"fs99999999999999999999:\\", UINT64_MAX},
      {u"fs:\\", 0},
  };
  // The message prints the path's length, which differs for each case: 11 for the first, 3 for the
  // one without a colon.
  for (const Case &c : cases) EXPECT_EQ(GetVolumeIndexFromPath(c.path), c.index) << Text(c.path).size();
}

TEST_F(VolumeFilesTest, FilesAreWrittenAndReadWholeByPath) {
  uefi_.AddVolume({.Label = u"A"});
  auto &stick = uefi_.AddVolume({.Label = u"B", .UsbPort = 2});
  stick.MakeDirectory(u"\\dir");
  ASSERT_EQ(ScanFileSystemList(&list_), EFI_SUCCESS);

  const std::vector<UINT8> bytes(5000, 0x3C);
  EFI_FILE_PROTOCOL *file =
      OpenVolumeFile(&list_, u"fs1:\\dir\\new.bin", EFI_FILE_MODE_CREATE | EFI_FILE_MODE_READ | EFI_FILE_MODE_WRITE);
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(WriteWholeFile(file, bytes.data(), bytes.size()), bytes.size());
  file->Close(file);
  // An empty optional never equals a vector, so this also fails if the file was not created at
  // all.
  EXPECT_EQ(stick.ReadFile(u"\\dir\\new.bin"), bytes);

  file = OpenVolumeFile(&list_, u"fs1:\\dir\\new.bin", EFI_FILE_MODE_READ);
  ASSERT_NE(file, nullptr);
  VOID *data = nullptr;
  UINTN size = 0;
  // An information buffer too small for the record is grown once.
  EXPECT_EQ(ReadWholeFile(file, &data, &size, 84), bytes.size());
  file->Close(file);
  ASSERT_EQ(size, bytes.size());
  EXPECT_EQ(std::vector<UINT8>(static_cast<UINT8 *>(data), static_cast<UINT8 *>(data) + size), bytes);
  // The buffer belongs to the caller and comes from the boot services pool.
  gBS->FreePool(data);

  // No such volume, no path on it, no such file.
  EXPECT_EQ(OpenVolumeFile(&list_, u"fs2:\\dir\\new.bin", EFI_FILE_MODE_READ), nullptr);
  EXPECT_EQ(OpenVolumeFile(&list_, u"fs1:", EFI_FILE_MODE_READ), nullptr);
  EXPECT_EQ(OpenVolumeFile(&list_, u"fs1:\\missing", EFI_FILE_MODE_READ), nullptr);
}

TEST_F(VolumeFilesTest, FailedWritesAndReadsReportNothing) {
  auto &stick = uefi_.AddVolume({});
  auto &locked = uefi_.AddVolume({.ReadOnly = true, .UsbPort = 2});
  locked.WriteFile(u"\\empty", {});
  ASSERT_EQ(ScanFileSystemList(&list_), EFI_SUCCESS);
  const UINT64 create = EFI_FILE_MODE_CREATE | EFI_FILE_MODE_READ | EFI_FILE_MODE_WRITE;
  EXPECT_EQ(OpenVolumeFile(&list_, u"fs1:\\x.bmp", create), nullptr);

  EFI_FILE_PROTOCOL *file = OpenVolumeFile(&list_, u"fs0:\\x.bmp", create);
  ASSERT_NE(file, nullptr);
  // Armed only after the file is open, so creation succeeds and the failure hits the write itself.
  stick.FailWrite(1, EFI_VOLUME_FULL);
  const UINT8 byte = 1;
  EXPECT_EQ(WriteWholeFile(file, &byte, 1), 0u);
  file->Close(file);

  file = OpenVolumeFile(&list_, u"fs1:\\empty", EFI_FILE_MODE_READ);
  ASSERT_NE(file, nullptr);
  // Both outputs start with junk so the checks prove that they are reset. An empty file returns 0
  // with a null buffer, leaving the caller nothing to free.
  VOID *data = reinterpret_cast<VOID *>(1);
  UINTN size = 7;
  EXPECT_EQ(ReadWholeFile(file, &data, &size, 0), 0u);
  EXPECT_EQ(data, nullptr);
  EXPECT_EQ(size, 0u);
  file->Close(file);
}

TEST_F(VolumeFilesTest, ListingKeepsFoldersAndMatchingFilesInDirectoryOrder) {
  auto &stick = uefi_.AddVolume({});
  stick.MakeDirectory(u"\\fw");
  stick.WriteFile(u"\\fw\\b.CAP", std::vector<UINT8>(10, 1));
  stick.MakeDirectory(u"\\fw\\old");
  stick.WriteFile(u"\\fw\\notes.txt", {1});
  stick.WriteFile(u"\\fw\\x.cap.txt", std::vector<UINT8>(3, 1));
  stick.WriteFile(u"\\fw\\a.Cap", {1});
  ASSERT_EQ(ScanFileSystemList(&list_), EFI_SUCCESS);

  DIRECTORY_LISTING *listing = ListDirectory(&list_, u"fs0:\\fw", u".cap", u".CAP");
  ASSERT_NE(listing, nullptr);
  std::vector<std::u16string> names;
  for (UINT64 i = 0; i < listing->Count; ++i) names.push_back(listing->Names[i]);
  // Case counts: a.Cap is neither form.
  EXPECT_EQ(names, (std::vector<std::u16string>{u"b.CAP", u"old", u"x.cap.txt"}));
  ASSERT_EQ(listing->Count, 3u);
  // The arrays run in parallel, so one index describes one entry; a folder has flag 1 and size 0.
  EXPECT_EQ(listing->DirectoryFlags[0], 0);
  EXPECT_EQ(listing->FileSizes[0], 10u);
  EXPECT_EQ(listing->DirectoryFlags[1], 1);
  EXPECT_EQ(listing->FileSizes[1], 0u);
  EXPECT_EQ(listing->FileSizes[2], 3u);
  FreeDirectoryListing(listing);

  EXPECT_EQ(ListDirectory(&list_, u"fs0:\\nothere", u".cap", u".CAP"), nullptr);
  FILE_SYSTEM_LIST empty = {};
  // With no volumes in the list, even index 0 is out of range and must be refused before any
  // lookup.
  EXPECT_EQ(ListDirectory(&empty, u"fs0:\\fw", u".cap", u".CAP"), nullptr);
}

}  // namespace
