// Boot options for the attached disks: added once per file system that holds the removable-media loader, described
// by the drive's own name, never twice, and never an option outside the boot order.
#include "board/base/boot/boot_options.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "board/base/boot/load_option.h"
#include "runtime/services.h"
#include "tests/fake_uefi/device_paths.h"
#include "tests/fake_uefi/fake_uefi.h"
#include "uefi/block_io.h"
#include "uefi/disk_info.h"
#include "uefi/file_system.h"
#include "uefi/global_variable.h"
#include "uefi/usb_io.h"

namespace board {
namespace {

using Bytes = std::vector<UINT8>;

// A FAT volume that holds the removable-media loader or not.
class FakeVolume {
 public:
  explicit FakeVolume(bool hasLoader) : hasLoader_(hasLoader) {
    volume_.Protocol = EFI_SIMPLE_FILE_SYSTEM_PROTOCOL{0x00010000, OpenVolume};
    volume_.Owner = this;
    for (File *file : {&root_, &loader_}) {
      file->Protocol.Revision = 0x00010000;
      file->Protocol.Open = Open;
      file->Protocol.Close = Close;
      file->Owner = this;
    }
  }
  EFI_SIMPLE_FILE_SYSTEM_PROTOCOL *Protocol() { return &volume_.Protocol; }
  int OpenFiles() const { return open_; }

 private:
  struct Volume {
    EFI_SIMPLE_FILE_SYSTEM_PROTOCOL Protocol;
    FakeVolume *Owner;
  };
  struct File {
    EFI_FILE_PROTOCOL Protocol;
    FakeVolume *Owner;
  };
  static EFI_STATUS EFIAPI OpenVolume(EFI_SIMPLE_FILE_SYSTEM_PROTOCOL *v, EFI_FILE_PROTOCOL **root) {
    FakeVolume &volume = *reinterpret_cast<Volume *>(v)->Owner;
    ++volume.open_;
    *root = &volume.root_.Protocol;
    return EFI_SUCCESS;
  }
  static EFI_STATUS EFIAPI Open(EFI_FILE_PROTOCOL *f, EFI_FILE_PROTOCOL **out, const CHAR16 *name, UINT64, UINT64) {
    FakeVolume &volume = *reinterpret_cast<File *>(f)->Owner;
    std::u16string upper(name);
    for (char16_t &c : upper) c = (c >= u'a' && c <= u'z') ? static_cast<char16_t>(c - 32) : c;
    if (!volume.hasLoader_ || upper != u"\\EFI\\BOOT\\BOOTX64.EFI") return EFI_NOT_FOUND;
    ++volume.open_;
    *out = &volume.loader_.Protocol;
    return EFI_SUCCESS;
  }
  static EFI_STATUS EFIAPI Close(EFI_FILE_PROTOCOL *f) {
    --reinterpret_cast<File *>(f)->Owner->open_;
    return EFI_SUCCESS;
  }

  bool hasLoader_;
  Volume volume_{};
  File root_{};
  File loader_{};
  int open_ = 0;
};

// A SATA disk with the name its identify data gives.
class FakeDiskInfo {
 public:
  explicit FakeDiskInfo(const std::string &model) {
    identify_.assign(kAtaIdentifyDataSize, 0);
    std::string padded = model;
    padded.resize(40, ' ');
    for (size_t i = 0; i < 40; ++i) identify_[27 * 2 + (i ^ 1)] = static_cast<UINT8>(padded[i]);
    self_.Protocol = EFI_DISK_INFO_PROTOCOL{gEfiDiskInfoAhciInterfaceGuid, nullptr, Identify, nullptr, nullptr};
    self_.Owner = this;
  }
  EFI_DISK_INFO_PROTOCOL *Protocol() { return &self_.Protocol; }

 private:
  struct Self {
    EFI_DISK_INFO_PROTOCOL Protocol;
    FakeDiskInfo *Owner;
  };
  static EFI_STATUS EFIAPI Identify(EFI_DISK_INFO_PROTOCOL *p, VOID *data, UINT32 *size) {
    const Bytes &identify = reinterpret_cast<Self *>(p)->Owner->identify_;
    if (*size < identify.size()) return EFI_BUFFER_TOO_SMALL;
    std::memcpy(data, identify.data(), identify.size());
    *size = static_cast<UINT32>(identify.size());
    return EFI_SUCCESS;
  }
  Bytes identify_;
  Self self_{};
};

// A USB drive's device, with its maker's and product's strings.
class FakeUsbDevice {
 public:
  FakeUsbDevice() {
    std::memset(&protocol_, 0, sizeof(protocol_));
    protocol_.UsbGetDeviceDescriptor = Device;
    protocol_.UsbGetStringDescriptor = String;
    protocol_.UsbGetSupportedLanguages = Languages;
  }
  EFI_USB_IO_PROTOCOL *Protocol() { return &protocol_; }

 private:
  static EFI_STATUS EFIAPI Device(EFI_USB_IO_PROTOCOL *, EFI_USB_DEVICE_DESCRIPTOR *d) {
    *d = EFI_USB_DEVICE_DESCRIPTOR{18, 1, 0x200, 0, 0, 0, 64, 0x46F4, 0x0001, 0, 1, 2, 3, 1};
    return EFI_SUCCESS;
  }
  static EFI_STATUS EFIAPI String(EFI_USB_IO_PROTOCOL *, UINT16 language, UINT8 index, CHAR16 **out) {
    if (language != 0x0409) return EFI_NOT_FOUND;
    const std::u16string text = index == 1 ? u"QEMU" : index == 2 ? u"QEMU USB HARDDRIVE  " : u"1-0000:00:04.0-1";
    VOID *copy = nullptr;
    gBS->AllocatePool(EfiBootServicesData, (text.size() + 1) * 2, &copy);
    std::memcpy(copy, text.c_str(), (text.size() + 1) * 2);
    *out = static_cast<CHAR16 *>(copy);
    return EFI_SUCCESS;
  }
  static EFI_STATUS EFIAPI Languages(EFI_USB_IO_PROTOCOL *, UINT16 **table, UINT16 *size) {
    static UINT16 languages[] = {0x0409};
    *table = languages;
    *size = sizeof(languages);
    return EFI_SUCCESS;
  }
  EFI_USB_IO_PROTOCOL protocol_;
};

Bytes HardDriveNode(UINT32 partition) {
  HARDDRIVE_DEVICE_PATH node{};
  node.Header = {MEDIA_DEVICE_PATH, MEDIA_HARDDRIVE_DP, {sizeof(node), 0}};
  node.PartitionNumber = partition;
  node.PartitionStart = 2048;
  node.PartitionSize = 129024;
  for (UINT8 i = 0; i < 16; ++i) node.Signature[i] = static_cast<UINT8>(0x50 + i);
  node.MBRType = MBR_TYPE_EFI_PARTITION_TABLE_HEADER;
  node.SignatureType = SIGNATURE_TYPE_GUID;
  Bytes bytes(sizeof(node));
  std::memcpy(bytes.data(), &node, sizeof(node));
  return bytes;
}

fake_uefi::DevicePathBuilder SataDisk() {
  const UINT16 sata[3] = {0, 0xFFFF, 0};
  return fake_uefi::DevicePathBuilder().PciRoot().Pci(0x1F, 2).Node(MESSAGING_DEVICE_PATH, MSG_SATA_DP, sata,
                                                                    sizeof(sata));
}

fake_uefi::DevicePathBuilder WithPartition(fake_uefi::DevicePathBuilder disk, UINT32 partition) {
  const Bytes node = HardDriveNode(partition);
  return disk.Node(MEDIA_DEVICE_PATH, MEDIA_HARDDRIVE_DP, node.data() + 4, node.size() - 4);
}

std::u16string Description(const Bytes &option) {
  std::u16string text;
  for (size_t at = 6; at + 1 < option.size(); at += 2) {
    const char16_t c = static_cast<char16_t>(option[at] | (option[at + 1] << 8));
    if (c == 0) break;
    text.push_back(c);
  }
  return text;
}

class BootOptions : public ::testing::Test {
 protected:
  // The disk of the emulated PC: a SATA disk with the loader on its first partition.
  EFI_HANDLE AddSataDisk(bool hasLoader = true, bool nameKnown = true) {
    disks_.push_back(std::make_unique<FakeDiskInfo>("Vorn Test Disk"));
    paths_.push_back(SataDisk().Build());
    const EFI_HANDLE disk = uefi_.Install(gEfiDevicePathProtocolGuid, paths_.back().data());
    if (nameKnown) uefi_.Install(gEfiDiskInfoProtocolGuid, disks_.back()->Protocol(), disk);
    return AddVolume(WithPartition(SataDisk(), 1).Build(), hasLoader);
  }

  EFI_HANDLE AddVolume(Bytes path, bool hasLoader) {
    paths_.push_back(std::move(path));
    volumes_.push_back(std::make_unique<FakeVolume>(hasLoader));
    const EFI_HANDLE handle = uefi_.Install(gEfiDevicePathProtocolGuid, paths_.back().data());
    uefi_.Install(gEfiSimpleFileSystemProtocolGuid, volumes_.back()->Protocol(), handle);
    return handle;
  }

  std::optional<Bytes> Option(UINT16 number) {
    char16_t name[9];
    const char16_t digits[] = u"0123456789ABCDEF";
    std::u16string text = u"Boot";
    for (int shift = 12; shift >= 0; shift -= 4) text.push_back(digits[(number >> shift) & 0xF]);
    std::copy(text.begin(), text.end(), name);
    name[8] = 0;
    return uefi_.Variable(name, gEfiGlobalVariableGuid);
  }

  std::vector<UINT16> Order() {
    std::vector<UINT16> order;
    const std::optional<Bytes> bytes = uefi_.Variable(u"BootOrder", gEfiGlobalVariableGuid);
    if (!bytes) return order;
    for (size_t i = 0; i + 1 < bytes->size(); i += 2)
      order.push_back(static_cast<UINT16>((*bytes)[i] | ((*bytes)[i + 1] << 8)));
    return order;
  }

  void SetOption(const char16_t *name, const Bytes &path, const std::u16string &description = u"Linux") {
    const Bytes option = BuildLoadOption(LOAD_OPTION_ACTIVE, description, path);
    uefi_.SetVariable(name, gEfiGlobalVariableGuid, option);
  }

  fake_uefi::FakeUefi uefi_;
  std::vector<std::unique_ptr<FakeDiskInfo>> disks_;
  std::vector<std::unique_ptr<FakeVolume>> volumes_;
  std::vector<Bytes> paths_;
};

TEST_F(BootOptions, ADiskWithTheLoaderGetsOneNamedOptionAtTheEndOfTheOrder) {
  AddSataDisk();
  uefi_.SetVariable(u"BootOrder", gEfiGlobalVariableGuid, {0x07, 0x00});
  SetOption(u"Boot0007", fake_uefi::DevicePathBuilder().FilePath(u"\\EFI\\other\\loader.efi").Build());
  ASSERT_EQ(StartBootOptions(), EFI_SUCCESS);
  const std::optional<Bytes> option = Option(0);
  ASSERT_TRUE(option);
  EXPECT_EQ(Description(*option), u"UEFI: Vorn Test Disk, Partition 1");
  EXPECT_EQ(*uefi_.VariableAttributes(u"Boot0000", gEfiGlobalVariableGuid), kEfiVariableNvBsRt);
  const std::optional<std::span<const UINT8>> path = LoadOptionPath(*option);
  ASSERT_TRUE(path);
  EXPECT_EQ(Bytes(path->begin(), path->end()), WithPartition(SataDisk(), 1).Build());
  EXPECT_EQ(Order(), (std::vector<UINT16>{7, 0}));
  for (const auto &volume : volumes_) EXPECT_EQ(volume->OpenFiles(), 0);
}

TEST_F(BootOptions, AreNeverAddedTwice) {
  AddSataDisk();
  ASSERT_EQ(StartBootOptions(), EFI_SUCCESS);
  const UINT64 writes = uefi_.VariableWrites();
  AddMissingBootOptions();  // the next boot
  AddMissingBootOptions();
  EXPECT_EQ(uefi_.VariableWrites(), writes);
  EXPECT_EQ(Order(), (std::vector<UINT16>{0}));
  EXPECT_FALSE(Option(1));
}

TEST(BootOptionsOfTheOs, AnOptionThatAlreadyBootsTheVolumeIsEnough) {
  const Bytes volume = WithPartition(SataDisk(), 1).Build();
  const Bytes partitionOnly = WithPartition(fake_uefi::DevicePathBuilder(), 1).Build();
  struct Case {
    const char *Name;
    Bytes Path;
  };
  const Case cases[] = {
      {"the loader's full path", WithPartition(SataDisk(), 1).FilePath(u"\\EFI\\BOOT\\BOOTX64.EFI").Build()},
      {"the short form", partitionOnly},
      {"the short form with the loader in lower case",
       WithPartition(fake_uefi::DevicePathBuilder(), 1).FilePath(u"\\efi\\boot\\bootx64.efi").Build()},
  };
  for (const Case &c : cases) {
    fake_uefi::FakeUefi uefi;
    FakeVolume fat(true);
    const EFI_HANDLE handle = uefi.Install(gEfiDevicePathProtocolGuid, const_cast<UINT8 *>(volume.data()));
    uefi.Install(gEfiSimpleFileSystemProtocolGuid, fat.Protocol(), handle);
    const Bytes option = BuildLoadOption(LOAD_OPTION_ACTIVE, u"Installed OS", c.Path);
    uefi.SetVariable(u"Boot0004", gEfiGlobalVariableGuid, option);
    AddMissingBootOptions();
    EXPECT_FALSE(uefi.Variable(u"Boot0000", gEfiGlobalVariableGuid)) << c.Name;
  }
}

TEST_F(BootOptions, AnotherLoaderOnTheSameVolumeIsNotTheRemovableMediaPath) {
  AddSataDisk();
  SetOption(u"Boot0000", WithPartition(SataDisk(), 1).FilePath(u"\\EFI\\debian\\shimx64.efi").Build());
  uefi_.SetVariable(u"BootOrder", gEfiGlobalVariableGuid, {0x00, 0x00});
  AddMissingBootOptions();
  EXPECT_TRUE(Option(1));  // the first free number
  EXPECT_EQ(Order(), (std::vector<UINT16>{0, 1}));
}

TEST_F(BootOptions, ANumberTheOrderStillNamesIsNotTakenAgain) {
  AddSataDisk();
  uefi_.SetVariable(u"BootOrder", gEfiGlobalVariableGuid, {0x00, 0x00, 0x02, 0x00});  // both options are gone
  AddMissingBootOptions();
  EXPECT_TRUE(Option(1));
  EXPECT_EQ(Order(), (std::vector<UINT16>{0, 2, 1}));
}

TEST_F(BootOptions, AMalformedOptionOfTheOsIsPassedOver) {
  AddSataDisk();
  uefi_.SetVariable(u"Boot0000", gEfiGlobalVariableGuid, {0x01, 0x00, 0x00, 0x00, 0xFF, 0x7F, u'x', 0});
  AddMissingBootOptions();
  EXPECT_TRUE(Option(1));
}

TEST_F(BootOptions, NoLoaderNoOption) {
  AddSataDisk(false);
  AddMissingBootOptions();
  EXPECT_FALSE(Option(0));
  EXPECT_FALSE(uefi_.Variable(u"BootOrder", gEfiGlobalVariableGuid));
}

TEST_F(BootOptions, AnOptionTheOrderCannotTakeIsTakenBackAndAddedNextTime) {
  AddSataDisk();
  uefi_.FailVariableWrite(2);  // the boot order, after the option itself
  AddMissingBootOptions();
  EXPECT_FALSE(Option(0));
  EXPECT_FALSE(uefi_.Variable(u"BootOrder", gEfiGlobalVariableGuid));
  AddMissingBootOptions();
  EXPECT_TRUE(Option(0));
  EXPECT_EQ(Order(), (std::vector<UINT16>{0}));
}

TEST_F(BootOptions, AUsbDriveThatComesLaterIsNamedByItsDevice) {
  ASSERT_EQ(StartBootOptions(), EFI_SUCCESS);
  FakeUsbDevice stick;
  const Bytes devicePath = fake_uefi::DevicePathBuilder().PciRoot().Pci(0x14, 0).Usb(5).Build();
  const EFI_HANDLE device = uefi_.Install(gEfiDevicePathProtocolGuid, const_cast<UINT8 *>(devicePath.data()));
  uefi_.Install(gEfiUsbIoProtocolGuid, stick.Protocol(), device);
  AddVolume(WithPartition(fake_uefi::DevicePathBuilder().PciRoot().Pci(0x14, 0).Usb(5), 1).Build(), true);
  const std::optional<Bytes> option = Option(0);
  ASSERT_TRUE(option);
  EXPECT_EQ(Description(*option), u"UEFI: QEMU USB HARDDRIVE, Partition 1");
}

TEST_F(BootOptions, ADriveWithoutANameIsDescribedByItsKind) {
  const EFI_HANDLE fixed = AddSataDisk(true, false);
  EXPECT_EQ(DescribeFileSystem(fixed), u"UEFI: Hard Drive, Partition 1");
  EFI_BLOCK_IO_MEDIA media{};
  media.RemovableMedia = TRUE;
  EFI_BLOCK_IO_PROTOCOL blockIo{};
  blockIo.Media = &media;
  const EFI_HANDLE floppy = AddVolume(fake_uefi::DevicePathBuilder().PciRoot().Pci(0x1D, 0).Build(), true);
  uefi_.Install(gEfiBlockIoProtocolGuid, &blockIo, floppy);
  EXPECT_EQ(DescribeFileSystem(floppy), u"UEFI: Removable Drive");  // no partition: a whole-medium file system
}

}  // namespace
}  // namespace board
