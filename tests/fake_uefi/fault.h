// How the fake UEFI stops code that breaks a firmware rule, and how a reset leaves the code that asked for it.
// Both are C++ exceptions thrown from inside a service; they unwind through code built without exceptions (its
// frames have unwind tables but no clean-ups, so its destructors do not run) and end in the test or in
// FakeUefi::RunUntilReset. Only the fake and the test binary are built with exceptions.
#pragma once

#include <exception>
#include <string>
#include <vector>

#include "uefi/base.h"
#include "uefi/runtime_services.h"

namespace fake_uefi {

// A breach that real firmware would answer with a hang, a corrupted pool or an assertion: a TPL restored upwards, a
// double free, a service called at a priority where firmware forbids it. GoogleTest reports it as the test's failure.
class Fault : public std::exception {
 public:
  explicit Fault(std::string message) : message_("fake UEFI: " + std::move(message)) {}
  const char *what() const noexcept override { return message_.c_str(); }

 private:
  std::string message_;
};

// What the code passed to ResetSystem.
struct ResetRecord {
  EFI_RESET_TYPE Type = EfiResetCold;
  EFI_STATUS Status = EFI_SUCCESS;
  std::vector<UINT8> Data;
};

// Thrown by ResetSystem inside FakeUefi::RunUntilReset; deliberately not a std::exception, so no generic handler in a
// test swallows it.
struct SystemReset {
  ResetRecord Record;
};

// Thrown by the Exit boot service and caught by StartImage.
struct ImageExit {
  EFI_HANDLE Image;
  EFI_STATUS Status;
  CHAR16 *Data;  // pool memory, or null
  UINTN DataSize;
};

}  // namespace fake_uefi
