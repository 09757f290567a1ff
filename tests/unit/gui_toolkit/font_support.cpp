#include "tests/unit/gui_toolkit/font_support.h"

#include <cstdio>
#include <map>
#include <string>

#include "gfx/stream.h"

namespace gui_test {

namespace {

struct LoadedFont {
  std::string bytes;
  gfx::Ref<gfx::Typeface> typeface;
};

std::string ReadFile(const char *path) {
  std::string bytes;
  FILE *file = std::fopen(path, "rb");
  if (file == nullptr) return bytes;
  char buffer[65536];
  for (size_t n; (n = std::fread(buffer, 1, sizeof(buffer), file)) > 0;) bytes.append(buffer, n);
  std::fclose(file);
  return bytes;
}

}  // namespace

gfx::Ref<gfx::Typeface> FileTypeface(const char *path) {
  // Never freed: a typeface made by one test may still be the default of a later one.
  static auto *fonts = new std::map<std::string, LoadedFont>();
  auto [entry, added] = fonts->try_emplace(path);
  LoadedFont &font = entry->second;
  if (added) {
    font.bytes = ReadFile(path);
    font.typeface = gfx::Typeface::Make(
        gfx::MemoryStream::Make({reinterpret_cast<const uint8_t *>(font.bytes.data()), font.bytes.size()}));
  }
  return font.typeface;
}

}  // namespace gui_test
