// The USB pointer driver over a scripted USB HID device: binding, the report descriptor road, reports moving the
// board's pointer, a failing transfer set up again, and stopping.
#include "board/base/pointer/usb_pointer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "board/base/pointer/pointer_input.h"
#include "runtime/services.h"
#include "tests/fake_uefi/device_paths.h"
#include "tests/fake_uefi/fake_uefi.h"
#include "uefi/pointer.h"
#include "uefi/usb_io.h"

namespace board::pointer {
namespace {

using Bytes = std::vector<UINT8>;

const Bytes kTabletReportDescriptor = {0x05, 0x01, 0x09, 0x02, 0xA1, 0x01, 0x09, 0x01, 0xA1, 0x00, 0x05, 0x09, 0x19,
                                       0x01, 0x29, 0x03, 0x15, 0x00, 0x25, 0x01, 0x95, 0x03, 0x75, 0x01, 0x81, 0x02,
                                       0x95, 0x01, 0x75, 0x05, 0x81, 0x01, 0x05, 0x01, 0x09, 0x30, 0x09, 0x31, 0x15,
                                       0x00, 0x26, 0xFF, 0x7F, 0x75, 0x10, 0x95, 0x02, 0x81, 0x02, 0x09, 0x38, 0x15,
                                       0x81, 0x25, 0x7F, 0x75, 0x08, 0x95, 0x01, 0x81, 0x06, 0xC0, 0xC0};

constexpr UINT8 kEndpoint = 0x81;

// One HID interface of a USB device, with the requests it answers and the interrupt transfer it runs.
class FakeHidDevice {
 public:
  FakeHidDevice(UINT8 subClass, UINT8 protocol, Bytes reportDescriptor)
      : subClass_(subClass), protocol_(protocol), report_(std::move(reportDescriptor)) {
    instance_.Protocol = EFI_USB_IO_PROTOCOL{Control, nullptr,   Async,    nullptr, nullptr, nullptr, DeviceDescriptor,
                                             Config,  Interface, Endpoint, nullptr, nullptr, nullptr};
    instance_.Owner = this;
    path_ = fake_uefi::DevicePathBuilder().PciRoot().Pci(0x14, 0).Usb(4).Build();
  }

  EFI_HANDLE Plug(fake_uefi::FakeUefi &uefi) {
    handle_ = uefi.Install(gEfiUsbIoProtocolGuid, &instance_.Protocol);
    uefi.Install(gEfiDevicePathProtocolGuid, path_.data(), handle_);
    gBS->ConnectController(handle_, nullptr, nullptr, TRUE);
    return handle_;
  }

  // The host controller completes a transfer with these bytes.
  EFI_STATUS Send(Bytes report, UINT32 result = EFI_USB_NOERROR) {
    EXPECT_NE(callback_, nullptr);
    return callback_(report.data(), report.size(), context_, result);
  }

  bool AnswerHidDescriptorInConfiguration = true;
  bool AnswerReportDescriptor = true;
  std::vector<EFI_USB_DEVICE_REQUEST> Requests;
  int Submissions = 0;
  int Cancels = 0;
  EFI_HANDLE Handle() const { return handle_; }

 private:
  struct Instance {
    EFI_USB_IO_PROTOCOL Protocol;
    FakeHidDevice *Owner;
  };
  static FakeHidDevice &Of(EFI_USB_IO_PROTOCOL *self) { return *reinterpret_cast<Instance *>(self)->Owner; }

  Bytes Configuration() const {
    Bytes c = {9, 2, 0, 0, 1, 1, 0, 0xA0, 50};  // configuration 1
    Bytes interface = {9, 4, 0, 0, 1, kUsbClassHid, subClass_, protocol_, 0};
    c.insert(c.end(), interface.begin(), interface.end());
    if (AnswerHidDescriptorInConfiguration) {
      const Bytes hid = {
          9, 0x21, 0x11, 0x01, 0, 1, 0x22, static_cast<UINT8>(report_.size()), static_cast<UINT8>(report_.size() >> 8)};
      c.insert(c.end(), hid.begin(), hid.end());
    }
    const Bytes endpoint = {7, 5, kEndpoint, 3, 8, 0, 10};
    c.insert(c.end(), endpoint.begin(), endpoint.end());
    c[2] = static_cast<UINT8>(c.size());
    return c;
  }

  static EFI_STATUS EFIAPI Control(EFI_USB_IO_PROTOCOL *self, EFI_USB_DEVICE_REQUEST *request, EFI_USB_DATA_DIRECTION,
                                   UINT32, VOID *data, UINTN length, UINT32 *status) {
    FakeHidDevice &d = Of(self);
    d.Requests.push_back(*request);
    *status = EFI_USB_NOERROR;
    if (request->Request != 0x06) return EFI_SUCCESS;  // SET_IDLE, SET_PROTOCOL, CLEAR_FEATURE
    Bytes answer;
    if (request->RequestType == 0x80 && (request->Value >> 8) == 2) answer = d.Configuration();
    if (request->RequestType == 0x81 && (request->Value >> 8) == 0x22 && d.AnswerReportDescriptor) answer = d.report_;
    if (answer.empty()) {
      *status = EFI_USB_ERR_STALL;
      return EFI_DEVICE_ERROR;
    }
    std::memcpy(data, answer.data(), std::min<size_t>(length, answer.size()));  // a device sends what it has
    return EFI_SUCCESS;
  }
  static EFI_STATUS EFIAPI Async(EFI_USB_IO_PROTOCOL *self, UINT8 endpoint, BOOLEAN isNew, UINTN, UINTN length,
                                 EFI_ASYNC_USB_TRANSFER_CALLBACK callback, VOID *context) {
    FakeHidDevice &d = Of(self);
    EXPECT_EQ(endpoint, kEndpoint);
    if (!isNew) {
      ++d.Cancels;
      d.callback_ = nullptr;
      return EFI_SUCCESS;
    }
    EXPECT_GE(length, 6u);
    ++d.Submissions;
    d.callback_ = callback;
    d.context_ = context;
    return EFI_SUCCESS;
  }
  static EFI_STATUS EFIAPI DeviceDescriptor(EFI_USB_IO_PROTOCOL *, EFI_USB_DEVICE_DESCRIPTOR *) {
    return EFI_UNSUPPORTED;
  }
  static EFI_STATUS EFIAPI Config(EFI_USB_IO_PROTOCOL *self, EFI_USB_CONFIG_DESCRIPTOR *out) {
    const Bytes c = Of(self).Configuration();
    std::memcpy(out, c.data(), sizeof(*out));
    return EFI_SUCCESS;
  }
  static EFI_STATUS EFIAPI Interface(EFI_USB_IO_PROTOCOL *self, EFI_USB_INTERFACE_DESCRIPTOR *out) {
    const Bytes c = Of(self).Configuration();
    std::memcpy(out, c.data() + 9, sizeof(*out));
    return EFI_SUCCESS;
  }
  static EFI_STATUS EFIAPI Endpoint(EFI_USB_IO_PROTOCOL *, UINT8 index, EFI_USB_ENDPOINT_DESCRIPTOR *out) {
    if (index != 0) return EFI_NOT_FOUND;
    *out = EFI_USB_ENDPOINT_DESCRIPTOR{7, 5, kEndpoint, 3, 8, 10};
    return EFI_SUCCESS;
  }

  UINT8 subClass_;
  UINT8 protocol_;
  Bytes report_;
  Instance instance_{};
  Bytes path_;
  EFI_HANDLE handle_ = nullptr;
  EFI_ASYNC_USB_TRANSFER_CALLBACK callback_ = nullptr;
  VOID *context_ = nullptr;
};

class UsbPointer : public ::testing::Test {
 protected:
  static fake_uefi::Options NoOtherPointers() {
    fake_uefi::Options options;
    options.Pointers = false;
    return options;
  }
  void SetUp() override {
    ASSERT_EQ(StartPointerInput(), EFI_SUCCESS);
    ASSERT_EQ(StartUsbPointerDriver(), EFI_SUCCESS);
    pointer_ = PointerInputProtocol();
    pointer_->SetArea(0, 0, 1024, 768);
  }
  void TearDown() override {
    for (auto &device : devices_) gBS->DisconnectController(device->Handle(), nullptr, nullptr);
  }
  // A device stays until the end of the test; the driver lets go of it in TearDown.
  FakeHidDevice &Device(UINT8 subClass, UINT8 protocol, Bytes reportDescriptor) {
    devices_.push_back(std::make_unique<FakeHidDevice>(subClass, protocol, std::move(reportDescriptor)));
    return *devices_.back();
  }
  UINT32 Button() {
    UINT32 button = 0;
    pointer_->GetButtonState(&button);
    return button;
  }

  fake_uefi::FakeUefi uefi_{NoOtherPointers()};
  POINTER_INPUT_PROTOCOL *pointer_ = nullptr;
  std::vector<std::unique_ptr<FakeHidDevice>> devices_;
};

TEST_F(UsbPointer, ATabletMovesTheBoardsPointerAndHasItsOwnProtocol) {
  FakeHidDevice &tablet = Device(0, 0, kTabletReportDescriptor);
  tablet.Plug(uefi_);
  auto *absolute =
      static_cast<EFI_ABSOLUTE_POINTER_PROTOCOL *>(uefi_.InterfaceOn(tablet.Handle(), gEfiAbsolutePointerProtocolGuid));
  ASSERT_NE(absolute, nullptr);
  EXPECT_EQ(absolute->Mode->AbsoluteMaxX, 0x7FFFu);
  EXPECT_EQ(tablet.Submissions, 1);

  EXPECT_EQ(tablet.Send({0x01, 0xFF, 0x7F, 0x00, 0x00, 0x00}), EFI_SUCCESS);  // left at the top right
  EXPECT_EQ(tablet.Send({0x00, 0xFF, 0x7F, 0x00, 0x00, 0x00}), EFI_SUCCESS);
  ASSERT_EQ(pointer_->Refresh(), EFI_SUCCESS);
  UINT32 x = 0, y = 0;
  pointer_->GetPosition(&x, &y, nullptr);
  EXPECT_EQ(x, 1023u);
  EXPECT_EQ(y, 0u);
  EXPECT_EQ(Button(), kPointerButtonLeft);
  ASSERT_EQ(pointer_->Refresh(), EFI_SUCCESS);
  EXPECT_EQ(Button(), kPointerButtonNone);

  EFI_ABSOLUTE_POINTER_STATE state{};
  ASSERT_EQ(absolute->GetState(absolute, &state), EFI_SUCCESS);
  EXPECT_EQ(state.CurrentX, 0x7FFFu);
  EXPECT_EQ(absolute->GetState(absolute, &state), EFI_NOT_READY);
}

TEST_F(UsbPointer, AReportCompletedAtAHigherPriorityIsTakenThere) {
  FakeHidDevice &tablet = Device(0, 0, kTabletReportDescriptor);
  tablet.Plug(uefi_);
  const EFI_TPL old = gBS->RaiseTPL(TPL_HIGH_LEVEL);  // a host controller that completes from its interrupt
  EXPECT_EQ(tablet.Send({0x02, 0x00, 0x00, 0x00, 0x00, 0x00}), EFI_SUCCESS);
  gBS->RestoreTPL(old);
  ASSERT_EQ(pointer_->Refresh(), EFI_SUCCESS);
  EXPECT_EQ(Button(), kPointerButtonRight);
}

TEST_F(UsbPointer, ABootMouseWithoutAReadableDescriptorIsSwitchedToTheBootProtocol) {
  FakeHidDevice &mouse = Device(kUsbHidSubClassBoot, kUsbHidProtocolMouse, {});
  mouse.AnswerReportDescriptor = false;
  mouse.Plug(uefi_);
  bool bootProtocol = false;
  for (const EFI_USB_DEVICE_REQUEST &r : mouse.Requests) bootProtocol |= r.Request == 0x0B && r.Value == 0;
  EXPECT_TRUE(bootProtocol);
  auto *simple =
      static_cast<EFI_SIMPLE_POINTER_PROTOCOL *>(uefi_.InterfaceOn(mouse.Handle(), gEfiSimplePointerProtocolGuid));
  ASSERT_NE(simple, nullptr);
  mouse.Send({0x02, 0x10, 0xF0});
  ASSERT_EQ(pointer_->Refresh(), EFI_SUCCESS);
  UINT32 x = 0, y = 0;
  pointer_->GetPosition(&x, &y, nullptr);
  EXPECT_EQ(x, 512u + 16);
  EXPECT_EQ(y, 384u - 16);
  EXPECT_EQ(Button(), kPointerButtonRight);
  EFI_SIMPLE_POINTER_STATE state{};
  ASSERT_EQ(simple->GetState(simple, &state), EFI_SUCCESS);
  EXPECT_EQ(state.RelativeMovementX, 16);
  EXPECT_TRUE(state.RightButton);
}

TEST_F(UsbPointer, ADescriptorOfUnknownLengthIsStillRead) {
  FakeHidDevice &tablet = Device(0, 0, kTabletReportDescriptor);
  tablet.AnswerHidDescriptorInConfiguration = false;
  tablet.Plug(uefi_);
  EXPECT_NE(uefi_.InterfaceOn(tablet.Handle(), gEfiAbsolutePointerProtocolGuid), nullptr);
}

TEST_F(UsbPointer, LeavesKeyboardsAndNonPointersAlone) {
  FakeHidDevice &keyboard = Device(kUsbHidSubClassBoot, kUsbHidProtocolKeyboard, {});
  keyboard.Plug(uefi_);
  EXPECT_EQ(keyboard.Submissions, 0);
  const Bytes consumerControl = {0x05, 0x0C, 0x09, 0x01, 0xA1, 0x01, 0x15, 0x00, 0x26, 0xFF, 0x03, 0x19,
                                 0x00, 0x2A, 0xFF, 0x03, 0x75, 0x10, 0x95, 0x01, 0x81, 0x00, 0xC0};
  FakeHidDevice &media = Device(0, 0, consumerControl);
  media.Plug(uefi_);
  EXPECT_EQ(media.Submissions, 0);
  EXPECT_EQ(uefi_.InterfaceOn(media.Handle(), gEfiSimplePointerProtocolGuid), nullptr);
  EXPECT_EQ(uefi_.InterfaceOn(media.Handle(), gEfiAbsolutePointerProtocolGuid), nullptr);
}

TEST_F(UsbPointer, AFailedTransferIsSetUpAgainAfterAPause) {
  FakeHidDevice &tablet = Device(0, 0, kTabletReportDescriptor);
  tablet.Plug(uefi_);
  EXPECT_EQ(tablet.Send({}, EFI_USB_ERR_STALL), EFI_DEVICE_ERROR);
  EXPECT_EQ(tablet.Cancels, 1);
  uefi_.AdvanceTime(50);
  EXPECT_EQ(tablet.Submissions, 1);
  uefi_.AdvanceTime(60);
  EXPECT_EQ(tablet.Submissions, 2);
  bool clearedHalt = false;
  for (const EFI_USB_DEVICE_REQUEST &r : tablet.Requests) clearedHalt |= r.Request == 0x01 && r.Index == kEndpoint;
  EXPECT_TRUE(clearedHalt);
  EXPECT_EQ(tablet.Send({0x00, 0x00, 0x00, 0x00, 0x00, 0x00}), EFI_SUCCESS);  // working again
}

TEST_F(UsbPointer, UnpluggingStopsTheTransferAndReleasesTheButtons) {
  FakeHidDevice &tablet = Device(0, 0, kTabletReportDescriptor);
  tablet.Plug(uefi_);
  tablet.Send({0x01, 0x00, 0x40, 0x00, 0x40, 0x00});
  ASSERT_EQ(gBS->DisconnectController(tablet.Handle(), nullptr, nullptr), EFI_SUCCESS);
  EXPECT_EQ(tablet.Cancels, 1);
  EXPECT_EQ(uefi_.InterfaceOn(tablet.Handle(), gEfiAbsolutePointerProtocolGuid), nullptr);
  ASSERT_EQ(pointer_->Refresh(), EFI_SUCCESS);
  EXPECT_EQ(Button(), kPointerButtonLeft);
  ASSERT_EQ(pointer_->Refresh(), EFI_SUCCESS);
  EXPECT_EQ(Button(), kPointerButtonNone);
  UINT32 count = 1;
  pointer_->GetDeviceCount(&count);
  EXPECT_EQ(count, 0u);
}

}  // namespace
}  // namespace board::pointer
