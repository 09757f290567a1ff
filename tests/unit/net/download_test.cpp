// The download client over the fake adapter: the index fetched and reduced to the newest release, a ZIP unpacked
// and checked, and the copy of the image to USB drives, which never decides the download's result.
#include <gtest/gtest.h>

#include <string>

#include "net/http_client.h"
#include "tests/fake_uefi/device_paths.h"
#include "tests/fake_uefi/file_system.h"
#include "tests/fake_uefi/protocol_db.h"
#include "tests/unit/net/net_fixture.h"
#include "tests/unit/net/zip_builder.h"

namespace {

using fake_uefi::DevicePathBuilder;
using fake_uefi::FileSystemVolume;
using fake_uefi::VolumeOptions;

VolumeOptions Usb(UINT8 port, bool readOnly = false) {
  VolumeOptions options;
  options.UsbPort = port;
  options.ReadOnly = readOnly;
  return options;
}

// A volume on a SATA disk: the same file system behind a path without a USB node.
class SataVolume : public FileSystemVolume {
 public:
  explicit SataVolume(fake_uefi::FakeUefi &uefi) : FileSystemVolume(uefi, Usb(9)) {
    const UINT8 sata[6] = {0, 0, 0xFF, 0xFF, 0, 0};
    path_ =
        DevicePathBuilder().PciRoot().Pci(0x17, 0).Node(MESSAGING_DEVICE_PATH, MSG_SATA_DP, sata, sizeof(sata)).Build();
    uefi.Protocols().Reinstall(Handle(), &gEfiDevicePathProtocolGuid, const_cast<UINT8 *>(DevicePath().data()),
                               path_.data());
  }

 private:
  std::vector<UINT8> path_;
};

std::string IndexRecord(const std::string &version, const std::string &path) {
  return "<version>" + version + "\r\n<release-date>12/06/2019\r\n<path>" + path + "\r\n";
}

class Download : public NetTest {
 protected:
  Download() { gResolvedServerAddress = Ip(192, 0, 2, 80); }

  // The site: the index under its path, and ZIP files by name.
  void Serve() {
    ServeHttp([this](const std::string &request) {
      const size_t start = request.find(' ') + 1;
      const std::string path = request.substr(start, request.find(' ', start) - start);
      auto found = files_.find(path);
      if (found == files_.end()) return std::string("HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\n\r\n");
      return HttpOk(found->second);
    });
  }
  EFI_STATUS Get(const char *path, VOID **image, UINT64 *size, BOOLEAN unzip = TRUE) {
    return DownloadProtocol.DownloadFile(&DownloadProtocol, "dl.vorn.example", path, unzip, TRUE, image, size);
  }

  std::map<std::string, std::vector<UINT8>> files_;
};

std::vector<UINT8> Bytes(const std::string &text) {
  return std::vector<UINT8>(text.begin(), text.end());
}

TEST_F(Download, IndexOffersTheNewestWholeRecord) {
  files_["/pub/VORN/mb/idx/Z2/X570.idx"] =
      Bytes(IndexRecord("4205", "/pub/fw/X570-4205.zip") + IndexRecord("4301", "\\pub\\fw\\X570-4301.zip") +
            IndexRecord("4210", "/pub/fw/X570-4210.zip"));
  Serve();
  HTTP_HANDLE *http = ConnectHttp();
  ASSERT_NE(http, nullptr);
  ASSERT_EQ(HttpClientProtocol.GET_Idx(&HttpClientProtocol, http, "dl.vorn.example", "/pub/VORN/mb/idx/Z2/X570.idx"),
            EFI_SUCCESS);
  ASSERT_NE(http->IdexDataptr, nullptr);
  EXPECT_EQ(http->RecordCount, 3);
  const IDX_DATA &newest = http->IdexDataptr[0];
  EXPECT_EQ(newest.Version, 4301u);
  EXPECT_EQ(std::u16string(newest.Name), u"X570-4301.zip");
  EXPECT_EQ(std::u16string(newest.ROMPath), u"\\pub\\fw");
  EXPECT_EQ(newest.Day, 12);
  EXPECT_EQ(newest.Year, 19);
  EXPECT_EQ(std::u16string(http->IdexDataptr[2].Name), u"X570-4210.zip");
  EXPECT_EQ(newest.Module_name, nullptr);

  // A second fetch replaces the first index; an index without a whole record offers nothing.
  files_["/pub/VORN/mb/idx/Z2/X570.idx"] = Bytes("<version>9999\r\n<release-date>1/1/2020\r\n<path>nopath\r\n");
  ASSERT_EQ(HttpClientProtocol.GET_Idx(&HttpClientProtocol, http, "dl.vorn.example", "/pub/VORN/mb/idx/Z2/X570.idx"),
            EFI_SUCCESS);
  EXPECT_EQ(http->RecordCount, 0);
  EXPECT_EQ(http->IdexDataptr[0].Version, 0u);
  EXPECT_EQ(http->IdexDataptr[0].Name, nullptr);
}

TEST_F(Download, MissingIndexFails) {
  Serve();
  HTTP_HANDLE *http = ConnectHttp();
  ASSERT_NE(http, nullptr);
  EXPECT_EQ(HttpClientProtocol.GET_Idx(&HttpClientProtocol, http, "dl.vorn.example", "/none.idx"), kHttpFailure);
  EXPECT_EQ(http->IdexDataptr, nullptr);
}

TEST_F(Download, ImageIsUnpackedCheckedAndCopiedToUsbDrivesOnly) {
  const auto image = ImageBytes(300000);
  files_["/pub/fw/X570-4301.zip"] = MakeZip("X570-4301.CAP", image);
  Serve();
  FileSystemVolume usb(uefi_, Usb(1));
  usb.WriteFile(u"\\X570-4301.CAP", std::vector<UINT8>(500000, 0xEE));  // an older, longer copy
  SataVolume sata(uefi_);
  FileSystemVolume readOnlyUsb(uefi_, Usb(2, true));
  HTTP_HANDLE *http = ConnectHttp();
  ASSERT_NE(http, nullptr);

  VOID *rom = nullptr;
  UINT64 romSize = 0;
  ASSERT_EQ(Get("/pub/fw/X570-4301.zip", &rom, &romSize), EFI_SUCCESS);
  ASSERT_EQ(romSize, image.size());
  EXPECT_EQ(std::vector<UINT8>(static_cast<UINT8 *>(rom), static_cast<UINT8 *>(rom) + romSize), image);
  EXPECT_EQ(std::u16string(http->outFileName), u"X570-4301.CAP");
  EXPECT_EQ(usb.ReadFile(u"\\X570-4301.CAP"), image);  // replaced whole, no tail of the old file
  EXPECT_TRUE(sata.List(u"\\").empty());
  EXPECT_TRUE(readOnlyUsb.List(u"\\").empty());
  EXPECT_TRUE(usb.OpenFiles().empty() && sata.OpenFiles().empty() && readOnlyUsb.OpenFiles().empty());
}

TEST_F(Download, AMemberNameThatIsNotAPlainImageIsWrittenNowhere) {
  const char *names[] = {"startup.nsh", "EFI\\BOOT\\BOOTX64.CAP", "../x.CAP", "fs0:x.CAP", "x.CAP.efi", ".CAP"};
  FileSystemVolume usb(uefi_, Usb(1));
  for (const char *name : names) {
    files_["/f.zip"] = MakeZip(name, ImageBytes(1000));
    Serve();
    ConnectHttp();
    VOID *rom = nullptr;
    UINT64 romSize = 0;
    EXPECT_EQ(Get("/f.zip", &rom, &romSize), EFI_SUCCESS) << name;
    EXPECT_EQ(romSize, 1000u) << name;
    EXPECT_TRUE(usb.List(u"\\").empty()) << name;
  }
}

TEST_F(Download, WithoutADriveTheDownloadStillSucceeds) {
  files_["/f.zip"] = MakeZip("A.CAP", ImageBytes(1000));
  Serve();
  ConnectHttp();
  VOID *rom = nullptr;
  UINT64 romSize = 0;
  EXPECT_EQ(Get("/f.zip", &rom, &romSize), EFI_SUCCESS);
  EXPECT_EQ(romSize, 1000u);
}

TEST_F(Download, ARawDownloadIsCopiedUnderItsOwnName) {
  files_["/f.zip"] = MakeZip("A.CAP", ImageBytes(1000));
  Serve();
  FileSystemVolume usb(uefi_, Usb(1));
  HTTP_HANDLE *http = ConnectHttp();
  ASSERT_EQ(Get("/f.zip", nullptr, nullptr, FALSE), EFI_SUCCESS);
  EXPECT_EQ(usb.ReadFile(u"\\Download.zip"), files_["/f.zip"]);
  EXPECT_EQ(http->Image, nullptr);
}

TEST_F(Download, CorruptOrLyingZipGivesCrcErrorAndASecondTryWorks) {
  const auto image = ImageBytes(20000);
  const auto good = MakeZip("A.CAP", image);
  constexpr size_t kDataAt = 30 + 5 + 4;
  std::vector<std::vector<UINT8>> bad(5, good);
  for (size_t i = kDataAt + 10; i < kDataAt + 400; i += 3) bad[0][i] ^= 0x55;  // damaged deflate data
  bad[1][14] ^= 1;                                                             // another CRC
  bad[2][18] = bad[2][19] = bad[2][20] = 0xFF;                                 // compressed size past the end
  bad[3].resize(bad[3].size() / 2);                                            // cut short
  bad[4][22] ^= 0x10;                                                          // uncompressed size that lies
  FileSystemVolume usb(uefi_, Usb(1));
  for (size_t i = 0; i < bad.size(); ++i) {
    files_["/f.zip"] = bad[i];
    Serve();
    ConnectHttp();
    VOID *rom = &rom;
    UINT64 romSize = 1;
    EXPECT_EQ(Get("/f.zip", &rom, &romSize), EFI_CRC_ERROR) << "case " << i;
    EXPECT_EQ(rom, nullptr) << "case " << i;
    EXPECT_EQ(romSize, 0u) << "case " << i;
  }
  EXPECT_TRUE(usb.List(u"\\").empty());
  files_["/f.zip"] = good;
  VOID *rom = nullptr;
  UINT64 romSize = 0;
  EXPECT_EQ(Get("/f.zip", &rom, &romSize), EFI_SUCCESS);
  EXPECT_EQ(romSize, image.size());
}

TEST_F(Download, WithoutAConnectionNothingIsSent) {
  EXPECT_EQ(Get("/f.zip", nullptr, nullptr), kHttpFailure);
  EXPECT_TRUE(log_.Contains("HTTP_GET File cmd Fail\n"));
}

}  // namespace
