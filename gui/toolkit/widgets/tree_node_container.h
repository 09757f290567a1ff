// CTreeNodeContainer (control type 2008): one node of an expandable tree, a header row with its
// text, an expand arrow and an action icon shown under the pointer, and below it the child nodes,
// shown or hidden as the node expands or collapses. The Setup Tree Map is made of them, usually in
// a vertical list that scrolls them; Up and Down walk the visible nodes in tree order.
#pragma once

#include "gui/toolkit/control.h"
#include "gui/toolkit/text_label.h"
#include "gui/toolkit/widgets/widget_support.h"
#include "runtime/memory.h"
#include "uefi/base.h"

class CVerticalListContainer;

// Attributes of the tree node.
inline constexpr UINT32 ATTR_LABEL_VERTICAL_ALIGNMENT = ATTR_VERTICAL_ALIGNMENT;
inline constexpr UINT32 ATTR_LABEL_X = 333;
inline constexpr UINT32 ATTR_EXPANDABLE = 348;
inline constexpr UINT32 ATTR_TREE_EXPANDED_ICON = 599;
inline constexpr UINT32 ATTR_TREE_COLLAPSED_ICON = 600;
inline constexpr UINT32 ATTR_ACTION_ICON = 602;
inline constexpr UINT32 ATTR_ACTION_ICON_HOVERED = 603;

class CTreeNodeContainer : public CControl {
 public:
  static constexpr INT32 kRowHeight = 23;   // the header row, unscaled
  static constexpr INT32 kArrowZone = 20;   // a click this far from the left toggles
  static constexpr INT32 kActionZone = 23;  // a click this far from the right activates
  static constexpr INT32 kIconCentreY = 11;
  static constexpr INT32 kActionIconGap = 5;
  static constexpr INT32 kWidthInset = 20;  // a node is this much narrower than its parent
  static constexpr INT32 kDesignFontSize = 20;
  static constexpr UINT32 kFocusedBar = 0x55FFFFFF;
  static constexpr UINT32 kHoveredBar = 0x33FFFFFF;
  static constexpr UINT32 kHeaderColour = 0xFFFFFFFF;

  explicit CTreeNodeContainer(CElement *parent);
  ~CTreeNodeContainer() override;

  void Paint(gfx::Canvas &canvas) override;
  void OnClick(int32_t x, int32_t y, UINT32 flags, CElement *hit) override;
  void OnPointerHover(int32_t x, int32_t y, UINT32 flags, CElement *hit) override;
  void OnPointerLeave(int32_t x, int32_t y, UINT32 flags, CElement *hit) override;
  bool OnKey(UINT32 action) override;
  void OnFocus() override;
  void OnBlur() override;
  void OnWidthChanged() override;
  void OnHeightChanged() override;
  void Notify(UINT32 code, UINTN argument) override;
  void ApplyAttributes(const ATTRIBUTE_NODE *list) override;
  void SetValue(void *value, UINTN size) override;
  void SetState(UINT32 state) override;
  CElement *GetInnerElement() override { return childList_; }
  // Event 9 with result word 0, when an item is bound and the node is focusable.
  void Activate() override;

  void Collapse();
  void Expand();
  CVerticalListContainer *FindEnclosingList();
  CTreeNodeContainer *FindEnclosingNode();
  // The visible node before or after this one in tree order; null at either end.
  CTreeNodeContainer *PreviousNode();
  CTreeNodeContainer *NextNode();
  // Mode 1 puts the node's top at the viewport's top, mode 2 its first row at the bottom.
  void ScrollIntoList(UINT32 mode);

  bool IsExpandable() const { return expandable_; }
  bool IsExpanded() const { return expanded_; }
  bool IsExcluded() const { return excluded_; }
  bool PointerOverActionIcon() const { return overActionIcon_; }
  CTextLabel *HeaderLabel() const { return label_; }
  const CHAR16 *HeaderText() const { return headerText_.get(); }
  CTreeLayout *Layout() const { return layout_; }
  // The order index of the child that last reported the focus.
  INT32 FocusedIndex() const { return focusedIndex_; }

 private:
  static CTreeNodeContainer *NodeOf(CElement *element);
  // A node that navigation may land on: a shown, sized, included tree node.
  static CTreeNodeContainer *Candidate(CElement *element);
  bool HasChildNodes() const;
  CTreeNodeContainer *DeepestLast();
  void Reveal(bool show);
  void MoveFocusBy(bool forward);
  void OnListRelaidOut() { OnHeightChanged(); }
  bool InActionArea(int32_t x, int32_t y) const;

  CElement *childList_ = nullptr;  // under the content element; holds the header label first
  CTreeLayout *layout_ = nullptr;  // held by the child list
  INT32 cachedExtent_ = -1;
  PoolPtr<CHAR16> headerText_;
  CTextLabel *label_ = nullptr;  // its element is the child list's first child
  bool expandable_ = false;
  bool expanded_ = false;
  UINT16 collapsedIcon_ = 0;
  UINT16 expandedIcon_ = 0;
  UINT16 actionIcon_ = 0;
  UINT16 actionIconHovered_ = 0;
  bool excluded_ = false;
  bool overActionIcon_ = false;
  INT32 focusedIndex_ = -1;
  CDeferredCall<CTreeNodeContainer> *resizeNode_ = nullptr;
};
