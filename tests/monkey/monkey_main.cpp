// The monkeys' command line, repeat line and watchdog.
#include <gtest/gtest.h>
#include <sanitizer/common_interface_defs.h>
#include <signal.h>
#include <unistd.h>

#include <errno.h>

#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "tests/monkey/monkey.h"
#include "uefi/console.h"

namespace monkey {

// Carries a run from its command line to its end. Options are parsed and the handlers installed
// before the tests start; then BeginAction refreshes the repeat line and the alarm before each
// action. The alarm, abort and sanitizer death paths print that ready line.
Options gOptions;
uint64_t gAction = 0;

// The weights add up to 107, and Pick walks the rows in order: a draw of 13 passes SCAN_UP (13 -
// 12 = 1) and lands on SCAN_DOWN. Changing a row or the order changes what an old seed replays.
const KeyChoice kKeys[] = {
    {SCAN_UP, 0, 12},       {SCAN_DOWN, 0, 14},  {SCAN_LEFT, 0, 5},   {SCAN_RIGHT, 0, 5},  {0, u'\r', 10},
    {SCAN_ESC, 0, 6},       {0, u'+', 6},        {0, u'-', 6},        {0, u'\t', 3},       {SCAN_PAGE_UP, 0, 2},
    {SCAN_PAGE_DOWN, 0, 2}, {SCAN_HOME, 0, 2},   {SCAN_END, 0, 2},    {SCAN_DELETE, 0, 1}, {0, u'\b', 2},
    {0, u' ', 1},           {SCAN_F1, 0, 1},     {SCAN_F1 + 1, 0, 1}, {SCAN_F1 + 2, 0, 1}, {SCAN_F1 + 3, 0, 1},
    {SCAN_F1 + 4, 0, 1},    {SCAN_F1 + 5, 0, 1}, {SCAN_F1 + 6, 0, 1}, {SCAN_F1 + 7, 0, 1}, {SCAN_F1 + 8, 0, 1},
    {SCAN_F1 + 9, 0, 1},    {SCAN_F11, 0, 1},    {SCAN_F12, 0, 1},    {0, u'0', 2},        {0, u'1', 2},
    {0, u'5', 2},           {0, u'9', 2},        {0, u'a', 1},        {0, u'Z', 1},        {0, u'y', 1},
    {0, u'n', 1},           {0, u'\u00e9', 1},   {0, u'\u65e5', 1},   {0, 0x7F, 1},        {0x55, 0, 1},
};
const size_t kKeyCount = sizeof(kKeys) / sizeof(kKeys[0]);

namespace {

volatile sig_atomic_t gStopAsked = 0;

void OnStopAsked(int) {
  gStopAsked = 1;
}

// Kept formatted for the crash and alarm handlers, which must not format.
char gRepeat[160] = "monkey: failed before its first action\n";

void OnAlarm(int) {
  const char line[] = "monkey: an action took longer than the real-time watchdog allows\n";
  const ssize_t ignored = write(STDERR_FILENO, line, sizeof(line) - 1);
  (void)ignored;
  PrintRepeatLine();
  // Ends at once, without exit handlers, since the interrupted action may hold any state.
  _exit(3);
}

// A logged stop (VornAbort) ends in abort(): say how to repeat it.
void OnAbort(int) {
  PrintRepeatLine();
  signal(SIGABRT, SIG_DFL);
}

}  // namespace

bool ActionsDone() {
  return gAction >= gOptions.Actions || gStopAsked != 0;
}

void BeginAction() {
  std::snprintf(gRepeat, sizeof(gRepeat),
                "monkey: failed at action %" PRIu64 "; repeat with: %s --seed=%" PRIu64 " --actions=%" PRIu64 "\n",
                gAction, program_invocation_short_name, gOptions.Seed, gAction + 1);
  // A new alarm replaces the pending one, so the time left over never carries on.
  alarm(kRealSecondsPerAction);
}

void EndActions() {
  alarm(0);
}

void PrintRepeatLine() {
  const ssize_t ignored = write(STDERR_FILENO, gRepeat, std::strlen(gRepeat));
  (void)ignored;
}

}  // namespace monkey

int main(int argc, char **argv) {
  // Must come first: it takes gtest's own options out of argv, which the loop below would reject.
  testing::InitGoogleTest(&argc, argv);
  for (int i = 1; i < argc; ++i) {
    const std::string argument = argv[i];
    if (argument.rfind("--seed=", 0) == 0) {
      // Base 0 also reads 0x10 as 16 and 010 as 8.
      monkey::gOptions.Seed = std::strtoull(argument.c_str() + 7, nullptr, 0);
    } else if (argument.rfind("--actions=", 0) == 0) {
      monkey::gOptions.Actions = std::strtoull(argument.c_str() + 10, nullptr, 0);
    } else {
      std::fprintf(stderr, "usage: %s [--seed=N] [--actions=N] [gtest options]\n", argv[0]);
      return 2;
    }
  }
  signal(SIGALRM, monkey::OnAlarm);
  signal(SIGABRT, monkey::OnAbort);
  signal(SIGUSR1, monkey::OnStopAsked);
  __sanitizer_set_death_callback(monkey::PrintRepeatLine);
  return RUN_ALL_TESTS();
}
