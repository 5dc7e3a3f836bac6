// String helpers of the readers and the kept header text lines.
#include <cstring>
#include <string>

#include "base/text.h"
#include "test_support.h"

using namespace tarsel;

// Runs the string helpers over tables of inputs and expected results, with a trace per row so that
// a failure names its input. cutline and strwrem edit characters in place, so those tests work on
// a copy of the row's string and read it back through c_str(), which stops at the new terminator
// while the string's own size stays unchanged. The last test takes one text_list through cleaning,
// filling and refilling.
TEST(Strfind, LeftmostCaseSensitiveOccurrence) {
  struct row {
    const char* text;
    const char* find;
    int at;  // offset of the match, -1 for none
  } rows[] = {
      {"X1 a b .ENDS .END", ".END", 7},   // .ENDS is found first
      {"*[Pin] signal_name", "[Pin]", 1},
      {"abc", "abcd", -1},                 // longer than the text searched
      {"[Notes]", "[Notes]", 0},           // identical text
      {".end", ".END", -1},                // case-sensitive
      {"aab", "ab", 1},                    // restart after a partial match
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(std::string(r.text) + " / " + r.find);
    const char* p = strfind(r.text, r.find);
    // Both sides are const char pointers, so addresses are compared, not characters: for "aab" the
    // match must be text + 1.
    if (r.at < 0)
      EXPECT_EQ(p, nullptr);
    else
      EXPECT_EQ(p, r.text + r.at);
  }
}

TEST(Truncate, CutsToLengthEndingInNewline) {
  struct row {
    std::string in;
    std::size_t n;
    std::string out;
  } rows[] = {
      {std::string(49, 'a') + "\n", 41, std::string(40, 'a') + "\n"},
      {std::string(40, 'a') + "\n", 41, std::string(40, 'a') + "\n"},
      {std::string(41, 'a'), 41, std::string(41, 'a')},  // no newline added
      {"ab", 1, "\n"},
      {"", 5, ""},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.in + " to " + std::to_string(r.n));
    std::string buf = r.in;
    // The length counts the newline: 50 characters cut to 41 become 40 letters and a newline,
    // while 41 letters without one already fit.
    cutline(buf.data(), r.n);
    EXPECT_EQ(std::string(buf.c_str()), r.out);
  }
}

TEST(Strwrem, RemovesLeadingBlanksAndTabs) {
  struct row {
    std::string in, out;
  } rows[] = {
      {"\t  1.5\n", "1.5\n"},
      {"   ", ""},
      {"a b ", "a b "},
      {" \t \tx\t", "x\t"},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.in);
    std::string buf = r.in;
    strwrem(buf.data());
    EXPECT_EQ(std::string(buf.c_str()), r.out);
  }
}

TEST(TextList, KeepsFirst81CharactersInOrderAndCleans) {
  text_list list;
  textclean(list);  // an empty list stays empty
  EXPECT_TRUE(list.empty());
  std::string hundred(100, 'x');
  textpush(hundred.c_str(), list);
  textpush("second\n", list);
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0], std::string(81, 'x'));
  EXPECT_EQ(list[1], "second\n");
  textclean(list);
  EXPECT_TRUE(list.empty());
  // A push after cleaning must land at index 0, with nothing left of the earlier entries.
  textpush("again\n", list);
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0], "again\n");
}
