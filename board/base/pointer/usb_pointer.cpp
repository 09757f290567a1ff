// One USB pointer per bound interface. Reports arrive in the host controller's completion callback; the device's own
// protocol keeps what its consumers have not read yet, and the board's pointer gets every report.
#include "board/base/pointer/usb_pointer.h"

#include <cstddef>
#include <new>

#include "board/base/pointer/hid_report.h"
#include "board/base/pointer/pointer_input.h"
#include "board/base/tpl.h"
#include "board/base/trace.h"
#include "runtime/event.h"
#include "runtime/memory.h"
#include "runtime/services.h"
#include "uefi/driver_binding.h"
#include "uefi/pointer.h"
#include "uefi/usb_io.h"

namespace board::pointer {
namespace {

constexpr UINT32 kDriverVersion = 0x10;
constexpr UINT32 kControlTimeoutMs = 500;
// A failed transfer is retried after this long, so a device that keeps failing does not flood the controller.
constexpr UINT64 kRetryDelayTicks = 100 * kEfiTimerTicksPerMillisecond;

// Requests of the HID class and the standard ones it needs.
constexpr UINT8 kRequestGetDescriptor = 0x06;
constexpr UINT8 kRequestClearFeature = 0x01;
constexpr UINT8 kRequestSetIdle = 0x0A;
constexpr UINT8 kRequestSetProtocol = 0x0B;
constexpr UINT8 kRequestTypeStandardDeviceIn = 0x80;
constexpr UINT8 kRequestTypeStandardInterfaceIn = 0x81;
constexpr UINT8 kRequestTypeClassInterfaceOut = 0x21;
constexpr UINT8 kRequestTypeStandardEndpointOut = 0x02;
constexpr UINT16 kFeatureEndpointHalt = 0;
constexpr UINT8 kDescriptorConfiguration = 0x02;
constexpr UINT8 kDescriptorInterface = 0x04;
constexpr UINT8 kDescriptorHid = 0x21;
constexpr UINT8 kDescriptorReport = 0x22;
constexpr UINT16 kProtocolBoot = 0;
constexpr UINT16 kProtocolReport = 1;

constexpr UINT8 kEndpointDirectionIn = 0x80;
constexpr UINT8 kEndpointTypeMask = 0x03;
constexpr UINT8 kEndpointTypeInterrupt = 0x03;

// The class descriptor of a HID interface: its first subordinate descriptor is the report descriptor.
#pragma pack(push, 1)
struct HidDescriptor {
  UINT8 Length;
  UINT8 DescriptorType;
  UINT16 BcdHid;
  UINT8 CountryCode;
  UINT8 NumDescriptors;
  UINT8 ReportDescriptorType;
  UINT16 ReportDescriptorLength;
};
#pragma pack(pop)
static_assert(sizeof(HidDescriptor) == 9 && offsetof(HidDescriptor, ReportDescriptorLength) == 7);

// A report descriptor longer than this belongs to no pointer; a configuration longer than this to no USB device.
constexpr UINT16 kMaxReportDescriptor = 1024;
constexpr UINT16 kMaxConfigurationDescriptor = 4096;
constexpr size_t kConfigurationValueOffset = offsetof(EFI_USB_CONFIG_DESCRIPTOR, ConfigurationValue);
// Motion of a relative pointer, in counts per millimetre, as the simple pointer protocol reports it.
constexpr UINT64 kCountsPerMillimetre = 8;

constexpr UINT32 kUsbPointerSignature = EfiSignature32("VUPT");

struct UsbPointer {
  UINT32 Signature;
  EFI_HANDLE Controller;
  EFI_USB_IO_PROTOCOL *UsbIo;
  UINT8 Interface;
  UINT8 Endpoint;
  UINT16 PacketSize;
  UINT8 Interval;
  PointerReportLayout Layout;
  size_t Slot;
  bool Absolute;

  EFI_SIMPLE_POINTER_PROTOCOL Simple;
  EFI_SIMPLE_POINTER_MODE SimpleMode;
  EFI_SIMPLE_POINTER_STATE SimpleState;
  EFI_ABSOLUTE_POINTER_PROTOCOL AbsolutePointer;
  EFI_ABSOLUTE_POINTER_MODE AbsoluteMode;
  EFI_ABSOLUTE_POINTER_STATE AbsoluteState;
  bool Changed;  // a report came that the device's own protocol has not handed out yet

  UniqueEvent WaitForInput;
  UniqueEvent RetryTimer;
};

UsbPointer *FromSimple(EFI_SIMPLE_POINTER_PROTOCOL *simple) {
  return reinterpret_cast<UsbPointer *>(reinterpret_cast<UINT8 *>(simple) - offsetof(UsbPointer, Simple));
}
UsbPointer *FromAbsolute(EFI_ABSOLUTE_POINTER_PROTOCOL *absolute) {
  return reinterpret_cast<UsbPointer *>(reinterpret_cast<UINT8 *>(absolute) - offsetof(UsbPointer, AbsolutePointer));
}

const EFI_GUID &PointerProtocolOf(const UsbPointer &device) {
  return device.Absolute ? gEfiAbsolutePointerProtocolGuid : gEfiSimplePointerProtocolGuid;
}
void *PointerInterfaceOf(UsbPointer &device) {
  return device.Absolute ? static_cast<void *>(&device.AbsolutePointer) : static_cast<void *>(&device.Simple);
}

EFI_STATUS Control(EFI_USB_IO_PROTOCOL *usbIo, UINT8 requestType, UINT8 request, UINT16 value, UINT16 index,
                   EFI_USB_DATA_DIRECTION direction, void *data, UINT16 length) {
  EFI_USB_DEVICE_REQUEST setup = {requestType, request, value, index, length};
  UINT32 result = 0;
  return usbIo->UsbControlTransfer(usbIo, &setup, direction, kControlTimeoutMs, data, length, &result);
}

// --- The device's own protocols ------------------------------------------------------------------------------

void ApplyToOwnState(UsbPointer &device, const PointerReport &report) {
  if (device.Absolute) {
    device.AbsoluteState.CurrentX = static_cast<UINT64>(report.X - device.Layout.X.LogicalMinimum);
    device.AbsoluteState.CurrentY = static_cast<UINT64>(report.Y - device.Layout.Y.LogicalMinimum);
    device.AbsoluteState.ActiveButtons = report.Buttons & (EFI_ABSP_TouchActive | EFI_ABS_AltActive);
  } else {
    device.SimpleState.RelativeMovementX += report.X;
    device.SimpleState.RelativeMovementY += report.Y;
    device.SimpleState.RelativeMovementZ += -report.Wheel;  // the protocol counts towards the user
    device.SimpleState.LeftButton = (report.Buttons & kButtonLeftBit) != 0;
    device.SimpleState.RightButton = (report.Buttons & kButtonRightBit) != 0;
  }
  device.Changed = true;
}

EFI_STATUS EFIAPI SimpleReset(EFI_SIMPLE_POINTER_PROTOCOL *This, BOOLEAN /*extended*/) {
  UsbPointer *device = FromSimple(This);
  TplScope scope(kInputTpl);
  device->SimpleState = EFI_SIMPLE_POINTER_STATE{};
  device->Changed = false;
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI SimpleGetState(EFI_SIMPLE_POINTER_PROTOCOL *This, EFI_SIMPLE_POINTER_STATE *state) {
  if (state == nullptr) return EFI_INVALID_PARAMETER;
  UsbPointer *device = FromSimple(This);
  TplScope scope(kInputTpl);
  if (!device->Changed) return EFI_NOT_READY;
  *state = device->SimpleState;
  // Motion is handed out once; the buttons stay as they are.
  device->SimpleState.RelativeMovementX = 0;
  device->SimpleState.RelativeMovementY = 0;
  device->SimpleState.RelativeMovementZ = 0;
  device->Changed = false;
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI AbsoluteReset(EFI_ABSOLUTE_POINTER_PROTOCOL *This, BOOLEAN /*extended*/) {
  UsbPointer *device = FromAbsolute(This);
  TplScope scope(kInputTpl);
  device->AbsoluteState.ActiveButtons = 0;
  device->Changed = false;
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI AbsoluteGetState(EFI_ABSOLUTE_POINTER_PROTOCOL *This, EFI_ABSOLUTE_POINTER_STATE *state) {
  if (state == nullptr) return EFI_INVALID_PARAMETER;
  UsbPointer *device = FromAbsolute(This);
  TplScope scope(kInputTpl);
  if (!device->Changed) return EFI_NOT_READY;
  *state = device->AbsoluteState;
  device->Changed = false;
  return EFI_SUCCESS;
}

void EFIAPI CheckForInput(EFI_EVENT event, VOID *context) {
  auto *device = static_cast<UsbPointer *>(context);
  if (device->Changed) gBS->SignalEvent(event);
}

void InitOwnProtocols(UsbPointer &device) {
  const bool wheel = device.Layout.Wheel.Present && device.Layout.Wheel.Relative;
  device.SimpleMode = EFI_SIMPLE_POINTER_MODE{kCountsPerMillimetre, kCountsPerMillimetre, wheel ? UINT64{1} : UINT64{0},
                                              TRUE, device.Layout.Buttons[1].Present ? TRUE : FALSE};
  device.Simple =
      EFI_SIMPLE_POINTER_PROTOCOL{SimpleReset, SimpleGetState, device.WaitForInput.Get(), &device.SimpleMode};
  const HidField &x = device.Layout.X;
  const HidField &y = device.Layout.Y;
  device.AbsoluteMode = EFI_ABSOLUTE_POINTER_MODE{0,
                                                  0,
                                                  0,
                                                  static_cast<UINT64>(INT64{x.LogicalMaximum} - x.LogicalMinimum),
                                                  static_cast<UINT64>(INT64{y.LogicalMaximum} - y.LogicalMinimum),
                                                  0,
                                                  device.Layout.Buttons[1].Present ? EFI_ABSP_SupportsAltActive : 0u};
  device.AbsolutePointer =
      EFI_ABSOLUTE_POINTER_PROTOCOL{AbsoluteReset, AbsoluteGetState, device.WaitForInput.Get(), &device.AbsoluteMode};
}

// --- Reports ----------------------------------------------------------------------------------------------------

EFI_STATUS EFIAPI OnReport(VOID *data, UINTN length, VOID *context, UINT32 result);

EFI_STATUS SubmitReports(UsbPointer &device) {
  return device.UsbIo->UsbAsyncInterruptTransfer(device.UsbIo, device.Endpoint, TRUE, device.Interval,
                                                 device.PacketSize, OnReport, &device);
}

void CancelReports(UsbPointer &device) {
  device.UsbIo->UsbAsyncInterruptTransfer(device.UsbIo, device.Endpoint, FALSE, 0, 0, nullptr, nullptr);
}

void EFIAPI RetryReports(EFI_EVENT /*event*/, VOID *context) {
  auto *device = static_cast<UsbPointer *>(context);
  Control(device->UsbIo, kRequestTypeStandardEndpointOut, kRequestClearFeature, kFeatureEndpointHalt, device->Endpoint,
          EfiUsbNoData, nullptr, 0);
  const EFI_STATUS status = SubmitReports(*device);
  if (EFI_ERROR(status)) gBS->SetTimer(device->RetryTimer.Get(), TimerRelative, kRetryDelayTicks);
}

EFI_STATUS EFIAPI OnReport(VOID *data, UINTN length, VOID *context, UINT32 result) {
  auto *device = static_cast<UsbPointer *>(context);
  if (result != EFI_USB_NOERROR) {
    // The transfer is dead; it is cancelled here and set up again a little later, after clearing a stall.
    CancelReports(*device);
    gBS->SetTimer(device->RetryTimer.Get(), TimerRelative, kRetryDelayTicks);
    return EFI_DEVICE_ERROR;
  }
  if (data == nullptr || length == 0) return EFI_SUCCESS;
  const std::optional<PointerReport> report =
      DecodePointerReport(device->Layout, std::span<const UINT8>(static_cast<const UINT8 *>(data), length));
  if (!report) return EFI_SUCCESS;  // a report of another id, or cut short: nothing to move
  {
    TplScope scope(kInputTpl);
    ApplyToOwnState(*device, *report);
  }
  ReportPointer(device->Slot, *report, device->Layout);
  return EFI_SUCCESS;
}

// --- Binding ----------------------------------------------------------------------------------------------------

bool IsPointerInterface(const EFI_USB_INTERFACE_DESCRIPTOR &interface) {
  if (interface.InterfaceClass != kUsbClassHid) return false;
  // Keyboards are the platform's; any other HID interface is looked at through its report descriptor.
  return !(interface.InterfaceSubClass == kUsbHidSubClassBoot &&
           interface.InterfaceProtocol == kUsbHidProtocolKeyboard);
}

bool FindInterruptIn(EFI_USB_IO_PROTOCOL *usbIo, const EFI_USB_INTERFACE_DESCRIPTOR &interface,
                     EFI_USB_ENDPOINT_DESCRIPTOR *found) {
  for (UINT8 i = 0; i < interface.NumEndpoints; ++i) {
    EFI_USB_ENDPOINT_DESCRIPTOR endpoint{};
    if (EFI_ERROR(usbIo->UsbGetEndpointDescriptor(usbIo, i, &endpoint))) continue;
    if ((endpoint.EndpointAddress & kEndpointDirectionIn) != 0 &&
        (endpoint.Attributes & kEndpointTypeMask) == kEndpointTypeInterrupt) {
      *found = endpoint;
      return true;
    }
  }
  return false;
}

// The HID descriptor, with the report descriptor's length, follows the interface's own descriptor inside the
// configuration descriptor; devices need not answer for it on its own.
UINT16 ReportDescriptorLength(EFI_USB_IO_PROTOCOL *usbIo, UINT8 interface) {
  EFI_USB_CONFIG_DESCRIPTOR active{};
  if (EFI_ERROR(usbIo->UsbGetConfigDescriptor(usbIo, &active))) return 0;
  const UINT16 total = active.TotalLength;
  if (total < sizeof(active) || total > kMaxConfigurationDescriptor) return 0;
  PoolBuffer bytes = PoolBuffer::Allocate(total);
  if (!bytes) return 0;
  if (EFI_ERROR(Control(usbIo, kRequestTypeStandardDeviceIn, kRequestGetDescriptor, kDescriptorConfiguration << 8, 0,
                        EfiUsbDataIn, bytes.Data(), total))) {
    return 0;
  }
  const UINT8 *d = bytes.Data();
  // The first configuration is the active one on every device with one configuration, which pointers are.
  if (d[kConfigurationValueOffset] != active.ConfigurationValue) return 0;
  bool ours = false;
  for (size_t at = 0; at + 2 <= total;) {
    const UINT8 length = d[at];
    const UINT8 type = d[at + 1];
    if (length < 2 || length > total - at) break;
    if (type == kDescriptorInterface && length >= sizeof(EFI_USB_INTERFACE_DESCRIPTOR)) {
      ours = d[at + 2] == interface && d[at + 3] == 0;  // interface number, alternate setting 0
    } else if (type == kDescriptorHid && ours && length >= sizeof(HidDescriptor)) {
      HidDescriptor hid;
      __builtin_memcpy(&hid, d + at, sizeof(hid));
      return hid.ReportDescriptorType == kDescriptorReport ? hid.ReportDescriptorLength : 0;
    }
    at += length;
  }
  return 0;
}

std::optional<PointerReportLayout> ReadReportLayout(EFI_USB_IO_PROTOCOL *usbIo, UINT8 interface) {
  UINT16 length = ReportDescriptorLength(usbIo, interface);
  // Without a length the longest descriptor is asked for: a device sends what it has, and the rest of the buffer
  // stays zero, which reads as items that place nothing.
  if (length == 0 || length > kMaxReportDescriptor) length = kMaxReportDescriptor;
  PoolBuffer descriptor = PoolBuffer::Allocate(length);
  if (!descriptor) return std::nullopt;
  if (EFI_ERROR(Control(usbIo, kRequestTypeStandardInterfaceIn, kRequestGetDescriptor, kDescriptorReport << 8,
                        interface, EfiUsbDataIn, descriptor.Data(), length))) {
    return std::nullopt;
  }
  return ParsePointerReportDescriptor(std::span<const UINT8>(descriptor.Data(), descriptor.Size()));
}

// The report descriptor decides; a boot mouse whose descriptor cannot be read or understood is switched to the boot
// protocol, whose layout is fixed.
std::optional<PointerReportLayout> ChooseLayout(EFI_USB_IO_PROTOCOL *usbIo,
                                                const EFI_USB_INTERFACE_DESCRIPTOR &interface) {
  const bool bootMouse =
      interface.InterfaceSubClass == kUsbHidSubClassBoot && interface.InterfaceProtocol == kUsbHidProtocolMouse;
  std::optional<PointerReportLayout> layout = ReadReportLayout(usbIo, interface.InterfaceNumber);
  if (layout) {
    if (bootMouse) {
      Control(usbIo, kRequestTypeClassInterfaceOut, kRequestSetProtocol, kProtocolReport, interface.InterfaceNumber,
              EfiUsbNoData, nullptr, 0);
    }
    return layout;
  }
  if (!bootMouse) return std::nullopt;
  if (EFI_ERROR(Control(usbIo, kRequestTypeClassInterfaceOut, kRequestSetProtocol, kProtocolBoot,
                        interface.InterfaceNumber, EfiUsbNoData, nullptr, 0))) {
    return std::nullopt;
  }
  return BootMouseLayout();
}

EFI_STATUS OpenUsbIo(EFI_DRIVER_BINDING_PROTOCOL *This, EFI_HANDLE controller, EFI_USB_IO_PROTOCOL **usbIo) {
  VOID *interface = nullptr;
  const EFI_STATUS status = gBS->OpenProtocol(controller, &gEfiUsbIoProtocolGuid, &interface, This->DriverBindingHandle,
                                              controller, EFI_OPEN_PROTOCOL_BY_DRIVER);
  *usbIo = static_cast<EFI_USB_IO_PROTOCOL *>(interface);
  return status;
}

// A pointer interface with an interrupt-in endpoint to read its reports from.
bool FindPointerInterface(EFI_USB_IO_PROTOCOL *usbIo, EFI_USB_INTERFACE_DESCRIPTOR *descriptor,
                          EFI_USB_ENDPOINT_DESCRIPTOR *endpoint) {
  return !EFI_ERROR(usbIo->UsbGetInterfaceDescriptor(usbIo, descriptor)) && IsPointerInterface(*descriptor) &&
         FindInterruptIn(usbIo, *descriptor, endpoint);
}

EFI_STATUS EFIAPI Supported(EFI_DRIVER_BINDING_PROTOCOL *This, EFI_HANDLE controller,
                            EFI_DEVICE_PATH_PROTOCOL * /*remaining*/) {
  EFI_USB_IO_PROTOCOL *usbIo = nullptr;
  EFI_STATUS status = OpenUsbIo(This, controller, &usbIo);
  if (EFI_ERROR(status)) return status;
  EFI_USB_INTERFACE_DESCRIPTOR descriptor{};
  EFI_USB_ENDPOINT_DESCRIPTOR endpoint{};
  status = FindPointerInterface(usbIo, &descriptor, &endpoint) ? EFI_SUCCESS : EFI_UNSUPPORTED;
  gBS->CloseProtocol(controller, &gEfiUsbIoProtocolGuid, This->DriverBindingHandle, controller);
  return status;
}

void FreeDevice(UsbPointer *device) {
  device->Signature = 0;
  device->~UsbPointer();
  VornPoolFree(device);
}

EFI_STATUS StartDevice(UsbPointer &device, const EFI_USB_INTERFACE_DESCRIPTOR &interface,
                       const EFI_USB_ENDPOINT_DESCRIPTOR &endpoint) {
  std::optional<PointerReportLayout> layout = ChooseLayout(device.UsbIo, interface);
  if (!layout) return EFI_UNSUPPORTED;
  device.Layout = *layout;
  device.Absolute = layout->Absolute();
  device.Interface = interface.InterfaceNumber;
  device.Endpoint = endpoint.EndpointAddress;
  device.PacketSize = endpoint.MaxPacketSize;
  device.Interval = endpoint.Interval != 0 ? endpoint.Interval : 1;
  // Reports only on change: an idle rate would repeat the last report forever.
  Control(device.UsbIo, kRequestTypeClassInterfaceOut, kRequestSetIdle, 0, device.Interface, EfiUsbNoData, nullptr, 0);

  EFI_STATUS status = gBS->CreateEvent(EVT_NOTIFY_WAIT, kInputTpl, CheckForInput, &device, device.WaitForInput.Out());
  if (EFI_ERROR(status)) return status;
  status =
      gBS->CreateEvent(EVT_TIMER | EVT_NOTIFY_SIGNAL, TPL_CALLBACK, RetryReports, &device, device.RetryTimer.Out());
  if (EFI_ERROR(status)) return status;
  InitOwnProtocols(device);

  device.Slot = AttachPointerDevice();
  if (device.Slot == kNoDevice) return EFI_OUT_OF_RESOURCES;
  EFI_HANDLE handle = device.Controller;
  status = gBS->InstallProtocolInterface(&handle, &PointerProtocolOf(device), EFI_NATIVE_INTERFACE,
                                         PointerInterfaceOf(device));
  if (EFI_ERROR(status)) {
    DetachPointerDevice(device.Slot);
    return status;
  }
  status = SubmitReports(device);
  if (EFI_ERROR(status)) {
    gBS->UninstallProtocolInterface(device.Controller, &PointerProtocolOf(device), PointerInterfaceOf(device));
    DetachPointerDevice(device.Slot);
  }
  return status;
}

EFI_STATUS EFIAPI Start(EFI_DRIVER_BINDING_PROTOCOL *This, EFI_HANDLE controller,
                        EFI_DEVICE_PATH_PROTOCOL * /*remaining*/) {
  EFI_USB_IO_PROTOCOL *usbIo = nullptr;
  EFI_STATUS status = OpenUsbIo(This, controller, &usbIo);
  if (EFI_ERROR(status)) return status;

  EFI_USB_INTERFACE_DESCRIPTOR descriptor{};
  EFI_USB_ENDPOINT_DESCRIPTOR endpoint{};
  status = EFI_UNSUPPORTED;
  UsbPointer *device = nullptr;
  if (FindPointerInterface(usbIo, &descriptor, &endpoint)) {
    void *memory = VornPoolAllocate(sizeof(UsbPointer));
    status = EFI_OUT_OF_RESOURCES;
    if (memory != nullptr) {
      __builtin_memset(memory, 0, sizeof(UsbPointer));
      device = new (memory) UsbPointer{};
      device->Signature = kUsbPointerSignature;
      device->Controller = controller;
      device->UsbIo = usbIo;
      status = StartDevice(*device, descriptor, endpoint);
    }
  }
  if (EFI_ERROR(status)) {
    if (device != nullptr) TraceStatus("a USB pointer did not start", status);
    if (device != nullptr) FreeDevice(device);
    gBS->CloseProtocol(controller, &gEfiUsbIoProtocolGuid, This->DriverBindingHandle, controller);
    return status;
  }
  Trace(device->Absolute ? "USB tablet started" : "USB mouse started");
  return EFI_SUCCESS;
}

UsbPointer *DeviceOn(EFI_HANDLE controller) {
  VOID *interface = nullptr;
  if (!EFI_ERROR(gBS->HandleProtocol(controller, &gEfiAbsolutePointerProtocolGuid, &interface))) {
    UsbPointer *device = FromAbsolute(static_cast<EFI_ABSOLUTE_POINTER_PROTOCOL *>(interface));
    if (device->Signature == kUsbPointerSignature) return device;
  }
  if (!EFI_ERROR(gBS->HandleProtocol(controller, &gEfiSimplePointerProtocolGuid, &interface))) {
    UsbPointer *device = FromSimple(static_cast<EFI_SIMPLE_POINTER_PROTOCOL *>(interface));
    if (device->Signature == kUsbPointerSignature) return device;
  }
  return nullptr;
}

EFI_STATUS EFIAPI Stop(EFI_DRIVER_BINDING_PROTOCOL *This, EFI_HANDLE controller, UINTN /*children*/,
                       EFI_HANDLE * /*childBuffer*/) {
  UsbPointer *device = DeviceOn(controller);
  if (device == nullptr) return EFI_UNSUPPORTED;
  const EFI_STATUS status =
      gBS->UninstallProtocolInterface(controller, &PointerProtocolOf(*device), PointerInterfaceOf(*device));
  if (EFI_ERROR(status)) return status;  // a consumer holds it; the device stays as it was
  CancelReports(*device);
  gBS->SetTimer(device->RetryTimer.Get(), TimerCancel, 0);
  DetachPointerDevice(device->Slot);
  FreeDevice(device);
  gBS->CloseProtocol(controller, &gEfiUsbIoProtocolGuid, This->DriverBindingHandle, controller);
  return EFI_SUCCESS;
}

EFI_DRIVER_BINDING_PROTOCOL gBinding = {Supported, Start, Stop, kDriverVersion, nullptr, nullptr};

}  // namespace

bool IsUsbPointerInterface(const void *interface, bool absolute) {
  if (interface == nullptr) return false;
  if (absolute) return static_cast<const EFI_ABSOLUTE_POINTER_PROTOCOL *>(interface)->GetState == AbsoluteGetState;
  return static_cast<const EFI_SIMPLE_POINTER_PROTOCOL *>(interface)->GetState == SimpleGetState;
}

EFI_STATUS StartUsbPointerDriver() {
  gBinding.ImageHandle = gImageHandle;
  gBinding.DriverBindingHandle = gImageHandle;
  EFI_HANDLE handle = gImageHandle;
  return gBS->InstallProtocolInterface(&handle, &gEfiDriverBindingProtocolGuid, EFI_NATIVE_INTERFACE, &gBinding);
}

}  // namespace board::pointer
