#include "runtime/library.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::string gTrace;
bool gFailSecond = false;

EFI_STATUS FirstUp() {
  gTrace += "+1";
  return EFI_SUCCESS;
}
void FirstDown() {
  gTrace += "-1";
}
EFI_STATUS SecondUp() {
  gTrace += "+2";
  return gFailSecond ? EFI_OUT_OF_RESOURCES : EFI_SUCCESS;
}
void SecondDown() {
  gTrace += "-2";
}

// Declared in the reverse of their run order on purpose.
VORN_LIBRARY("second", 20, SecondUp, SecondDown);
VORN_LIBRARY("first", 10, FirstUp, FirstDown);

TEST(LibraryConstructors, RunInOrderAndUndoInReverse) {
  gTrace.clear();
  gFailSecond = false;
  ASSERT_EQ(RunLibraryConstructors(), EFI_SUCCESS);
  RunLibraryDestructors();
  EXPECT_EQ(gTrace, "+1+2-2-1");
}

TEST(LibraryConstructors, FailureUndoesOnlyThoseThatRan) {
  gTrace.clear();
  gFailSecond = true;
  EXPECT_EQ(RunLibraryConstructors(), EFI_OUT_OF_RESOURCES);
  EXPECT_EQ(gTrace, "+1+2-1");
  // Nothing is left to undo after a failed start.
  RunLibraryDestructors();
  EXPECT_EQ(gTrace, "+1+2-1");
}

}  // namespace
