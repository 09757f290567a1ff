// Variable rules that code under test must meet on firmware: a fault here would let a wrong SetVariable pass.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runtime/services.h"
#include "tests/fake_uefi/fake_uefi.h"
#include "uefi/global_variable.h"

namespace fake_uefi {
namespace {

constexpr EFI_GUID kVendor = EfiGuid("3D5B7F91-2A4C-4E6B-8D0F-1A3C5E7B9D2F");

struct SetCase {
  const char *what;
  const char16_t *name;
  const EFI_GUID *guid;
  UINT32 attributes;
  std::vector<UINT8> data;
  EFI_STATUS expected;
};

TEST(FakeUefiVariables, SetVariableFollowsTheFirmwareRules) {
  const std::vector<SetCase> cases = {
      {"plain write", u"Setup", &kVendor, kEfiVariableNvBs, {1, 2, 3}, EFI_SUCCESS},
      {"runtime without boot access", u"A", &kVendor, EFI_VARIABLE_RUNTIME_ACCESS, {1}, EFI_INVALID_PARAMETER},
      {"unknown attribute bit", u"A", &kVendor, kEfiVariableNvBs | 0x100, {1}, EFI_INVALID_PARAMETER},
      {"delete of an absent variable", u"Absent", &kVendor, kEfiVariableNvBs, {}, EFI_NOT_FOUND},
      {"rewrite with other attributes", u"Preset", &kVendor, kEfiVariableBsRt, {9}, EFI_INVALID_PARAMETER},
      {"no access attributes delete", u"Preset", &kVendor, EFI_VARIABLE_NON_VOLATILE, {9}, EFI_SUCCESS},
      {"signed write the fake cannot check",
       u"A",
       &kVendor,
       kEfiVariableNvBsRt | EFI_VARIABLE_TIME_BASED_AUTHENTICATED_WRITE_ACCESS,
       {1},
       EFI_SECURITY_VIOLATION},
      {"BootOrder of odd size",
       u"BootOrder",
       &gEfiGlobalVariableGuid,
       kEfiVariableNvBsRt,
       {1, 0, 2},
       EFI_INVALID_PARAMETER},
      {"BootOrder", u"BootOrder", &gEfiGlobalVariableGuid, kEfiVariableNvBsRt, {1, 0, 2, 0}, EFI_SUCCESS},
      {"BootNext without runtime access",
       u"BootNext",
       &gEfiGlobalVariableGuid,
       kEfiVariableNvBs,
       {1, 0},
       EFI_INVALID_PARAMETER},
      {"Boot#### in lower case", u"Boot000a", &gEfiGlobalVariableGuid, kEfiVariableNvBsRt, std::vector<UINT8>(16),
       EFI_INVALID_PARAMETER},
      {"a made-up global name", u"MySetting", &gEfiGlobalVariableGuid, kEfiVariableNvBsRt, {1}, EFI_INVALID_PARAMETER},
      {"a read-only global", u"SecureBoot", &gEfiGlobalVariableGuid, kEfiVariableBsRt, {1}, EFI_WRITE_PROTECTED},
      {"larger than one variable may be", u"Big", &kVendor, kEfiVariableNvBs, std::vector<UINT8>(0x8400),
       EFI_INVALID_PARAMETER},
  };
  for (const SetCase &c : cases) {
    FakeUefi uefi;
    uefi.SetVariable(u"Preset", kVendor, {7}, kEfiVariableNvBs);
    EXPECT_EQ(gRT->SetVariable(c.name, c.guid, c.attributes, c.data.size(), c.data.data()), c.expected) << c.what;
  }
}

TEST(FakeUefiVariables, ReadsReportSizesAndAttributes) {
  FakeUefi uefi;
  uefi.SetVariable(u"Setup", kVendor, {1, 2, 3, 4}, kEfiVariableNvBs);
  UINT32 attributes = 0;
  UINTN size = 2;
  UINT8 buffer[8] = {};
  EXPECT_EQ(gRT->GetVariable(u"Setup", &kVendor, &attributes, &size, buffer), EFI_BUFFER_TOO_SMALL);
  EXPECT_EQ(size, 4u);
  EXPECT_EQ(attributes, kEfiVariableNvBs);
  EXPECT_EQ(buffer[0], 0) << "nothing is copied into a buffer too small";
  ASSERT_EQ(gRT->GetVariable(u"Setup", &kVendor, nullptr, &size, buffer), EFI_SUCCESS);
  EXPECT_EQ(buffer[3], 4);
  EXPECT_EQ(gRT->GetVariable(u"Setup", &gEfiGlobalVariableGuid, nullptr, &size, buffer), EFI_NOT_FOUND);

  // Appending adds to the end; an update that changes nothing counts as no write.
  const UINT8 more[2] = {5, 6};
  ASSERT_EQ(gRT->SetVariable(u"Setup", &kVendor, kEfiVariableNvBs | EFI_VARIABLE_APPEND_WRITE, 2, more), EFI_SUCCESS);
  EXPECT_EQ(uefi.Variable(u"Setup", kVendor), (std::vector<UINT8>{1, 2, 3, 4, 5, 6}));
  const UINT64 writes = uefi.VariableWrites();
  const std::vector<UINT8> same = *uefi.Variable(u"Setup", kVendor);
  ASSERT_EQ(gRT->SetVariable(u"Setup", &kVendor, kEfiVariableNvBs, same.size(), same.data()), EFI_SUCCESS);
  EXPECT_EQ(uefi.VariableWrites(), writes);
}

TEST(FakeUefiVariables, EnumerationVisitsEveryVariableOnce) {
  FakeUefi uefi;
  uefi.SetVariable(u"Flash", kVendor, {1}, kEfiVariableNvBs);
  uefi.SetVariable(u"Memory", kVendor, {1}, kEfiVariableBsRt);
  uefi.SetVariable(u"BootOrder", gEfiGlobalVariableGuid, {0, 0}, kEfiVariableNvBsRt);
  std::vector<std::u16string> names;
  CHAR16 name[64] = {};
  EFI_GUID guid{};
  for (;;) {
    UINTN size = sizeof(name);
    const EFI_STATUS status = gRT->GetNextVariableName(&size, name, &guid);
    if (status == EFI_NOT_FOUND) break;
    ASSERT_EQ(status, EFI_SUCCESS);
    names.emplace_back(name);
  }
  // The volatile store comes first.
  EXPECT_EQ(names, (std::vector<std::u16string>{u"Memory", u"Flash", u"BootOrder"}));

  CHAR16 first[2] = {0};
  UINTN small = sizeof(first);
  EXPECT_EQ(gRT->GetNextVariableName(&small, first, &guid), EFI_BUFFER_TOO_SMALL);
  EXPECT_EQ(small, sizeof(u"Memory"));
  CHAR16 unknown[] = u"Nobody";
  UINTN size = sizeof(unknown);
  EXPECT_EQ(gRT->GetNextVariableName(&size, unknown, &guid), EFI_INVALID_PARAMETER);
  CHAR16 unterminated[3] = {u'A', u'B', u'C'};
  size = sizeof(unterminated);
  EXPECT_EQ(gRT->GetNextVariableName(&size, unterminated, &guid), EFI_INVALID_PARAMETER);
}

TEST(FakeUefiVariables, QuotaReadOnlyAndInjectedFailures) {
  Options options;
  options.NonVolatileStoreSize = 1024;
  FakeUefi uefi(options);
  const std::vector<UINT8> chunk(400, 0x5A);
  EXPECT_EQ(gRT->SetVariable(u"One", &kVendor, kEfiVariableNvBs, chunk.size(), chunk.data()), EFI_SUCCESS);
  EXPECT_EQ(gRT->SetVariable(u"Two", &kVendor, kEfiVariableNvBs, chunk.size(), chunk.data()), EFI_SUCCESS);
  EXPECT_EQ(gRT->SetVariable(u"Three", &kVendor, kEfiVariableNvBs, chunk.size(), chunk.data()), EFI_OUT_OF_RESOURCES);
  // Deleting makes room again.
  EXPECT_EQ(gRT->SetVariable(u"One", &kVendor, 0, 0, nullptr), EFI_SUCCESS);
  EXPECT_EQ(gRT->SetVariable(u"Three", &kVendor, kEfiVariableNvBs, chunk.size(), chunk.data()), EFI_SUCCESS);

  uefi.SetReadOnlyVariable(u"Fixed", kVendor, {1});
  const UINT8 value = 2;
  EXPECT_EQ(gRT->SetVariable(u"Fixed", &kVendor, kEfiVariableBsRt, 1, &value), EFI_WRITE_PROTECTED);

  uefi.FailVariableWrite(2, EFI_DEVICE_ERROR);
  EXPECT_EQ(gRT->SetVariable(u"A", &kVendor, kEfiVariableBsRt, 1, &value), EFI_SUCCESS);
  EXPECT_EQ(gRT->SetVariable(u"B", &kVendor, kEfiVariableBsRt, 1, &value), EFI_DEVICE_ERROR);
  EXPECT_FALSE(uefi.Variable(u"B", kVendor).has_value()) << "a failed write changes nothing";
  EXPECT_EQ(gRT->SetVariable(u"B", &kVendor, kEfiVariableBsRt, 1, &value), EFI_SUCCESS);
}

}  // namespace
}  // namespace fake_uefi
