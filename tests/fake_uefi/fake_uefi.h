// A UEFI for Linux tests, as strict as firmware: pool with leak and fault checks, the protocol database, events and
// timers on a virtual clock with real task-priority rules, variables with their attribute and size rules, images,
// consoles, graphics, firmware volumes, HII and file systems. A test declares `FakeUefi uefi;`: the service-table
// globals point at it for the test's life, and its end reports every pool allocation that was never freed.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "tests/fake_uefi/consoles.h"
#include "tests/fake_uefi/fake_hii.h"
#include "tests/fake_uefi/fault.h"
#include "tests/fake_uefi/file_system.h"
#include "tests/fake_uefi/firmware_volume.h"
#include "tests/fake_uefi/graphics.h"
#include "uefi/base.h"
#include "uefi/boot_services.h"
#include "uefi/loaded_image.h"
#include "uefi/runtime_services.h"
#include "uefi/system_table.h"

namespace fake_uefi {

class EventCore;
class Pool;
class ProtocolDatabase;
class VariableStore;
struct VariableLimits;

struct Options {
  // Variable store sizes; the defaults are those of the emulated PC.
  UINTN MaxVariableSize = 0x8400;
  UINTN NonVolatileStoreSize = 0x3E000;
  UINTN VolatileStoreSize = 0x40000;
  // The RTC at the start of the test.
  EFI_TIME StartTime = {2026, 1, 15, 9, 30, 0, 0, 0, EFI_UNSPECIFIED_TIMEZONE, 0, 0};
  // The file GUID of the image under test in its firmware volume (its loaded image's file path).
  EFI_GUID ImageFile = EfiGuid("8F4C3B2A-6D1E-4A57-9B0C-2E7D5F3A1C64");
  // Text modes in mode-number order; {0, 0} is a mode that is listed but not available.
  std::vector<TextMode> TextModes = {{80, 25}, {0, 0}, {100, 31}};
  // Graphics modes in mode-number order; the first is the one set at the start.
  std::vector<GraphicsMode> GraphicsModes = {{1024, 768}, {800, 600}, {640, 480}, {1280, 1024}};
  // Whether graphics output and the two pointers are there from the start (ConnectGraphics and ConnectPointers
  // bring them later, as a console that arrives after the driver started).
  bool Graphics = true;
  bool Pointers = true;
  // Whether the HII database, string, font and routing protocols are installed at the start.
  bool HiiProtocols = true;
};

// A variable as the flash keeps it, for carrying a store from one machine to the next.
struct StoredVariable {
  std::u16string Name;
  EFI_GUID Guid;
  UINT32 Attributes;
  std::vector<UINT8> Data;
  bool ReadOnly = false;
};

// An image that LoadImage can load: a C++ function standing for its entry point.
using ImageEntry = std::function<EFI_STATUS(EFI_HANDLE image, EFI_SYSTEM_TABLE *systemTable)>;

struct ImageOptions {
  // What LoadImage reports; EFI_SECURITY_VIOLATION still gives a handle that StartImage then refuses.
  EFI_STATUS LoadStatus = EFI_SUCCESS;
  // A driver stays loaded after its entry returns success; an application is unloaded.
  bool Driver = false;
};

class FakeUefi {
 public:
  explicit FakeUefi(Options options = {});
  ~FakeUefi();
  FakeUefi(const FakeUefi &) = delete;
  FakeUefi &operator=(const FakeUefi &) = delete;

  // The instance the services of the running test belong to.
  static FakeUefi &Current();

  EFI_SYSTEM_TABLE *SystemTable() { return &systemTable_; }
  EFI_BOOT_SERVICES *BootServices() { return &bootServices_; }
  EFI_RUNTIME_SERVICES *RuntimeServices() { return &runtimeServices_; }
  EFI_HANDLE ImageHandle() const { return imageHandle_; }
  EFI_LOADED_IMAGE_PROTOCOL *LoadedImage() { return &loadedImage_; }

  // --- Memory -------------------------------------------------------------------------------
  // FailAllocation(1) makes the next pool or page allocation fail, FailAllocation(3) the third from now.
  void FailAllocation(UINT64 nth = 1);
  void FailAllocationsAbove(UINTN bytes);
  void ClearAllocationFaults();
  size_t LiveAllocations() const;
  UINTN LiveBytes() const;
  UINT64 AllocationCalls() const;
  // For a test that hands memory to code it does not tear down: the end then reports no leaks.
  void AllowLeaks() { checkLeaks_ = false; }

  // --- Task priority and time ----------------------------------------------------------------
  EFI_TPL Tpl() const;
  // Moves the virtual clock; timers and scheduled actions fire on the way at their own moments.
  void AdvanceTime(UINT64 milliseconds);
  void AdvanceTimeUs(UINT64 microseconds);
  UINT64 NowMs() const;
  UINT64 NowTicks() const;  // 100 ns units
  // Runs `action` when the virtual clock reaches `milliseconds` after the start (At) or after now (After).
  void At(UINT64 milliseconds, std::function<void()> action);
  void After(UINT64 milliseconds, std::function<void()> action);
  // Called when WaitForEvent finds nothing to wait for; return true when it changed something (pressed a key).
  void OnIdle(std::function<bool()> handler);
  // What GetTime reports now; SetTime from the code changes it too.
  EFI_TIME Time() const;
  void SetTime(const EFI_TIME &time);
  // Events the code has open (the fake's own are not counted).
  size_t OpenEvents() const;

  // --- Protocols -----------------------------------------------------------------------------
  // Installs on `handle` (a new one when null) and returns the handle; a failure fails the test.
  EFI_HANDLE Install(const EFI_GUID &protocol, void *interface, EFI_HANDLE handle = nullptr);
  void Uninstall(EFI_HANDLE handle, const EFI_GUID &protocol, void *interface);
  // The first instance of a protocol, or null.
  template <typename T>
  T *Locate(const EFI_GUID &protocol) {
    return static_cast<T *>(LocateRaw(protocol));
  }
  void *LocateRaw(const EFI_GUID &protocol);
  std::vector<EFI_HANDLE> HandlesWith(const EFI_GUID &protocol) const;
  void *InterfaceOn(EFI_HANDLE handle, const EFI_GUID &protocol) const;

  // --- Variables -----------------------------------------------------------------------------
  // Presets bypass the rules and the injected failures, as a flash image made beforehand would.
  void SetVariable(std::u16string_view name, const EFI_GUID &guid, std::span<const UINT8> data,
                   UINT32 attributes = kEfiVariableNvBsRt);
  void SetVariable(std::u16string_view name, const EFI_GUID &guid, std::initializer_list<UINT8> data,
                   UINT32 attributes = kEfiVariableNvBsRt) {
    SetVariable(name, guid, std::span<const UINT8>(data.begin(), data.size()), attributes);
  }
  // A variable the code cannot change (SetVariable answers EFI_WRITE_PROTECTED).
  void SetReadOnlyVariable(std::u16string_view name, const EFI_GUID &guid, std::span<const UINT8> data,
                           UINT32 attributes = kEfiVariableBsRt);
  void SetReadOnlyVariable(std::u16string_view name, const EFI_GUID &guid, std::initializer_list<UINT8> data,
                           UINT32 attributes = kEfiVariableBsRt) {
    SetReadOnlyVariable(name, guid, std::span<const UINT8>(data.begin(), data.size()), attributes);
  }
  std::optional<std::vector<UINT8>> Variable(std::u16string_view name, const EFI_GUID &guid) const;
  std::optional<UINT32> VariableAttributes(std::u16string_view name, const EFI_GUID &guid) const;
  void DeleteVariable(std::u16string_view name, const EFI_GUID &guid);
  // The nth SetVariable from now (1 = the next) fails with `status` and changes nothing.
  void FailVariableWrite(UINT64 nth = 1, EFI_STATUS status = EFI_DEVICE_ERROR);
  // Successful SetVariable calls that changed the store.
  UINT64 VariableWrites() const;

  // --- Reset, watchdog, boot services exit ---------------------------------------------------
  // Runs `flow`; when it calls ResetSystem (or the watchdog fires) the flow is abandoned at that point and the reset
  // is returned. The machine then starts over: TPL_APPLICATION, timers cancelled, volatile variables gone, and
  // memory made before the reset is not counted as leaked. Without a reset the result is empty.
  std::optional<ResetRecord> RunUntilReset(const std::function<void()> &flow);
  const std::vector<ResetRecord> &Resets() const { return resets_; }
  // The protocol and HII databases stay as they were after a reset. A test that boots the machine again takes the
  // flash contents to a new FakeUefi: NonVolatileVariables() here, PresetVariables() there.
  std::vector<StoredVariable> NonVolatileVariables() const;
  void PresetVariables(const std::vector<StoredVariable> &variables);
  // Seconds the watchdog was last armed with; 0 when it is off.
  UINTN WatchdogSeconds() const { return watchdogSeconds_; }
  UINT64 ExitBootServicesCalls() const { return exitBootServicesCalls_; }

  // --- Images --------------------------------------------------------------------------------
  // Registers an image; the returned bytes are its file content: put them in a firmware volume or on a volume, or
  // pass them to LoadImage as a source buffer.
  std::vector<UINT8> RegisterImage(std::string name, ImageEntry entry, ImageOptions options = {});
  // Names of the images StartImage ran, in order.
  const std::vector<std::string> &StartedImages() const { return startedImages_; }
  // Where LoadImage reads a file that a device path names; firmware volumes and file systems add theirs.
  using ImageReader = std::function<bool(const EFI_DEVICE_PATH_PROTOCOL *path, std::vector<UINT8> *content,
                                         EFI_HANDLE *device, const EFI_DEVICE_PATH_PROTOCOL **filePath)>;
  void AddImageReader(ImageReader reader) { imageReaders_.push_back(std::move(reader)); }

  // --- Consoles ------------------------------------------------------------------------------
  TextScreen &Screen() { return *screen_; }
  Keyboard &Keys() { return *keyboard_; }
  Mouse &Pointer() { return *mouse_; }
  Tablet &Touch() { return *tablet_; }
  Graphics &Display() { return *graphics_; }
  // A key as the keyboard reports it, e.g. PressKey(SCAN_F2, 0) or PressKey(0, u'y').
  void PressKey(UINT16 scanCode, CHAR16 character, UINT32 shiftState = 0) {
    keyboard_->Press(scanCode, character, shiftState);
  }
  void TypeText(std::u16string_view text) { keyboard_->Type(text); }
  // The text screen as a user reads it: rows without trailing blanks, joined by newlines.
  std::string ScreenText() const { return screen_->Text(); }
  bool Screenshot(const std::string &path) const { return graphics_->Screenshot(path); }
  // Installs or removes graphics output on the console-out handle, and the pointers on their handles.
  void ConnectGraphics();
  void DisconnectGraphics();
  void ConnectPointers();
  void DisconnectPointers();
  EFI_HANDLE ConsoleOutHandle() const { return conOutHandle_; }
  EFI_HANDLE ConsoleInHandle() const { return conInHandle_; }

  // --- Firmware volumes ----------------------------------------------------------------------
  // The volume the image under test was loaded from; its loaded image names the file Options::ImageFile in it.
  FirmwareVolume &ImageVolume() { return *volumes_.front(); }
  FirmwareVolume &AddFirmwareVolume(const EFI_GUID &name);

  // --- File systems --------------------------------------------------------------------------
  // A drive with a file system, such as a USB stick; LoadImage reads images named by a file path on it.
  FileSystemVolume &AddVolume(VolumeOptions options = {});
  void RemoveVolume(FileSystemVolume &volume);

  // --- HII -----------------------------------------------------------------------------------
  FakeHii &Hii() { return *hii_; }
  // The package list the loader publishes on the image handle from the image's resource section.
  void SetImagePackageList(const std::vector<UINT8> &packageList);
  void InstallHiiProtocols();

  // --- Configuration tables ------------------------------------------------------------------
  void *ConfigurationTable(const EFI_GUID &guid) const;

  // The services, for tests of the fake and for components built on it.
  Pool &Memory() { return *pool_; }
  EventCore &Events() { return *events_; }
  const EventCore &Events() const { return *events_; }
  ProtocolDatabase &Protocols() { return *protocols_; }
  const ProtocolDatabase &Protocols() const { return *protocols_; }
  VariableStore &Variables() { return *variables_; }
  const VariableStore &Variables() const { return *variables_; }

  // Service bodies the tables call; public so the EFIAPI thunks can reach them.
  EFI_STATUS InstallConfigurationTable(const EFI_GUID *guid, VOID *table);
  EFI_STATUS LoadImage(BOOLEAN bootPolicy, EFI_HANDLE parent, EFI_DEVICE_PATH_PROTOCOL *path, VOID *source,
                       UINTN sourceSize, EFI_HANDLE *image);
  EFI_STATUS StartImage(EFI_HANDLE image, UINTN *exitDataSize, CHAR16 **exitData);
  EFI_STATUS Exit(EFI_HANDLE image, EFI_STATUS status, UINTN exitDataSize, CHAR16 *exitData);
  EFI_STATUS UnloadImage(EFI_HANDLE image);
  EFI_STATUS ExitBootServices(EFI_HANDLE image, UINTN mapKey);
  EFI_STATUS GetMemoryMap(UINTN *mapSize, EFI_MEMORY_DESCRIPTOR *map, UINTN *mapKey, UINTN *descriptorSize,
                          UINT32 *descriptorVersion);
  EFI_STATUS SetWatchdogTimer(UINTN timeout, UINT64 code, UINTN dataSize, CHAR16 *data);
  EFI_STATUS GetNextMonotonicCount(UINT64 *count);
  EFI_STATUS GetNextHighMonotonicCount(UINT32 *count);
  EFI_STATUS GetTime(EFI_TIME *time, EFI_TIME_CAPABILITIES *capabilities);
  EFI_STATUS SetTimeService(EFI_TIME *time);
  EFI_STATUS GetWakeupTime(BOOLEAN *enabled, BOOLEAN *pending, EFI_TIME *time);
  EFI_STATUS SetWakeupTime(BOOLEAN enable, EFI_TIME *time);
  [[noreturn]] void ResetSystem(EFI_RESET_TYPE type, EFI_STATUS status, UINTN dataSize, const VOID *data);
  // Keeps the system table's CRC right after the fake changes the table.
  void UpdateSystemTableCrc();
  // The watchdog timer ran out: a reset, as on a machine.
  void OnWatchdog();

 private:
  struct Image;
  struct RegisteredImage;
  void RemoveImage(Image *image);
  void BuildTables();
  void CreateImageHandle();
  void CreateConsoles();
  bool ReadVolumeFile(const EFI_DEVICE_PATH_PROTOCOL *path, std::vector<UINT8> *content, EFI_HANDLE *device,
                      const EFI_DEVICE_PATH_PROTOCOL **filePath);
  bool ReadFirmwareFile(const EFI_DEVICE_PATH_PROTOCOL *path, std::vector<UINT8> *content, EFI_HANDLE *device,
                        const EFI_DEVICE_PATH_PROTOCOL **filePath);
  Image *FindImage(EFI_HANDLE handle);
  void AfterReset();
  void ReportLeaks();

  Options options_;
  std::unique_ptr<Pool> pool_;
  std::unique_ptr<EventCore> events_;
  std::unique_ptr<ProtocolDatabase> protocols_;
  std::unique_ptr<VariableStore> variables_;

  EFI_SYSTEM_TABLE systemTable_{};
  EFI_BOOT_SERVICES bootServices_{};
  EFI_RUNTIME_SERVICES runtimeServices_{};
  std::u16string firmwareVendor_ = u"Vorn Fake UEFI";
  std::vector<EFI_CONFIGURATION_TABLE> configurationTables_;

  std::unique_ptr<TextScreen> screen_;
  std::unique_ptr<Keyboard> keyboard_;
  std::unique_ptr<Mouse> mouse_;
  std::unique_ptr<Tablet> tablet_;
  std::unique_ptr<Graphics> graphics_;
  EFI_HANDLE conOutHandle_ = nullptr;
  EFI_HANDLE conInHandle_ = nullptr;
  EFI_HANDLE mouseHandle_ = nullptr;
  EFI_HANDLE tabletHandle_ = nullptr;
  bool graphicsConnected_ = false;
  bool pointersConnected_ = false;
  std::vector<UINT8> keyboardPath_;
  std::vector<UINT8> mousePath_;
  std::vector<UINT8> tabletPath_;

  std::vector<std::unique_ptr<FirmwareVolume>> volumes_;
  std::unique_ptr<FakeHii> hii_;
  std::vector<std::unique_ptr<FileSystemVolume>> fileSystems_;
  EFI_HANDLE hiiHandle_ = nullptr;
  std::vector<UINT8> imagePackageList_;
  std::vector<UINT8> imageFullPath_;

  EFI_HANDLE imageHandle_ = nullptr;
  EFI_LOADED_IMAGE_PROTOCOL loadedImage_{};
  std::vector<UINT8> imageFilePath_;

  // The RTC: the time set last and the virtual clock at that moment.
  INT64 rtcSeconds_ = 0;
  UINT32 rtcNanoseconds_ = 0;
  INT16 rtcTimeZone_ = EFI_UNSPECIFIED_TIMEZONE;
  UINT8 rtcDaylight_ = 0;
  UINT64 rtcSetAt_ = 0;
  bool wakeupEnabled_ = false;
  EFI_TIME wakeupTime_{};

  UINT64 monotonic_ = 0;
  UINT32 highMonotonic_ = 0;
  int resetCatchers_ = 0;
  std::vector<ResetRecord> resets_;
  EFI_EVENT watchdogEvent_ = nullptr;
  UINTN watchdogSeconds_ = 0;
  UINT64 exitBootServicesCalls_ = 0;

  std::vector<std::unique_ptr<RegisteredImage>> registered_;
  std::vector<std::unique_ptr<Image>> images_;
  std::vector<Image *> running_;
  std::vector<std::string> startedImages_;
  std::vector<ImageReader> imageReaders_;
  size_t internalEvents_ = 0;
  bool checkLeaks_ = true;

  EFI_HANDLE previousImageHandle_ = nullptr;
  EFI_SYSTEM_TABLE *previousSystemTable_ = nullptr;
  FakeUefi *previous_ = nullptr;
};

}  // namespace fake_uefi
