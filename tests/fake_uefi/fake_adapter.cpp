#include "tests/fake_uefi/fake_adapter.h"

#include "tests/fake_uefi/device_paths.h"
#include "tests/fake_uefi/events.h"
#include "tests/fake_uefi/fake_uefi.h"
#include "tests/fake_uefi/protocol_db.h"

namespace fake_uefi {

struct FakeAdapter::Binding {
  EFI_SERVICE_BINDING_PROTOCOL Protocol;  // first: the thunks find the binding from it
  FakeAdapter *Owner;
  int Kind;
};

namespace {
VOID EFIAPI RecycleNotify(EFI_EVENT, VOID *context) {
  *static_cast<bool *>(context) = true;
}
}  // namespace

EFI_STATUS EFIAPI FakeAdapter::CreateChildThunk(EFI_SERVICE_BINDING_PROTOCOL *self, EFI_HANDLE *child) {
  auto &binding = *reinterpret_cast<Binding *>(self);
  return binding.Owner->CreateChild(binding.Kind, child);
}

EFI_STATUS EFIAPI FakeAdapter::DestroyChildThunk(EFI_SERVICE_BINDING_PROTOCOL *self, EFI_HANDLE child) {
  auto &binding = *reinterpret_cast<Binding *>(self);
  return binding.Owner->DestroyChild(binding.Kind, child);
}

FakeAdapter::FakeAdapter(FakeUefi &uefi, UINT8 pciDevice, std::initializer_list<const EFI_GUID *> serviceBindings)
    : uefi_(uefi) {
  devicePath_ = DevicePathBuilder().PciRoot().Pci(pciDevice, 0).Build();
  controller_ = uefi_.Install(gEfiDevicePathProtocolGuid, devicePath_.data());
  int kind = 0;
  for (const EFI_GUID *guid : serviceBindings) {
    auto binding = std::make_unique<Binding>(Binding{{CreateChildThunk, DestroyChildThunk}, this, kind++});
    uefi_.Install(*guid, &binding->Protocol, controller_);
    bindings_.push_back(std::move(binding));
  }
}

FakeAdapter::~FakeAdapter() {
  for (auto &held : held_) {
    if (held->Recycle != nullptr) uefi_.Events().CloseEvent(held->Recycle);
  }
}

void FakeAdapter::Complete(EFI_EVENT event, EFI_STATUS *status, EFI_STATUS value) {
  *status = value;
  if (event != nullptr) uefi_.Events().SignalEvent(event);
}

void FakeAdapter::CreateRecycleEvent(Held &held) {
  uefi_.Events().CreateEvent(EVT_NOTIFY_SIGNAL, TPL_NOTIFY, RecycleNotify, &held.Recycled, nullptr, &held.Recycle);
}

void FakeAdapter::CloseRecycledEvents() {
  for (auto &held : held_) {
    if (held->Recycled && held->Recycle != nullptr) {
      uefi_.Events().CloseEvent(held->Recycle);
      held->Recycle = nullptr;
    }
  }
}

size_t FakeAdapter::Unrecycled() const {
  return static_cast<size_t>(std::count_if(held_.begin(), held_.end(), [](const auto &h) { return !h->Recycled; }));
}

EFI_STATUS FakeAdapter::Uninstall(EFI_HANDLE handle, const EFI_GUID &protocol, void *interface) {
  return uefi_.Protocols().Uninstall(handle, &protocol, interface);
}

}  // namespace fake_uefi
