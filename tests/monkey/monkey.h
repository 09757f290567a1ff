// What both monkeys share: the seed and action count of the command line, the line that repeats a
// failing run, the real-time watchdog, and the weighted tables they draw keys and actions from.
#pragma once

#include <cstddef>
#include <cstdint>
#include <random>

#include "uefi/base.h"

namespace monkey {

struct Options {
  uint64_t Seed = 1;
  uint64_t Actions = 3000;
};
extern Options gOptions;
// The action in hand, counted from 0.
extern uint64_t gAction;

// Real time one action may take before the run counts as hung (a loop that never ends).
inline constexpr unsigned kRealSecondsPerAction = 60;

// True once the run has taken its count of actions, or once it was sent SIGUSR1: a long run stopped
// that way still ends as a whole run does, with its figures, the fake's pool report and the leak check.
bool ActionsDone();
// Called before each action: keeps the repeat line current and re-arms the real-time watchdog.
void BeginAction();
// Disarms the watchdog at the end of a run.
void EndActions();
// Writes how to repeat the run up to the action in hand to stderr (safe in a crash handler).
void PrintRepeatLine();

// The keys a user can reach, weighted towards moving about and changing values.
struct KeyChoice {
  UINT16 Scan;
  CHAR16 Char;
  UINT32 Weight;
};
extern const KeyChoice kKeys[];
extern const size_t kKeyCount;

// A row of a weighted table: anything with a Weight.
template <typename T>
const T &Pick(std::mt19937_64 &random, const T *choices, size_t count) {
  UINT32 total = 0;
  for (size_t i = 0; i < count; ++i) total += choices[i].Weight;
  UINT32 at = static_cast<UINT32>(random() % total);
  for (size_t i = 0; i < count; ++i) {
    if (at < choices[i].Weight) return choices[i];
    at -= choices[i].Weight;
  }
  return choices[0];
}
template <typename T, size_t N>
const T &Pick(std::mt19937_64 &random, const T (&choices)[N]) {
  return Pick(random, choices, N);
}
inline const KeyChoice &PickKey(std::mt19937_64 &random) {
  return Pick(random, kKeys, kKeyCount);
}

}  // namespace monkey
