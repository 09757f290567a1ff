/*
 * Gives a pop-up test a screen and takes it down again: the string package list goes to the HII
 * database and its handle into a global, then a sized root element is attached to the compositor,
 * and closing detaches that element before releasing it.
 */
#include "tests/unit/frontend_popups/screen_fixture.h"

#include <gtest/gtest.h>

#include <span>

#include "data/string_data.h"
#include "engine/core/engine_globals.h"
#include "engine/core/hii/engine_strings.h"
#include "gui/toolkit/compositor.h"
#include "uefi/hii.h"

namespace popups_test {

void ScreenPopupsTest::OpenScreen(INT32 width, INT32 height) {
  const std::span<const uint8_t> strings = DriverStringPackageList();
  auto *database = uefi_.Locate<EFI_HII_DATABASE_PROTOCOL>(gEfiHiiDatabaseProtocolGuid);
  ASSERT_EQ(database->NewPackageList(database, reinterpret_cast<const EFI_HII_PACKAGE_LIST_HEADER *>(strings.data()),
                                     nullptr, &gEngineHiiHandle),
            EFI_SUCCESS);
  screen_ = new CElement(nullptr);
  screen_->SetWidth(width);
  screen_->SetHeight(height);
  ASSERT_TRUE(CCompositor::Instance().Attach(screen_));
}

void ScreenPopupsTest::CloseScreen() {
  CCompositor::Instance().Detach();
  // The element is still null when OpenScreen stopped at the package list.
  if (screen_ != nullptr) screen_->Release();
  screen_ = nullptr;
  ForgetPlatformLanguage();
  gEngineHiiHandle = nullptr;
}

}  // namespace popups_test
