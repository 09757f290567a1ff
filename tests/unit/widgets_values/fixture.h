// What the value-widget tests share: a GUI session whose image set hands out pictures of one colour
// each (the colour is the picture's id, so the id an element shows reads back from its pixels), a
// builder of attribute lists, and an item event handler that records what it is told.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <functional>
#include <vector>

#include "gui/toolkit/attributes.h"
#include "gui/toolkit/control.h"
#include "protocols/image_set.h"
#include "tests/unit/gui_toolkit/support.h"

namespace widget_test {

// An id the image set does not have.
inline constexpr UINT16 kMissingPicture = 0xFFFF;

// The image set of the session: every id is a 4 x 4 picture of colour 0x00RRGGBB = id.
class PictureSet {
 public:
  explicit PictureSet(gui_test::Session &session);
  ~PictureSet();
  // Takes the set away, so that another image set serves the session.
  void Remove();
  std::vector<UINT16> asked;

 private:
  static EFI_STATUS EFIAPI GetImage(const EFI_GUID *set, UINT16 id, VOID **data, UINTN *size);
  static EFI_STATUS EFIAPI GetImageVariant(const EFI_GUID *set, UINT16 id, UINTN kind, UINTN index, VOID **data,
                                           UINTN *size);
  gui_test::Session &session_;
  EFI_HANDLE handle_ = nullptr;
  IMAGE_SET_PROTOCOL protocol_ = {};
  std::deque<std::vector<UINT8>> files_;
  static inline PictureSet *current_ = nullptr;
};

// The id of the picture an element shows, 0 when it shows none.
UINT16 ShownId(const CElement *element);

// An attribute list in table order; nodes keep their addresses while the builder lives.
class Attributes {
 public:
  Attributes &Number(UINT32 id, UINT32 value, UINT16 length = 4);
  Attributes &Guid(UINT32 id, const EFI_GUID &guid);
  // An attribute that carries the address of a record the widget copies.
  Attributes &Address(UINT32 id, const void *address);
  const ATTRIBUTE_NODE *List() const { return nodes_.empty() ? nullptr : &nodes_.front(); }

 private:
  void Link();
  std::deque<ATTRIBUTE_NODE> nodes_;
};

// One report to the item event handler: the code, and the value's first bytes when there was one.
struct Report {
  UINT32 code;
  bool hasValue;
  UINT8 value[16];
  UINT32 Word() const {
    UINT32 word;
    std::memcpy(&word, value, sizeof(word));
    return word;
  }
};

// The handler records every report; a test may run more in the middle of one.
struct Reports {
  static void Handler(void *userData, void *eventRecord, void *value);
  static inline std::vector<Report> log;
  static inline std::function<void(const Report &)> then;
  static std::vector<UINT32> Codes();
  static void Clear() {
    log.clear();
    then = nullptr;
  }
};

// A bound item for user data: neither null nor all ones.
inline void *const kItem = reinterpret_cast<void *>(static_cast<UINTN>(0x1000));

// A session with its picture set and a page element to put widgets on.
class WidgetTest : public ::testing::Test {
 public:
  // Binds the control as the item tree does: user data, handler, focusable.
  static void Bind(CControl &control, bool focusable = true);
  // A click, as the pointer router delivers one, at a point relative to the element.
  static void ClickAt(CElement *element, INT32 x, INT32 y);
  // A pool copy of the value, handed to SetValue as the item tree does.
  template <typename T>
  static void GiveValue(CControl &control, const T &value) {
    void *copy = VornPoolAllocate(sizeof(T));
    std::memcpy(copy, &value, sizeof(T));
    control.SetValue(copy, sizeof(T));
  }
  static void GiveText(CControl &control, const CHAR16 *text);

 protected:
  WidgetTest();
  ~WidgetTest() override;

  gui_test::Session session;
  PictureSet pictures{session};
  CElement *page = nullptr;
};

}  // namespace widget_test

#include <string>

#include "gui/toolkit/edit_data.h"
#include "gui/toolkit/value_text.h"

namespace widget_test {

// An option-list record as the item tree makes it: entries and texts in one pool block, which the
// widget that takes the record frees with it.
EDIT_OPTION_LIST_DATA *MakeOptionList(const std::vector<std::u16string> &texts);
// A 16-bit option index as a pool value.
void *OptionIndex(UINT16 index);

}  // namespace widget_test
