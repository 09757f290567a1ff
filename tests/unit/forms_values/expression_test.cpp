// The IFR expression evaluator over real opcodes: operators and their operand types, strings in the formset's
// package, question values from the working cache, rules, and expressions that do not hold together.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/base/pool.h"
#include "engine/core/hii/engine_strings.h"
#include "engine/forms/expression/expression.h"
#include "tests/unit/forms_values/values_fixture.h"

namespace values_test {
namespace {

// Opcodes as bytes, wrapped in a VALUE scope and ended by the chain terminator.
class Expr {
 public:
  Expr &Op(UINT8 op, std::initializer_list<UINT8> data = {}) {
    bytes_.push_back(op);
    bytes_.push_back(static_cast<UINT8>(2 + data.size()));
    bytes_.insert(bytes_.end(), data.begin(), data.end());
    return *this;
  }
  Expr &U8(UINT8 value) { return Op(EFI_IFR_UINT8_OP, {value}); }
  Expr &U64(UINT64 value) {
    std::vector<UINT8> data;
    for (int i = 0; i < 8; ++i) data.push_back(static_cast<UINT8>(value >> (8 * i)));
    bytes_.push_back(EFI_IFR_UINT64_OP);
    bytes_.push_back(10);
    bytes_.insert(bytes_.end(), data.begin(), data.end());
    return *this;
  }
  Expr &Str(UINT16 id) { return Op(EFI_IFR_STRING_REF1_OP, {static_cast<UINT8>(id), static_cast<UINT8>(id >> 8)}); }
  Expr &Raw(std::initializer_list<UINT8> raw) {
    bytes_.insert(bytes_.end(), raw.begin(), raw.end());
    return *this;
  }
  std::vector<UINT8> Value() const {
    std::vector<UINT8> chain = {EFI_IFR_VALUE_OP, 0x82};
    chain.insert(chain.end(), bytes_.begin(), bytes_.end());
    chain.insert(chain.end(), {EFI_IFR_END_OP, 2, 0, 0});
    return chain;
  }

 private:
  std::vector<UINT8> bytes_;
};

enum StringIds : UINT16 { kAbab = 0x10, kB, kAbcdef, kAbc, kTrueCap, kTrueLow, kHex1F, kThirtyOne, kEmpty };

class ExpressionTest : public ValuesTest {
 protected:
  void SetUp() override {
    ValuesTest::SetUp();
    std::vector<UINT8> setup(kSetupSize, 0);
    setup[0] = 2;
    uefi_.SetVariable(u"Setup", kSetupGuid, setup);
    handle_ = Publish(FormSet([](IfrBuilder &ifr) {
                        ifr.Numeric(SetupQuestion(1, 0), EFI_IFR_NUMERIC_SIZE_1, 0, 9, 1).End();
                        ifr.Rule(1).Raw({EFI_IFR_RULE_REF_OP, 3, 1}).End();  // refers to itself
                        ifr.Rule(2).True().End();
                      }),
                      {{kAbab, u"ABAB"},
                       {kB, u"B"},
                       {kAbcdef, u"abcdef"},
                       {kAbc, u"abc"},
                       {kTrueCap, u"True"},
                       {kTrueLow, u"true"},
                       {kHex1F, u"0x1F"},
                       {kThirtyOne, u"31"},
                       {kEmpty, u""}});
    OpenSetup();
    page_ = ControlOf(1)->PageIndex;
  }

  EFI_STATUS Evaluate(const Expr &expr, IFR_VALUE *value) {
    chain_ = expr.Value();
    CONTROL_INFO request{};
    request.HiiHandle = handle_;
    request.PageIndex = page_;
    request.QuestionId = 1;
    request.ConditionOpcode = chain_.data();
    UINTN length = 0;
    const EFI_STATUS status = EvaluateExpression(&request, value, &length);
    if (!EFI_ERROR(status)) {
      EXPECT_EQ(length, chain_.size() - 2);  // just past the END
    }
    return status;
  }
  std::u16string Text(const IFR_VALUE &value) {
    CHAR16 *text = HiiGetString(handle_, static_cast<UINT16>(ValueNumber(value)), nullptr);
    std::u16string copy = text != nullptr ? text : u"<none>";
    FreePoolAndNull(&text);
    return copy;
  }

  EFI_HII_HANDLE handle_ = nullptr;
  UINT16 page_ = 0;
  std::vector<UINT8> chain_;
};

struct NumberCase {
  const char *what;
  Expr expr;
  EFI_STATUS status;
  UINT8 type;
  UINT64 number;
};

TEST_F(ExpressionTest, OperatorsAndTheirOperands) {
  const UINT8 kBool = EFI_IFR_TYPE_BOOLEAN;
  const UINT8 kU64 = EFI_IFR_TYPE_NUM_SIZE_64;
  const NumberCase cases[] = {
      {"NOT over EQ_ID_VAL", Expr().Op(EFI_IFR_EQ_ID_VAL_OP, {1, 0, 2, 0}).Op(EFI_IFR_NOT_OP), EFI_SUCCESS, kBool, 0},
      {"EQ_ID_VAL_LIST without values", Expr().Op(EFI_IFR_EQ_ID_VAL_LIST_OP, {1, 0, 0, 0}), EFI_SUCCESS, kBool, 0},
      {"EQ_ID_VAL_LIST listing more than it holds", Expr().Op(EFI_IFR_EQ_ID_VAL_LIST_OP, {1, 0, 9, 0, 2, 0}),
       EFI_SUCCESS, kBool, 1},
      {"ADD widens", Expr().U8(0xFF).U8(1).Op(EFI_IFR_ADD_OP), EFI_SUCCESS, kU64, 0x100},
      {"MULTIPLY takes 32 bits", Expr().U8(2).U64((1ULL << 32) + 3).Op(EFI_IFR_MULTIPLY_OP), EFI_SUCCESS, kU64, 6},
      {"DIVIDE by zero fails", Expr().U8(2).U64(1ULL << 32).Op(EFI_IFR_DIVIDE_OP), EFI_INVALID_PARAMETER, 0, 0},
      {"SHIFT_LEFT by 65", Expr().U8(1).U8(65).Op(EFI_IFR_SHIFT_LEFT_OP), EFI_SUCCESS, kU64, 2},
      {"CONDITIONAL true", Expr().Op(EFI_IFR_TRUE_OP).U8(5).U8(7).Op(EFI_IFR_CONDITIONAL_OP), EFI_SUCCESS,
       EFI_IFR_TYPE_NUM_SIZE_8, 5},
      {"CONDITIONAL false", Expr().Op(EFI_IFR_FALSE_OP).U8(5).U8(7).Op(EFI_IFR_CONDITIONAL_OP), EFI_SUCCESS,
       EFI_IFR_TYPE_NUM_SIZE_8, 7},
      {"CONDITIONAL on a number", Expr().U8(1).U8(5).U8(7).Op(EFI_IFR_CONDITIONAL_OP), EFI_INVALID_PARAMETER, 0, 0},
      {"AND of a number", Expr().Op(EFI_IFR_TRUE_OP).U8(1).Op(EFI_IFR_AND_OP), EFI_INVALID_PARAMETER, 0, 0},
      {"TO_BOOLEAN of True", Expr().Str(kTrueCap).Op(EFI_IFR_TO_BOOLEAN_OP), EFI_SUCCESS, kValueUndefined, 0},
      {"TO_BOOLEAN of true", Expr().Str(kTrueLow).Op(EFI_IFR_TO_BOOLEAN_OP), EFI_SUCCESS, kBool, 1},
      {"TO_UINT of 0x1F", Expr().Str(kHex1F).Op(EFI_IFR_TO_UINT_OP), EFI_SUCCESS, kU64, 31},
      {"TO_UINT of 31", Expr().Str(kThirtyOne).Op(EFI_IFR_TO_UINT_OP), EFI_SUCCESS, kU64, 0},
      {"TO_STRING format 4", Expr().U8(10).Op(EFI_IFR_TO_STRING_OP, {4}), EFI_UNSUPPORTED, 0, 0},
      {"FIND from 2", Expr().Str(kAbab).Str(kB).U8(2).Op(EFI_IFR_FIND_OP, {0}), EFI_SUCCESS, kU64, 3},
      {"FIND from 4", Expr().Str(kAbab).Str(kB).U8(4).Op(EFI_IFR_FIND_OP, {0}), EFI_SUCCESS, kU64, ~0ULL},
      {"LENGTH", Expr().Str(kAbcdef).Op(EFI_IFR_LENGTH_OP), EFI_SUCCESS, kU64, 6},
      {"VERSION", Expr().Op(EFI_IFR_VERSION_OP), EFI_SUCCESS, EFI_IFR_TYPE_NUM_SIZE_16, 0x0231},
      {"GREATER_THAN is unsigned", Expr().U64(~0ULL).U8(0).Op(EFI_IFR_GREATER_THAN_OP), EFI_SUCCESS, kBool, 1},
      {"strings compare by text", Expr().Str(kAbc).Str(kAbcdef).Op(EFI_IFR_LESS_THAN_OP), EFI_SUCCESS, kBool, 1},
      {"a string against a number", Expr().Str(kAbc).U8(1).Op(EFI_IFR_EQUAL_OP), EFI_INVALID_PARAMETER, 0, 0},
      {"THIS", Expr().Op(EFI_IFR_THIS_OP), EFI_SUCCESS, kU64, 2},
      {"a rule", Expr().Op(EFI_IFR_RULE_REF_OP, {2}), EFI_SUCCESS, kBool, 1},
      {"a rule that refers to itself", Expr().Op(EFI_IFR_RULE_REF_OP, {1}), EFI_INVALID_PARAMETER, 0, 0},
      {"two values left", Expr().U8(1).U8(2), EFI_INVALID_PARAMETER, 0, 0},
      {"nothing left", Expr().U8(1).U8(2).Op(EFI_IFR_CATENATE_OP), EFI_UNSUPPORTED, 0, 0},
      {"an operator without operands", Expr().Op(EFI_IFR_NOT_OP), EFI_ACCESS_DENIED, 0, 0},
      {"a constant shorter than its value", Expr().Op(EFI_IFR_UINT64_OP, {1, 2}), EFI_INVALID_PARAMETER, 0, 0},
      {"an opcode of length 0", Expr().U8(1).Raw({EFI_IFR_NOT_OP, 0}), EFI_INVALID_PARAMETER, 0, 0},
  };
  for (const NumberCase &c : cases) {
    SCOPED_TRACE(c.what);
    IFR_VALUE value{};
    EXPECT_EQ(Evaluate(c.expr, &value), c.status);
    if (c.status != EFI_SUCCESS) continue;
    EXPECT_EQ(value.Type, c.type);
    EXPECT_EQ(ValueNumber(value), c.number);
  }
}

TEST_F(ExpressionTest, StringResultsGoIntoThePackage) {
  struct Case {
    const char *what;
    Expr expr;
    std::u16string text;
  };
  const Case cases[] = {
      {"TO_STRING hex", Expr().U8(10).Op(EFI_IFR_TO_STRING_OP, {2}), u"a"},
      {"TO_STRING decimal", Expr().U64(~0ULL).Op(EFI_IFR_TO_STRING_OP, {0}), u"-1"},
      {"TO_STRING of a BOOLEAN", Expr().Op(EFI_IFR_TRUE_OP).Op(EFI_IFR_TO_STRING_OP, {0}), u"True"},
      {"MID", Expr().Str(kAbcdef).U8(2).U8(3).Op(EFI_IFR_MID_OP), u"cde"},
      {"MID past the end", Expr().Str(kAbc).U8(5).U8(1).Op(EFI_IFR_MID_OP), u""},
      {"CATENATE", Expr().Str(kAbc).Str(kB).Op(EFI_IFR_CATENATE_OP), u"abcB"},
      {"TOKEN", Expr().Str(kAbab).Str(kB).U8(1).Op(EFI_IFR_TOKEN_OP), u"A"},
      {"TOKEN past the pieces", Expr().Str(kAbab).Str(kB).U8(7).Op(EFI_IFR_TOKEN_OP), u""},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    IFR_VALUE value{};
    ASSERT_EQ(Evaluate(c.expr, &value), EFI_SUCCESS);
    ASSERT_EQ(value.Type, EFI_IFR_TYPE_STRING);
    EXPECT_EQ(Text(value), c.text);
  }
}

TEST_F(ExpressionTest, QuestionValuesComeFromTheWorkingCache) {
  UINT64 value = 0;
  EXPECT_EQ(GetQuestionValue(1, page_, &value), EFI_SUCCESS);
  EXPECT_EQ(value, 2u);
  EXPECT_EQ(SetQuestionValue(1, page_, 7), EFI_SUCCESS);
  EXPECT_EQ(Cached(kSetupIndex)[0], 7);
  EXPECT_EQ(GetQuestionValue(99, page_, &value), EFI_NOT_FOUND);
}

TEST_F(ExpressionTest, ReadExpressionsOfStandardMapQuestions) {
  const CONTROL_INFO *question = ControlOf(1);
  struct Case {
    const char *what;
    std::vector<UINT8> chain;
    UINT8 type;
    UINT64 number;
  };
  const Case cases[] = {
      {"GET plus a constant",
       {EFI_IFR_READ_OP, 0x82, EFI_IFR_GET_OP, 7, kSetupStore, 0, 0, 0, EFI_IFR_TYPE_NUM_SIZE_8, EFI_IFR_UINT8_OP, 3, 2,
        EFI_IFR_ADD_OP, 2, EFI_IFR_END_OP, 2, 0, 0},
       EFI_IFR_TYPE_NUM_SIZE_64,
       4},
      {"MAP takes the result of the match",
       {EFI_IFR_READ_OP,
        0x82,
        EFI_IFR_UINT8_OP,
        3,
        6,
        EFI_IFR_MAP_OP,
        0x82,
        EFI_IFR_UINT8_OP,
        3,
        5,
        EFI_IFR_UINT8_OP,
        3,
        50,
        EFI_IFR_UINT8_OP,
        3,
        6,
        EFI_IFR_UINT8_OP,
        3,
        60,
        EFI_IFR_END_OP,
        2,
        EFI_IFR_END_OP,
        2,
        0,
        0},
       EFI_IFR_TYPE_NUM_SIZE_8,
       60},
      {"UNDEFINED", {EFI_IFR_READ_OP, 0x82, EFI_IFR_UNDEFINED_OP, 2, EFI_IFR_END_OP, 2, 0, 0}, kMapValueUndefined, 0},
      {"a chain that ends inside the READ", {EFI_IFR_READ_OP, 0x82, EFI_IFR_UINT8_OP, 3, 1, 0, 0}, 0, 1},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    IFR_VALUE value{};
    EvaluateMapExpression(c.chain.data(), question, &value);
    EXPECT_EQ(value.Type, c.type);
    if (c.type != kMapValueUndefined) {
      EXPECT_EQ(ValueNumber(value), c.number);
    }
  }
}

}  // namespace
}  // namespace values_test
