// Draws a setup-like 1024 x 768 frame (a background picture, translucent rounded panels with
// borders, 60 lines of text) with gfx and with cairo, and prints the time of each and their ratio
// as `name value unit` lines. Both draw the same glyphs at the same positions from the same font.
#include <cairo-ft.h>
#include <cairo.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstdio>
#include <string>
#include <vector>

#include "gfx/canvas.h"
#include "gfx/glyph_cache.h"
#include "gfx/typeface.h"

namespace {

constexpr int kWidth = 1024;
constexpr int kHeight = 768;
constexpr int kFrames = 200;
constexpr int kLines = 60;
constexpr float kTextSize = 15;
constexpr float kLineHeight = 22;
constexpr uint32_t kPanelFill = 0x99202C3A;
constexpr uint32_t kPanelBorder = 0xFF1CECFE;
constexpr uint32_t kText = 0xFFE8F0F8;
constexpr float kRadius = 8;

struct Panel {
  float left, top, right, bottom;
};
const Panel kPanels[] = {
    {24, 24, 500, 384}, {524, 24, 1000, 384}, {24, 408, 500, 744}, {524, 408, 1000, 744}, {300, 300, 724, 470}};

struct Line {
  float x, y;
  std::u16string text;
};

std::vector<Line> Lines() {
  const char16_t *items[] = {u"CPU Core Voltage", u"DRAM Frequency",  u"Fan 1 Speed", u"Boot Option #1",
                             u"Secure Boot",      u"PCIe Link Speed", u"SATA Mode",   u"Network Stack"};
  const char16_t *values[] = {u"1.250 V", u"DDR4-3200", u"1840 RPM", u"Windows Boot Manager",
                              u"Enabled", u"Gen 4",     u"AHCI",     u"Disabled"};
  std::vector<Line> lines;
  for (int i = 0; i < kLines; ++i) {
    const Panel &p = kPanels[i % 4];
    float y = p.top + 40 + static_cast<float>(i / 4) * kLineHeight;
    lines.push_back(
        {p.left + 20, y, std::u16string(items[(i / 4 + i) % 8]) + u" ..... " + values[(i * 3 + i / 4) % 8]});
  }
  return lines;
}

std::vector<uint8_t> ReadFont() {
  std::vector<uint8_t> data;
  if (FILE *f = std::fopen(VORN_BENCH_FONT, "rb")) {
    uint8_t buffer[1 << 16];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) data.insert(data.end(), buffer, buffer + n);
    std::fclose(f);
  }
  return data;
}

// The opaque page background both renderers start every frame from.
void MakeBackground(gfx::Bitmap &bitmap) {
  bitmap.Allocate(kWidth, kHeight);
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      *bitmap.PixelAddress(x, y) = gfx::PackArgb(255, 16 + y / 24, 24 + x / 40, 40 + (x + y) / 48);
    }
  }
  bitmap.SetOpaque(true);
}

struct PlacedGlyph {
  uint32_t codePoint;
  float x;
};

// Pen positions from gfx's advances, so cairo draws exactly the same layout.
std::vector<std::vector<PlacedGlyph>> Layout(const std::vector<Line> &lines, const gfx::Paint &paint) {
  gfx::Ref<gfx::GlyphStrike> strike = gfx::FindStrike(paint);
  std::vector<std::vector<PlacedGlyph>> out;
  for (const Line &line : lines) {
    std::vector<PlacedGlyph> placed;
    float x = line.x;
    for (char16_t c : line.text) {
      placed.push_back({c, x});
      x += static_cast<float>(strike->Find(c)->advanceX) / gfx::kFixedOne;
    }
    out.push_back(placed);
  }
  return out;
}

// Each renderer draws the frame in three phases, timed apart as well as together.
enum Phase { kDrawBackground = 1, kDrawPanels = 2, kDrawText = 4, kDrawAll = 7 };

void DrawWithGfx(int phases, gfx::Canvas &canvas, const gfx::Bitmap &background, const std::vector<Line> &lines,
                 const std::vector<std::vector<PlacedGlyph>> &layout, const gfx::Paint &textPaint) {
  if (phases & kDrawBackground) canvas.DrawBitmap(background, 0, 0);
  gfx::Paint border;
  border.SetAntiAlias(true);
  border.SetStyle(gfx::Paint::Style::kStroke);
  border.SetStrokeWidth(1);
  border.SetColor(kPanelBorder);
  gfx::Paint fill;
  fill.SetAntiAlias(true);
  fill.SetColor(kPanelFill);
  for (const Panel &p : kPanels) {
    if (!(phases & kDrawPanels)) break;
    canvas.DrawRoundRect({p.left, p.top, p.right, p.bottom}, kRadius, kRadius, border);
    canvas.DrawRoundRect({p.left, p.top, p.right, p.bottom}, kRadius, kRadius, fill);
  }
  for (size_t i = 0; i < lines.size() && (phases & kDrawText); ++i) {
    for (const PlacedGlyph &g : layout[i]) canvas.DrawGlyph(g.codePoint, g.x, lines[i].y, textPaint);
  }
}

void CairoRoundRect(cairo_t *cr, const Panel &p) {
  const double r = kRadius;
  cairo_new_sub_path(cr);
  cairo_arc(cr, p.right - r, p.top + r, r, -M_PI / 2, 0);
  cairo_arc(cr, p.right - r, p.bottom - r, r, 0, M_PI / 2);
  cairo_arc(cr, p.left + r, p.bottom - r, r, M_PI / 2, M_PI);
  cairo_arc(cr, p.left + r, p.top + r, r, M_PI, 3 * M_PI / 2);
  cairo_close_path(cr);
}

void SetColor(cairo_t *cr, uint32_t argb) {
  cairo_set_source_rgba(cr, ((argb >> 16) & 0xFF) / 255.0, ((argb >> 8) & 0xFF) / 255.0, (argb & 0xFF) / 255.0,
                        (argb >> 24) / 255.0);
}

void DrawWithCairo(int phases, cairo_t *cr, cairo_surface_t *background, const std::vector<Line> &lines,
                   const std::vector<std::vector<cairo_glyph_t>> &glyphs) {
  if (phases & kDrawBackground) {
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_set_source_surface(cr, background, 0, 0);
    cairo_paint(cr);
    cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
  }
  cairo_set_line_width(cr, 1);
  for (const Panel &p : kPanels) {
    if (!(phases & kDrawPanels)) break;
    CairoRoundRect(cr, p);
    SetColor(cr, kPanelBorder);
    cairo_stroke_preserve(cr);
    SetColor(cr, kPanelFill);
    cairo_fill(cr);
  }
  SetColor(cr, kText);
  for (size_t i = 0; i < lines.size() && (phases & kDrawText); ++i) {
    cairo_show_glyphs(cr, glyphs[i].data(), static_cast<int>(glyphs[i].size()));
  }
}

struct Timing {
  double ours, theirs;
};

// Frames of the two renderers alternate, so that load on a shared machine hits both alike; the
// fastest frame of each is its figure, the one least disturbed.
template <typename Ours, typename Theirs>
Timing Measure(Ours ours, Theirs theirs) {
  ours();  // warm the glyph caches
  theirs();
  Timing best{1e9, 1e9};
  for (int i = 0; i < kFrames; ++i) {
    auto t0 = std::chrono::steady_clock::now();
    ours();
    auto t1 = std::chrono::steady_clock::now();
    theirs();
    auto t2 = std::chrono::steady_clock::now();
    best.ours = std::min(best.ours, std::chrono::duration<double, std::milli>(t1 - t0).count());
    best.theirs = std::min(best.theirs, std::chrono::duration<double, std::milli>(t2 - t1).count());
  }
  return best;
}

}  // namespace

int main() {
  std::vector<uint8_t> font = ReadFont();
  if (font.empty()) {
    std::fprintf(stderr, "gfx_bench: cannot read the font\n");
    return 1;
  }
  gfx::Ref<gfx::Typeface> typeface = gfx::Typeface::Make(gfx::MemoryStream::Make({font.data(), font.size()}));
  gfx::Paint textPaint;
  textPaint.SetTypeface(typeface);
  textPaint.SetTextSize(kTextSize);
  textPaint.SetAntiAlias(true);
  textPaint.SetColor(kText);
  const std::vector<Line> lines = Lines();
  const auto layout = Layout(lines, textPaint);

  gfx::Bitmap background, frame;
  MakeBackground(background);
  frame.Allocate(kWidth, kHeight);
  gfx::Canvas canvas(&frame);

  FT_Library library;
  FT_Face face;
  FT_Init_FreeType(&library);
  FT_New_Memory_Face(library, font.data(), static_cast<FT_Long>(font.size()), 0, &face);
  cairo_font_face_t *cairoFace = cairo_ft_font_face_create_for_ft_face(face, 0);
  cairo_surface_t *surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kWidth, kHeight);
  cairo_surface_t *cairoBackground =
      cairo_image_surface_create_for_data(static_cast<unsigned char *>(background.Pixels()), CAIRO_FORMAT_RGB24, kWidth,
                                          kHeight, static_cast<int>(background.RowBytes()));
  cairo_t *cr = cairo_create(surface);
  cairo_set_font_face(cr, cairoFace);
  cairo_set_font_size(cr, kTextSize);
  cairo_font_options_t *options = cairo_font_options_create();
  cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
  cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_SLIGHT);
  cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
  cairo_set_font_options(cr, options);
  cairo_set_antialias(cr, CAIRO_ANTIALIAS_GRAY);
  std::vector<std::vector<cairo_glyph_t>> glyphs;
  for (size_t i = 0; i < lines.size(); ++i) {
    std::vector<cairo_glyph_t> row;
    for (const PlacedGlyph &g : layout[i]) row.push_back({FT_Get_Char_Index(face, g.codePoint), g.x, lines[i].y});
    glyphs.push_back(row);
  }

  auto measure = [&](int phases) {
    return Measure([&] { DrawWithGfx(phases, canvas, background, lines, layout, textPaint); },
                   [&] { DrawWithCairo(phases, cr, cairoBackground, lines, glyphs); });
  };
  struct Figure {
    const char *name;
    int phases;
  } figures[] = {{"background", kDrawBackground}, {"panels", kDrawPanels}, {"text", kDrawText}};
  for (const Figure &f : figures) {
    Timing t = measure(f.phases);
    std::printf("gfx_scene_%s_gfx %.3f ms\n", f.name, t.ours);
    std::printf("gfx_scene_%s_cairo %.3f ms\n", f.name, t.theirs);
  }
  // The whole frame last, so the pictures written below show it.
  const Timing all = measure(kDrawAll);

  if (const char *dir = std::getenv("VORN_BENCH_PICTURES")) {
    cairo_surface_write_to_png(surface, (std::string(dir) + "/scene_cairo.png").c_str());
    cairo_surface_t *ourSurface =
        cairo_image_surface_create_for_data(static_cast<unsigned char *>(frame.Pixels()), CAIRO_FORMAT_ARGB32, kWidth,
                                            kHeight, static_cast<int>(frame.RowBytes()));
    cairo_surface_write_to_png(ourSurface, (std::string(dir) + "/scene_gfx.png").c_str());
    cairo_surface_destroy(ourSurface);
  }

  std::printf("gfx_scene_gfx %.3f ms\n", all.ours);
  std::printf("gfx_scene_cairo %.3f ms\n", all.theirs);
  std::printf("gfx_scene_ratio %.3f x\n", all.ours / all.theirs);

  cairo_font_options_destroy(options);
  cairo_destroy(cr);
  cairo_surface_destroy(cairoBackground);
  cairo_surface_destroy(surface);
  cairo_font_face_destroy(cairoFace);
  FT_Done_Face(face);
  FT_Done_FreeType(library);
  return 0;
}
