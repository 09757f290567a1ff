// An owned UEFI event: closed when the owner goes away, so an early return leaves no timer running into freed state.
#pragma once

#include "runtime/services.h"

class UniqueEvent {
 public:
  UniqueEvent() = default;
  explicit UniqueEvent(EFI_EVENT event) : event_(event) {}
  UniqueEvent(const UniqueEvent &) = delete;
  UniqueEvent &operator=(const UniqueEvent &) = delete;
  UniqueEvent(UniqueEvent &&other) noexcept : event_(other.Release()) {}
  UniqueEvent &operator=(UniqueEvent &&other) noexcept {
    if (this != &other) Reset(other.Release());
    return *this;
  }
  ~UniqueEvent() { Reset(); }

  EFI_EVENT Get() const { return event_; }
  EFI_EVENT *Out() {
    Reset();
    return &event_;
  }
  explicit operator bool() const { return event_ != nullptr; }
  EFI_EVENT Release() {
    EFI_EVENT event = event_;
    event_ = nullptr;
    return event;
  }
  void Reset(EFI_EVENT event = nullptr) {
    if (event_ != nullptr && gBS != nullptr) gBS->CloseEvent(event_);
    event_ = event;
  }

 private:
  EFI_EVENT event_ = nullptr;
};
