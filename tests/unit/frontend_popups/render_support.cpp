#include "tests/unit/frontend_popups/render_support.h"

#include <cstdio>
#include <string>

#include <gtest/gtest.h>

#include "engine/core/boot/language_list.h"
#include "gfx/stream.h"
#include "gui/toolkit/compositor.h"
#include "tests/unit/gui_toolkit/support.h"
#include "tests/unit/widgets_values/png_io.h"
#include "uefi/base.h"

// The typeface that covers all nine languages; its bytes live for the whole program, as the
// typeface reads them in place.
gfx::Ref<gfx::Typeface> WideTypeface() {
  static std::string *bytes = [] {
    auto *data = new std::string();
    FILE *file = std::fopen(VORN_TEST_FONT, "rb");
    if (file == nullptr) return data;
    char buffer[65536];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof(buffer), file)) > 0) data->append(buffer, n);
    std::fclose(file);
    return data;
  }();
  static gfx::Ref<gfx::Typeface> typeface =
      gfx::Typeface::Make(gfx::MemoryStream::Make({reinterpret_cast<const uint8_t *>(bytes->data()), bytes->size()}));
  return typeface;
}

double WriteRenderedScreen(gui_test::Session &session, const std::string &path) {
  session.Settle();
  for (int i = 0; i < 6; ++i) session.manager.RunModalPass();
  EXPECT_TRUE(widget_test::WritePng(CCompositor::Instance().BackBuffer(), path)) << path;
  auto &display = session.uefi.Display();
  UINTN differing = 0;
  for (UINT32 y = 0; y < display.Height(); y += 4) {
    for (UINT32 x = 0; x < display.Width(); x += 4) {
      differing += display.Pixel(x, y) != (gui_test::kBackground & 0xFFFFFF) ? 1 : 0;
    }
  }
  const UINTN samples = static_cast<UINTN>(display.Width() / 4) * (display.Height() / 4);
  return static_cast<double>(differing) / static_cast<double>(samples);
}

// Widgets report here; the pictures need no reaction. Nothing is encoded either.
// Each is weak, so that the module itself wins where a build links it.
__attribute__((weak)) void HandleItemEvent(void *, void *, void *) {}
__attribute__((weak)) CHAR16 *EncodePassword(CHAR16 *password, UINTN) {
  return password;
}
// The engine's language list, which run-time texts are written in: the three languages pictured.
LANGUAGE_INFO *GetLanguageList(UINTN *Count);
__attribute__((weak)) LANGUAGE_INFO *GetLanguageList(UINTN *Count) {
  static CHAR8 ascii[3][6] = {"en-US", "de-DE", "ru-RU"};
  static CHAR16 unicode[3][6] = {u"en-US", u"de-DE", u"ru-RU"};
  static LANGUAGE_INFO languages[3] = {{ascii[0], unicode[0], unicode[0], 0},
                                       {ascii[1], unicode[1], unicode[1], 0},
                                       {ascii[2], unicode[2], unicode[2], 0}};
  *Count = 3;
  return languages;
}
__attribute__((weak)) const LANGUAGE_INFO *EngineLanguages(UINTN *Count) {
  return GetLanguageList(Count);
}
