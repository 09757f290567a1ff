// The variable store: GetVariable, SetVariable, GetNextVariableName and QueryVariableInfo with the rules firmware
// enforces (attribute combinations, sizes, deletion, a store quota, the attributes and sizes of the standard global
// variables, read-only variables), plus presets, inspection and injected write failures for tests.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "uefi/base.h"
#include "uefi/runtime_services.h"

namespace fake_uefi {

class EventCore;

struct VariableLimits {
  // Header, name and data of one variable, as the emulated PC's flash store allows.
  UINTN MaxVariableSize = 0x8400;
  UINTN NonVolatileStoreSize = 0x3E000;
  UINTN VolatileStoreSize = 0x40000;
};

class VariableStore {
 public:
  // Space a variable takes beyond its name and data, as firmware counts it against the quota.
  static constexpr UINTN kHeaderSize = 60;

  struct Variable {
    std::u16string Name;
    EFI_GUID Guid;
    UINT32 Attributes;
    std::vector<UINT8> Data;
    bool ReadOnly = false;
  };

  VariableStore(EventCore &events, VariableLimits limits);

  EFI_STATUS Get(const CHAR16 *name, const EFI_GUID *guid, UINT32 *attributes, UINTN *size, VOID *data);
  EFI_STATUS GetNextName(UINTN *nameSize, CHAR16 *name, EFI_GUID *guid);
  EFI_STATUS Set(const CHAR16 *name, const EFI_GUID *guid, UINT32 attributes, UINTN size, const VOID *data);
  EFI_STATUS QueryInfo(UINT32 attributes, UINT64 *storageSize, UINT64 *remaining, UINT64 *maxVariableSize);

  // Test side: no rules, no injected failures, not counted as writes.
  void Preset(std::u16string_view name, const EFI_GUID &guid, std::span<const UINT8> data, UINT32 attributes,
              bool readOnly);
  const Variable *Find(std::u16string_view name, const EFI_GUID &guid) const;
  bool Remove(std::u16string_view name, const EFI_GUID &guid);
  std::vector<const Variable *> All() const;
  // The nth SetVariable call from now (1 = the next) fails with `status` and changes nothing.
  void FailWrite(UINT64 nth, EFI_STATUS status) {
    failCountdown_ = nth;
    failStatus_ = status;
  }
  UINT64 WriteCount() const { return writes_; }
  // A reset empties the volatile store.
  void DropVolatile();

 private:
  std::vector<Variable>::iterator Locate(std::u16string_view name, const EFI_GUID &guid);
  std::vector<const Variable *> EnumerationOrder() const;
  UINTN UsedBytes(bool nonVolatile) const;
  static UINTN Footprint(const Variable &variable);

  EventCore &events_;
  VariableLimits limits_;
  std::vector<Variable> variables_;  // store order: an update moves a variable to the end, as flash stores do
  UINT64 failCountdown_ = 0;
  EFI_STATUS failStatus_ = EFI_DEVICE_ERROR;
  UINT64 writes_ = 0;
};

// The rules the standard global variables must follow; null when `name` is not a standard one.
struct GlobalVariableRule {
  std::u16string_view Name;  // "Boot" for Boot####
  bool Numbered;
  UINT32 Attributes;
  UINTN MinSize;
  UINTN MaxSize;  // 0: no limit
  UINTN Multiple;
  bool ReadOnly;
};
const GlobalVariableRule *FindGlobalVariableRule(std::u16string_view name);

}  // namespace fake_uefi
