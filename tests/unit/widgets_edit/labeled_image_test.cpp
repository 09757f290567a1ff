// The labeled image: where its label stands, and a missing value.
#include "gui/toolkit/widgets/labeled_image.h"

#include <gtest/gtest.h>

#include "tests/unit/widgets_edit/support.h"

namespace widgets_test {
namespace {

CLabeledImage *Cell(Scene &scene, Attributes attributes) {
  auto *cell = new CLabeledImage(scene.parent);
  cell->Release();
  cell->GetElement()->SetWidth(103);
  cell->GetElement()->SetHeight(40);
  cell->ApplyAttributes(attributes.List());
  // A fixed label size, so that the placement does not depend on the font.
  CElement *label = cell->Label()->GetElement();
  label->SetAutoSize(false);
  label->SetWidth(20);
  label->SetHeight(10);
  return cell;
}

TEST(LabeledImage, TheLabelIsCentredUnlessPlaced) {
  Scene scene;
  CLabeledImage *centred = Cell(scene, Attributes());
  centred->SetValue(PoolText(u"3200"), 10);
  EXPECT_EQ(centred->Label()->GetElement()->GetX(), 40);
  EXPECT_EQ(centred->Label()->GetElement()->GetY(), 15);
  EXPECT_EQ(centred->Label()->GetElement()->GetForeColour(), 0xFFFFFFFFu);
  CLabeledImage *placed = Cell(scene, std::move(Attributes().Number(403, 5)));
  placed->SetValue(PoolText(u"16"), 6);
  EXPECT_EQ(placed->Label()->GetElement()->GetX(), 5);
  EXPECT_EQ(placed->Label()->GetElement()->GetY(), -1);
}

// The label shows its own copy: the value block it came from may be freed by the next value.
TEST(LabeledImage, NoValueKeepsTheTextShown) {
  Scene scene;
  CLabeledImage *cell = Cell(scene, Attributes());
  cell->SetValue(PoolText(u"1.35V"), 12);
  cell->SetValue(nullptr, 0);
  EXPECT_EQ(std::u16string(cell->Label()->Text(), 5), u"1.35V");
  // A text without its terminator is read no further than its block.
  auto *unterminated = static_cast<CHAR16 *>(VornPoolAllocate(4));
  unterminated[0] = u'4';
  unterminated[1] = u'8';
  cell->SetValue(unterminated, 4);
  EXPECT_EQ(cell->Label()->TextLength(), 2);
  cell->SetState(kControlHidden);
  EXPECT_FALSE(cell->Label()->GetElement()->GetVisible());
}

}  // namespace
}  // namespace widgets_test
