// The compositor: dirty rectangles, surfaces, the screen copy, and the promise that a screen built
// from dirty rectangles is the screen a full repaint gives.
#include <gtest/gtest.h>

#include <random>

#include "gui/toolkit/paint_trace.h"
#include "gui/toolkit/text_label.h"
#include "tests/unit/gui_toolkit/support.h"

namespace gui_test {
namespace {

std::vector<gfx::Rect> DirtyRects(const CCompositor &c) {
  std::vector<gfx::Rect> rects;
  for (int32_t i = 0; i < c.DirtyCount(); ++i) rects.push_back(c.DirtyRectAt(i));
  return rects;
}

void ExpectPairwiseDisjoint(const CCompositor &c) {
  const auto rects = DirtyRects(c);
  for (size_t i = 0; i < rects.size(); ++i) {
    for (size_t j = i + 1; j < rects.size(); ++j) {
      EXPECT_FALSE(gfx::Rect::Intersects(rects[i], rects[j])) << "entries " << i << " and " << j << " overlap";
    }
  }
}

TEST(Compositor, DirtyRectanglesMergeUntilNoneOverlap) {
  Session s;
  s.Settle();
  ASSERT_EQ(s.compositor.DirtyCount(), 0);
  s.compositor.AddDirtyArea({0, 0, 10, 10});
  s.compositor.AddDirtyArea({5, 5, 15, 15});
  EXPECT_EQ(DirtyRects(s.compositor), (std::vector<gfx::Rect>{{0, 0, 15, 15}}));
  s.compositor.AddDirtyArea({100, 0, 110, 10});
  EXPECT_EQ(s.compositor.DirtyCount(), 2);
  // Touching is not overlapping.
  s.compositor.AddDirtyArea({15, 0, 20, 10});
  EXPECT_EQ(s.compositor.DirtyCount(), 3);
  // This one meets the first; the grown entry then meets the other two as well.
  s.compositor.AddDirtyArea({12, 12, 105, 14});
  EXPECT_EQ(DirtyRects(s.compositor), (std::vector<gfx::Rect>{{0, 0, 110, 15}}));
  ExpectPairwiseDisjoint(s.compositor);
}

// The bench's figure of a key: every rectangle the repaints after it copy until nothing is pending;
// a later repaint (a tick's refresh) is not the key's, nor one after the report.
TEST(Compositor, AKeysTraceCountsWhatItsRepaintsTransfer) {
  Session s;
  CElement *a = s.Add(nullptr, 10, 10, 40, 20, 0xFF00FF00);
  CElement *b = s.Add(nullptr, 300, 200, 30, 10, 0xFF0000FF);
  s.Settle();
  paint_trace::KeyReceived();
  EXPECT_TRUE(paint_trace::KeyPending());
  a->MarkDirty();
  b->MarkDirty();
  s.Settle();
  EXPECT_EQ(paint_trace::KeyTransfers(), 2u);
  EXPECT_EQ(paint_trace::KeyPixels(), 40u * 20 + 30u * 10);
  b->MarkDirty();
  s.Settle();
  EXPECT_EQ(paint_trace::KeyTransfers(), 2u) << "the key's paint had settled";
  paint_trace::ReportKey();
  EXPECT_FALSE(paint_trace::KeyPending());
  // Frames of an animation come while work is pending; the frame after which nothing is ends it.
  const gfx::Rect frame = {0, 0, 10, 10};
  paint_trace::KeyReceived();
  for (bool settled : {false, false, true, true}) paint_trace::Transferred(1, &frame, settled);
  EXPECT_EQ(paint_trace::KeyTransfers(), 3u);
  EXPECT_EQ(paint_trace::KeyPixels(), 300u);
  paint_trace::ReportKey();
}

TEST(Compositor, TooManyRectanglesBecomeTheScreenAndOffScreenAddsNothing) {
  Session s;
  s.Settle();
  for (int i = 0; i < 40; ++i) s.compositor.AddDirtyArea(gfx::Rect::FromXYWH(i * 20.0f, 0, 10, 10));
  EXPECT_EQ(s.compositor.DirtyCount(), 40);
  s.compositor.AddDirtyArea({0, 100, 10, 110});
  EXPECT_EQ(DirtyRects(s.compositor), (std::vector<gfx::Rect>{{0, 0, 1024, 768}}));
  s.Settle();
  s.compositor.AddDirtyArea({2000, 0, 2010, 10});
  EXPECT_EQ(s.compositor.DirtyCount(), 0);
  s.compositor.AddDirtyArea({1020, 760, 1030, 770});
  EXPECT_EQ(DirtyRects(s.compositor), (std::vector<gfx::Rect>{{1020, 760, 1024, 768}}));
}

TEST(Compositor, GlowAndRotationWidenTheDirtyArea) {
  Session s;
  CElement *e = s.Add(nullptr, 100, 100, 40, 20);
  s.Settle();
  e->SetGlowSize(6);
  e->SetGlowOn(true);
  s.Settle();
  e->AddDirtySelf();
  EXPECT_EQ(DirtyRects(s.compositor), (std::vector<gfx::Rect>{{94, 94, 146, 126}}));
  s.Settle();
  e->SetGlowOn(false);
  s.Settle();
  e->SetPivotX(20);
  e->SetPivotY(10);
  e->SetRotation(45);
  s.Settle();
  e->AddDirtySelf();
  ASSERT_EQ(s.compositor.DirtyCount(), 1);
  const gfx::Rect r = s.compositor.DirtyRectAt(0);
  EXPECT_TRUE(r.Contains(gfx::Rect{100, 100, 140, 120}));
  // The rotated box reaches about 21 pixels above and below the centre, plus one.
  EXPECT_LE(r.top, 110 - 21 - 1);
  EXPECT_GE(r.bottom, 110 + 21 + 1);
}

TEST(Compositor, NoSurfaceForAnEmptySize) {
  Session s;
  EXPECT_EQ(CreateElementSurface(0, 10), nullptr);
  EXPECT_EQ(CreateElementSurface(10, -5), nullptr);
  s.Settle();
  const UINT64 before = ElementSurfaceBytes();
  CElement *e = s.Add(nullptr, 10, 10, -20, 10, 0xFFFF0000);
  s.Settle();
  EXPECT_EQ(e->GetSurface(), nullptr);
  EXPECT_EQ(e->GetPixels(), nullptr);
  e->SetWidth(5);
  s.Settle();
  ASSERT_NE(e->GetSurface(), nullptr);
  EXPECT_EQ(ElementSurfaceBytes(), before + 5 * 10 * 4);
  s.root->RemoveChild(e);
  EXPECT_EQ(ElementSurfaceBytes(), before);
}

TEST(Compositor, PaintsSurfacesWithAlphaAndCopiesOnlyDirtyAreas) {
  Session s;
  CElement *panel = s.Add(nullptr, 100, 100, 50, 50, 0xFFFFFFFF);
  panel->SetAlpha(128);
  s.Settle();
  const UINT32 inside = s.uefi.Display().Pixel(120, 120);
  EXPECT_NE(inside, kBackground & 0xFFFFFF);
  EXPECT_EQ(s.uefi.Display().Pixel(10, 10), kBackground & 0xFFFFFF);
  // Nothing changes: no transfer.
  const UINT64 blts = s.uefi.Display().BltCalls();
  for (int i = 0; i < 10; ++i) s.manager.RunModalPass();
  EXPECT_EQ(s.uefi.Display().BltCalls(), blts);
  panel->SetX(300);
  s.Settle();
  EXPECT_EQ(s.uefi.Display().Pixel(120, 120), kBackground & 0xFFFFFF);
  EXPECT_EQ(s.uefi.Display().Pixel(320, 120), inside);
}

TEST(Compositor, SaveAndRestoreScreen) {
  Session s;
  s.Add(nullptr, 0, 0, 64, 64, 0xFF00FF00);
  s.Settle();
  CGopScreen &screen = CGopScreen::Instance();
  screen.SaveScreen();
  ASSERT_NE(screen.savedScreen, nullptr);
  const std::vector<UINT32> before(s.uefi.Display().FrameBuffer().begin(), s.uefi.Display().FrameBuffer().end());
  s.root->GetFirstChild()->SetFillColour(0xFFFF0000);
  s.Settle();
  EXPECT_NE(s.uefi.Display().Pixel(10, 10), 0x00FF00u);
  screen.RestoreScreen();
  const std::vector<UINT32> after(s.uefi.Display().FrameBuffer().begin(), s.uefi.Display().FrameBuffer().end());
  EXPECT_EQ(after, before);
}

// The screen that the dirty rectangles built, against a full repaint of the same tree into a
// bitmap of its own.
void ExpectScreenIsFullRepaint(Session &s, int step) {
  gfx::Bitmap full;
  ASSERT_TRUE(full.Allocate(1024, 768));
  gfx::Canvas canvas(&full);
  gfx::Rect screen = s.compositor.ScreenRect();
  s.root->Compose(canvas, 1, &screen, screen, 0, 0);
  int mismatches = 0;
  for (int32_t y = 0; y < 768 && mismatches < 5; ++y) {
    for (int32_t x = 0; x < 1024 && mismatches < 5; ++x) {
      const UINT32 want = full.PixelAt(x, y) & 0xFFFFFF;
      const UINT32 got = s.uefi.Display().Pixel(static_cast<UINT32>(x), static_cast<UINT32>(y));
      if (want != got) {
        ADD_FAILURE() << "step " << step << ": pixel " << x << "," << y << " is " << std::hex << got << " not " << want;
        ++mismatches;
      }
    }
  }
}

// Random moves, resizes, turns, glows, clips, hides, raises, lowers, moves to other parents,
// removals and additions over translucent and opaque elements, nested: after each batch the screen
// equals a full repaint, and the sanitizers see nothing leak or dangle.
TEST(Compositor, DirtyRepaintEqualsFullRepaintAfterRandomChanges) {
  for (unsigned seed : {1u, 7u, 42u, 103u, 2022u}) {
    Session s;
    std::mt19937 random(seed);
    auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
    const UINT32 colours[] = {0xFFE04040, 0x8040E040, 0x404040E0, 0xFFFFFFFF, 0xC0101010};
    std::vector<CElement *> elements;
    auto addOne = [&] {
      CElement *parent =
          !elements.empty() && pick(3) == 0 ? elements[pick(static_cast<int>(elements.size()))] : nullptr;
      CElement *e = s.Add(parent, pick(900), pick(700), 10 + pick(200), 10 + pick(150), colours[pick(5)]);
      if (pick(4) == 0) e->SetAlpha(static_cast<UINT8>(64 + pick(190)));
      elements.push_back(e);
    };
    for (int i = 0; i < 25; ++i) addOne();
    s.Settle();
    for (int step = 0; step < 60; ++step) {
      for (int change = 0; change < 4; ++change) {
        if (elements.empty()) addOne();
        CElement *e = elements[pick(static_cast<int>(elements.size()))];
        switch (pick(15)) {
          case 0:
            e->SetX(pick(1100) - 50);
            break;
          case 1:
            e->SetY(pick(850) - 50);
            break;
          case 2:
            e->SetWidth(pick(250));
            break;
          case 3:
            e->SetVisible(!e->GetVisible());
            break;
          case 4:
            e->Raise();
            break;
          case 5:
            e->Lower();
            break;
          case 6:
            e->SetFillColour(colours[pick(5)]);
            break;
          case 7:
            e->SetAlpha(static_cast<UINT8>(pick(256)));
            break;
          case 8:
            e->SetHeight(pick(200));
            break;
          case 9:
            e->SetPivotX(pick(100));
            e->SetPivotY(pick(100));
            e->SetRotation(pick(4) == 0 ? 0 : pick(360));
            break;
          case 10:
            e->SetClipChildren(!e->GetClipChildren());
            break;
          case 11: {
            // Moves the element, with its subtree, under another one that does not lie within it.
            CElement *to = elements[pick(static_cast<int>(elements.size()))];
            if (to->IsWithin(e)) to = s.root;
            to->AppendChild(e);  // the new parent takes the reference the old one gives up
            break;
          }
          case 12:
            e->SetGlowSize(pick(12));
            e->SetGlowOn(pick(2) == 0);
            break;
          default: {
            // Removing an element removes its subtree too.
            std::erase_if(elements, [&](CElement *other) { return other->IsWithin(e); });
            e->GetParent()->RemoveChild(e);
            addOne();
            break;
          }
        }
      }
      ExpectPairwiseDisjoint(s.compositor);
      s.Settle();
      ExpectScreenIsFullRepaint(s, step);
      if (HasFailure()) return;
    }
  }
}

// A turned element under a small dirty rectangle: the pixels inside it are those of a full repaint,
// and nothing outside it is blended a second time.
TEST(Compositor, TurnedElementRepaintsPartlyAsAFullRepaintDoes) {
  Session s;
  CElement *needle = s.Add(nullptr, 400, 300, 200, 24, 0x80E04040);
  needle->SetPivotX(12);
  needle->SetPivotY(12);
  needle->SetRotation(30);
  CElement *cursor = s.Add(nullptr, 500, 330, 32, 32, 0xFFFFFFFF);
  s.Settle();
  ExpectScreenIsFullRepaint(s, 0);
  for (int step = 1; step <= 3; ++step) {
    cursor->SetX(cursor->GetX() + 20);
    s.Settle();
    ExpectScreenIsFullRepaint(s, step);
  }
}

// A needle turned from beyond the right edge into the screen is drawn, and keeps its picture when
// the tree updates again.
TEST(Compositor, TurnedElementReachingIntoTheScreenIsNotCulled) {
  Session s;
  CElement *needle = s.Add(nullptr, 1030, 300, 100, 10, 0xFFE04040);
  needle->SetPivotY(5);
  needle->SetRotation(180);  // about its left end: it now lies over x 930 to 1030
  CElement *other = s.Add(nullptr, 10, 10, 10, 10, 0xFF40E040);
  s.Settle();
  other->SetFillColour(0xFF4040E0);
  s.Settle();
  EXPECT_EQ(s.uefi.Display().Pixel(1000, 304), 0xE04040u);
  ExpectScreenIsFullRepaint(s, 0);
}

// An element whose size becomes 0 shows no children, wherever they lie; showing them again repaints them.
TEST(Compositor, EmptiedContainerTakesItsChildrenOffTheScreen) {
  Session s;
  CElement *container = s.Add(nullptr, 100, 100, 50, 50);
  CElement *child = s.Add(container, 300, 300, 40, 40, 0xFFE04040);
  s.Settle();
  ASSERT_EQ(s.uefi.Display().Pixel(420, 420), 0xE04040u);
  container->SetHeight(0);
  s.Settle();
  EXPECT_EQ(s.uefi.Display().Pixel(420, 420), kBackground & 0xFFFFFF);
  container->SetHeight(50);
  s.Settle();
  EXPECT_EQ(s.uefi.Display().Pixel(420, 420), 0xE04040u);
  ExpectScreenIsFullRepaint(s, 0);
  (void)child;
}

// A top-aligned text in a tall panel (the help under the page) sends only the band down to the
// lower of its old and new last lines, and the screen stays the one a full repaint gives. A fill
// under the text changes with it, so a filled label sends all of itself.
TEST(Compositor, ATopAlignedTextSendsOnlyTheBandOfItsLines) {
  constexpr INT32 kWidth = 600, kHeight = 200;
  Session s;
  CElement *panel = s.Add(nullptr, 50, 400, kWidth, kHeight);
  auto *label = new CTextLabel(panel);
  label->Release();
  CElement *element = label->GetElement();
  element->SetWidth(kWidth);
  element->SetHeight(kHeight);
  element->SetForeColour(0xFFFFFFFF);
  label->verticalAlignment = 0;
  label->fontSize = 14;
  static const CHAR16 kFirst[] = u"The password asked at boot.";
  static const CHAR16 kSecond[] = u"How the fans follow the temperature.";
  label->SetText(kFirst, static_cast<INT32>(std::size(kFirst) - 1));
  s.Settle();
  struct Step {
    const CHAR16 *text;
    INT32 length;
  };
  const Step steps[] = {{kSecond, static_cast<INT32>(std::size(kSecond) - 1)},
                        {nullptr, 0},
                        {kFirst, static_cast<INT32>(std::size(kFirst) - 1)}};
  int index = 0;
  for (const Step &step : steps) {
    paint_trace::KeyReceived();
    label->SetText(step.text, step.length);
    s.Settle();
    EXPECT_GT(paint_trace::KeyPixels(), 0u) << "step " << index;
    EXPECT_LE(paint_trace::KeyPixels(), static_cast<UINT64>(kWidth) * 40) << "step " << index;
    ExpectScreenIsFullRepaint(s, index++);
  }
  element->SetFillColour(0xFF204060);
  s.Settle();
  paint_trace::KeyReceived();
  label->SetText(kSecond, static_cast<INT32>(std::size(kSecond) - 1));
  s.Settle();
  EXPECT_EQ(paint_trace::KeyPixels(), static_cast<UINT64>(kWidth) * kHeight);
  ExpectScreenIsFullRepaint(s, index);
  paint_trace::ReportKey();
}

// A whole-screen opaque tree over another: the one below keeps no surfaces and is not composed,
// yet stays visible, and shows again, rendered anew, once the one above goes. A translucent or
// smaller tree above covers nothing.
TEST(Compositor, ATreeUnderAnOpaqueWholeScreenTreeGivesBackItsSurfaces) {
  Session s;
  CElement *below = s.Add(nullptr, 0, 0, 1024, 768);
  CElement *box = s.Add(below, 100, 100, 50, 50, 0xFFE04040);
  CElement *above = s.Add(nullptr, 0, 0, 1024, 768);
  CElement *wrapper = s.Add(above, 0, 0, 1024, 768);
  CElement *backdrop = s.Add(wrapper, 0, 0, 1024, 768, 0xFF203040);
  s.Settle();
  s.Settle();
  EXPECT_TRUE(below->GetCovered());
  EXPECT_TRUE(below->GetVisible());
  EXPECT_EQ(box->GetSurface(), nullptr);
  EXPECT_EQ(s.uefi.Display().Pixel(120, 120), 0x203040u);
  ExpectScreenIsFullRepaint(s, 0);

  above->SetVisible(false);
  s.Settle();
  EXPECT_FALSE(below->GetCovered());
  EXPECT_NE(box->GetSurface(), nullptr);
  EXPECT_EQ(s.uefi.Display().Pixel(120, 120), 0xE04040u);
  ExpectScreenIsFullRepaint(s, 1);

  backdrop->SetFillColour(0x80203040);
  above->SetVisible(true);
  s.Settle();
  s.Settle();
  EXPECT_FALSE(below->GetCovered()) << "a translucent backdrop shows what is below";
  ExpectScreenIsFullRepaint(s, 2);
  backdrop->SetFillColour(0xFF203040);
  backdrop->SetWidth(1000);
  s.Settle();
  s.Settle();
  EXPECT_FALSE(below->GetCovered()) << "a backdrop short of the screen's width";
  ExpectScreenIsFullRepaint(s, 3);
  backdrop->SetWidth(1024);
  s.Settle();
  s.Settle();
  ASSERT_TRUE(below->GetCovered());
  above->SetX(200);
  s.Settle();
  s.Settle();
  EXPECT_FALSE(below->GetCovered()) << "a tree that slid aside since its render";
  EXPECT_EQ(s.uefi.Display().Pixel(120, 120), 0xE04040u);
  ExpectScreenIsFullRepaint(s, 4);
}

}  // namespace
}  // namespace gui_test
