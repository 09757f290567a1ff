// The firmware's C library, built for Linux under the names vl_<name>, checked against glibc where the standard
// fixes the answer, and on its own where it makes promises of its own (alignment, failure handling).
#include <gtest/gtest.h>
#include <sanitizer/asan_interface.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <random>
#include <string>
#include <vector>

extern "C" {
// The prefix lets the library and glibc live in one program, so a test can call both on the same
// input and compare the answers.
void *vl_memcpy(void *, const void *, size_t);
void *vl_memmove(void *, const void *, size_t);
void *vl_memset(void *, int, size_t);
int vl_memcmp(const void *, const void *, size_t);
void *vl_memchr(const void *, int, size_t);
size_t vl_strlen(const char *);
int vl_strcmp(const char *, const char *);
int vl_strncmp(const char *, const char *, size_t);
char *vl_strncpy(char *, const char *, size_t);
char *vl_strncat(char *, const char *, size_t);
char *vl_strchr(const char *, int);
char *vl_strrchr(const char *, int);
char *vl_strstr(const char *, const char *);
size_t vl_strspn(const char *, const char *);
size_t vl_strcspn(const char *, const char *);
long vl_strtol(const char *, char **, int);
unsigned long vl_strtoul(const char *, char **, int);
long long vl_strtoll(const char *, char **, int);
unsigned long long vl_strtoull(const char *, char **, int);
// The library keeps its own error number apart from glibc's errno. The conversion tests clear it
// before the calls whose error they check, then compare it with errno or EINVAL.
extern int vl_errno;
int vl_snprintf(char *, size_t, const char *, ...);
void vl_qsort(void *, size_t, size_t, int (*)(const void *, const void *));
void *vl_bsearch(const void *, const void *, size_t, size_t, int (*)(const void *, const void *));
void *vl_malloc(size_t);
void *vl_calloc(size_t, size_t);
void *vl_realloc(void *, size_t);
void vl_free(void *);
// Being an array type, it decays to a pointer when passed, so vl_setjmp fills the caller's own
// buffer and vl_longjmp reads the same one.
typedef unsigned long long vl_jmp_buf[8];
// The attribute tells the compiler that the call can return a second time. Under a name other than
// setjmp it would not know this and could reuse stack slots or registers that the second return
// still needs.
__attribute__((returns_twice)) int vl_setjmp(vl_jmp_buf);
__attribute__((returns_twice)) int vl__setjmp(vl_jmp_buf);
[[noreturn]] void vl_longjmp(vl_jmp_buf, int);
int vl_isalnum(int), vl_isalpha(int), vl_isblank(int), vl_iscntrl(int), vl_isdigit(int), vl_isgraph(int);
int vl_islower(int), vl_isprint(int), vl_ispunct(int), vl_isspace(int), vl_isupper(int), vl_isxdigit(int);
int vl_tolower(int), vl_toupper(int);
double vl_sqrt(double), vl_fabs(double), vl_floor(double), vl_ceil(double), vl_trunc(double), vl_round(double);
double vl_fmod(double, double), vl_sin(double), vl_cos(double), vl_tan(double), vl_atan(double);
double vl_atan2(double, double), vl_exp(double), vl_log(double), vl_pow(double, double);
double vl_frexp(double, int *), vl_ldexp(double, int), vl_modf(double, double *);
long vl_lround(double);
float vl_sqrtf(float), vl_floorf(float), vl_ceilf(float), vl_roundf(float), vl_fmodf(float, float);
float vl_sinf(float), vl_cosf(float), vl_atan2f(float, float), vl_expf(float), vl_logf(float), vl_powf(float, float);
}

// The runtime's pool, over glibc, with a switch that makes the next allocations fail.
namespace {
// Number of coming VornPoolAllocate calls that return null. Each refused call takes one off, so a
// test sets 1 to fail a single allocation and the pool works again afterwards.
int gFailAllocations = 0;
// Pool blocks handed out and not yet freed. The heap tests expect 0 at their end, so a leak leaves
// it above 0, and one free too many wraps it to a huge value.
size_t gLiveBlocks = 0;
}  // namespace

// Asks malloc for 8 bytes more than wanted, stores malloc's own address in them and returns the
// place just after. With a block at 0x1000 the caller gets 0x1008, and VornPoolFree finds 0x1000
// in the 8 bytes before it.
extern "C" void *VornPoolAllocate(size_t size) {
  if (gFailAllocations > 0) {
    --gFailAllocations;
    return nullptr;
  }
  // The firmware's pool aligns to 8 only; this pool does the same, so the library's own alignment is what shows.
  auto *block = static_cast<unsigned char *>(std::malloc(size + 8));
  // Leaves before the count goes up, so gLiveBlocks covers just the blocks a caller really
  // received.
  if (block == nullptr) return nullptr;
  ++gLiveBlocks;
  // glibc's blocks are 16-byte aligned, so this hands out the 8-but-not-16 case every time.
  std::memcpy(block, &block, sizeof(block));
  return block + 8;
}

// Accepts null or a pointer exactly as VornPoolAllocate returned it. The 8 bytes before it are
// read as malloc's address, so a pointer moved forward for alignment has to be moved back before
// it comes here.
extern "C" void VornPoolFree(void *pointer) {
  if (pointer == nullptr) return;
  unsigned char *block;
  std::memcpy(&block, static_cast<unsigned char *>(pointer) - 8, sizeof(block));
  --gLiveBlocks;
  std::free(block);
}

extern "C" [[noreturn]] void VornAbort(const char *why) {
  std::fprintf(stderr, "VornAbort: %s\n", why);
  std::abort();
}

namespace {

constexpr double kInf = HUGE_VAL;
// const where kInf is constexpr, because std::nan is an ordinary function call that cannot be used
// in a constant expression.
const double kNan = std::nan("");

// The vectors are compared whole, so a byte written outside the range shows up against the 0xEE
// fill. Offsets 0 to 8 go through every position in an 8-byte word, and the source starts at 3 so
// that the two sides are mostly aligned differently. The furthest byte a move can touch is below 8
// + 13 + 70 = 91, well inside the 160.
TEST(LibcMemory, CopyFillAndMoveMatchAtEveryLengthAndOffset) {
  std::vector<unsigned char> source(160), expected(160), actual(160);
  // 37 is odd, so the values (11, 48, 85, ...) do not repeat within 256 bytes, and a byte copied
  // from the wrong place differs from the right one.
  for (size_t i = 0; i < source.size(); ++i) source[i] = static_cast<unsigned char>(i * 37 + 11);
  for (size_t length = 0; length <= 70; ++length) {
    for (size_t offset = 0; offset < 9; ++offset) {
      expected.assign(160, 0xEE);
      actual.assign(160, 0xEE);
      std::memcpy(expected.data() + offset, source.data() + 3, length);
      EXPECT_EQ(vl_memcpy(actual.data() + offset, source.data() + 3, length), actual.data() + offset);
      ASSERT_EQ(actual, expected) << "memcpy length " << length << " offset " << offset;

      std::memset(expected.data() + offset, 0xA5, length);
      vl_memset(actual.data() + offset, 0x1A5, length);  // only the low byte counts
      ASSERT_EQ(actual, expected) << "memset length " << length << " offset " << offset;

      // Overlapping moves in both directions, by distances below and above a word.
      for (size_t distance : {1, 7, 8, 13}) {
        std::vector<unsigned char> forward = source, reference = source;
        std::memmove(reference.data() + offset, reference.data() + offset + distance, length);
        vl_memmove(forward.data() + offset, forward.data() + offset + distance, length);
        ASSERT_EQ(forward, reference) << "memmove down, length " << length << " distance " << distance;
        std::vector<unsigned char> backward = source;
        reference = source;
        std::memmove(reference.data() + offset + distance, reference.data() + offset, length);
        // The destination lies above the source, so a copy from the low end would overwrite bytes
        // before reading them: moving "abc" up by 1 that way gives "aaa". Moving down has the
        // opposite need.
        vl_memmove(backward.data() + offset + distance, backward.data() + offset, length);
        ASSERT_EQ(backward, reference) << "memmove up, length " << length << " distance " << distance;
      }
    }
  }
}

// The standard fixes only the sign of a comparison result, not its size, so both libraries'
// results are reduced to -1, 0 or 1 before they are compared.
int Sign(long value) {
  return (value > 0) - (value < 0);
}

TEST(LibcStrings, ComparisonsAndSearchesMatchGlibc) {
  struct Pair {
    const char *a, *b;
  };
  // "\xff" against "a" shows that characters compare as unsigned: as a signed char 0xff would be
  // -1 and sort first. "aaab" with "aab" makes the search fail on the third character at position
  // 0 and then match at 1, so it must not skip ahead after a partial match.
  const Pair pairs[] = {{"", ""},      {"a", ""},        {"abc", "abd"},           {"abc", "ab"},
                        {"\xff", "a"}, {"same", "same"}, {"hello world", "world"}, {"aaab", "aab"},
                        {"abc", "c"},  {"abcabc", "cab"}};
  for (const Pair &p : pairs) {
    SCOPED_TRACE(std::string(p.a) + " | " + p.b);
    EXPECT_EQ(Sign(vl_strcmp(p.a, p.b)), Sign(std::strcmp(p.a, p.b)));
    EXPECT_EQ(Sign(vl_strncmp(p.a, p.b, 2)), Sign(std::strncmp(p.a, p.b, 2)));
    // Takes in the terminator of the shorter string and stays inside both. For "abc" and "ab" n is
    // 3, and the difference is 'c' against the zero.
    const size_t n = std::min(std::strlen(p.a), std::strlen(p.b)) + 1;
    EXPECT_EQ(Sign(vl_memcmp(p.a, p.b, n)), Sign(std::memcmp(p.a, p.b, n)));
    EXPECT_EQ(vl_strlen(p.a), std::strlen(p.a));
    EXPECT_EQ(vl_strstr(p.a, p.b), std::strstr(p.a, p.b));
    EXPECT_EQ(vl_strspn(p.a, p.b), std::strspn(p.a, p.b));
    EXPECT_EQ(vl_strcspn(p.a, p.b), std::strcspn(p.a, p.b));
    // Searching for '\0' has to give the terminator's address in the str functions, while memchr
    // stops before it and finds nothing. 0x161 has to be cut down to its low byte, 0x61, which is
    // 'a'.
    for (int c : std::initializer_list<int>{'a', 'c', 'o', '\0', 0xff, 0x161}) {
      EXPECT_EQ(vl_strchr(p.a, c), std::strchr(p.a, c)) << c;
      EXPECT_EQ(vl_strrchr(p.a, c), std::strrchr(p.a, c)) << c;
      EXPECT_EQ(vl_memchr(p.a, c, std::strlen(p.a)), std::memchr(p.a, c, std::strlen(p.a))) << c;
    }
  }
}

TEST(LibcStrings, BoundedCopiesPadAndTerminateAsTheStandardSays) {
  char buffer[8];
  std::memset(buffer, 'x', sizeof(buffer));
  vl_strncpy(buffer, "ab", 6);
  // Two letters and four zeros fill the bound of 6, and the last two bytes keep their 'x'. memcmp
  // is used because a string comparison would stop at the first zero and see neither the padding
  // nor the 'x'.
  EXPECT_EQ(0, std::memcmp(buffer, "ab\0\0\0\0xx", 8));
  vl_strncpy(buffer, "abcdefgh", 4);  // no terminator when the source is as long as the bound
  EXPECT_EQ(0, std::memcmp(buffer, "abcd\0\0xx", 8));
  std::strcpy(buffer, "ab");
  vl_strncat(buffer, "cdefgh", 3);
  EXPECT_STREQ(buffer, "abcde");
}

// -1 is EOF, the one value outside 0 to 255 these functions must accept. The class tests promise
// only zero or nonzero, so just that is compared, while tolower and toupper must give the exact
// value.
TEST(LibcCtype, EveryCharacterAndEofClassifyAsInTheCLocale) {
  for (int c = -1; c < 256; ++c) {
    SCOPED_TRACE(c);
    EXPECT_EQ(vl_isalnum(c) != 0, std::isalnum(c) != 0);
    EXPECT_EQ(vl_isalpha(c) != 0, std::isalpha(c) != 0);
    EXPECT_EQ(vl_isblank(c) != 0, std::isblank(c) != 0);
    EXPECT_EQ(vl_iscntrl(c) != 0, std::iscntrl(c) != 0);
    EXPECT_EQ(vl_isdigit(c) != 0, std::isdigit(c) != 0);
    EXPECT_EQ(vl_isgraph(c) != 0, std::isgraph(c) != 0);
    EXPECT_EQ(vl_islower(c) != 0, std::islower(c) != 0);
    EXPECT_EQ(vl_isprint(c) != 0, std::isprint(c) != 0);
    EXPECT_EQ(vl_ispunct(c) != 0, std::ispunct(c) != 0);
    EXPECT_EQ(vl_isspace(c) != 0, std::isspace(c) != 0);
    EXPECT_EQ(vl_isupper(c) != 0, std::isupper(c) != 0);
    EXPECT_EQ(vl_isxdigit(c) != 0, std::isxdigit(c) != 0);
    EXPECT_EQ(vl_tolower(c), std::tolower(c));
    EXPECT_EQ(vl_toupper(c), std::toupper(c));
  }
}

TEST(LibcConversions, StrtoFamilyMatchesGlibcInValueEndAndErrno) {
  struct Case {
    const char *text;
    int base;
  };
  // Some cases turn on the end pointer: "0x" in base 16 converts the 0 and stops at the x, and
  // "08" in base 0 is octal and stops at the 8. Others sit at the limits: 9223372036854775808 is
  // too big for strtol but fits strtoull, and "-1" is no error for strtoull, which returns the
  // largest value. "Zz" in base 36 is 35 * 36 + 35 = 1295.
  const Case cases[] = {
      {"0", 10},
      {"  42xyz", 10},
      {"-17", 10},
      {"+8", 0},
      {"0x1F", 0},
      {"0X1f", 16},
      {"0x", 16},
      {"0xg", 0},
      {"017", 0},
      {"08", 0},
      {"z", 36},
      {"Zz", 36},
      {"101", 2},
      {"", 10},
      {"   ", 10},
      {"-", 10},
      {"+-1", 10},
      {"\t\n 9", 10},
      {"9223372036854775807", 10},
      {"9223372036854775808", 10},
      {"-9223372036854775808", 10},
      {"-9223372036854775809", 10},
      {"18446744073709551615", 10},
      {"18446744073709551616", 10},
      {"-1", 10},
      {"-18446744073709551615", 10},
      {"99999999999999999999999", 16},
      {"7fffffffffffffff", 16},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string("\"") + c.text + "\" base " + std::to_string(c.base));
    char *end_ours = nullptr, *end_glibc = nullptr;
    // A successful conversion does not reset the error number, so without clearing both an ERANGE
    // from an earlier case would still be there.
    vl_errno = 0;
    errno = 0;
    EXPECT_EQ(vl_strtol(c.text, &end_ours, c.base), std::strtol(c.text, &end_glibc, c.base));
    EXPECT_EQ(end_ours, end_glibc);
    EXPECT_EQ(vl_errno, errno);
    vl_errno = 0;
    errno = 0;
    EXPECT_EQ(vl_strtoull(c.text, &end_ours, c.base), std::strtoull(c.text, &end_glibc, c.base));
    EXPECT_EQ(end_ours, end_glibc);
    EXPECT_EQ(vl_errno, errno);
    EXPECT_EQ(vl_strtoll(c.text, nullptr, c.base), std::strtoll(c.text, nullptr, c.base));
    EXPECT_EQ(vl_strtoul(c.text, nullptr, c.base), std::strtoul(c.text, nullptr, c.base));
  }
}

// glibc leaves the end pointer alone for a base outside 2..36; ours points it at the text, as for no number.
TEST(LibcConversions, ABaseOutsideTheRangeConvertsNothing) {
  const char *text = "12";
  // One below the smallest base, one above the largest, and a negative one. 0 is not here because
  // it is valid and means that the prefix picks the base.
  for (int base : {1, 37, -1}) {
    char *end = nullptr;
    vl_errno = 0;
    EXPECT_EQ(vl_strtol(text, &end, base), 0) << base;
    EXPECT_EQ(end, text);
    EXPECT_EQ(vl_errno, EINVAL);
  }
}

// vl_snprintf and glibc's snprintf with the same format and one argument of type T.
template <typename T>
void ExpectSameFormatting(const char *format, T value) {
  char ours[64], glibc[64];
  // T sets what travels through the variable arguments: a char is promoted to int and a string
  // literal arrives as a pointer. The length is compared as well as the text, since it is a result
  // of its own that the buffer does not show.
  const int length_ours = vl_snprintf(ours, sizeof(ours), format, value);
  const int length_glibc = std::snprintf(glibc, sizeof(glibc), format, value);
  EXPECT_EQ(length_ours, length_glibc) << format;
  EXPECT_STREQ(ours, glibc) << format;
}

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat"
#pragma GCC diagnostic ignored "-Wformat-extra-args"
TEST(LibcFormatting, IntegerStringAndPointerConversionsMatchGlibc) {
  // INT32_MIN is the value whose magnitude does not fit in an int, so plain negation would
  // overflow. With "%.0d" the value 0 prints no digits at all, and "%05d" puts the sign before the
  // zeros: -7 becomes -0007.
  for (const char *format : {"%d", "%5d", "%-5d|", "%05d", "%+d", "% d", "%.3d", "%8.3d", "%-+8.3d|", "%.0d", "%i"}) {
    for (int value : {0, 7, -7, 12345, INT32_MIN, INT32_MAX}) ExpectSameFormatting(format, value);
  }
  for (const char *format : {"%u", "%x", "%X", "%#x", "%#X", "%o", "%#o", "%#.3o", "%08x", "%#08x", "%.0x", "%#.0o"}) {
    for (unsigned value : {0u, 1u, 255u, 0xDEADBEEFu, UINT32_MAX}) ExpectSameFormatting(format, value);
  }
  // On 64-bit Linux all these length modifiers stand for 8-byte types, so one long long argument
  // suits each of them.
  for (const char *format : {"%ld", "%lld", "%lx", "%llu", "%zu", "%jd", "%td"}) {
    for (long long value : std::initializer_list<long long>{0, -1, INT64_MIN, INT64_MAX})
      ExpectSameFormatting(format, value);
  }
  ExpectSameFormatting("%hhd", 300);
  ExpectSameFormatting("%hu", 70000);
  for (const char *format : {"%s", "%10s|", "%-10s|", "%.2s", "%5.1s|"}) ExpectSameFormatting(format, "setup");
  for (const char *format : {"[%c]", "[%3c]", "[%-3c]"}) ExpectSameFormatting(format, 'Q');
  ExpectSameFormatting("%p", reinterpret_cast<void *>(0x1234abcd));
  ExpectSameFormatting("100%% %d", 5);
  char ours[32], glibc[32];
  // Each star takes an int from the arguments ahead of the value it applies to: width 6 for 42,
  // width 4 for 7, precision 2 for "abc". The text is "    42|7   |ab", 14 characters.
  EXPECT_EQ(vl_snprintf(ours, sizeof(ours), "%*d|%-*d|%.*s", 6, 42, 4, 7, 2, "abc"),
            std::snprintf(glibc, sizeof(glibc), "%*d|%-*d|%.*s", 6, 42, 4, 7, 2, "abc"));
  EXPECT_STREQ(ours, glibc);
}

TEST(LibcFormatting, TruncatesButReportsTheFullLength) {
  char buffer[8];
  std::memset(buffer, 'x', sizeof(buffer));
  // The full text "abcdef-42" has 9 characters. A size of 5 leaves room for four and the
  // terminator, and the byte after them must stay 'x'.
  EXPECT_EQ(vl_snprintf(buffer, 5, "%s-%d", "abcdef", 42), 9);
  EXPECT_STREQ(buffer, "abcd");
  EXPECT_EQ(buffer[5], 'x');
  EXPECT_EQ(vl_snprintf(nullptr, 0, "%d", 12345), 5);
  int count = 0;
  // %n stores the 2 characters produced so far and prints nothing itself, so the total is 4.
  EXPECT_EQ(vl_snprintf(buffer, sizeof(buffer), "ab%ncd", &count), 4);
  EXPECT_EQ(count, 2);
}

TEST(LibcFormatting, FloatingPointIsShownAsWrittenAndLaterArgumentsStayInLine) {
  char buffer[64];
  // The two doubles are printed as their own conversion text but still have to be taken from the
  // argument list. If they were not consumed as doubles, the %s and the last %d could pick up the
  // wrong arguments.
  vl_snprintf(buffer, sizeof(buffer), "%d %.2f %s %e %d", 1, 2.5, "x", 3.5, 4);
  EXPECT_STREQ(buffer, "1 %.2f x %e 4");
}
#pragma GCC diagnostic pop

// Compares instead of subtracting, because the random pattern covers the whole int range and a
// difference such as INT32_MIN - 1 would overflow.
int CompareInts(const void *a, const void *b) {
  const int x = *static_cast<const int *>(a), y = *static_cast<const int *>(b);
  return (x > y) - (x < y);
}

// 24 bytes, so an exchange takes several word moves. The test derives the payload from the key,
// which makes a record put together from two others visible.
struct Record {
  uint32_t key;
  char payload[20];
};

int CompareRecords(const void *a, const void *b) {
  const uint32_t x = static_cast<const Record *>(a)->key, y = static_cast<const Record *>(b)->key;
  return (x > y) - (x < y);
}

// The fixed seed gives the same input on every run. A count of 0 matters because an empty vector
// may hand over a null pointer, which the sort must not touch.
TEST(LibcSorting, QsortSortsAnyInputAndBsearchFindsEachKey) {
  std::mt19937 random(7);
  for (size_t count : {0, 1, 2, 3, 10, 100, 1000}) {
    for (int pattern = 0; pattern < 4; ++pattern) {
      std::vector<int> values(count);
      for (size_t i = 0; i < count; ++i) {
        switch (pattern) {
          case 0:
            values[i] = static_cast<int>(random() % 50);
            break;  // many duplicates
          case 1:
            values[i] = static_cast<int>(i);
            break;  // sorted
          case 2:
            values[i] = static_cast<int>(count - i);
            break;  // reversed
          default:
            values[i] = static_cast<int>(random());
            break;
        }
      }
      std::vector<int> expected = values;
      std::sort(expected.begin(), expected.end());
      vl_qsort(values.data(), values.size(), sizeof(int), CompareInts);
      ASSERT_EQ(values, expected) << "count " << count << " pattern " << pattern;
    }
  }
  // Elements wider than a word move whole.
  std::vector<Record> records(300);
  for (size_t i = 0; i < records.size(); ++i) {
    // 1009 is prime and there are fewer records than that, so the keys are all different (0, 856,
    // 703, ...) and not in order. A search can therefore match only one record.
    records[i].key = static_cast<uint32_t>((i * 7919) % 1009);
    std::snprintf(records[i].payload, sizeof(records[i].payload), "item %u", records[i].key);
  }
  vl_qsort(records.data(), records.size(), sizeof(Record), CompareRecords);
  for (size_t i = 0; i < records.size(); ++i) {
    if (i > 0) {
      ASSERT_LE(records[i - 1].key, records[i].key);
    }
    ASSERT_EQ(std::string("item ") + std::to_string(records[i].key), records[i].payload);
    const Record *found = static_cast<const Record *>(
        vl_bsearch(&records[i], records.data(), records.size(), sizeof(Record), CompareRecords));
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->key, records[i].key);
  }
  // The keys stay below 1009, so 5000 sends the search past the upper end of the array, where it
  // must stop with null.
  const Record missing{5000, ""};
  EXPECT_EQ(vl_bsearch(&missing, records.data(), records.size(), sizeof(Record), CompareRecords), nullptr);
}

TEST(LibcHeap, BlocksAreAlignedAndResizesKeepTheirContents) {
  std::vector<void *> blocks;
  for (size_t size : {0, 1, 7, 16, 33, 1000}) {
    // The pool returns addresses that are 8 past a multiple of 16, so a block passed on unchanged
    // would fail the alignment check below. Size 0 must also give a block that is not null.
    void *block = vl_malloc(size);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % 16, 0u) << size;
    blocks.push_back(block);
  }
  for (void *block : blocks) vl_free(block);
  vl_free(nullptr);

  auto *bytes = static_cast<unsigned char *>(vl_calloc(10, 10));
  ASSERT_NE(bytes, nullptr);
  for (int i = 0; i < 100; ++i) ASSERT_EQ(bytes[i], 0);
  // Every byte gets its own value, so after growing to 1000 and shrinking to 10 a lost or shifted
  // byte is noticed.
  for (int i = 0; i < 100; ++i) bytes[i] = static_cast<unsigned char>(i);
  bytes = static_cast<unsigned char *>(vl_realloc(bytes, 1000));
  ASSERT_NE(bytes, nullptr);
  for (int i = 0; i < 100; ++i) ASSERT_EQ(bytes[i], i);
  bytes = static_cast<unsigned char *>(vl_realloc(bytes, 10));
  ASSERT_NE(bytes, nullptr);
  for (int i = 0; i < 10; ++i) ASSERT_EQ(bytes[i], i);
  // Size 0 gives a block of its own, not a null that a caller would take for failure and free again.
  void *empty = vl_realloc(bytes, 0);
  EXPECT_NE(empty, nullptr);
  vl_free(empty);
  EXPECT_EQ(gLiveBlocks, 0u);
}

TEST(LibcHeap, FailuresReturnNullAndLoseNothing) {
  // Any bookkeeping added to such a size would wrap round to a small number, and a tiny block
  // would pass for a huge one. The library has to refuse the request instead.
  EXPECT_EQ(vl_malloc(SIZE_MAX), nullptr);
  EXPECT_EQ(vl_malloc(SIZE_MAX - 8), nullptr);
  EXPECT_EQ(vl_calloc(SIZE_MAX / 2, 3), nullptr);  // the product overflows
  auto *block = static_cast<char *>(vl_malloc(8));
  ASSERT_NE(block, nullptr);
  std::strcpy(block, "kept");
  // Growing to 4096 must ask the pool for a new block, and that request fails. A realloc that
  // released the old block first would lose the contents, so the caller still owns the block and
  // frees it at the end.
  gFailAllocations = 1;
  EXPECT_EQ(vl_realloc(block, 4096), nullptr);
  EXPECT_STREQ(block, "kept");  // the old block stays valid and unchanged
  gFailAllocations = 1;
  EXPECT_EQ(vl_malloc(1), nullptr);
  vl_free(block);
  EXPECT_EQ(gLiveBlocks, 0u);
}

// Deep enough that the jump crosses frames with saved registers of their own.
[[noreturn]] __attribute__((noinline)) void JumpFrom(vl_jmp_buf *target, int depth, int value) {
  volatile int frame[16];
  for (int i = 0; i < 16; ++i) frame[i] = depth * i;
  // Calls itself down to depth 0, so the frames of all the outer calls are live when the jump is
  // made. Adding and subtracting frame[1] leaves value as it is but reads the volatile array.
  if (depth > 0) JumpFrom(target, depth - 1, value + frame[1] - frame[1]);
  __asan_handle_no_return();  // the jump skips frames that ASan would otherwise still think live
  vl_longjmp(*target, value);
}

// Returns what setjmp returned the second time, after a jump with `value` from five frames down.
__attribute__((noinline)) int JumpBackWith(int value, volatile int *local) {
  vl_jmp_buf target;
  // Runs once but returns twice: first with 0, which leads into the jump, then with the jump's
  // value, which is returned. The buffer belongs to this frame, which must still be active when
  // vl_longjmp uses it.
  const int result = vl_setjmp(target);
  if (result == 0) {
    *local = 6;
    JumpFrom(&target, 5, value);
  }
  return result;
}

TEST(LibcJumps, LongjmpReturnsToSetjmpWithTheValueAndNeverZero) {
  for (int value : {1, 42, -3, 0}) {
    volatile int local = 5;
    // A jump with 0 must arrive as 1, or the code after setjmp would take it for the first return
    // and jump again without end.
    EXPECT_EQ(JumpBackWith(value, &local), value == 0 ? 1 : value);
    // The 6 was written after setjmp and before the jump, so it has to survive. The variable is
    // volatile so that it is kept in memory and not in a register the jump restores.
    EXPECT_EQ(local, 6);
  }
  vl_jmp_buf other;
  // The 9 comes back as the second result, so the condition is false and the test ends.
  if (vl__setjmp(other) == 0) vl_longjmp(other, 9);  // the second name is the same entry
}

// Units in the last place between two doubles of the same sign.
int64_t UlpDistance(double a, double b) {
  // For doubles of one sign the bit patterns, read as integers, follow the order of magnitude, and
  // neighbouring values differ by 1. The difference is therefore the number of steps between them.
  int64_t x, y;
  std::memcpy(&x, &a, sizeof(x));
  std::memcpy(&y, &b, sizeof(y));
  // Across the sign the patterns lie far apart, although 0.0 and -0.0 are equal and count as
  // distance 0. Other mixed pairs get the largest distance, which exceeds every limit used here.
  if ((x < 0) != (y < 0)) return a == b ? 0 : INT64_MAX;
  return x > y ? x - y : y - x;
}

void ExpectClose(double ours, double glibc, int64_t ulps, const char *what, double x) {
  if (std::isnan(glibc)) {
    EXPECT_TRUE(std::isnan(ours)) << what << "(" << x << ")";
  } else if (std::fabs(glibc) < 1e-300 || std::isinf(glibc)) {
    EXPECT_EQ(ours, glibc) << what << "(" << x << ")";
  } else {
    EXPECT_LE(UlpDistance(ours, glibc), ulps) << what << "(" << x << ") = " << ours << ", glibc " << glibc;
  }
}

TEST(LibcMath, RoundingFunctionsAreExact) {
  // 0.49999999999999994 is the double just below 0.5: adding 0.5 and cutting off the fraction
  // would wrongly give 1. 4503599627370495.5 is the largest double that still has a fraction, and
  // 1e-310 is subnormal.
  const double values[] = {0.0,
                           -0.0,
                           0.5,
                           -0.5,
                           1.5,
                           -1.5,
                           2.5,
                           -2.5,
                           0.49999999999999994,
                           -0.49999999999999994,
                           1e-310,
                           -1e-310,
                           123456.789,
                           -123456.789,
                           4503599627370495.5,
                           9007199254740993.0,
                           1e300,
                           -1e300,
                           kInf,
                           -kInf,
                           kNan};
  for (double x : values) {
    SCOPED_TRACE(x);
    // Equality alone would accept 0.0 for -0.0, so the sign bit is compared too: ceil(-0.5) must
    // be -0.0. Two NaNs count as the same.
    auto same = [](double a, double b) {
      return (std::isnan(a) && std::isnan(b)) || (a == b && std::signbit(a) == std::signbit(b));
    };
    EXPECT_TRUE(same(vl_floor(x), std::floor(x))) << vl_floor(x);
    EXPECT_TRUE(same(vl_ceil(x), std::ceil(x))) << vl_ceil(x);
    EXPECT_TRUE(same(vl_trunc(x), std::trunc(x))) << vl_trunc(x);
    EXPECT_TRUE(same(vl_round(x), std::round(x))) << vl_round(x);
    EXPECT_TRUE(same(vl_fabs(x), std::fabs(x)));
    EXPECT_TRUE(same(vl_sqrt(x), std::sqrt(x)));
    double ours_integral, glibc_integral;
    EXPECT_TRUE(same(vl_modf(x, &ours_integral), std::modf(x, &glibc_integral)));
    EXPECT_TRUE(same(ours_integral, glibc_integral));
    int ours_exponent, glibc_exponent;
    EXPECT_TRUE(same(vl_frexp(x, &ours_exponent), std::frexp(x, &glibc_exponent)));
    // For infinities and NaN the standard leaves the exponent from frexp unspecified, so there is
    // nothing to compare.
    if (std::isfinite(x)) {
      EXPECT_EQ(ours_exponent, glibc_exponent);
    }
    EXPECT_TRUE(same(vl_floorf(static_cast<float>(x)), std::floor(static_cast<float>(x))));
    EXPECT_TRUE(same(vl_ceilf(static_cast<float>(x)), std::ceil(static_cast<float>(x))));
    EXPECT_TRUE(same(vl_roundf(static_cast<float>(x)), std::round(static_cast<float>(x))));
    // lround has a defined result only when the value fits in a long, and 1e18 lies below that
    // limit of about 9.2e18.
    if (std::isfinite(x) && std::fabs(x) < 1e18) {
      EXPECT_EQ(vl_lround(x), std::lround(x));
    }
  }
  // The remainder can be represented exactly, so no tolerance is allowed, even for 1e300 mod
  // 1e-300. Its sign follows x: -5.5 mod -3.0 is -2.5. A divisor of 0 gives NaN, and an infinite
  // one returns x.
  for (double y : std::initializer_list<double>{1.0, -3.0, 0.1, 1e-300, 7e22, kInf, 0.0}) {
    for (double x : std::initializer_list<double>{0.0, 5.5, -5.5, 1e300, 7e22, 0.3}) {
      SCOPED_TRACE(std::to_string(x) + " mod " + std::to_string(y));
      const double glibc = std::fmod(x, y);
      const double ours = vl_fmod(x, y);
      if (std::isnan(glibc)) {
        EXPECT_TRUE(std::isnan(ours));
      } else {
        EXPECT_EQ(ours, glibc);
        EXPECT_EQ(std::signbit(ours), std::signbit(glibc));
      }
    }
  }
  EXPECT_EQ(vl_fmodf(7.5f, 2.0f), 1.5f);
  EXPECT_EQ(vl_ldexp(0.75, 4), 12.0);
  // 2 to the -1074 is the smallest subnormal double, and the next line's 2 to the 1024 is the
  // first power of two too large, which must become infinity.
  EXPECT_EQ(vl_ldexp(1.0, -1074), 4.9406564584124654e-324);
  EXPECT_EQ(vl_ldexp(1.0, 1024), kInf);
  EXPECT_EQ(vl_sqrtf(2.0f), std::sqrt(2.0f));
}

TEST(LibcMath, TranscendentalFunctionsAgreeWithGlibcToAFewUlps) {
  const double angles[] = {0.0, -0.0, 1e-10, 0.1,  0.5,   1.0,    -1.0,     M_PI / 6, M_PI / 4, M_PI / 3,
                           2.0, 3.0,  -3.0,  10.0, 100.0, 1000.5, 123456.0, kInf,     kNan};
  for (double x : angles) {
    // Near multiples of pi the x87 unit's own pi shows; graphics never asks that closely.
    ExpectClose(vl_sin(x), std::sin(x), 4, "sin", x);
    ExpectClose(vl_cos(x), std::cos(x), 4, "cos", x);
    ExpectClose(vl_tan(x), std::tan(x), 4, "tan", x);
    ExpectClose(vl_atan(x), std::atan(x), 2, "atan", x);
    ExpectClose(static_cast<double>(vl_sinf(static_cast<float>(x))),
                static_cast<double>(std::sin(static_cast<float>(x))), 1, "sinf", x);
    // Both results are floats widened to double, where neighbouring normal floats are 2^29 steps
    // apart. A limit of 1 therefore asks for the same float.
    ExpectClose(static_cast<double>(vl_cosf(static_cast<float>(x))),
                static_cast<double>(std::cos(static_cast<float>(x))), 1, "cosf", x);
  }
  // The true result is about 1.2e-16. So close to zero a tiny absolute error is a great many
  // steps, so an absolute bound is used instead.
  EXPECT_LE(std::fabs(vl_sin(M_PI)), 1e-15);
  for (double y : std::initializer_list<double>{0.0, -0.0, 1.0, -1.0, 2.5, kInf, -kInf}) {
    for (double x : std::initializer_list<double>{0.0, -0.0, 1.0, -1.0, 0.3, kInf, -kInf}) {
      ExpectClose(vl_atan2(y, x), std::atan2(y, x), 2, "atan2 over x", x);
      // ExpectClose treats both zeros as equal, but atan2(-0.0, 1.0) must be -0.0, so the sign is
      // checked apart.
      EXPECT_EQ(std::signbit(vl_atan2(y, x)), std::signbit(std::atan2(y, x))) << y << "," << x;
    }
  }
  EXPECT_EQ(vl_atan2f(1.0f, 1.0f), std::atan2(1.0f, 1.0f));
  // The values stand on both sides of the limits: 709.7 is still finite and 710 overflows to
  // infinity, while -745 gives the smallest subnormal and -746 gives 0.
  for (double x : std::initializer_list<double>{0.0,   -0.0,  1e-12, 0.5,    1.0,    -1.0, 2.0, 10.0, -10.0, 88.7,
                                                700.0, 709.7, 710.0, -745.0, -746.0, -1e5, 1e5, kInf, -kInf, kNan}) {
    ExpectClose(vl_exp(x), std::exp(x), 2, "exp", x);
    ExpectClose(static_cast<double>(vl_expf(static_cast<float>(x))),
                static_cast<double>(std::exp(static_cast<float>(x))), 1, "expf", x);
  }
  for (double x : std::initializer_list<double>{0.0, -0.0, -1.0, 1e-310, 1e-5, 0.5, 1.0, 2.0, 2.718281828459045, 10.0,
                                                1e300, kInf, kNan}) {
    ExpectClose(vl_log(x), std::log(x), 2, "log", x);
    ExpectClose(static_cast<double>(vl_logf(static_cast<float>(x))),
                static_cast<double>(std::log(static_cast<float>(x))), 1, "logf", x);
  }
}

TEST(LibcMath, PowFollowsTheStandardsSpecialCasesAndIsAccurateElsewhere) {
  // The grid brings the special cases together: anything to the power 0 is 1, even NaN, and so is
  // 1 to any power. -8 cubed is -512, but -8 to the 0.5 is NaN.
  const double bases[] = {0.0, -0.0, 1.0, -1.0, 2.0, -2.0, 0.5, 10.0, 2.2, -8.0, 1e-3, kInf, -kInf, kNan};
  const double exponents[] = {0.0,       -0.0, 1.0,  -1.0,  2.0,    3.0,  -3.0,  0.5,
                              1.0 / 2.2, 2.2,  10.0, 300.0, -300.0, kInf, -kInf, kNan};
  for (double x : bases) {
    for (double y : exponents) {
      SCOPED_TRACE(std::to_string(x) + " ^ " + std::to_string(y));
      const double ours = vl_pow(x, y), glibc = std::pow(x, y);
      if (std::isnan(glibc)) {
        EXPECT_TRUE(std::isnan(ours)) << ours;
      } else if (glibc == 0.0 || std::isinf(glibc)) {
        EXPECT_EQ(ours, glibc);
        // The sign depends on whether the exponent is an odd integer: -0.0 to the -3 is minus
        // infinity, while -0.0 squared is plain 0.
        EXPECT_EQ(std::signbit(ours), std::signbit(glibc));
      } else {
        EXPECT_LE(UlpDistance(ours, glibc), 4) << ours << " vs " << glibc;
      }
    }
  }
  EXPECT_EQ(vl_powf(2.0f, 10.0f), 1024.0f);
}

}  // namespace
