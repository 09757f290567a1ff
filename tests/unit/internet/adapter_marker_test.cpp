// The board marks every adapter with a managed network service, those present at its start and later ones,
// once each.
#include "board/net/adapter_marker.h"

#include <gtest/gtest.h>

#include "tests/fake_uefi/fake_uefi.h"
#include "uefi/device_path.h"
#include "uefi/network.h"

namespace {

TEST(AdapterMarker, MarksPresentAndArrivingAdaptersOnce) {
  fake_uefi::FakeUefi uefi;
  static UINT64 binding[8] = {};
  EFI_HANDLE first = uefi.Install(gEfiManagedNetworkServiceBindingProtocolGuid, &binding);
  EFI_HANDLE plain = uefi.Install(gEfiDevicePathProtocolGuid, &binding);
  ASSERT_EQ(board::net::StartAdapterMarker(), EFI_SUCCESS);
  EXPECT_NE(uefi.InterfaceOn(first, gEfiIp4ConfigProtocolGuid), nullptr);
  EXPECT_EQ(uefi.InterfaceOn(plain, gEfiIp4ConfigProtocolGuid), nullptr);

  EFI_HANDLE second = uefi.Install(gEfiManagedNetworkServiceBindingProtocolGuid, &binding);
  EXPECT_NE(uefi.InterfaceOn(second, gEfiIp4ConfigProtocolGuid), nullptr);
  EXPECT_EQ(uefi.HandlesWith(gEfiIp4ConfigProtocolGuid).size(), 2u);
  EXPECT_EQ(board::net::MarkedAdapterCount(), 2u);
}

}  // namespace
