// The HII font protocol of the fake: one font with a fixed 8 x 19 cell for every printable character. Glyphs are a
// frame with a pattern made from the character code, so that different characters draw differently and a test can
// tell them apart; they are not meant to be read.
#include <algorithm>
#include <cstring>
#include <vector>

#include "tests/fake_uefi/events.h"
#include "tests/fake_uefi/fake_hii.h"
#include "tests/fake_uefi/fake_uefi.h"
#include "tests/fake_uefi/pool.h"
#include "uefi/global_variable.h"

namespace fake_uefi {

namespace {

// LayOut counts in cells; pixel positions appear only where a cell number is multiplied by one of
// these two.
constexpr UINTN kCellWidth = EFI_GLYPH_WIDTH;
constexpr UINTN kCellHeight = EFI_GLYPH_HEIGHT;
// Pixels from the bottom of the cell to the baseline.
constexpr UINTN kDescent = 4;
// The frame is 6 pixels wide and 13 high, inclusive at both ends. It leaves columns 0 and 7 of the
// cell clear, so the frames of neighbouring characters do not touch.
constexpr UINTN kFrameTop = 3, kFrameBottom = 15, kFrameLeft = 1, kFrameRight = 6;
// The array includes the terminator, so sizeof(kFontName) is 22 bytes for ten characters;
// GetFontInfo counts on that when it sizes and copies the name.
constexpr char16_t kFontName[] = u"sysdefault";
const EFI_GRAPHICS_OUTPUT_BLT_PIXEL kDefaultForeground = {0xFF, 0xFF, 0xFF, 0};
const EFI_GRAPHICS_OUTPUT_BLT_PIXEL kDefaultBackground = {0, 0, 0, 0};

// Gets from the protocol pointer that a caller passes back to the FakeHii behind it. The cast
// holds only while Protocol sits at the very start of Instance and `self` points into such an
// Instance; a copied protocol struct would lead to a wrong Owner.
template <typename P>
FakeHii &Owner(const P *self) {
  return *reinterpret_cast<const FakeHii::Instance<P> *>(self)->Owner;
}

// These characters end a row, or are skipped when EFI_HII_IGNORE_LINE_BREAK is set. In neither
// case do they take a cell.
bool IsLineBreak(CHAR16 c) {
  return c == u'\n' || c == u'\r' || c == 0x2028 || c == 0x2029;
}
// Controls below 0x20, the range 0x7F to 0x9F, surrogate halves and 0xFFFF have no glyph. Text is
// handled one CHAR16 at a time, so a surrogate pair counts as two characters without a glyph.
bool HasGlyph(CHAR16 c) {
  return c >= 0x20 && !(c >= 0x7F && c < 0xA0) && !(c >= 0xD800 && c < 0xE000) && c != 0xFFFF;
}
// Blanks have a cell but no ink, and LayOut prefers to wrap after one. 0xA0 is in the list, so a
// row may break after it as well.
bool IsBlank(CHAR16 c) {
  return c == u' ' || c == 0xA0 || c == 0x3000;
}

// Whether pixel (x, y) of the character's cell is ink. A character without a glyph draws as a solid box.
bool Ink(CHAR16 c, UINTN x, UINTN y) {
  if (IsBlank(c)) return false;
  const bool inFrame = x >= kFrameLeft && x <= kFrameRight && y >= kFrameTop && y <= kFrameBottom;
  if (!HasGlyph(c)) return inFrame;
  if (!inFrame) return false;
  if (x == kFrameLeft || x == kFrameRight || y == kFrameTop || y == kFrameBottom) return true;
  // Inside the frame, four columns by eight rows show the bits of a mix of the code.
  const UINT32 mix = (static_cast<UINT32>(c) * 2654435761u) ^ (static_cast<UINT32>(c) << 7);
  if (y < kFrameTop + 2 || y > kFrameTop + 9 || x < kFrameLeft + 1 || x > kFrameLeft + 4) return false;
  // The pattern area is columns 2 to 5 and rows 5 to 12 of the cell, which uses each of the 32
  // bits of `mix` once: pixel (2, 5) shows bit 0 and pixel (5, 12) shows bit 7 * 4 + 3 = 31.
  // Changing the area means changing this formula and the bounds above together.
  const UINTN bit = (y - kFrameTop - 2) * 4 + (x - kFrameLeft - 1);
  return ((mix >> bit) & 1) != 0;
}

// Result of LayOut, in character indexes and cells, before any pixel is involved. Rows cover the
// text in order, and Column has one element per character, so the drawing loop can go from a row
// to its characters and from there to their cells.
struct Layout {
  struct Row {
    UINTN Start;
    UINTN End;  // inclusive; End < Start for an empty row
    UINTN Cells;
  };
  std::vector<Row> Rows;
  std::vector<UINTN> Column;  // cell column of each character in its row, or ~0 when it takes no cell
};

// Without EFI_HII_IGNORE_IF_NO_GLYPH a character that has no glyph still takes a cell, where Ink
// draws the box. With the flag it vanishes from the row and its Column stays ~0.
bool TakesCell(CHAR16 c, EFI_HII_OUT_FLAGS flags) {
  if (IsLineBreak(c)) return false;
  return HasGlyph(c) || (flags & EFI_HII_IGNORE_IF_NO_GLYPH) == 0;
}

// Lays the text out in rows of cells; `maxCells` wraps rows when WRAP is set (0: no limit).
Layout LayOut(const CHAR16 *text, size_t length, EFI_HII_OUT_FLAGS flags, UINTN maxCells) {
  Layout layout;
  // Everything starts as "takes no cell"; the loop below fills in only characters that get one, so
  // skipped characters and line breaks need no handling of their own.
  layout.Column.assign(length, ~UINTN(0));
  const bool breaks = (flags & EFI_HII_IGNORE_LINE_BREAK) == 0;
  const bool wrap = (flags & EFI_HII_OUT_FLAG_WRAP) != 0 && maxCells > 0;
  Layout::Row row{0, 0, 0};
  // Index of the last blank placed in the current row, or SIZE_MAX for none. It has to be reset
  // whenever a row starts, or a later wrap could break inside an earlier row.
  size_t lastBlank = SIZE_MAX;
  auto finish = [&](size_t end) {
    row.End = end;
    layout.Rows.push_back(row);
  };
  for (size_t i = 0; i < length; ++i) {
    const CHAR16 c = text[i];
    if (breaks && IsLineBreak(c)) {
      // CR LF is one break.
      if (c == u'\r' && i + 1 < length && text[i + 1] == u'\n') ++i;
      // The row ends on the break itself, so its range includes it. For "a\r\nb" the first row is
      // 0 to 2 with one cell, and the second starts at 3.
      finish(i);
      row = Layout::Row{i + 1, 0, 0};
      lastBlank = SIZE_MAX;
      continue;
    }
    if (!TakesCell(c, flags)) continue;
    if (wrap && row.Cells == maxCells) {
      // Break after the last blank of the row when there is one, else before this character.
      const size_t breakAt = lastBlank != SIZE_MAX && lastBlank > row.Start ? lastBlank : i - 1;
      // Characters after the break point were already counted in this row and move to the next
      // one. With maxCells 4 and "ab cd", the row is full when 'd' arrives; the blank at 2 is the
      // break point, 'c' is taken off, and the row closes as 0 to 2 with 3 cells.
      for (size_t j = breakAt + 1; j < i; ++j) {
        if (layout.Column[j] != ~UINTN(0)) --row.Cells;
      }
      finish(breakAt);
      row = Layout::Row{breakAt + 1, 0, 0};
      // The moved characters get new columns from 0. In the example 'c' goes from column 3 to 0,
      // and 'd' then lands in column 1. They hold no blank, because the break was after the last
      // one, so lastBlank can be cleared.
      for (size_t j = row.Start; j < i; ++j) {
        if (layout.Column[j] != ~UINTN(0)) layout.Column[j] = row.Cells++;
      }
      lastBlank = SIZE_MAX;
    }
    layout.Column[i] = row.Cells++;
    if (IsBlank(c)) lastBlank = i;
  }
  // The last row is closed even when nothing is in it. "a\n" ends with a row whose Start is 2 and
  // End is 1; empty text gives one row with no cells. Callers can therefore count on at least one
  // row.
  finish(length == 0 ? 0 : length - 1);
  if (length == 0) layout.Rows.back().End = 0;
  return layout;
}

// Protocol entry points are plain functions, so these four recover the object with Owner and pass
// the arguments on; the checks are made in the FakeHii methods.
EFI_STATUS EFIAPI FontStringToImage(const EFI_HII_FONT_PROTOCOL *self, EFI_HII_OUT_FLAGS flags, const CHAR16 *text,
                                    const EFI_FONT_DISPLAY_INFO *info, EFI_IMAGE_OUTPUT **blt, UINTN x, UINTN y,
                                    EFI_HII_ROW_INFO **rows, UINTN *rowCount, UINTN *columns) {
  return Owner(self).StringToImage(flags, text, info, blt, x, y, rows, rowCount, columns);
}
EFI_STATUS EFIAPI FontStringIdToImage(const EFI_HII_FONT_PROTOCOL *self, EFI_HII_OUT_FLAGS flags, EFI_HII_HANDLE list,
                                      EFI_STRING_ID id, const CHAR8 *language, const EFI_FONT_DISPLAY_INFO *info,
                                      EFI_IMAGE_OUTPUT **blt, UINTN x, UINTN y, EFI_HII_ROW_INFO **rows,
                                      UINTN *rowCount, UINTN *columns) {
  return Owner(self).StringIdToImage(flags, list, id, language, info, blt, x, y, rows, rowCount, columns);
}
EFI_STATUS EFIAPI FontGetGlyph(const EFI_HII_FONT_PROTOCOL *self, CHAR16 c, const EFI_FONT_DISPLAY_INFO *info,
                               EFI_IMAGE_OUTPUT **blt, UINTN *baseline) {
  return Owner(self).GetGlyph(c, info, blt, baseline);
}
EFI_STATUS EFIAPI FontGetInfo(const EFI_HII_FONT_PROTOCOL *self, EFI_FONT_HANDLE *font, const EFI_FONT_DISPLAY_INFO *in,
                              EFI_FONT_DISPLAY_INFO **out, const CHAR16 *text) {
  return Owner(self).GetFontInfo(font, in, out, text);
}

}  // namespace

// The initializer follows the member order of EFI_HII_FONT_PROTOCOL. Owner is not set here and
// must be in place before anyone calls through the protocol.
void FillFontProtocol(FakeHii::Instance<EFI_HII_FONT_PROTOCOL> &instance) {
  instance.Protocol = {FontStringToImage, FontStringIdToImage, FontGetGlyph, FontGetInfo};
}

// Works in three stages: lay the text out in cells, allocate an image if the caller brought none,
// then draw cell by cell into the bitmap or a copy of the screen. The optional column and row
// results come last. An image or row array allocated here belongs to the caller, who returns it
// with FreePool.
EFI_STATUS FakeHii::StringToImage(EFI_HII_OUT_FLAGS flags, const CHAR16 *text, const EFI_FONT_DISPLAY_INFO *info,
                                  EFI_IMAGE_OUTPUT **blt, UINTN x, UINTN y, EFI_HII_ROW_INFO **rowInfo, UINTN *rowCount,
                                  UINTN *columns) {
  uefi_.Events().RequireTplAtMost(TPL_NOTIFY, "StringToImage");
  if (text == nullptr || blt == nullptr) return EFI_INVALID_PARAMETER;
  const bool toScreen = (flags & EFI_HII_DIRECT_TO_SCREEN) != 0;
  // Drawing to the screen needs the caller's image, since that is what names the screen and gives
  // its size.
  if (*blt == nullptr && toScreen) return EFI_INVALID_PARAMETER;
  size_t length = 0;
  while (text[length] != 0) ++length;
  const EFI_GRAPHICS_OUTPUT_BLT_PIXEL foreground = info != nullptr ? info->ForegroundColor : kDefaultForeground;
  const EFI_GRAPHICS_OUTPUT_BLT_PIXEL background = info != nullptr ? info->BackgroundColor : kDefaultBackground;
  const bool transparent = (flags & EFI_HII_OUT_FLAG_TRANSPARENT) != 0;

  UINTN width = 0, height = 0;
  if (*blt != nullptr) {
    width = (*blt)->Width;
    height = (*blt)->Height;
  }
  // Cells that fit between x and the right edge: width 100 and x 10 give 90 / 8 = 11. A new image
  // passes 0, so its rows are not wrapped and the image grows to the widest one.
  const UINTN maxCells = *blt != nullptr && width > x ? (width - x) / kCellWidth : 0;
  const Layout layout = LayOut(text, length, flags, maxCells);

  bool allocated = false;
  if (*blt == nullptr) {
    UINTN widest = 0;
    for (const Layout::Row &row : layout.Rows) widest = std::max(widest, row.Cells);
    // The offsets x and y become margins inside the new image: "abc" at x 4, y 0 gives 28 x 19
    // pixels. Text without cells still gets one cell of width.
    width = x + std::max<UINTN>(widest, 1) * kCellWidth;
    height = y + layout.Rows.size() * kCellHeight;
    // Width and Height are stored as UINT16, so a larger size would be cut off by the casts below.
    if (width > 0xFFFF || height > 0xFFFF) return EFI_INVALID_PARAMETER;
    VOID *image = nullptr;
    VOID *bitmap = nullptr;
    if (EFI_ERROR(uefi_.Memory().AllocatePool(EfiBootServicesData, sizeof(EFI_IMAGE_OUTPUT), &image))) {
      return EFI_OUT_OF_RESOURCES;
    }
    if (EFI_ERROR(uefi_.Memory().AllocatePool(EfiBootServicesData, width * height * sizeof(background), &bitmap))) {
      uefi_.Memory().FreePool(image);
      return EFI_OUT_OF_RESOURCES;
    }
    auto *out = static_cast<EFI_IMAGE_OUTPUT *>(image);
    out->Width = static_cast<UINT16>(width);
    out->Height = static_cast<UINT16>(height);
    out->Image.Bitmap = static_cast<EFI_GRAPHICS_OUTPUT_BLT_PIXEL *>(bitmap);
    // The whole new image starts as background, margins and unused row ends included. With the
    // transparent flag this is what shows around the ink.
    std::fill(out->Image.Bitmap, out->Image.Bitmap + width * height, background);
    *blt = out;
    allocated = true;
  }

  // Draw into a canvas the size of the target; a screen target is read first, so transparency keeps what is there.
  std::vector<EFI_GRAPHICS_OUTPUT_BLT_PIXEL> screenCopy;
  EFI_GRAPHICS_OUTPUT_BLT_PIXEL *canvas = nullptr;
  EFI_GRAPHICS_OUTPUT_PROTOCOL *screen = nullptr;
  if (toScreen) {
    screen = (*blt)->Image.Screen;
    if (screen == nullptr) return EFI_INVALID_PARAMETER;
    // The copy covers the area from (0, 0) to the image's Width and Height, not just the text. The
    // same area is written back after drawing, so pixels that no cell touches come back as they
    // were read.
    screenCopy.resize(width * height);
    if (EFI_ERROR(screen->Blt(screen, screenCopy.data(), EfiBltVideoToBltBuffer, 0, 0, 0, 0, width, height, 0))) {
      return EFI_INVALID_PARAMETER;
    }
    canvas = screenCopy.data();
  } else {
    canvas = (*blt)->Image.Bitmap;
    if (canvas == nullptr) return EFI_INVALID_PARAMETER;
  }
  const bool cleanX = (flags & EFI_HII_OUT_FLAG_CLIP_CLEAN_X) != 0;
  const bool cleanY = (flags & EFI_HII_OUT_FLAG_CLIP_CLEAN_Y) != 0;
  for (size_t r = 0; r < layout.Rows.size(); ++r) {
    const Layout::Row &row = layout.Rows[r];
    const UINTN top = y + r * kCellHeight;
    // Rows below the target are dropped. One that fits only in part is dropped with CLIP_CLEAN_Y
    // and otherwise cut at the edge by the pixel loops; `left` below follows the same rule with
    // CLIP_CLEAN_X.
    if (top >= height || (cleanY && top + kCellHeight > height)) continue;
    for (size_t i = row.Start; i <= row.End && i < length; ++i) {
      if (layout.Column[i] == ~UINTN(0)) continue;
      const UINTN left = x + layout.Column[i] * kCellWidth;
      if (left >= width || (cleanX && left + kCellWidth > width)) continue;
      for (UINTN py = 0; py < kCellHeight && top + py < height; ++py) {
        for (UINTN px = 0; px < kCellWidth && left + px < width; ++px) {
          const bool ink = Ink(text[i], px, py);
          if (!ink && transparent) continue;
          canvas[(top + py) * width + left + px] = ink ? foreground : background;
        }
      }
    }
  }
  if (toScreen) screen->Blt(screen, canvas, EfiBltBufferToVideo, 0, 0, 0, 0, width, height, 0);

  // Offsets are in pixels from the start of the text, without x: the third cell of a row reports
  // 16. Characters that take no cell report ~0. The caller's array must have room for one element
  // per character.
  if (columns != nullptr) {
    for (size_t i = 0; i < length; ++i) {
      columns[i] = layout.Column[i] == ~UINTN(0) ? ~UINTN(0) : layout.Column[i] * kCellWidth;
    }
  }
  if (rowCount != nullptr) *rowCount = layout.Rows.size();
  if (rowInfo != nullptr) {
    VOID *memory = nullptr;
    if (EFI_ERROR(
            uefi_.Memory().AllocatePool(EfiBootServicesData, layout.Rows.size() * sizeof(EFI_HII_ROW_INFO), &memory))) {
      // Only an image made by this call is taken back; one the caller brought stays, with the text
      // already drawn in it.
      if (allocated) {
        uefi_.Memory().FreePool((*blt)->Image.Bitmap);
        uefi_.Memory().FreePool(*blt);
        *blt = nullptr;
      }
      return EFI_OUT_OF_RESOURCES;
    }
    auto *out = static_cast<EFI_HII_ROW_INFO *>(memory);
    for (size_t r = 0; r < layout.Rows.size(); ++r) {
      out[r] = EFI_HII_ROW_INFO{layout.Rows[r].Start, layout.Rows[r].End, kCellHeight,
                                layout.Rows[r].Cells * kCellWidth, kDescent};
    }
    *rowInfo = out;
  }
  return EFI_SUCCESS;
}

// Fetches the string from the HII database and hands it to StringToImage, which does the drawing
// and the remaining argument checks.
EFI_STATUS FakeHii::StringIdToImage(EFI_HII_OUT_FLAGS flags, EFI_HII_HANDLE list, EFI_STRING_ID id,
                                    const CHAR8 *language, const EFI_FONT_DISPLAY_INFO *info, EFI_IMAGE_OUTPUT **blt,
                                    UINTN x, UINTN y, EFI_HII_ROW_INFO **rows, UINTN *rowCount, UINTN *columns) {
  uefi_.Events().RequireTplAtMost(TPL_NOTIFY, "StringIdToImage");
  if (blt == nullptr) return EFI_INVALID_PARAMETER;
  // Without a language the platform's current one is meant.
  std::string current = "en-US";
  if (language == nullptr) {
    if (auto platform = uefi_.Variable(u"PlatformLang", gEfiGlobalVariableGuid)) {
      current.assign(platform->begin(), std::find(platform->begin(), platform->end(), 0));
    }
    language = current.c_str();
  }
  // The first call has no buffer and serves to learn the size in bytes, so EFI_BUFFER_TOO_SMALL is
  // the answer that lets the work go on. Any other success becomes EFI_NOT_FOUND, as there is no
  // size to work with.
  UINTN size = 0;
  EFI_STATUS status = GetString(language, list, id, nullptr, &size, nullptr);
  if (status != EFI_BUFFER_TOO_SMALL) return EFI_ERROR(status) ? status : EFI_NOT_FOUND;
  std::vector<CHAR16> text(size / sizeof(CHAR16));
  status = GetString(language, list, id, text.data(), &size, nullptr);
  if (EFI_ERROR(status)) return status;
  return StringToImage(flags, text.data(), info, blt, x, y, rows, rowCount, columns);
}

// Draws one character as a one-character string. *blt must be null on entry: the image is always a
// new one, which the caller frees.
EFI_STATUS FakeHii::GetGlyph(CHAR16 c, const EFI_FONT_DISPLAY_INFO *info, EFI_IMAGE_OUTPUT **blt, UINTN *baseline) {
  uefi_.Events().RequireTplAtMost(TPL_NOTIFY, "GetGlyph");
  if (blt == nullptr || *blt != nullptr) return EFI_INVALID_PARAMETER;
  // 0x0001 stands in for any character without a glyph, so that the box is drawn. The character
  // itself would not do: 0 would end the string at once and a line feed would take no cell.
  const CHAR16 text[2] = {HasGlyph(c) ? c : static_cast<CHAR16>(0x0001), 0};
  const EFI_STATUS status = StringToImage(EFI_HII_IGNORE_LINE_BREAK, text, info, blt, 0, 0, nullptr, nullptr, nullptr);
  if (EFI_ERROR(status)) return status;
  if (baseline != nullptr) *baseline = kDescent;
  // A character without a glyph gets the replacement box.
  return HasGlyph(c) ? EFI_SUCCESS : EFI_WARN_UNKNOWN_GLYPH;
}

// One step of a font search. A caller starts with *font null, gets the token of the only font, and
// passing that token back ends the search with EFI_NOT_FOUND. *font is set last, so a failed call
// leaves it unchanged.
EFI_STATUS FakeHii::GetFontInfo(EFI_FONT_HANDLE *font, const EFI_FONT_DISPLAY_INFO *in, EFI_FONT_DISPLAY_INFO **out,
                                const CHAR16 *text) {
  uefi_.Events().RequireTplAtMost(TPL_NOTIFY, "GetFontInfo");
  if (font == nullptr) return EFI_INVALID_PARAMETER;
  // There is one font: the search ends after it.
  if (*font != nullptr) return EFI_NOT_FOUND;
  // The name is compared only when the request asks for neither the system font nor any font; a
  // null `in` matches too.
  if (in != nullptr && (in->FontInfoMask & (EFI_FONT_INFO_SYS_FONT | EFI_FONT_INFO_ANY_FONT)) == 0 &&
      std::u16string_view(in->FontInfo.FontName) != kFontName) {
    return EFI_NOT_FOUND;
  }
  // With a text, the font matches only if it can show all of it. Line breaks need no glyph; one
  // other character without a glyph is enough to refuse.
  for (const CHAR16 *c = text; c != nullptr && *c != 0; ++c) {
    if (!HasGlyph(*c) && !IsLineBreak(*c)) return EFI_NOT_FOUND;
  }
  if (out != nullptr) {
    VOID *memory = nullptr;
    // FontName is the tail of the structure and runs past its declared end, so the block needs
    // room for the name after it.
    const UINTN size = sizeof(EFI_FONT_DISPLAY_INFO) + sizeof(kFontName);
    if (EFI_ERROR(uefi_.Memory().AllocatePool(EfiBootServicesData, size, &memory))) return EFI_OUT_OF_RESOURCES;
    std::memset(memory, 0, size);
    auto *result = static_cast<EFI_FONT_DISPLAY_INFO *>(memory);
    result->ForegroundColor = in != nullptr ? in->ForegroundColor : kDefaultForeground;
    result->BackgroundColor = in != nullptr ? in->BackgroundColor : kDefaultBackground;
    result->FontInfoMask = EFI_FONT_INFO_SYS_FONT | EFI_FONT_INFO_SYS_SIZE | EFI_FONT_INFO_SYS_STYLE;
    result->FontInfo.FontStyle = EFI_HII_FONT_STYLE_NORMAL;
    result->FontInfo.FontSize = kCellHeight;
    std::memcpy(result->FontInfo.FontName, kFontName, sizeof(kFontName));
    *out = result;
  }
  *font = &fontToken_;
  return EFI_SUCCESS;
}

}  // namespace fake_uefi
