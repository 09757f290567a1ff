// The views the toolkit itself provides: CTextLabel, which lays out and draws a text in its element
// (margins, alignment, word or character breaking, colour escapes, a blurred shadow, a caret), the
// hover bubble CToolTip, the pointer's CMouseCursor and CDesktop, the screen. Also the typeface
// table through which labels find their font by GUID.
#pragma once

#include <cstdint>
#include <span>

#include "gfx/paint.h"
#include "gfx/typeface.h"
#include "gui/toolkit/text_layout.h"
#include "gui/toolkit/view.h"
#include "runtime/memory.h"
#include "uefi/base.h"

class CElement;

// One row of the typeface table the front-end fills when the graphical setup starts.
struct TYPEFACE_ROW {
  EFI_GUID Guid;
  gfx::Ref<gfx::Typeface> Typeface;
};
// The table is not copied; it must live while labels draw. An empty span clears it.
void SetTypefaceTable(std::span<const TYPEFACE_ROW> rows);
// The row whose GUID is `guid`, else the first row; with an empty table the built-in default
// typeface (the port's "DroidSans.ttf"). Null only when not even that can be read.
gfx::Ref<gfx::Typeface> SelectTypeface(const EFI_GUID *guid);
// Drops what drawn text keeps for later draws: the glyph caches and the built-in default typeface
// with the port's stream under it (a default typeface that a caller set stays). The next label
// without a table reads the face again. The graphical setup's end calls it.
void ReleaseTextResources();

class CTextLabel : public CView {
 public:
  static constexpr INT32 kDefaultFontSize = 18;
  static constexpr INT32 kDefaultShadowMargin = 4;
  static constexpr INT32 kSizeSlack = 4;  // added to an auto height

  // Creates the label's element under the parent (or alone) and becomes its owner view.
  explicit CTextLabel(CElement *parent);
  ~CTextLabel() override = default;

  // Keeps the pointer (the caller keeps the text alive) and lays out; empty text on empty text does
  // nothing. The flags are not used.
  void SetText(const CHAR16 *text, INT32 length, UINT32 flags = 0);
  void Paint(gfx::Canvas &canvas) override;

  const CHAR16 *Text() const { return text_; }
  INT32 TextLength() const { return textLength_; }
  TEXT_LAYOUT &Layout() { return layout_; }
  // The paint a draw uses: anti-aliased, the label's size, typeface and the element's fore colour.
  gfx::Paint TextPaint() const;

  UINT8 subclassByte1 = 255, subclassByte2 = 255;
  UINT32 subclassValue = 0;
  UINT8 subclassFlag = 0;
  INT32 fontSize = kDefaultFontSize;
  INT32 horizontalMargin = 0, verticalMargin = 0;
  bool textBlur = false;
  INT32 textBlurRadius = 0;
  INT32 verticalAlignment = 1;    // 0 top, 1 centre, 2 bottom
  INT32 horizontalAlignment = 0;  // 0 left, 1 centre, 2 right
  bool multiLine = true;
  bool wordBreak = true;
  float lineMultiplier = 1.0f, lineExtra = 4.0f;
  INT32 shadowMargin = kDefaultShadowMargin;
  INT32 rightInset = 0, leftInset = 0;
  INT32 tabStop = 0;  // where a text after a tab starts, from the text's left; 0: a tab is a space
  UINT32 shadowColour = 0xFF000000;
  const char *fontName = "Helvetica";  // stored only
  const EFI_GUID *fontGuid = nullptr;
  bool caretShown = false;
  UINT16 caretIndex = 0;

 private:
  UINT8 LayoutMode() const;
  void Size();
  void DrawText(gfx::Canvas &canvas, const gfx::Paint &paint, gfx::Rect box);
  void LimitRepaint(float textBottom);

  // Where the last paint's text ended (element coordinates); below a top-aligned text the surface
  // is empty. Negative: not known.
  float paintedBottom_ = -1.0f;
  float textBottom_ = -1.0f;  // where the text just drawn ends
  const CHAR16 *text_ = nullptr;
  INT32 textLength_ = 0;
  gfx::Paint paint_;
  TEXT_LAYOUT layout_;
};

class CToolTip : public CView {
 public:
  static constexpr INT32 kPadding = 3;
  static constexpr INT32 kLabelWidth = 300;
  static constexpr INT32 kDesignFontSize = 12;

  // The bubble (hidden, white) and its label under the parent; screen height scales the font.
  CToolTip(CElement *parent, UINT32 screenHeight);
  // Copies the text and sizes the bubble around it.
  void SetText(const CHAR16 *text);
  void OnXChanged() override;
  void OnYChanged() override;
  void OnWidthChanged() override;
  CTextLabel *Label() const { return label_; }

 private:
  CTextLabel *label_ = nullptr;  // its element is the bubble's child, which holds it
  PoolPtr<CHAR16> text_;
};

class CMouseCursor : public CView {
 public:
  static constexpr INT32 kSize = 32;
  // A 32 x 32 element under the parent showing the arrow picture.
  explicit CMouseCursor(CElement *parent);
};

class CDesktop : public CView {
 public:
  static CDesktop &Instance();

  CElement *root = nullptr;  // screen-sized, no view; the desktop's own element is the page layer
  CMouseCursor *cursor = nullptr;
  CToolTip *tooltip = nullptr;
  UINT32 screenWidth = 0;
  UINT32 screenHeight = 0;

 protected:
  // Unbinds the page layer and destroys the root.
  ~CDesktop() override;

 private:
  CDesktop() = default;
};
