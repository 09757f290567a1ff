// Where the opcode accessors find prompt, help, limits and widths, and what a short opcode gives.
#include "engine/core/base/pool.h"
#include "engine/forms/ifr/ifr_accessors.h"
#include "engine/forms/ifr/ifr_walk.h"
#include "tests/unit/forms/forms_fixture.h"

namespace forms_test {
namespace {

// The opcodes of a builder as a chain-terminated copy, as the engine keeps them.
struct Opcodes {
  explicit Opcodes(const IfrBuilder &ifr) : bytes(ifr.Ifr()) {
    bytes.resize(bytes.size() + kIfrChainTerminatorSize, 0);
    IfrTerminateChain(bytes.data(), ifr.Ifr().size());
  }
  UINT8 *At(size_t offset) { return bytes.data() + offset; }
  std::vector<UINT8> bytes;
};

TEST(IfrAccessors, LimitsAndWidthsFollowTheOpcode) {
  const Question q{0x11, 0x22, 1, 1, 0, 0};
  struct Case {
    const char *Name;
    IfrBuilder Ifr;
    UINT16 Prompt, Help;
    UINT64 Min, Max, Step;
    UINT16 Width;
  };
  const Case cases[] = {
      {"NUMERIC of size 2 with display flags", IfrBuilder().Numeric(q, 0x11, 5, 500, 5, false), 0x11, 0x22, 5, 500, 5,
       2},
      {"NUMERIC of size 8", IfrBuilder().Numeric(q, EFI_IFR_NUMERIC_SIZE_8, 1, 1ull << 40, 3, false), 0x11, 0x22, 1,
       1ull << 40, 3, 8},
      {"PASSWORD of 20", IfrBuilder().Password(q, 6, 20), 0x11, 0x22, 6, 20, 0, 40},
      {"STRING of 0", IfrBuilder().String(q, 0, 0, false), 0x11, 0x22, 0, 0, 0, 0},
      {"TEXT serves help, not prompt", IfrBuilder().Text(0x11, 0x22), 0, 0x22, 0, 0, 0, 0},
      {"DATE", IfrBuilder().Date(q, 0), 0x11, 0x22, 0, 0, 0, 4},
      {"ORDERED_LIST has no width of its own", IfrBuilder().OrderedList(q, 4).End(), 0x11, 0x22, 0, 0, 0, 0},
      {"a NUMERIC cut behind its question header",
       IfrBuilder().Raw({EFI_IFR_NUMERIC_OP, 13, 0x11, 0, 0x22, 0, 1, 0, 1, 0, 0, 0, 0}), 0x11, 0x22, 0, 0, 0, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.Name);
    Opcodes ops(c.Ifr);
    const UINT8 *op = ops.At(0);
    EXPECT_EQ(GetIfrPromptToken(op), c.Prompt);
    EXPECT_EQ(GetIfrHelpToken(op), c.Help);
    EXPECT_EQ(GetIfrMinimum(op), c.Min);
    EXPECT_EQ(GetIfrMaximum(op), c.Max);
    EXPECT_EQ(GetIfrStep(op), c.Step);
    EXPECT_EQ(GetIfrStorageWidth(op), c.Width);
    EXPECT_EQ(GetIfrTitleToken(op), 0);
  }
  EXPECT_EQ(GetIfrHelpToken(nullptr), 0);
  Opcodes form(IfrBuilder().Form(3, 0x44).End());
  EXPECT_EQ(GetIfrTitleToken(form.At(0)), 0x44);
}

TEST(IfrAccessors, SuppressIfValueComesFromTheInnermostSuppressIfOnTheWay) {
  IfrBuilder ifr;
  ifr.SuppressIf().EqIdVal(0x100, 11);
  ifr.SuppressIf().EqIdVal(0x100, 0x27);
  const size_t action = ifr.Ifr().size();
  ifr.Action({1, 2, 3, 0, 0, 0}, 0).End().End();
  const size_t outside = ifr.Ifr().size();
  ifr.Text(1, 2);
  Opcodes ops(ifr);
  EXPECT_EQ(GetSuppressIfValue(ops.At(0), ops.At(action)), 0x27);
  EXPECT_EQ(GetSuppressIfValue(ops.At(0), ops.At(outside)), kNoSuppressIfValue);      // outside the scope
  EXPECT_EQ(GetSuppressIfValue(ops.At(action), ops.At(action)), kNoSuppressIfValue);  // no SUPPRESS_IF
}

TEST(IfrAccessors, TerminatedChainStopsEveryWalk) {
  // A scope that never closes and an opcode that claims more bytes than there are.
  IfrBuilder ifr;
  ifr.OneOf({1, 2, 3, 0, 0, 0}).Option(1, 0, 0, 1).Raw({EFI_IFR_ONE_OF_OPTION_OP, 0x7F, 0, 0});
  Opcodes ops(ifr);
  EXPECT_EQ(IfrSkipScope(ops.At(0)), nullptr);
  UINTN visited = 0;
  IfrWalkScope(ops.At(0), [&](const UINT8 *, UINTN) {
    ++visited;
    return true;
  });
  EXPECT_EQ(visited, 2u);  // the ONE_OF and its first option
}

using AccessorTest = FormsTest;

TEST_F(AccessorTest, OptionsAndOrderedListWidthPassOverSuppressedOptions) {
  IfrBuilder ifr;
  ifr.FormSet(kDriverFormSet, 1, 2).VarStore(kStoreGuid, 1, 8, "Store").Form(1, 3);
  ifr.OrderedList({1, 2, 1, 1, 0, 0}, 3);
  ifr.SuppressIf().True().Option(0x10, 0, EFI_IFR_TYPE_NUM_SIZE_8, 1).End();
  ifr.Option(0x11, 0, EFI_IFR_TYPE_NUM_SIZE_32, 2).Option(0x12, 0, EFI_IFR_TYPE_NUM_SIZE_32, 3).End();
  ifr.End().End();
  const EFI_HII_HANDLE handle = Publish(ifr);
  ASSERT_EQ(MergeHiiFormSets(), EFI_SUCCESS);
  CONTROL_INFO *list = Control(FirstPageOf(handle), 0);
  gWorld.OptionCondition = [](CONTROL_INFO *, UINT8 *suppressIf, UINT8 *) {
    return IfrOpCode(suppressIf) == EFI_IFR_SUPPRESS_IF_OP ? UINTN{1} : UINTN{0};
  };
  UINT8 type = 0;
  UINT16 width = 0;
  ASSERT_EQ(GetOrderedListEntryWidth(list, &type, &width), EFI_SUCCESS);
  EXPECT_EQ(type, EFI_IFR_TYPE_NUM_SIZE_32);
  EXPECT_EQ(width, 4);
  EXPECT_EQ(GetControlStorageWidth(list), 12);

  UINT16 *tokens = nullptr;
  UINT64 *values = nullptr;
  UINT16 count = 0;
  ASSERT_EQ(CollectIfrOptions(list, &tokens, &values, &count), EFI_SUCCESS);
  ASSERT_EQ(count, 2);
  EXPECT_EQ(tokens[0], 0x11);
  EXPECT_EQ(values[1], 3u);
  FreePoolAndNull(&tokens);
  FreePoolAndNull(&values);
}

}  // namespace
}  // namespace forms_test

namespace forms_test {
namespace {

using StringTest = FormsTest;

TEST_F(StringTest, CellWidthsOfStringsAndOfTheirWidestLine) {
  IfrBuilder ifr;
  ifr.FormSet(kDriverFormSet, 1, 2).End();
  const EFI_HII_HANDLE handle = Publish(ifr, {{1, u"AB\r\nABCD\r\nC"}});
  EXPECT_EQ(GetHiiStringCellWidth(handle, 1), 11u);  // the whole text, CR and LF included
  EXPECT_EQ(GetHiiStringMaxLineWidth(handle, 1), 4u);
  EXPECT_EQ(GetHiiStringCellWidth(handle, 0xFFFF), 0u);
  EXPECT_EQ(GetHiiStringMaxLineWidth(handle, 2), 0u);  // no such string
}

}  // namespace
}  // namespace forms_test
