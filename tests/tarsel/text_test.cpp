// String helpers of the readers.
#include <cstring>

#include "tarsel/text.h"
#include "test_support.h"

TEST(Strfind, FindsLeftmostOccurrence) {
  const char* line = "X1 a b .ENDS .END";
  EXPECT_EQ(strfind(line, ".END"), line + 7);
  EXPECT_EQ(strfind("abc", "abcd"), nullptr);
}
