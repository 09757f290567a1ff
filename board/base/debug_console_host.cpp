// Host builds: the lines go to a string that tests read.
#include "board/base/debug_console.h"

namespace board {

std::string &DebugConsoleCapture() {
  static std::string capture;
  return capture;
}

void DebugConsoleLine(std::string_view text) {
  DebugConsoleCapture().append(text).push_back('\n');
}

}  // namespace board
