// The update queue and its nodes.
#include "gui/toolkit/update_queue.h"

CUpdateQueue &CUpdateQueue::Instance() {
  static CUpdateQueue queue;
  return queue;
}

void CUpdateQueue::Link(CUpdateQueueNode *node) {
  node->previous_ = nullptr;
  node->next_ = head_;
  if (head_ != nullptr) head_->previous_ = node;
  head_ = node;
}

void CUpdateQueue::Unlink(CUpdateQueueNode *node) {
  if (node->previous_ != nullptr) node->previous_->next_ = node->next_;
  if (node->next_ != nullptr) node->next_->previous_ = node->previous_;
  if (head_ == node) head_ = node->next_;
  node->previous_ = node->next_ = nullptr;
}

// An update may release nodes, its own included: the node being updated is held for the call, and
// its successor is read only afterwards, when the list has settled.
void CUpdateQueue::ProcessPending(CUpdateQueue &queue) {
  while (queue.pending_) {
    queue.pending_ = false;
    CUpdateQueueNode *node = queue.head_;
    while (node != nullptr) {
      if (!node->pending_) {
        node = node->next_;
        continue;
      }
      node->pending_ = false;
      node->Retain();
      node->Update();
      CUpdateQueueNode *next = node->next_;
      node->Release();
      node = next;
    }
  }
}

CUpdateQueueNode::CUpdateQueueNode() {
  CUpdateQueue::Instance().Link(this);
}

CUpdateQueueNode::~CUpdateQueueNode() {
  CUpdateQueue::Instance().Unlink(this);
}

void CUpdateQueueNode::Release() {
  if (--refs_ == 0) delete this;
}

void CUpdateQueueNode::Mark() {
  pending_ = true;
  CUpdateQueue::Instance().pending_ = true;
}
