// The boot-service routines over the fake UEFI: pool, variable reads, named events and configuration tables.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/core/base/config_hex.h"
#include "engine/core/base/named_event.h"
#include "engine/core/base/pool.h"
#include "engine/core/base/system_table.h"
#include "engine/core/base/variable.h"
#include "runtime/services.h"
#include "tests/fake_uefi/fake_uefi.h"
#include "tests/fake_uefi/pool.h"

namespace {

using fake_uefi::FakeUefi;

constexpr EFI_GUID kVendor = EfiGuid("5E1C7A93-0B4D-4F62-8A1E-3C9D7B2F6A40");
constexpr EFI_GUID kStageEvent = EfiGuid("FEF8E123-4A35-404C-9495-DCCE763711EF");

bool AllZero(const void *memory, size_t size) {
  const auto *bytes = static_cast<const UINT8 *>(memory);
  for (size_t i = 0; i < size; ++i) {
    if (bytes[i] != 0) return false;
  }
  return true;
}

TEST(Pool, ZeroPoolIsZeroAndFailureIsNull) {
  FakeUefi uefi;
  VOID *raw = EfiLibAllocatePool(64);
  ASSERT_NE(raw, nullptr);
  EXPECT_EQ(static_cast<UINT8 *>(raw)[0], fake_uefi::Pool::kFreshByte);  // not cleared: the plain allocator
  VOID *zeroed = EfiLibAllocateZeroPool(64);
  ASSERT_NE(zeroed, nullptr);
  EXPECT_TRUE(AllZero(zeroed, 64));
  EXPECT_EQ(uefi.Memory().Find(zeroed)->Type, EfiBootServicesData);

  uefi.FailAllocation();
  EXPECT_EQ(EfiLibAllocateZeroPool(64), nullptr);

  EXPECT_EQ(FreePoolAndNull(&raw), EFI_SUCCESS);
  EXPECT_EQ(raw, nullptr);
  EXPECT_EQ(FreePoolAndNull(&raw), EFI_SUCCESS);  // a NULL pointer: nothing to free
  EXPECT_EQ(FreePoolAndNull(static_cast<VOID **>(nullptr)), EFI_SUCCESS);
  FreePoolAndNull(&zeroed);
  EXPECT_EQ(uefi.LiveAllocations(), 0u);
}

TEST(Pool, ReallocateKeepsTheOldBytesAndZeroesTheRest) {
  FakeUefi uefi;
  auto *old = static_cast<UINT8 *>(EfiLibAllocatePool(4));
  std::memcpy(old, "\x11\x22\x33\x44", 4);

  auto *grown = static_cast<UINT8 *>(ReallocateZeroPool(old, 4, 8));
  ASSERT_NE(grown, nullptr);
  EXPECT_EQ(std::vector<UINT8>(grown, grown + 8), (std::vector<UINT8>{0x11, 0x22, 0x33, 0x44, 0, 0, 0, 0}));
  EXPECT_EQ(uefi.LiveAllocations(), 1u) << "the old buffer is freed";

  auto *shrunk = static_cast<UINT8 *>(ReallocateZeroPool(grown, 8, 2));
  ASSERT_NE(shrunk, nullptr);
  EXPECT_EQ(std::vector<UINT8>(shrunk, shrunk + 2), (std::vector<UINT8>{0x11, 0x22}));

  // A failed allocation leaves the old buffer as it was, still owned by the caller.
  uefi.FailAllocation();
  EXPECT_EQ(ReallocateZeroPool(shrunk, 2, 16), nullptr);
  EXPECT_EQ(uefi.Memory().Find(shrunk)->Size, 2u);
  EXPECT_EQ(shrunk[1], 0x22);
  FreePoolAndNull(&shrunk);

  VOID *fresh = ReallocateZeroPool(nullptr, 0, 8);
  ASSERT_NE(fresh, nullptr);
  EXPECT_TRUE(AllZero(fresh, 8));
  FreePoolAndNull(&fresh);
}

// ZeroAndFreeString is for password text: the characters must be gone by the time the pool gets the buffer back.
std::u16string gTextAtFree;
EFI_FREE_POOL gRealFreePool = nullptr;
EFI_STATUS EFIAPI RecordingFreePool(VOID *buffer) {
  const auto *text = static_cast<const CHAR16 *>(buffer);
  gTextAtFree.assign(text, text + 8);
  return gRealFreePool(buffer);
}

TEST(Pool, ZeroAndFreeStringWipesBeforeFreeing) {
  FakeUefi uefi;
  auto *password = static_cast<CHAR16 *>(EfiLibAllocateZeroPool(9 * sizeof(CHAR16)));
  std::memcpy(password, u"HUNTER22", 8 * sizeof(CHAR16));
  gRealFreePool = gBS->FreePool;
  gBS->FreePool = RecordingFreePool;
  ZeroAndFreeString(&password);
  gBS->FreePool = gRealFreePool;

  EXPECT_EQ(password, nullptr);
  EXPECT_EQ(gTextAtFree, std::u16string(8, u'\0'));
  EXPECT_EQ(uefi.LiveAllocations(), 0u);
  ZeroAndFreeString(&password);  // NULL: nothing
}

TEST(GetVariableAlloc, AbsentVariableGivesNullAndAllocatesNothing) {
  FakeUefi uefi;
  const UINT64 callsBefore = uefi.AllocationCalls();
  UINTN size = 99;
  UINT32 attributes = 0;
  EXPECT_EQ(GetVariableAlloc(u"Missing", &kVendor, &attributes, &size), nullptr);
  EXPECT_EQ(size, 0u);
  EXPECT_EQ(uefi.AllocationCalls(), callsBefore);
}

TEST(GetVariableAlloc, ReturnsTheDataWithOneZeroByteMore) {
  FakeUefi uefi;
  uefi.SetVariable(u"Timeout", kVendor, {'a', 'b', 'c'}, kEfiVariableNvBs);
  UINTN size = 0;
  UINT32 attributes = 0;
  auto *data = static_cast<UINT8 *>(GetVariableAlloc(u"Timeout", &kVendor, &attributes, &size));
  ASSERT_NE(data, nullptr);
  EXPECT_EQ(size, 3u);
  EXPECT_EQ(attributes, kEfiVariableNvBs);
  EXPECT_EQ(uefi.Memory().Find(data)->Size, 4u);
  EXPECT_EQ(std::vector<UINT8>(data, data + 4), (std::vector<UINT8>{'a', 'b', 'c', 0}));
  FreePoolAndNull(&data);

  // Without a size or attribute pointer; and with no pool left, nothing is returned and nothing leaks.
  data = static_cast<UINT8 *>(GetVariableAlloc(u"Timeout", &kVendor, nullptr, nullptr));
  ASSERT_NE(data, nullptr);
  FreePoolAndNull(&data);
  uefi.FailAllocation();
  EXPECT_EQ(GetVariableAlloc(u"Timeout", &kVendor, nullptr, &size), nullptr);
  EXPECT_EQ(size, 0u);
}

TEST(GetVariableRealloc, ReusesALargeEnoughBufferAndReplacesASmallOne) {
  FakeUefi uefi;
  uefi.SetVariable(u"Order", kVendor, {1, 0, 2, 0, 3, 0}, kEfiVariableNvBs);
  VOID *buffer = nullptr;
  UINTN size = 123;
  ASSERT_EQ(GetVariableRealloc(u"Order", &kVendor, nullptr, &size, &buffer), EFI_SUCCESS);
  ASSERT_NE(buffer, nullptr);
  EXPECT_EQ(size, 6u);

  VOID *large = EfiLibAllocatePool(32);
  size = 32;
  VOID *same = large;
  ASSERT_EQ(GetVariableRealloc(u"Order", &kVendor, nullptr, &size, &same), EFI_SUCCESS);
  EXPECT_EQ(same, large);
  EXPECT_EQ(size, 6u);
  FreePoolAndNull(&same);

  VOID *small = EfiLibAllocatePool(2);
  size = 2;
  uefi.FailAllocation();
  EXPECT_EQ(GetVariableRealloc(u"Order", &kVendor, nullptr, &size, &small), EFI_OUT_OF_RESOURCES);
  EXPECT_EQ(small, nullptr) << "the small buffer is freed before the new one is asked for";

  EXPECT_EQ(GetVariableRealloc(u"Missing", &kVendor, nullptr, &size, &buffer), EFI_NOT_FOUND);
  FreePoolAndNull(&buffer);
  EXPECT_EQ(uefi.LiveAllocations(), 0u);
}

struct StageListener {
  VOID *Registration = nullptr;
  int Signals = 0;
  int HandlesSeen = 0;
};

VOID EFIAPI OnStage(EFI_EVENT, VOID *context) {
  auto *listener = static_cast<StageListener *>(context);
  ++listener->Signals;
  VOID *interface = nullptr;
  while (gBS->LocateProtocol(&kStageEvent, listener->Registration, &interface) == EFI_SUCCESS) {
    ++listener->HandlesSeen;
  }
}

TEST(EfiNamedEventSignal, WakesARegisteredNotifyAndLeavesNoHandle) {
  FakeUefi uefi;
  StageListener listener;
  EFI_EVENT event = nullptr;
  ASSERT_EQ(gBS->CreateEvent(EVT_NOTIFY_SIGNAL, TPL_CALLBACK, OnStage, &listener, &event), EFI_SUCCESS);
  ASSERT_EQ(gBS->RegisterProtocolNotify(&kStageEvent, event, &listener.Registration), EFI_SUCCESS);

  EXPECT_EQ(EfiNamedEventSignal(&kStageEvent), EFI_SUCCESS);
  EXPECT_EQ(listener.Signals, 1);
  EXPECT_EQ(EfiNamedEventSignal(&kStageEvent), EFI_SUCCESS);
  EXPECT_EQ(listener.Signals, 2);
  EXPECT_TRUE(uefi.HandlesWith(kStageEvent).empty());
  EXPECT_EQ(EfiNamedEventSignal(nullptr), EFI_INVALID_PARAMETER);
  gBS->CloseEvent(event);
}

TEST(EfiLibGetSystemConfigurationTable, FindsTheTableByGuid) {
  FakeUefi uefi;
  constexpr EFI_GUID kHobList = EfiGuid("7739F24C-93D7-11D4-9A3A-0090273FC14D");
  static int table = 0;
  EXPECT_EQ(GetHobList(), nullptr);
  ASSERT_EQ(gBS->InstallConfigurationTable(&kHobList, &table), EFI_SUCCESS);
  EXPECT_EQ(GetHobList(), &table);
  EXPECT_EQ(EfiLibGetSystemConfigurationTable(&kHobList), &table);
  EXPECT_EQ(EfiLibGetSystemConfigurationTable(&kVendor), nullptr);
  EXPECT_EQ(EfiLibGetSystemConfigurationTable(nullptr), nullptr);
}

TEST(ValueToConfigHex, NumbersLastByteFirstStringsFourDigitsPerCharacter) {
  FakeUefi uefi;
  struct {
    const char *What;
    std::vector<UINT8> Data;
    const CHAR16 *Text;
    UINTN Size;
  } const cases[] = {
      {"16-bit number", {0x34, 0x12}, u"1234", 10},
      {"byte", {0x0A}, u"0A", 6},
      {"64-bit number", {1, 2, 3, 4, 5, 6, 7, 0x80}, u"8007060504030201", 34},
      {"string up to its NUL", {'A', 0, 'b', 0, 0, 0, 'x', 0, 'y', 0, 'z', 0}, u"00410062", 18},
      {"string filling the value",
       {'A', 0, 'B', 0, 'C', 0, 'D', 0, 'E', 0},
       u"0041004200430044"
       u"0045",
       42},
      {"odd length: the last byte is a low half",
       {'A', 0, 'B', 0, 'C', 0, 'D', 0, 'E'},
       u"0041004200430044"
       u"0045",
       42},
  };
  for (const auto &c : cases) {
    CHAR16 *text = nullptr;
    UINTN size = 0;
    ASSERT_EQ(ValueToConfigHex(&text, &size, c.Data.data(), c.Data.size()), EFI_SUCCESS) << c.What;
    EXPECT_EQ(std::u16string(text), std::u16string(c.Text)) << c.What;
    EXPECT_EQ(size, c.Size) << c.What;
    EXPECT_GE(uefi.Memory().Find(text)->Size, size) << c.What;
    FreePoolAndNull(&text);
  }
  CHAR16 *text = nullptr;
  UINTN size = 0;
  const UINT8 value[] = {1, 2};
  uefi.FailAllocation();
  EXPECT_EQ(ValueToConfigHex(&text, &size, value, sizeof(value)), EFI_OUT_OF_RESOURCES);
  EXPECT_EQ(text, nullptr);
}

}  // namespace
