#include "board/base/trace.h"

#include "board/base/debug_console.h"

namespace board {
namespace {

constexpr char kPrefix[] = "VornBoard: ";
// Prefix, the longest trace text of the board, the status part.
constexpr size_t kMaxTraceLine = 160;
constexpr int kStatusDigits = 16;

class LineBuilder {
 public:
  void Add(const char *text) {
    for (; *text != '\0'; ++text) Add(*text);
  }
  void Add(char c) {
    if (length_ < kMaxTraceLine) line_[length_++] = c;
  }
  void AddHex(UINT64 value) {
    constexpr char kDigits[] = "0123456789ABCDEF";
    Add("0x");
    for (int shift = (kStatusDigits - 1) * 4; shift >= 0; shift -= 4) Add(kDigits[(value >> shift) & 0xF]);
  }
  std::string_view Text() const { return std::string_view(line_, length_); }

 private:
  char line_[kMaxTraceLine];
  size_t length_ = 0;
};

}  // namespace

void Trace(const char *text) {
  LineBuilder line;
  line.Add(kPrefix);
  line.Add(text);
  DebugConsoleLine(line.Text());
}

void TraceStatus(const char *text, EFI_STATUS status) {
  LineBuilder line;
  line.Add(kPrefix);
  line.Add(text);
  line.Add(" (status ");
  line.AddHex(status);
  line.Add(')');
  DebugConsoleLine(line.Text());
}

}  // namespace board
