// The update queue's entry points that the GUI loops call: the deferred updates of widgets, run
// once per pass after input and timers. The queue is defined with the timers and animation; until
// that is linked the references are weak and the loops skip the step.
#pragma once

class CUpdateQueue {
 public:
  static CUpdateQueue &Instance() __attribute__((weak));
  // Runs every pending node, walking again while updates mark further nodes.
  static void ProcessPending(CUpdateQueue &queue) __attribute__((weak));
};
