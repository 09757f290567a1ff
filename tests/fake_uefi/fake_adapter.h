// What the fake network adapters share: a controller handle with a PCI device path, service bindings whose
// CreateChild and DestroyChild reach the adapter with the binding's kind, token completion and withdrawal, and
// received bytes that stay valid until the client signals their recycle event.
#pragma once

#include <algorithm>
#include <deque>
#include <initializer_list>
#include <memory>
#include <vector>

#include "uefi/base.h"
#include "uefi/network.h"

namespace fake_uefi {

class FakeUefi;

// Removes a queued token; false when it was not queued.
template <typename Token>
bool WithdrawToken(std::deque<Token *> &queue, Token *token) {
  auto found = std::find(queue.begin(), queue.end(), token);
  if (found == queue.end()) return false;
  queue.erase(found);
  return true;
}

template <typename Token>
bool TokenQueued(const std::deque<Token *> &queue, const Token *token) {
  return std::find(queue.begin(), queue.end(), token) != queue.end();
}

class FakeAdapter {
 public:
  FakeAdapter(const FakeAdapter &) = delete;
  FakeAdapter &operator=(const FakeAdapter &) = delete;

  EFI_HANDLE Controller() const { return controller_; }
  FakeUefi &Uefi() { return uefi_; }

  // Sets the token's status and signals its event.
  void Complete(EFI_EVENT event, EFI_STATUS *status, EFI_STATUS value);

  // Service-binding bodies; `kind` is the binding's place in the constructor's list.
  virtual EFI_STATUS CreateChild(int kind, EFI_HANDLE *child) = 0;
  virtual EFI_STATUS DestroyChild(int kind, EFI_HANDLE child) = 0;

 protected:
  // Installs a device path for PCI device `pciDevice` on a new controller, then one service binding per GUID.
  FakeAdapter(FakeUefi &uefi, UINT8 pciDevice, std::initializer_list<const EFI_GUID *> serviceBindings);
  virtual ~FakeAdapter();

  // Received bytes and the receive record (`Rx`) that points into them, handed to the client.
  struct Held {
    virtual ~Held() = default;
    std::vector<UINT8> Bytes;
    EFI_EVENT Recycle = nullptr;
    bool Recycled = false;
  };
  template <typename Rx>
  struct HeldReceive : Held {
    Rx Receive{};
  };

  // Keeps `bytes` with a fresh recycle event until the client signals it.
  template <typename Rx>
  HeldReceive<Rx> &Hold(std::vector<UINT8> bytes) {
    auto held = std::make_unique<HeldReceive<Rx>>();
    held->Bytes = std::move(bytes);
    CreateRecycleEvent(*held);
    auto &kept = *held;
    held_.push_back(std::move(held));
    return kept;
  }
  // Closes the recycle events of buffers the client gave back; they are the fake's own.
  void CloseRecycledEvents();
  size_t Unrecycled() const;

  // Uninstalls `protocol` from the child of `handle` in `children`, runs `before` on it, and drops it.
  template <typename Children, typename Before>
  EFI_STATUS DestroyIn(Children &children, const EFI_GUID &protocol, EFI_HANDLE handle, Before &&before) {
    auto found = std::find_if(children.begin(), children.end(), [&](const auto &c) { return c->Handle == handle; });
    if (found == children.end()) return EFI_INVALID_PARAMETER;
    const EFI_STATUS status = Uninstall(handle, protocol, &(*found)->Protocol);
    if (EFI_ERROR(status)) return status;
    before(**found);
    children.erase(found);
    return EFI_SUCCESS;
  }

  FakeUefi &uefi_;

 private:
  struct Binding;
  static EFI_STATUS EFIAPI CreateChildThunk(EFI_SERVICE_BINDING_PROTOCOL *self, EFI_HANDLE *child);
  static EFI_STATUS EFIAPI DestroyChildThunk(EFI_SERVICE_BINDING_PROTOCOL *self, EFI_HANDLE child);
  void CreateRecycleEvent(Held &held);
  EFI_STATUS Uninstall(EFI_HANDLE handle, const EFI_GUID &protocol, void *interface);

  EFI_HANDLE controller_ = nullptr;
  std::vector<UINT8> devicePath_;
  std::vector<std::unique_ptr<Binding>> bindings_;
  std::vector<std::unique_ptr<Held>> held_;
};

}  // namespace fake_uefi
