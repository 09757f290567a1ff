// Device paths: sizes of broken paths, both families' append rules byte for byte, file paths, and allocation failure.
// Every result is pool memory; the fake reports any that is not freed.
#include <gtest/gtest.h>

#include <vector>

#include "engine/core/base/device_path.h"
#include "engine/core/base/pool.h"
#include "tests/fake_uefi/device_paths.h"
#include "tests/fake_uefi/fake_uefi.h"

namespace {

using fake_uefi::DevicePathBuilder;
using fake_uefi::FakeUefi;
using Bytes = std::vector<UINT8>;

constexpr UINT8 kEndNode[] = {END_DEVICE_PATH_TYPE, END_ENTIRE_DEVICE_PATH_SUBTYPE, 4, 0};
const Bytes kLoneEnd(kEndNode, kEndNode + sizeof(kEndNode));

const EFI_DEVICE_PATH_PROTOCOL *AsPath(const Bytes &bytes) {
  return reinterpret_cast<const EFI_DEVICE_PATH_PROTOCOL *>(bytes.data());
}

Bytes Concat(Bytes a, const Bytes &b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// A path without its end node.
Bytes Body(const Bytes &path) {
  return Bytes(path.begin(), path.end() - sizeof(kEndNode));
}

// Takes a result: its bytes (with the end node, walked by the fake's own rules) and frees it.
Bytes Take(EFI_DEVICE_PATH_PROTOCOL *path) {
  if (path == nullptr) return {};
  const auto *bytes = reinterpret_cast<const UINT8 *>(path);
  Bytes copy(bytes, bytes + fake_uefi::DevicePathSize(path));
  FreePoolAndNull(&path);
  return copy;
}

const Bytes kDisk = DevicePathBuilder().PciRoot().Pci(0x1F, 2).Build();
const Bytes kUsb = DevicePathBuilder().Usb(3).Build();
const Bytes kUsbNode = Body(kUsb);

// A path that breaks after the PCI root node: `broken` replaces the next node's header.
Bytes BrokenAfterRoot(UINT8 type, UINT16 length) {
  Bytes path = kDisk;
  const size_t second = fake_uefi::DevicePathNodeOffsets(AsPath(kDisk))[1];
  path[second] = type;
  path[second + 2] = static_cast<UINT8>(length);
  path[second + 3] = static_cast<UINT8>(length >> 8);
  return path;
}

TEST(DevicePathSize, StopsAtBrokenNodesInThePlainWalk) {
  const size_t root = fake_uefi::DevicePathNodeOffsets(AsPath(kDisk))[1];
  struct {
    const char *What;
    Bytes Path;
    UINTN Plain;    // EfiDevicePathSize
    UINTN Checked;  // GetDevicePathSize
  } const cases[] = {
      {"well formed", kDisk, kDisk.size(), kDisk.size()},
      {"lone end node", kLoneEnd, 4, 4},
      {"type 0 node", BrokenAfterRoot(0, 6), root, kDisk.size()},
      {"zero length", BrokenAfterRoot(HARDWARE_DEVICE_PATH, 0), root, 0},
      {"length inside the header", BrokenAfterRoot(HARDWARE_DEVICE_PATH, 3), root, 0},
      {"end node of length 5", Concat(Body(kDisk), {END_DEVICE_PATH_TYPE, END_ENTIRE_DEVICE_PATH_SUBTYPE, 5, 0, 0}),
       kDisk.size() + 1, 0},
  };
  for (const auto &c : cases) {
    EXPECT_EQ(EfiDevicePathSize(AsPath(c.Path)), c.Plain) << c.What;
    EXPECT_EQ(GetDevicePathSize(AsPath(c.Path)), c.Checked) << c.What;
    EXPECT_EQ(IsDevicePathValid(AsPath(c.Path)), c.Checked != 0 ? TRUE : FALSE) << c.What;
  }
  EXPECT_EQ(EfiDevicePathSize(nullptr), 0u);
  EXPECT_EQ(GetDevicePathSize(nullptr), 0u);
  EXPECT_EQ(IsDevicePathValid(nullptr), FALSE);
}

TEST(DevicePathAppend, BothFamiliesJoinBodiesAndEndOnce) {
  FakeUefi uefi;
  using Append = EFI_DEVICE_PATH_PROTOCOL *(*)(const EFI_DEVICE_PATH_PROTOCOL *, const EFI_DEVICE_PATH_PROTOCOL *);
  for (Append append : {&DevicePathAppend, &EfiAppendDevicePath}) {
    EXPECT_EQ(Take(append(AsPath(kDisk), AsPath(kUsb))), Concat(Body(kDisk), kUsb));
    EXPECT_EQ(Take(append(AsPath(kDisk), nullptr)), kDisk);
    EXPECT_EQ(Take(append(nullptr, AsPath(kUsb))), kUsb);
    EXPECT_EQ(Take(append(nullptr, nullptr)), kLoneEnd);
    EXPECT_EQ(Take(append(AsPath(kLoneEnd), AsPath(kUsb))), kUsb);
  }
  // Only the checked family refuses a broken path.
  const Bytes broken = BrokenAfterRoot(HARDWARE_DEVICE_PATH, 0);
  EXPECT_EQ(EfiAppendDevicePath(AsPath(broken), AsPath(kUsb)), nullptr);
  EXPECT_EQ(EfiAppendDevicePath(AsPath(kUsb), AsPath(broken)), nullptr);
  EXPECT_EQ(EfiDuplicateDevicePath(AsPath(broken)), nullptr);
}

TEST(DevicePathAppendNode, AddsOneNodeOfItsOwnLength) {
  FakeUefi uefi;
  using AppendNode = EFI_DEVICE_PATH_PROTOCOL *(*)(const EFI_DEVICE_PATH_PROTOCOL *, const EFI_DEVICE_PATH_PROTOCOL *);
  // The node is followed by more bytes; only its own length is taken.
  const Bytes nodeWithTail = Concat(kUsbNode, {0xEE, 0xEE, 0xEE, 0xEE});
  const Bytes shortNode = {MESSAGING_DEVICE_PATH, MSG_USB_DP, 2, 0};
  for (AppendNode appendNode : {&DevicePathAppendNode, &EfiAppendDevicePathNode}) {
    EXPECT_EQ(Take(appendNode(AsPath(kDisk), AsPath(nodeWithTail))), Concat(Body(kDisk), kUsb));
    EXPECT_EQ(Take(appendNode(nullptr, AsPath(kUsbNode))), kUsb);
    EXPECT_EQ(Take(appendNode(AsPath(kDisk), nullptr)), kDisk);
    EXPECT_EQ(Take(appendNode(nullptr, nullptr)), kLoneEnd);
    EXPECT_EQ(appendNode(AsPath(kDisk), AsPath(shortNode)), nullptr);
  }
  EXPECT_EQ(EfiAppendDevicePathNode(AsPath(BrokenAfterRoot(HARDWARE_DEVICE_PATH, 2)), AsPath(kUsbNode)), nullptr);
}

TEST(DevicePathDuplicate, TerminatesACopyWhoseWalkStoppedEarly) {
  FakeUefi uefi;
  EXPECT_EQ(Take(DevicePathDuplicate(AsPath(kDisk))), kDisk);
  EXPECT_EQ(Take(EfiDuplicateDevicePath(AsPath(kDisk))), kDisk);
  const size_t root = fake_uefi::DevicePathNodeOffsets(AsPath(kDisk))[1];
  const Bytes broken = BrokenAfterRoot(0, 6);
  EXPECT_EQ(Take(DevicePathDuplicate(AsPath(broken))), Concat(Bytes(kDisk.begin(), kDisk.begin() + root), kLoneEnd));
  EXPECT_EQ(DevicePathDuplicate(nullptr), nullptr);
}

TEST(FileDevicePath, BuildsAFileNodeBehindTheDevicesPath) {
  FakeUefi uefi;
  const Bytes file = DevicePathBuilder().FilePath(u"\\EFI\\BOOT\\BOOTX64.EFI").Build();
  Bytes diskPath = kDisk;
  EFI_HANDLE disk = uefi.Install(gEfiDevicePathProtocolGuid, diskPath.data());
  int other = 0;
  EFI_HANDLE pathless = uefi.Install(EfiGuid("6A1EE763-D47A-43B4-AABE-EF1DE2AB56FC"), &other);

  EXPECT_EQ(Take(EfiFileDevicePath(disk, u"\\EFI\\BOOT\\BOOTX64.EFI")), Concat(Body(kDisk), file));
  EXPECT_EQ(Take(DevicePathForFile(disk, u"\\EFI\\BOOT\\BOOTX64.EFI")), Concat(Body(kDisk), file));
  EXPECT_EQ(Take(EfiFileDevicePath(pathless, u"\\EFI\\BOOT\\BOOTX64.EFI")), file);
  EXPECT_EQ(Take(DevicePathForFile(nullptr, u"\\EFI\\BOOT\\BOOTX64.EFI")), file);
  EXPECT_EQ(EfiDevicePathFromHandle(disk), AsPath(diskPath));
  EXPECT_EQ(EfiDevicePathFromHandle(pathless), nullptr);

  // A name whose node would not fit a 16-bit length gives no path rather than a wrapped length.
  const std::u16string longName(40000, u'a');
  EXPECT_EQ(DevicePathForFile(nullptr, longName.c_str()), nullptr);
  EXPECT_EQ(EfiFileDevicePath(nullptr, nullptr), nullptr);
}

TEST(DevicePathAppend, FailedAllocationGivesNull) {
  FakeUefi uefi;
  uefi.FailAllocation();
  EXPECT_EQ(EfiAppendDevicePath(AsPath(kDisk), AsPath(kUsb)), nullptr);
  uefi.FailAllocation();
  EXPECT_EQ(DevicePathDuplicate(AsPath(kDisk)), nullptr);
  // DevicePathForFile builds the file node first: failing the join frees it again (the fake checks for leaks).
  Bytes diskPath = kDisk;
  EFI_HANDLE disk = uefi.Install(gEfiDevicePathProtocolGuid, diskPath.data());
  uefi.FailAllocation(2);
  EXPECT_EQ(DevicePathForFile(disk, u"\\a.efi"), nullptr);
}

}  // namespace
