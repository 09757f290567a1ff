// Pointer routing and focus. The router hit-tests the element tree under the pointer and sends
// press, release, click, drag, hover and leave events, capturing the pressed element until its
// release. The focus chain keeps the focusable elements in order with the current focus, moves the
// focus and offers each key to the focused element and then to its ancestors. There is one router,
// created when the GUI session starts, and it owns the one focus chain.
#pragma once

#include <cstdint>

#include "gui/toolkit/element.h"
#include "gui/toolkit/gui_manager.h"
#include "uefi/base.h"

// What Navigate looks for, from the focused node.
inline constexpr UINT32 kNavigatePrevious = 1;      // nearest enabled node before it
inline constexpr UINT32 kNavigateNext = 2;          // nearest enabled node after it
inline constexpr UINT32 kNavigateFirst = 3;         // the first node
inline constexpr UINT32 kNavigateLast = 4;          // the last node
inline constexpr UINT32 kNavigateLastEnabled = 5;   // the last node when enabled, else the nearest enabled before
inline constexpr UINT32 kNavigateFirstEnabled = 6;  // the first node when enabled, else the nearest enabled after
inline constexpr UINT32 kNavigateFocused = 7;

class CFocusChain : private CElementObserver {
 public:
  struct Node {
    bool enabled;
    CElement *element;
    Node *next;
    Node *previous;
  };

  CFocusChain();
  ~CFocusChain();
  CFocusChain(const CFocusChain &) = delete;
  CFocusChain &operator=(const CFocusChain &) = delete;

  // Offers the key to the focused element, then to its ancestors; without focus to the key fallback.
  void HandleKey(UINT32 action);
  // An element already in the chain only gets the enabled flag; else a node is appended.
  Node *Add(CElement *element, bool enabled);
  void FocusFirst();
  // Relinks the nodes of the given elements in the given order, in the places the run held.
  void Reorder(CElement *const *elements, UINT32 count);
  // New enabled nodes for the elements, in order after the anchor's node.
  void InsertAfter(CElement *anchor, CElement *const *elements, UINT32 count);
  // Frees the nodes of the given elements.
  void RemoveRun(CElement *anchor, CElement *const *elements, UINT32 count);
  // Blurs the focused element (unless the manager is quitting) and frees every node.
  void Clear();
  void EnsureFocus();
  void SetFocus(CElement *element);
  void RemoveFocus(CElement *element);
  // Writes the found element to *out; writes nothing when there is none.
  void Navigate(UINT32 kind, CElement **out);

  CElement *FocusedElement() const { return focused_ ? focused_->element : nullptr; }
  Node *FirstNode() const { return first_; }
  Node *LastNode() const { return last_; }
  UINT32 NodeCount() const { return count_; }
  INT32 ManagerIndex() const { return managerIndex_; }
  Node *FindNode(const CElement *element) const;

 private:
  void ForgetElement(CElement *element) override;
  void Unlink(Node *node);
  void LinkAfter(Node *anchor, Node *node);
  void FreeNode(Node *node);
  void FreeAllNodes();
  // Takes the focus away first, then blurs, so a blur handler that changes the chain finds it settled.
  void DropFocus();

  Node *last_ = nullptr;
  Node *first_ = nullptr;
  Node *focused_ = nullptr;
  UINT32 count_ = 0;
  INT32 managerIndex_ = -1;
};

class CPointerRouter : public CPointerListener, private CElementObserver {
 public:
  static constexpr INT32 kClickSlop = 20;  // a release this close to its press still clicks
  static constexpr INT32 kNoPress = -1;
  static constexpr UINT32 kInitialRootCapacity = 2;

  static CPointerRouter &Instance();
  // The router when it has been built, else null.
  static CPointerRouter *IfCreated();

  void OnMove(INT32 x, INT32 y, UINT32 flags) override;
  void OnLeftPress(INT32 x, INT32 y, UINT32 flags) override;
  void OnLeftRelease(INT32 x, INT32 y, UINT32 flags) override;
  void OnRightPress(INT32 x, INT32 y, UINT32 flags) override;
  void OnRightRelease(INT32 x, INT32 y, UINT32 flags) override;
  void OnThirdButton(INT32 x, INT32 y, UINT32 flags) override;
  void OnPointerEvent6(INT32 x, INT32 y, UINT32 flags) override;
  void OnPointerEvent7(INT32 x, INT32 y, UINT32 flags) override;
  void OnPointerEvent8(INT32 x, INT32 y, UINT32 flags) override;
  // The screen changes under the pointer: the hovered element is told that the pointer left, so
  // that no hover look outlives the tracking, and the next move finds what lies under it now.
  void ForgetHover() override;

  // The root stack: the front-end pushes the old root and sets the desktop's page layer.
  void PushRoot(CElement *newRoot);
  // Back to the root pushed last; false when the stack is empty.
  bool PopRoot();
  // Empties the stack (freeing it) and clears the root.
  void ClearRoots();
  CElement *Root() const { return root_; }
  void SetRoot(CElement *root) { root_ = root; }
  UINT32 RootStackDepth() const { return rootCount_; }

  // The key-target interface: keys sent straight to one element.
  void SetKeyTarget(CElement *element) { keyTarget_ = element; }
  CElement *KeyTarget() const { return keyTarget_; }
  void HandleKeyTargetKey(UINT32 action);

  CElement *PressedElement() const { return pressed_; }
  CElement *HoverElement() const { return hover_; }
  INT32 PressX() const { return pressX_; }
  INT32 PressY() const { return pressY_; }
  // A press position exists from a left press to the next move or release.
  bool HasPress() const { return hasPress_; }
  // Used by CGuiManager::CancelPointerPress.
  void SetPressPosition(INT32 x, INT32 y, bool hasPress) {
    pressX_ = x;
    pressY_ = y;
    hasPress_ = hasPress;
  }
  INT32 ListenerIndex() const { return listenerIndex_; }
  CFocusChain &FocusChain() { return chain_; }

 private:
  CPointerRouter();
  void ForgetElement(CElement *element) override;
  CElement *Hit(INT32 x, INT32 y);
  void ClearPress() {
    pressX_ = pressY_ = kNoPress;
    hasPress_ = false;
  }

  CElement *keyTarget_ = nullptr;
  CElement **rootStack_ = nullptr;
  UINT32 rootCount_ = 0;
  UINT32 rootCapacity_ = 0;
  CElement *root_ = nullptr;
  CElement *pressed_ = nullptr;
  INT32 listenerIndex_ = -1;
  CElement *hover_ = nullptr;
  INT32 pressX_ = kNoPress;
  INT32 pressY_ = kNoPress;
  bool hasPress_ = false;
  CFocusChain chain_;
};
