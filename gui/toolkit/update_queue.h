// The update queue: deferred work of widgets (a repaint after a scroll, bounds after a size change),
// run once per loop pass after input and timers, so that a burst of changes is handled once. A
// widget derives a node from CUpdateQueueNode, attaches it to an element as a listener, and the
// node's Update runs in the next pass after an element event marked it.
#pragma once

#include <cstdint>

#include "gui/toolkit/element.h"
#include "uefi/base.h"

class CUpdateQueue;

class CUpdateQueueNode : public CElementListener {
 public:
  // Linked in at the head of the queue, not pending, with one reference.
  CUpdateQueueNode();
  CUpdateQueueNode(const CUpdateQueueNode &) = delete;
  CUpdateQueueNode &operator=(const CUpdateQueueNode &) = delete;

  void Retain() override { ++refs_; }
  // At zero the node leaves the queue and is destroyed.
  void Release() override;
  // Pending: the queue calls Update in its next walk.
  void Mark();
  // An element event marks the node.
  void OnElementEvent() override { Mark(); }
  // The deferred work; nothing in the base.
  virtual void Update() {}

  bool IsPending() const { return pending_; }
  void *target = nullptr;  // what the update works on; the subclass sets it

 protected:
  ~CUpdateQueueNode() override;

 private:
  friend class CUpdateQueue;
  bool pending_ = false;
  CUpdateQueueNode *previous_ = nullptr;
  CUpdateQueueNode *next_ = nullptr;
  int32_t refs_ = 1;
};

class CUpdateQueue {
 public:
  // Built on first use; lives for the rest of the driver's life. The declarations are weak so that
  // the loops build without the queue.
  static CUpdateQueue &Instance() __attribute__((weak));
  // Runs every pending node, walking again while updates mark further nodes.
  static void ProcessPending(CUpdateQueue &queue) __attribute__((weak));

  bool IsPending() const { return pending_; }
  CUpdateQueueNode *Head() const { return head_; }

 private:
  friend class CUpdateQueueNode;
  CUpdateQueue() = default;
  void Link(CUpdateQueueNode *node);
  void Unlink(CUpdateQueueNode *node);

  bool pending_ = false;
  CUpdateQueueNode *head_ = nullptr;
};
