// The launcher: what an image sees, what other drivers are told, the fallbacks and the failures.
#include <gtest/gtest.h>

#include "engine/core/boot/boot_options.h"
#include "engine/core/boot/launcher.h"
#include "engine/core/engine_globals.h"
#include "engine/core/post/post_flow.h"
#include "runtime/services.h"
#include "tests/unit/engine/boot/boot_fixture.h"
#include "uefi/global_variable.h"
#include "uefi/loaded_image.h"

namespace {

using boot_test::BootTest;
using boot_test::FilePathOn;
using boot_test::LoadOption;
using boot_test::NamedEventCounter;

class Launcher : public BootTest {
 protected:
  Launcher() : volume_(uefi_.AddVolume()) {}

  // An image that records what it was started with and returns `result`.
  std::vector<UINT8> Image(const std::string &name, EFI_STATUS result = EFI_SUCCESS) {
    return uefi_.RegisterImage(name, [this, result](EFI_HANDLE image, EFI_SYSTEM_TABLE *) {
      statusWhileRunning_ = gPostStatus;
      EFI_LOADED_IMAGE_PROTOCOL *loaded = nullptr;
      gBS->HandleProtocol(image, const_cast<EFI_GUID *>(&gEfiLoadedImageProtocolGuid),
                          reinterpret_cast<VOID **>(&loaded));
      if (loaded != nullptr && loaded->LoadOptions != nullptr) {
        const auto *bytes = static_cast<const UINT8 *>(loaded->LoadOptions);
        loadOptions_.assign(bytes, bytes + loaded->LoadOptionsSize);
      }
      return result;
    });
  }

  fake_uefi::FileSystemVolume &volume_;
  std::vector<UINT8> loadOptions_;
  UINT64 statusWhileRunning_ = 0;
};

TEST_F(Launcher, AnOptionRunsWithItsNumberAndOptionalData) {
  volume_.WriteFile(u"\\EFI\\vorn\\loader.efi", Image("loader"));
  SetOption(3, LoadOption(kLoadOptionActive, u"Loader", FilePathOn(volume_.DevicePath(), u"\\EFI\\vorn\\loader.efi"),
                          {1, 2, 3, 4}));
  ASSERT_EQ(EnumerateBootOptions(), EFI_SUCCESS);
  NamedEventCounter before(gBeforeBootImageEvent);
  NamedEventCounter after(gAfterBootImageEvent);
  gPostStatus = POST_STATUS_READY;

  EXPECT_EQ(BootLoadOption(3, nullptr, 0), EFI_SUCCESS);
  EXPECT_EQ(uefi_.StartedImages(), (std::vector<std::string>{"loader"}));
  EXPECT_EQ(loadOptions_, (std::vector<UINT8>{1, 2, 3, 4}));
  EXPECT_EQ(statusWhileRunning_, POST_STATUS_BOOTING);
  EXPECT_EQ(before.Signals, 1);
  EXPECT_EQ(after.Signals, 1);
  EXPECT_TRUE(Var(u"BootCurrent", gEfiGlobalVariableGuid).empty()) << "gone once the image returned";
  EXPECT_EQ(gPostStatus, POST_STATUS_READY);
}

TEST_F(Launcher, AFileSystemWithoutTheFileBootsTheRemovableMediaLoader) {
  volume_.WriteFile(u"\\EFI\\BOOT\\BOOTX64.EFI", Image("fallback"));
  SetOption(1, LoadOption(kLoadOptionActive, u"USB", volume_.DevicePath()));
  ASSERT_EQ(EnumerateBootOptions(), EFI_SUCCESS);
  EXPECT_EQ(BootLoadOption(1, nullptr, 0), EFI_SUCCESS);
  EXPECT_EQ(uefi_.StartedImages(), (std::vector<std::string>{"fallback"}));
}

TEST_F(Launcher, AMissingFileFailsAndLeavesNoTrace) {
  SetOption(1, LoadOption(kLoadOptionActive, u"Gone", FilePathOn(volume_.DevicePath(), u"\\EFI\\gone.efi")));
  ASSERT_EQ(EnumerateBootOptions(), EFI_SUCCESS);
  NamedEventCounter before(gBeforeBootImageEvent);
  gPostStatus = POST_STATUS_READY;
  EXPECT_TRUE(EFI_ERROR(BootLoadOption(1, nullptr, 0)));
  EXPECT_EQ(before.Signals, 0);
  EXPECT_TRUE(uefi_.StartedImages().empty());
  EXPECT_TRUE(Var(u"BootCurrent", gEfiGlobalVariableGuid).empty());
  EXPECT_EQ(gPostStatus, POST_STATUS_READY);
  EXPECT_EQ(BootLoadOption(7, nullptr, 0), EFI_NOT_FOUND);
}

TEST_F(Launcher, AShortFormPathIsExpandedToItsPartition) {
  volume_.WriteFile(u"\\EFI\\vorn\\loader.efi", Image("loader"));
  // The partition node alone, then the file: the form the OS writes.
  const std::vector<UINT8> &full = volume_.DevicePath();
  const std::vector<size_t> nodes =
      fake_uefi::DevicePathNodeOffsets(reinterpret_cast<const EFI_DEVICE_PATH_PROTOCOL *>(full.data()));
  const std::vector<UINT8> partition(full.begin() + static_cast<long>(nodes[nodes.size() - 2]), full.end());
  SetOption(1, LoadOption(kLoadOptionActive, u"Short", FilePathOn(partition, u"\\EFI\\vorn\\loader.efi")));
  std::vector<UINT8> other = partition;
  other[4] = 7;  // partition 7 exists nowhere
  SetOption(2, LoadOption(kLoadOptionActive, u"Nowhere", FilePathOn(other, u"\\EFI\\vorn\\loader.efi")));
  ASSERT_EQ(EnumerateBootOptions(), EFI_SUCCESS);
  EXPECT_EQ(BootLoadOption(2, nullptr, 0), EFI_NOT_FOUND);
  EXPECT_EQ(BootLoadOption(1, nullptr, 0), EFI_SUCCESS);
  EXPECT_EQ(uefi_.StartedImages(), (std::vector<std::string>{"loader"}));
}

TEST_F(Launcher, AFailedStartReportsItsStatus) {
  volume_.WriteFile(u"\\EFI\\vorn\\bad.efi", Image("bad", EFI_LOAD_ERROR));
  SetOption(1, LoadOption(kLoadOptionActive, u"Bad", FilePathOn(volume_.DevicePath(), u"\\EFI\\vorn\\bad.efi")));
  ASSERT_EQ(EnumerateBootOptions(), EFI_SUCCESS);
  EXPECT_EQ(BootLoadOption(1, nullptr, 0), EFI_LOAD_ERROR);
}

TEST_F(Launcher, ARefusedImageIsUnloadedAndNothingStarts) {
  volume_.WriteFile(u"\\EFI\\vorn\\unsigned.efi",
                    uefi_.RegisterImage("unsigned", [](EFI_HANDLE, EFI_SYSTEM_TABLE *) { return EFI_SUCCESS; },
                                        {.LoadStatus = EFI_SECURITY_VIOLATION}));
  SetOption(1, LoadOption(kLoadOptionActive, u"U", FilePathOn(volume_.DevicePath(), u"\\EFI\\vorn\\unsigned.efi")));
  ASSERT_EQ(EnumerateBootOptions(), EFI_SUCCESS);
  EXPECT_TRUE(EFI_ERROR(BootLoadOption(1, nullptr, 0)));
  EXPECT_TRUE(uefi_.StartedImages().empty());
}

EFI_STATUS EFIAPI RefuseReadyToBootEvent(UINT32, EFI_TPL, EFI_EVENT_NOTIFY, const VOID *, const EFI_GUID *,
                                         EFI_EVENT *) {
  return EFI_OUT_OF_RESOURCES;
}

TEST_F(Launcher, WithoutTheReadyToBootEventNothingStartsAndThePostStatusIsKept) {
  volume_.WriteFile(u"\\EFI\\vorn\\loader.efi", Image("loader"));
  SetOption(1, LoadOption(kLoadOptionActive, u"L", FilePathOn(volume_.DevicePath(), u"\\EFI\\vorn\\loader.efi")));
  ASSERT_EQ(EnumerateBootOptions(), EFI_SUCCESS);
  gPostStatus = POST_STATUS_READY;
  const EFI_CREATE_EVENT_EX create = gBS->CreateEventEx;
  gBS->CreateEventEx = RefuseReadyToBootEvent;
  const EFI_STATUS status = BootLoadOption(1, nullptr, 0);
  gBS->CreateEventEx = create;
  EXPECT_TRUE(EFI_ERROR(status));
  EXPECT_TRUE(uefi_.StartedImages().empty());
  EXPECT_EQ(gPostStatus, POST_STATUS_READY) << "a status left at booting would tell the board a boot is under way";
}

TEST_F(Launcher, TheFastFlowHandsTheBootToTheFastBootDriver) {
  SetOption(1, LoadOption(kLoadOptionActive, u"F", FilePathOn(volume_.DevicePath(), u"\\EFI\\any.efi")));
  ASSERT_EQ(EnumerateBootOptions(), EFI_SUCCESS);
  gPendingBootFlow = kBootFlowFast;
  NamedEventCounter after(gAfterBootImageEvent);
  EXPECT_EQ(BootLoadOption(1, nullptr, 0), EFI_UNSUPPORTED) << "no fast-boot driver";
  static int calls = 0;
  calls = 0;
  static FAST_BOOT_PROTOCOL fast = {[]() EFIAPI -> EFI_STATUS {
    ++calls;
    return EFI_SUCCESS;
  }};
  uefi_.Install(gFastBootProtocolGuid, &fast);
  EXPECT_EQ(BootLoadOption(1, nullptr, 0), EFI_SUCCESS);
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(after.Signals, 2);
  EXPECT_TRUE(uefi_.StartedImages().empty()) << "the fast path loads nothing itself";
}

TEST_F(Launcher, MenuItemsAreCountedOverTheOptions) {
  NamedEventCounter marker(gBootMenuItemLaunchGuid);
  EXPECT_EQ(LaunchBootMenuItem(0, 1), EFI_NOT_FOUND) << "no options";
  volume_.WriteFile(u"\\EFI\\vorn\\loader.efi", Image("loader"));
  SetOption(1, LoadOption(kLoadOptionActive, u"L", FilePathOn(volume_.DevicePath(), u"\\EFI\\vorn\\loader.efi")));
  ASSERT_EQ(EnumerateBootOptions(), EFI_SUCCESS);
  EXPECT_EQ(LaunchBootMenuItem(1, 1), EFI_OUT_OF_RESOURCES) << "an index equal to the item count";
  EXPECT_EQ(LaunchBootMenuItem(0, 1), EFI_SUCCESS);
  EXPECT_EQ(marker.Signals, 1) << "the launch marker was installed while the item ran";
  EXPECT_TRUE(Var(u"BootCurrent", gEfiGlobalVariableGuid).empty());
}

TEST_F(Launcher, FilePathsAreTriedOnEveryFileSystem) {
  fake_uefi::FileSystemVolume &second = uefi_.AddVolume({.Label = u"SECOND", .UsbPort = 5});
  second.WriteFile(u"\\tools\\app.efi", Image("app"));
  EXPECT_EQ(LaunchFilePath(u"\\tools\\app.efi"), EFI_SUCCESS);
  EXPECT_EQ(uefi_.StartedImages(), (std::vector<std::string>{"app"}));
  EXPECT_TRUE(EFI_ERROR(LaunchFilePath(u"\\tools\\none.efi")));
}

}  // namespace
