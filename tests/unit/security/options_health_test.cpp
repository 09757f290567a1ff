// Option deletion, the engine's device-path text and driver health over the fake UEFI. The forms layer is a small
// variable list with a working cache (below); the post manager's message box records what it was asked to show.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "engine/core/base/named_event.h"
#include "engine/core/base/pool.h"
#include "engine/core/base/print.h"
#include "engine/core/boot/boot_options.h"
#include "engine/core/engine_globals.h"
#include "engine/core/health/driver_health.h"
#include "engine/core/options/drive_labels.h"
#include "engine/core/options/option_deletion.h"
#include "engine/core/screen/text_utils.h"
#include "protocols/post_manager.h"
#include "runtime/services.h"
#include "setup_data.h"
#include "tests/fake_uefi/fake_hii.h"
#include "tests/fake_uefi/fake_uefi.h"
#include "uefi/component_name.h"
#include "uefi/global_variable.h"

// --- The forms layer: engine variables by index, each a byte vector -------------------------------------------
namespace {
// Drives option deletion, device-path text, driver health and drive labels against the fake UEFI,
// with the forms layer replaced by the functions defined here. Those functions serve whatever
// gForms points at, which the Options fixture sets to its own member and clears again. A fixture
// test fills the option arrays and the cached order, calls the engine, then compares the cache,
// the recorded message boxes and the stored UEFI variables. Deletions are staged, so the tests
// signal the save or discard event to see them finished or undone. Plain TEST cases run with
// gForms null, where every lookup gives null or zero, and must free the engine's globals
// themselves.
struct FormsWorld {
  std::vector<VARIABLE_INFO> Variables = std::vector<VARIABLE_INFO>(24);
  std::vector<VARIABLE_CACHE_ENTRY> Cache = std::vector<VARIABLE_CACHE_ENTRY>(24);
  EFI_STATUS FailWriteOf = EFI_SUCCESS;
  UINT32 FailIndex = 0xFFFF;
  // Views an entry as 16-bit numbers, the form of both the order lists and the counts. An entry of
  // size 0 gives an empty vector, which is the order expected once the only option is deleted.
  std::vector<UINT16> Words(UINT32 index) const {
    const auto &e = Cache[index];
    std::vector<UINT16> words(e.Size / 2);
    if (e.Buffer != nullptr && e.Size > 0) std::memcpy(words.data(), e.Buffer, e.Size);
    return words;
  }
  // Replaces the whole entry and frees the old buffer first. The two spare bytes keep the buffer
  // non-null for an empty list: zero words ask for 2 bytes and record Size 0, so an empty list
  // still differs from an absent one.
  void SetWords(UINT32 index, const std::vector<UINT16> &words) {
    auto &e = Cache[index];
    FreePoolAndNull(&e.Buffer);
    e.Size = words.size() * 2;
    e.Buffer = static_cast<UINT8 *>(EfiLibAllocateZeroPool(e.Size + 2));
    if (!words.empty()) std::memcpy(e.Buffer, words.data(), e.Size);
  }
  // Has to run while the fake's pool still exists, so the fixture calls it from its destructor
  // body and not from a destructor of this struct.
  void Release() {
    for (auto &e : Cache) FreePoolAndNull(&e.Buffer);
  }
};
// Borrowed pointer to the running fixture's forms_. Null means no forms layer, a state each
// function below checks for.
FormsWorld *gForms = nullptr;
}  // namespace

VARIABLE_CACHE_ENTRY *gVariableCache = nullptr;
UINT32 GetVariableCount() {
  return gForms != nullptr ? static_cast<UINT32>(gForms->Variables.size()) : 0;
}
VARIABLE_INFO *GetVariableInfo(UINT32 index) {
  return gForms != nullptr && index < gForms->Variables.size() ? &gForms->Variables[index] : nullptr;
}
// The base pointer is ignored, so a caller reaches the same entry whatever it passes. An index of
// 24 or more gives null with the default tables.
VARIABLE_CACHE_ENTRY *VariableCacheEntry(VARIABLE_CACHE_ENTRY *, UINT32 index) {
  return gForms != nullptr && index < gForms->Cache.size() ? &gForms->Cache[index] : nullptr;
}
// The caller owns the returned pool copy and must free it. On a null return *size is left
// unwritten, so it may only be read after checking the pointer.
VOID *CopyCachedVariable(UINT32 index, UINTN *size) {
  VARIABLE_CACHE_ENTRY *entry = VariableCacheEntry(nullptr, index);
  if (entry == nullptr || entry->Buffer == nullptr) return nullptr;
  // One byte more than the data, so an entry of size 0 still asks the pool for a real block, and a
  // zero byte follows the copied data.
  auto *copy = static_cast<UINT8 *>(EfiLibAllocateZeroPool(entry->Size + 1));
  std::memcpy(copy, entry->Buffer, entry->Size);
  *size = entry->Size;
  return copy;
}
// Writes width bytes at an offset and grows the entry when they do not fit. While a buffer is
// present the size never goes down here, so an order that loses a number cannot be shortened by
// this call alone.
EFI_STATUS SetCachedValue(UINT32 index, UINT32 offset, UINTN width, VOID *buffer) {
  if (gForms == nullptr || index >= gForms->Cache.size()) return EFI_NOT_FOUND;
  // Failure injection for one variable. FailIndex starts at 0xFFFF, which the range check above
  // has already refused for a 24-entry cache, so by default no write fails here.
  if (index == gForms->FailIndex) return gForms->FailWriteOf;
  auto &e = gForms->Cache[index];
  if (e.Buffer == nullptr || offset + width > e.Size) {
    // The grown buffer starts zeroed and keeps the old bytes. Writing 2 bytes at offset 4 of a
    // 2-byte entry gives 6 bytes: 0-1 kept, 2-3 zero, 4-5 new.
    auto *grown = static_cast<UINT8 *>(EfiLibAllocateZeroPool(offset + width));
    if (e.Buffer != nullptr) std::memcpy(grown, e.Buffer, e.Size);
    FreePoolAndNull(&e.Buffer);
    e.Buffer = grown;
    e.Size = offset + width;
  }
  std::memcpy(e.Buffer + offset, buffer, width);
  return EFI_SUCCESS;
}

namespace {

// Signalling this event plays the part of a finished save; only then does the engine delete the
// stored Boot or Driver variable.
constexpr EFI_GUID kSaveCompleted = EfiGuid("D84BEFF0-159A-4B60-9AB9-AC5C474BD3B1");
// Signalling this event plays the part of discarded changes and brings the options deleted since
// then back into the array.
constexpr EFI_GUID kDiscarded = EfiGuid("AD138458-C1BF-4D2A-A806-6DFDA004024F");

// Holds its own copies of the strings, so a test can still read them after the engine has freed or
// reused the buffers it passed.
struct Shown {
  std::u16string Title;
  std::u16string Text;
  UINT8 Type;
};
std::vector<Shown> gShown;
// The button the next box reports as pressed: 0 is Ok and 1 is Cancel, as the reboot test uses
// them. The fixture puts it back to 0.
UINT8 gAnswer = 0;
// Answers at once instead of waiting for a key. Title and message must be non-null because strings
// are built from them; result may be null.
EFI_STATUS EFIAPI RecordBox(CHAR16 *title, CHAR16 *message, UINT8 type, UINT8 *result) {
  gShown.push_back({title, message, type});
  if (result != nullptr) *result = gAnswer;
  return EFI_SUCCESS;
}

// A file-path node of the given text, then the end node.
std::vector<UINT8> FilePath(std::u16string_view text) {
  // Type 4, subtype 4 is a media file-path node. The two length bytes stay 0 until the text is in
  // place.
  std::vector<UINT8> path = {4, 4, 0, 0};
  for (CHAR16 c : text) {
    path.push_back(static_cast<UINT8>(c));
    path.push_back(static_cast<UINT8>(c >> 8));
  }
  path.push_back(0);
  path.push_back(0);
  // The length covers header, text and terminator, but not the end node, so it is set before that
  // is appended. The 21-character boot path gives 4 + 42 + 2 = 48; a 600-character name gives
  // 1206, or 0x04B6, which needs the high byte too.
  path[2] = static_cast<UINT8>(path.size());
  path[3] = static_cast<UINT8>(path.size() >> 8);
  path.insert(path.end(), {0x7F, 0xFF, 4, 0});
  return path;
}

class Options : public testing::Test {
 protected:
  // The members exist before this body runs, so the fake can already take the post manager. The
  // recorder and its answer are globals and would otherwise carry over from the test before.
  Options() {
    gForms = &forms_;
    gVariableCache = forms_.Cache.data();
    manager_.ShowMessageBox = RecordBox;
    managerHandle_ = uefi_.Install(gPostManagerProtocolGuid, &manager_);
    gShown.clear();
    gAnswer = 0;
  }
  // The engine's globals are released in the body because uefi_, whose pool they came from, is
  // only destroyed afterwards. gForms is cleared last, so the reset calls still find a forms
  // layer.
  ~Options() override {
    ResetOptionDeletion();
    ResetDriverHealth();
    FreeBootOptions();
    forms_.Release();
    gForms = nullptr;
    gVariableCache = nullptr;
  }
  // Boot options with these numbers (attributes per number), in array order; the cached order as given.
  void MakeBootOptions(const std::vector<std::pair<UINT16, UINT32>> &options, const std::vector<UINT16> &order) {
    // Overwrites the global pointer without freeing it, so a test that builds a second list must
    // call FreeBootOptions first.
    gBootOptions = static_cast<BOOT_OPTION_INFO *>(EfiLibAllocateZeroPool(options.size() * sizeof(BOOT_OPTION_INFO)));
    gBootOptionCount = options.size();
    for (UINTN i = 0; i < options.size(); ++i) {
      BOOT_OPTION_INFO &o = gBootOptions[i];
      o.OptionNumber = options[i].first;
      o.Attributes = options[i].second;
      CHAR16 name[16] = {};
      // A description that carries the number, so the discard test can tell that option 2 came
      // back with its own text.
      SPrint(name, 16, u"Option %d", static_cast<UINTN>(o.OptionNumber));
      o.Description = StrDuplicate(name);
      const auto path = FilePath(u"\\EFI\\BOOT\\BOOTX64.EFI");
      o.FilePath = static_cast<EFI_DEVICE_PATH_PROTOCOL *>(EfiLibAllocateZeroPool(path.size()));
      std::memcpy(o.FilePath, path.data(), path.size());
      o.FilePathSize = path.size();
      CHAR16 variable[16] = {};
      SPrint(variable, 16, u"Boot%04X", static_cast<UINTN>(o.OptionNumber));
      // The contents do not matter, since the tests look only at whether the variable exists.
      // Attributes 7 are non-volatile, boot-service and runtime access.
      uefi_.SetVariable(variable, gEfiGlobalVariableGuid, {1, 0, 0, 0}, 7);
    }
    // The order is given separately from the array, so a test can make the two disagree, as with
    // array 1, 2, 3 and order 3, 1, 2.
    forms_.SetWords(kVarBootOrder, order);
  }
  // Reads the array order, which is independent of the boot order held in the cache.
  std::vector<UINT16> Numbers() const {
    std::vector<UINT16> numbers;
    for (UINTN i = 0; i < gBootOptionCount; ++i) numbers.push_back(gBootOptions[i].OptionNumber);
    return numbers;
  }

  // Declared first and therefore destroyed last, after the objects that were installed in it or
  // hold its pool memory.
  fake_uefi::FakeUefi uefi_;
  FormsWorld forms_;
  POST_MANAGER_PROTOCOL manager_ = {};
  EFI_HANDLE managerHandle_ = nullptr;
};

// Option 3 is last in the array but first in the order, so removing it by the same index in both
// would show up as a wrong list.
TEST_F(Options, DeletedBootOptionLeavesArrayOrderAndCountsThenGoesAtTheSave) {
  MakeBootOptions({{1, 1}, {2, 1}, {3, 1}}, {3, 1, 2});
  EXPECT_EQ(DeleteBootOption(3), EFI_SUCCESS);
  EXPECT_EQ(Numbers(), (std::vector<UINT16>{1, 2}));
  EXPECT_EQ(forms_.Words(kVarBootOrder), (std::vector<UINT16>{1, 2}));
  // Both count variables are single 16-bit words and have to agree with the shortened array.
  EXPECT_EQ(forms_.Words(kVarBootOptionCount), std::vector<UINT16>{2});
  EXPECT_EQ(forms_.Words(kVarBootOverrideCount), std::vector<UINT16>{2});
  ASSERT_EQ(gShown.size(), 1u);
  EXPECT_EQ(gShown[0].Title, u"SUCCESS");
  EXPECT_EQ(gShown[0].Text, u"Boot Option Deleted Successfully");
  EXPECT_EQ(gShown[0].Type, MSGBOX_TYPE_OK);
  // Nothing is stored until the save.
  EXPECT_TRUE(uefi_.Variable(u"Boot0003", gEfiGlobalVariableGuid).has_value());
  // Runs the engine's handler for the save, which removes the stored variable and empties the list
  // of pending deletions.
  EfiNamedEventSignal(&kSaveCompleted);
  EXPECT_FALSE(uefi_.Variable(u"Boot0003", gEfiGlobalVariableGuid).has_value());
  EXPECT_TRUE(uefi_.Variable(u"Boot0001", gEfiGlobalVariableGuid).has_value());
  EXPECT_EQ(DeletedOptionCount(), 0u);
}

// Option 2 sits in the middle of the array, so the expected 1, 2, 3 shows that it regains its
// place and is not appended at the end.
TEST_F(Options, ADiscardPutsTheDeletedOptionBack) {
  MakeBootOptions({{1, 1}, {2, 1}, {3, 1}}, {3, 1, 2});
  ASSERT_EQ(DeleteBootOption(2), EFI_SUCCESS);
  EfiNamedEventSignal(&kDiscarded);
  EXPECT_EQ(Numbers(), (std::vector<UINT16>{1, 2, 3}));
  ASSERT_NE(FindBootOption(2), nullptr);
  EXPECT_EQ(std::u16string(FindBootOption(2)->Description), u"Option 2");
  EXPECT_TRUE(uefi_.Variable(u"Boot0002", gEfiGlobalVariableGuid).has_value());
  EfiNamedEventSignal(&kSaveCompleted);  // nothing left to delete
  EXPECT_TRUE(uefi_.Variable(u"Boot0002", gEfiGlobalVariableGuid).has_value());
}

// Each row gives the options with their attributes, the cached order, the number to delete and the
// order expected afterwards.
TEST_F(Options, OrderEdgeCases) {
  struct Case {
    const char *Name;
    std::vector<std::pair<UINT16, UINT32>> Options;
    std::vector<UINT16> Order;
    UINT16 Delete;
    std::vector<UINT16> After;
  };
  // A disabled option appears in the cached order as this marker and not as its number. Deleting
  // option 5 from 1, marker, 2 must therefore remove the marker and leave 1, 2.
  const UINT16 marker = gBootDisabledMarker;
  // Attribute 1 is active and 9 is active plus hidden. In the hidden row, deleting 3 from 3, 2, 4,
  // 1 leaves 2, 4, 1, and hidden option 2 then moves behind the others: 4, 1, 2. In the last row
  // the order names two of three options; option 1 is not added to it.
  const std::vector<Case> cases = {
      {"the only option", {{7, 1}}, {7}, 7, {}},
      {"a disabled option stands as the marker", {{1, 1}, {5, 0}, {2, 1}}, {1, marker, 2}, 5, {1, 2}},
      {"a hidden option moves last", {{1, 1}, {2, 9}, {3, 1}, {4, 1}}, {3, 2, 4, 1}, 3, {4, 1, 2}},
      {"a short cached order is never read past", {{1, 1}, {2, 1}, {3, 1}}, {2, 3}, 3, {2}},
  };
  for (const Case &c : cases) {
    MakeBootOptions(c.Options, c.Order);
    EXPECT_EQ(DeleteBootOption(c.Delete), EFI_SUCCESS) << c.Name;
    EXPECT_EQ(forms_.Words(kVarBootOrder), c.After) << c.Name;
    // The count follows the array and not the order: the short-order row ends with one number in
    // the order but a count of 2.
    EXPECT_EQ(forms_.Words(kVarBootOptionCount), std::vector<UINT16>{static_cast<UINT16>(c.Options.size() - 1)})
        << c.Name;
    // The rows share one fixture, so pending deletions and the arrays must go before
    // MakeBootOptions allocates the next list.
    ResetOptionDeletion();
    FreeBootOptions();
  }
}

TEST_F(Options, NothingChangesForLegacyUnknownOrWithoutThePostManager) {
  MakeBootOptions({{1, 1}, {2, 1}}, {1, 2});
  // A legacy BBS node (type 5, subtype 1, 12 bytes, device type 2) and its end node. These 16
  // bytes fit over the start of the longer file path, and the new end node stops the walk before
  // the leftovers.
  const std::vector<UINT8> bbs = {5, 1, 12, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0x7F, 0xFF, 4, 0};
  std::memcpy(gBootOptions[1].FilePath, bbs.data(), bbs.size());
  EXPECT_EQ(DeleteBootOption(2), EFI_UNSUPPORTED);
  EXPECT_EQ(DeleteBootOption(9), EFI_NOT_FOUND);
  // Option 1 exists and is deletable, so the EFI_NOT_FOUND below comes from the missing post
  // manager. The array staying 1, 2 shows that the engine gives up before it changes anything.
  uefi_.Uninstall(managerHandle_, gPostManagerProtocolGuid, &manager_);
  EXPECT_EQ(DeleteBootOption(1), EFI_NOT_FOUND);
  EXPECT_EQ(Numbers(), (std::vector<UINT16>{1, 2}));
  EXPECT_TRUE(gShown.empty());
}

TEST_F(Options, DeviceOptionsHaveTheirOwnOrderAndCount) {
  // Zeroed entries leave Description and FilePath null, so this deletion also has to work for an
  // option that has neither.
  gDriverOptions = static_cast<BOOT_OPTION_INFO *>(EfiLibAllocateZeroPool(2 * sizeof(BOOT_OPTION_INFO)));
  gDriverOptionCount = 2;
  gDriverOptions[0].OptionNumber = 4;
  gDriverOptions[1].OptionNumber = 6;
  forms_.SetWords(kVarDriverOrder, {6, 4});
  uefi_.SetVariable(u"Driver0004", gEfiGlobalVariableGuid, {1, 0, 0, 0}, 7);
  // Returns nothing, so the result is read from the count, the order and the message box.
  DeleteDriverOption(4);
  EXPECT_EQ(gDriverOptionCount, 1u);
  EXPECT_EQ(forms_.Words(kVarDriverOrder), std::vector<UINT16>{6});
  // Index 22 is where the engine keeps the driver option count; one option is left of two.
  EXPECT_EQ(forms_.Words(22), std::vector<UINT16>{1});
  ASSERT_EQ(gShown.size(), 1u);
  EXPECT_EQ(gShown[0].Text, u"Driver Deleted Successfully");
  EfiNamedEventSignal(&kSaveCompleted);
  EXPECT_FALSE(uefi_.Variable(u"Driver0004", gEfiGlobalVariableGuid).has_value());
}

TEST(DevicePathText, NodesInTheEnginesNotation) {
  fake_uefi::FakeUefi uefi;
  // ACPI, PCI device 0x1F function 2, SATA, hard drive with a GPT signature.
  std::vector<UINT8> path = {2, 1, 12, 0,    0xD0, 0x41, 0x03, 0x0A, 0, 0, 0, 0, 1, 1,
                             6, 0, 2,  0x1F, 3,    18,   10,   0,    0, 0, 0, 0, 0, 0};
  // A hard-drive node is 42 bytes long: partition number at offset 4, signature at 24, partition
  // format at 40 and signature type at 41.
  std::vector<UINT8> hd(42, 0);
  hd[0] = 4;
  hd[1] = 1;
  hd[2] = 42;
  hd[4] = 1;  // partition 1
  const EFI_GUID signature = EfiGuid("0F8D3A21-6B4C-4E57-9A12-3C5D7E8F9A0B");
  std::memcpy(hd.data() + 24, &signature, sizeof(signature));
  // Format 2 with signature type 2 means GPT with a GUID, so all 16 signature bytes are printed.
  // The second path uses 1 and 1, an MBR with a 32-bit signature.
  hd[40] = 2;
  hd[41] = 2;
  path.insert(path.end(), hd.begin(), hd.end());
  path.insert(path.end(), {0x7F, 0xFF, 4, 0});
  CHAR16 *text = DevicePathToText(reinterpret_cast<EFI_DEVICE_PATH_PROTOCOL *>(path.data()));
  ASSERT_NE(text, nullptr);
  // The ACPI node adds no text. The PCI node stores function before device but prints device
  // first, in hex. The SATA node takes the generic form, its subtype 18 shown as hex 12, and no
  // backslash stands between it and the HD part.
  EXPECT_EQ(std::u16string(text),
            u"PCI(1F|2)\\DevicePath(Type 3, SubType 12)HD(Part1,Sig0f8d3a21-6b4c-4e57-9a12-3c5d7e8f9a0b)");
  gBS->FreePool(text);

  // USB, an MBR partition and a file path; a text past the work buffer is cut, never written beyond it.
  std::vector<UINT8> other = {3, 5, 6, 0, 2, 1};
  std::vector<UINT8> mbr(42, 0);
  mbr[0] = 4;
  mbr[1] = 1;
  mbr[2] = 42;
  mbr[4] = 3;  // partition 3
  const UINT32 disk = 0x12345678;
  // Stored low byte first, as the node requires; the text shows it again as the number 12345678.
  std::memcpy(mbr.data() + 24, &disk, sizeof(disk));
  mbr[40] = 1;
  mbr[41] = 1;
  other.insert(other.end(), mbr.begin(), mbr.end());
  // 600 characters are more than the whole text may hold, which forces the cut.
  const auto file = FilePath(std::u16string(600, u'a'));
  other.insert(other.end(), file.begin(), file.end());
  text = DevicePathToText(reinterpret_cast<EFI_DEVICE_PATH_PROTOCOL *>(other.data()));
  ASSERT_NE(text, nullptr);
  const std::u16string joined(text);
  EXPECT_EQ(joined.substr(0, 34), u"USB(2,1)\\HD(Part3,Sig12345678)aaaa");
  // 511 characters and a terminator make 512. The USB and HD parts with their backslash take 30,
  // so 481 of the 600 letters remain.
  EXPECT_EQ(joined.size(), 511u);
  gBS->FreePool(text);
}

// --- Driver health ------------------------------------------------------------------------------------------

struct FakeHealthDriver {
  EFI_DRIVER_HEALTH_PROTOCOL Health = {GetHealth, Repair};
  // The supported-language list has two entries; the engine is expected to ask for names in the
  // first one, en-US.
  EFI_COMPONENT_NAME2_PROTOCOL Names = {DriverName, ControllerName, const_cast<CHAR8 *>("en-US;fr-FR")};
  // The protocol callbacks are static and see no test object, so the driver's state is static as
  // well. It outlives each test, which must therefore set the values it depends on.
  static inline EFI_HANDLE Controller = nullptr;
  static inline EFI_HANDLE Child = nullptr;
  static inline UINT32 ControllerStatus = EfiDriverHealthStatusRepairRequired;
  static inline UINT32 OverallStatus = EfiDriverHealthStatusRepairRequired;
  static inline int Repairs = 0;
  static inline std::string LanguageAsked;

  // A null controller asks for the driver as a whole, a controller with null child for that
  // controller, and both handles for the child. EFI_UNSUPPORTED for any other handle keeps
  // unrelated handles out of the engine's list.
  static EFI_STATUS EFIAPI GetHealth(EFI_DRIVER_HEALTH_PROTOCOL *, EFI_HANDLE controller, EFI_HANDLE child,
                                     EFI_DRIVER_HEALTH_STATUS *status, EFI_DRIVER_HEALTH_HII_MESSAGE **messages,
                                     EFI_HII_HANDLE *form) {
    if (messages != nullptr) *messages = nullptr;
    if (form != nullptr) *form = nullptr;
    if (controller == nullptr) {
      *status = static_cast<EFI_DRIVER_HEALTH_STATUS>(OverallStatus);
      return EFI_SUCCESS;
    }
    if (controller != Controller) return EFI_UNSUPPORTED;
    if (child == nullptr) {
      *status = static_cast<EFI_DRIVER_HEALTH_STATUS>(ControllerStatus);
      return EFI_SUCCESS;
    }
    // With Child null every real child handle is refused, so the reboot test has the controller
    // without children.
    if (child != Child) return EFI_UNSUPPORTED;
    *status = EfiDriverHealthStatusHealthy;
    return EFI_SUCCESS;
  }
  static EFI_STATUS EFIAPI Repair(EFI_DRIVER_HEALTH_PROTOCOL *, EFI_HANDLE controller, EFI_HANDLE,
                                  EFI_DRIVER_HEALTH_REPAIR_NOTIFY) {
    ++Repairs;
    // Both statuses change together, so the driver line and the controller line turn healthy after
    // one repair. The call is counted even for another controller.
    if (controller == Controller) ControllerStatus = OverallStatus = EfiDriverHealthStatusHealthy;
    return EFI_SUCCESS;
  }
  static EFI_STATUS EFIAPI DriverName(EFI_COMPONENT_NAME2_PROTOCOL *, const CHAR8 *language, CHAR16 **name) {
    LanguageAsked = language;
    static CHAR16 demo[] = u"Demo";
    *name = demo;
    return EFI_SUCCESS;
  }
  // A null child asks for the controller's own name. The names are static arrays, so the engine
  // must not free them.
  static EFI_STATUS EFIAPI ControllerName(EFI_COMPONENT_NAME2_PROTOCOL *, EFI_HANDLE, EFI_HANDLE child, const CHAR8 *,
                                          CHAR16 **name) {
    static CHAR16 disk[] = u"Demo Disk";
    static CHAR16 part[] = u"Demo Part";
    *name = child == nullptr ? disk : part;
    return EFI_SUCCESS;
  }
};

TEST_F(Options, DriverHealthRepairsAControllerAndShowsItHealthy) {
  FakeHealthDriver driver;
  // Made-up GUIDs without an interface, installed just to obtain two distinct real handles for the
  // engine to come across.
  FakeHealthDriver::Controller = uefi_.Install(EfiGuid("11111111-2222-3333-4444-555555555555"), nullptr);
  FakeHealthDriver::Child = uefi_.Install(EfiGuid("11111111-2222-3333-4444-666666666666"), nullptr);
  FakeHealthDriver::ControllerStatus = FakeHealthDriver::OverallStatus = EfiDriverHealthStatusRepairRequired;
  FakeHealthDriver::Repairs = 0;
  EFI_HANDLE handle = uefi_.Install(gEfiDriverHealthProtocolGuid, &driver.Health);
  // Goes on the handle that carries the health protocol, since that is where the engine looks for
  // the driver's name.
  uefi_.Install(gEfiComponentName2ProtocolGuid, &driver.Names, handle);

  CHAR16 *line = GetDriverHealthItemText(0);
  ASSERT_NE(line, nullptr);
  EXPECT_EQ(std::u16string(line), u"Demo     Repair Required");
  EXPECT_EQ(FakeHealthDriver::LanguageAsked, "en-US");
  gBS->FreePool(line);
  EXPECT_EQ(GetDriverHealthItemText(1), nullptr);

  EXPECT_EQ(RefreshDriverHealthList(0), EFI_SUCCESS);
  // The count is an 8-byte little-endian number: one entry for the controller and one for its
  // child.
  EXPECT_EQ(uefi_.Variable(u"DrvHealthCtrlCnt", gDriverHealthCountGuid), (std::vector<UINT8>{2, 0, 0, 0, 0, 0, 0, 0}));
  // Node 0 is the controller, whose status asks for repair, so exactly one Repair call follows.
  ProcessDriverHealthNode(nullptr, 0);
  EXPECT_EQ(FakeHealthDriver::Repairs, 1);
  line = GetDriverHealthControllerText(GetDriverHealthNode(0));
  ASSERT_NE(line, nullptr);
  // The list is not rebuilt by the test after the repair, yet the line already shows the new
  // status.
  EXPECT_EQ(std::u16string(line), u"Demo Disk     Healthy");
  gBS->FreePool(line);
  // The setup page asks for its controller rows by position.
  line = GetDriverHealthControllerText(UINT16{0});
  ASSERT_NE(line, nullptr);
  EXPECT_EQ(std::u16string(line), u"Demo Disk     Healthy");
  gBS->FreePool(line);
  EXPECT_EQ(GetDriverHealthControllerText(UINT16{2}), nullptr);
  ProcessDriverHealthNode(nullptr, 7);  // past the list: nothing
  EXPECT_EQ(FakeHealthDriver::Repairs, 1);

  // A status outside the six gives the name alone.
  FakeHealthDriver::OverallStatus = 9;
  line = GetDriverHealthItemText(0);
  EXPECT_EQ(std::u16string(line), u"Demo");
  gBS->FreePool(line);
}

TEST_F(Options, DriverHealthRebootIsAskedAndCancelChangesNothing) {
  FakeHealthDriver driver;
  FakeHealthDriver::Controller = uefi_.Install(EfiGuid("11111111-2222-3333-4444-555555555555"), nullptr);
  FakeHealthDriver::Child = nullptr;
  FakeHealthDriver::ControllerStatus = EfiDriverHealthStatusRebootRequired;
  FakeHealthDriver::Repairs = 0;
  uefi_.Install(gEfiDriverHealthProtocolGuid, &driver.Health);
  const std::vector<std::pair<EFI_STRING_ID, std::u16string>> strings = {
      {kStrDriverHealth, u"Driver Health"}, {kStrDriverHealthReboot, u"Proceed with Sytem Reboot"}};
  // Title and question of the box are looked up by string id in this package list, so it must be
  // registered before the node is processed.
  gEngineHiiHandle = uefi_.Hii().Add(fake_uefi::PackageListBytes(EfiGuid("6C1D2E3F-4A5B-4C6D-8E7F-9A0B1C2D3E4F"),
                                                                 {fake_uefi::StringPackageBytes("en-US", strings)}));
  ASSERT_EQ(RefreshDriverHealthList(0), EFI_SUCCESS);
  gAnswer = 1;  // Cancel
  ProcessDriverHealthNode(nullptr, 0);
  ASSERT_EQ(gShown.size(), 1u);
  EXPECT_EQ(gShown[0].Title, u"Driver Health");
  EXPECT_EQ(gShown[0].Text, u"Proceed with Sytem Reboot");
  EXPECT_EQ(gShown[0].Type, MSGBOX_TYPE_OK_CANCEL);
  EXPECT_EQ(FakeHealthDriver::Repairs, 0);
  EXPECT_TRUE(uefi_.Resets().empty());
  // Ok: the reset, cold.
  gAnswer = 0;
  // A reset does not return to its caller, so the call runs inside RunUntilReset, which hands back
  // the reset it caught.
  const auto reset = uefi_.RunUntilReset([] { ProcessDriverHealthNode(nullptr, 0); });
  ASSERT_TRUE(reset.has_value());
  EXPECT_EQ(reset->Type, EfiResetCold);
}

// Neither a name protocol nor a device path is installed, which leaves the handle value as the
// only thing to show.
TEST_F(Options, DriverWithoutNameOrPathIsNamedByItsHandle) {
  FakeHealthDriver driver;
  FakeHealthDriver::OverallStatus = EfiDriverHealthStatusHealthy;
  EFI_HANDLE handle = uefi_.Install(gEfiDriverHealthProtocolGuid, &driver.Health);
  CHAR16 *line = GetDriverHealthItemText(0);
  ASSERT_NE(line, nullptr);
  CHAR16 expected[64] = {};
  // The handle's value differs between runs, so the expected text is formatted with the engine's
  // own SPrint.
  SPrint(expected, 64, u"Driver At Handle %x", reinterpret_cast<UINTN>(handle));
  EXPECT_EQ(std::u16string(line), std::u16string(expected));
  gBS->FreePool(line);
}

// --- Drive labels -------------------------------------------------------------------------------------------

TEST(DriveLabels, ConnectorCodesFollowTheBoardTables) {
  // Stands for a node that the device path does not contain.
  constexpr UINT8 kNone = 0xFF;
  // Messaging subtypes of a device path: 18 is SATA, 1 is ATAPI and 0x17 is NVMe.
  constexpr UINT8 kSata = 18, kAtapi = 1, kNvme = 0x17;
  struct Case {
    const char *Name;
    UINT8 Device, Function, Messaging;
    UINT32 Id, Channel, Drive;
    UINT16 Code;
  };
  // Id holds the PCI device id in the high half and the vendor id in the low half. For IDE the
  // code is 2 * channel + drive, so the secondary slave gives 2 * 1 + 1 = 3. The IDE and device
  // 0x11 rows pass Id 0, so their codes cannot depend on it.
  const Case cases[] = {
      {"chipset SATA port 2", 0, 1, kSata, 0x43B51022, 2, 0, 4},
      {"chipset SATA port 6 is the second M.2", 0, 1, kSata, 0x43B51022, 6, 0, kConnectorSecondM2},
      {"chipset SATA port past the map", 0, 1, kSata, 0x43B81022, 8, 0, kConnectorUnknown},
      {"another controller at 0/1", 0, 1, kSata, 0x12345678, 2, 0, kConnectorUnknown},
      {"NVMe", 0, 1, kNvme, 0x43B51022, 0, 0, kConnectorUnknown},
      {"no PCI node", kNone, kNone, kSata, 0x43B51022, 2, 0, kConnectorUnknown},
      {"no messaging node", 0, 1, kNone, 0x43B51022, 2, 0, kConnectorUnknown},
      {"IDE secondary slave", 0x14, 1, kAtapi, 0, 1, 1, 3},
      {"IDE past the table", 0x14, 5, kAtapi, 0, 0, 1, kConnectorUnknown},
      {"device 0x11 port 1", 0x11, 0, kSata, 0, 1, 0, kConnectorFirstM2},
      {"device 0x11 port 3", 0x11, 0, kSata, 0, 3, 0, 3},
      {"second controller port 3", 0, 2, kSata, 0x79041022, 3, 0, kConnectorFirstM2},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(BoardConnectorCode(c.Device, c.Function, c.Messaging, c.Id, c.Channel, c.Drive), c.Code) << c.Name;
  }
}

TEST(DriveLabels, AnOptionWhoseDiskIsGoneSaysSoOncePerBoot) {
  fake_uefi::FakeUefi uefi;
  // The once-per-boot state is global, so an earlier decoration would otherwise turn the first
  // call below into a no-op.
  ResetDriveLabels();
  // A short-form hard-drive path to a partition no disk holds.
  std::vector<UINT8> path(42, 0);
  path[0] = 4;
  path[1] = 1;
  path[2] = 42;
  path[4] = 1;
  path[40] = 2;
  path[41] = 2;
  path.insert(path.end(), {0x7F, 0xFF, 4, 0});
  gBootOptions = static_cast<BOOT_OPTION_INFO *>(EfiLibAllocateZeroPool(sizeof(BOOT_OPTION_INFO)));
  gBootOptionCount = 1;
  gBootOptions[0].OptionNumber = 1;
  gBootOptions[0].Description = StrDuplicate(u"Windows Boot Manager");
  gBootOptions[0].FilePath = static_cast<EFI_DEVICE_PATH_PROTOCOL *>(EfiLibAllocateZeroPool(path.size()));
  std::memcpy(gBootOptions[0].FilePath, path.data(), path.size());
  gBootOptions[0].FilePathSize = path.size();
  DecorateBootOptionDriveNames();
  EXPECT_EQ(std::u16string(gBootOptions[0].Description), u"Windows Boot Manager (Drive not present)");
  // The second call must leave the text alone; otherwise the suffix would appear twice.
  DecorateBootOptionDriveNames();
  EXPECT_EQ(std::u16string(gBootOptions[0].Description), u"Windows Boot Manager (Drive not present)");
  // No fixture cleans up here, so the array is freed while the local fake and its pool still
  // exist.
  FreeBootOptions();
  ResetDriveLabels();
}

}  // namespace
