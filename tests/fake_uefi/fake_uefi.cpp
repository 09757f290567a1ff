/*
 * Plays the part of UEFI firmware inside a host test: it fills real boot, runtime and system
 * tables with thunks, and the code under test calls through them as it would on a machine. A thunk
 * has no context argument, so it finds the live FakeUefi through one global pointer and passes the
 * call to the pool, the event core, the protocol database, the variable store or the object
 * itself. The constructor builds those parts in order of dependency and publishes the tables last;
 * the destructor reports leaks before it takes anything down. Time is virtual and moves when
 * something advances the event core, and the clock, the watchdog and Stall count on it. Calls that
 * do not return to their caller, Exit and ResetSystem, are modelled as C++ exceptions caught in
 * StartImage and RunUntilReset.
 */
#include "tests/fake_uefi/fake_uefi.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdarg>
#include <cstring>

#include "runtime/services.h"
#include "tests/fake_uefi/collation.h"
#include "tests/fake_uefi/device_path_text.h"
#include "tests/fake_uefi/device_paths.h"
#include "tests/fake_uefi/events.h"
#include "tests/fake_uefi/pool.h"
#include "tests/fake_uefi/protocol_db.h"
#include "tests/fake_uefi/time_math.h"
#include "tests/fake_uefi/variables.h"
#include "uefi/device_path.h"

namespace fake_uefi {

namespace {

// The one live machine, or null between tests. The constructor refuses to start while this is set,
// and the destructor puts back the value it found.
FakeUefi *gCurrent = nullptr;

constexpr UINT32 kFirmwareRevision = 0x00010000;
// The first bytes of every image file the fake makes; the number after them selects the registered entry.
constexpr char kImageSignature[8] = {'V', 'O', 'R', 'N', 'I', 'M', 'G', '\0'};
// 8 signature bytes and a 4-byte number make 12. LoadImage rejects shorter content before it reads
// the number, so the read stays inside the buffer.
constexpr size_t kImageHeaderSize = sizeof(kImageSignature) + sizeof(UINT32);
// Descriptors are reported larger than the structure, so callers that step by sizeof() show up.
constexpr UINTN kMemoryDescriptorSize = 48;
constexpr UINT32 kMemoryDescriptorVersion = 1;
// One tick is 100 nanoseconds, the unit of UEFI timers. That is why microseconds are multiplied by
// 10 and left-over ticks by 100 to get nanoseconds.
constexpr UINT64 kTicksPerSecond = 10000000;

// Throws a Fault when no machine is alive, so a service called too early or too late fails with a
// message and not through a null pointer.
FakeUefi &Fake() {
  return FakeUefi::Current();
}

// ---- Boot services ---------------------------------------------------------------------------
EFI_TPL EFIAPI RaiseTplThunk(EFI_TPL tpl) {
  return Fake().Events().RaiseTpl(tpl);
}
VOID EFIAPI RestoreTplThunk(EFI_TPL tpl) {
  Fake().Events().RestoreTpl(tpl);
}

EFI_STATUS EFIAPI AllocatePagesThunk(EFI_ALLOCATE_TYPE type, EFI_MEMORY_TYPE memoryType, UINTN pages,
                                     EFI_PHYSICAL_ADDRESS *memory) {
  // The priority level is checked before the pool sees the request. The other three allocation
  // thunks keep the same order and the same limit, TPL_NOTIFY.
  Fake().Events().RequireTplAtMost(TPL_NOTIFY, "AllocatePages");
  return Fake().Memory().AllocatePages(type, memoryType, pages, memory);
}
EFI_STATUS EFIAPI FreePagesThunk(EFI_PHYSICAL_ADDRESS memory, UINTN pages) {
  Fake().Events().RequireTplAtMost(TPL_NOTIFY, "FreePages");
  return Fake().Memory().FreePages(memory, pages);
}
EFI_STATUS EFIAPI GetMemoryMapThunk(UINTN *mapSize, EFI_MEMORY_DESCRIPTOR *map, UINTN *mapKey, UINTN *descriptorSize,
                                    UINT32 *descriptorVersion) {
  // There is no level check here because FakeUefi::GetMemoryMap makes it itself.
  return Fake().GetMemoryMap(mapSize, map, mapKey, descriptorSize, descriptorVersion);
}
EFI_STATUS EFIAPI AllocatePoolThunk(EFI_MEMORY_TYPE type, UINTN size, VOID **buffer) {
  Fake().Events().RequireTplAtMost(TPL_NOTIFY, "AllocatePool");
  return Fake().Memory().AllocatePool(type, size, buffer);
}
EFI_STATUS EFIAPI FreePoolThunk(VOID *buffer) {
  Fake().Events().RequireTplAtMost(TPL_NOTIFY, "FreePool");
  return Fake().Memory().FreePool(buffer);
}

EFI_STATUS EFIAPI CreateEventThunk(UINT32 type, EFI_TPL tpl, EFI_EVENT_NOTIFY notify, VOID *context, EFI_EVENT *event) {
  // The plain call has no event group, so it passes null where CreateEventExThunk passes the
  // caller's group; both end in the same CreateEvent.
  return Fake().Events().CreateEvent(type, tpl, notify, context, nullptr, event);
}
EFI_STATUS EFIAPI CreateEventExThunk(UINT32 type, EFI_TPL tpl, EFI_EVENT_NOTIFY notify, const VOID *context,
                                     const EFI_GUID *group, EFI_EVENT *event) {
  // The Ex variant takes a const context while the notify function takes a mutable one, so the
  // const has to be cast away to share one implementation.
  return Fake().Events().CreateEvent(type, tpl, notify, const_cast<VOID *>(context), group, event);
}
EFI_STATUS EFIAPI SetTimerThunk(EFI_EVENT event, EFI_TIMER_DELAY type, UINT64 trigger) {
  return Fake().Events().SetTimer(event, type, trigger);
}
EFI_STATUS EFIAPI WaitForEventThunk(UINTN count, EFI_EVENT *events, UINTN *index) {
  return Fake().Events().WaitForEvent(count, events, index);
}
EFI_STATUS EFIAPI SignalEventThunk(EFI_EVENT event) {
  return Fake().Events().SignalEvent(event);
}
EFI_STATUS EFIAPI CloseEventThunk(EFI_EVENT event) {
  return Fake().Events().CloseEvent(event);
}
EFI_STATUS EFIAPI CheckEventThunk(EFI_EVENT event) {
  return Fake().Events().CheckEvent(event);
}

EFI_STATUS EFIAPI InstallProtocolInterfaceThunk(EFI_HANDLE *handle, const EFI_GUID *protocol, EFI_INTERFACE_TYPE type,
                                                VOID *interface) {
  return Fake().Protocols().Install(handle, protocol, type, interface);
}
EFI_STATUS EFIAPI ReinstallProtocolInterfaceThunk(EFI_HANDLE handle, const EFI_GUID *protocol, VOID *oldInterface,
                                                  VOID *newInterface) {
  return Fake().Protocols().Reinstall(handle, protocol, oldInterface, newInterface);
}
EFI_STATUS EFIAPI UninstallProtocolInterfaceThunk(EFI_HANDLE handle, const EFI_GUID *protocol, VOID *interface) {
  return Fake().Protocols().Uninstall(handle, protocol, interface);
}
EFI_STATUS EFIAPI HandleProtocolThunk(EFI_HANDLE handle, const EFI_GUID *protocol, VOID **interface) {
  return Fake().Protocols().HandleProtocol(handle, protocol, interface);
}
EFI_STATUS EFIAPI RegisterProtocolNotifyThunk(const EFI_GUID *protocol, EFI_EVENT event, VOID **registration) {
  return Fake().Protocols().RegisterProtocolNotify(protocol, event, registration);
}
EFI_STATUS EFIAPI LocateHandleThunk(EFI_LOCATE_SEARCH_TYPE type, const EFI_GUID *protocol, VOID *key, UINTN *bufferSize,
                                    EFI_HANDLE *buffer) {
  return Fake().Protocols().LocateHandle(type, protocol, key, bufferSize, buffer);
}
EFI_STATUS EFIAPI LocateDevicePathThunk(const EFI_GUID *protocol, EFI_DEVICE_PATH_PROTOCOL **path, EFI_HANDLE *device) {
  return Fake().Protocols().LocateDevicePath(protocol, path, device);
}
EFI_STATUS EFIAPI InstallConfigurationTableThunk(const EFI_GUID *guid, VOID *table) {
  return Fake().InstallConfigurationTable(guid, table);
}

EFI_STATUS EFIAPI LoadImageThunk(BOOLEAN bootPolicy, EFI_HANDLE parent, EFI_DEVICE_PATH_PROTOCOL *path, VOID *source,
                                 UINTN sourceSize, EFI_HANDLE *image) {
  return Fake().LoadImage(bootPolicy, parent, path, source, sourceSize, image);
}
EFI_STATUS EFIAPI StartImageThunk(EFI_HANDLE image, UINTN *exitDataSize, CHAR16 **exitData) {
  return Fake().StartImage(image, exitDataSize, exitData);
}
EFI_STATUS EFIAPI ExitThunk(EFI_HANDLE image, EFI_STATUS status, UINTN exitDataSize, CHAR16 *exitData) {
  return Fake().Exit(image, status, exitDataSize, exitData);
}
EFI_STATUS EFIAPI UnloadImageThunk(EFI_HANDLE image) {
  return Fake().UnloadImage(image);
}
EFI_STATUS EFIAPI ExitBootServicesThunk(EFI_HANDLE image, UINTN mapKey) {
  return Fake().ExitBootServices(image, mapKey);
}

EFI_STATUS EFIAPI GetNextMonotonicCountThunk(UINT64 *count) {
  return Fake().GetNextMonotonicCount(count);
}
EFI_STATUS EFIAPI StallThunk(UINTN microseconds) {
  Fake().Events().RequireTplAtMost(TPL_HIGH_LEVEL, "Stall");
  // Microseconds become 100 ns ticks: Stall(50) advances the virtual clock by 500. The cast comes
  // before the multiplication so that it is done in 64 bits.
  Fake().Events().Advance(static_cast<UINT64>(microseconds) * 10);
  return EFI_SUCCESS;
}
EFI_STATUS EFIAPI SetWatchdogTimerThunk(UINTN timeout, UINT64 code, UINTN dataSize, CHAR16 *data) {
  return Fake().SetWatchdogTimer(timeout, code, dataSize, data);
}

EFI_STATUS EFIAPI ConnectControllerThunk(EFI_HANDLE controller, EFI_HANDLE *driverImages,
                                         EFI_DEVICE_PATH_PROTOCOL *remaining, BOOLEAN recursive) {
  return Fake().Protocols().ConnectController(controller, driverImages, remaining, recursive);
}
EFI_STATUS EFIAPI DisconnectControllerThunk(EFI_HANDLE controller, EFI_HANDLE driverImage, EFI_HANDLE child) {
  return Fake().Protocols().DisconnectController(controller, driverImage, child);
}
EFI_STATUS EFIAPI OpenProtocolThunk(EFI_HANDLE handle, const EFI_GUID *protocol, VOID **interface, EFI_HANDLE agent,
                                    EFI_HANDLE controller, UINT32 attributes) {
  return Fake().Protocols().OpenProtocol(handle, protocol, interface, agent, controller, attributes);
}
EFI_STATUS EFIAPI CloseProtocolThunk(EFI_HANDLE handle, const EFI_GUID *protocol, EFI_HANDLE agent,
                                     EFI_HANDLE controller) {
  return Fake().Protocols().CloseProtocol(handle, protocol, agent, controller);
}
EFI_STATUS EFIAPI OpenProtocolInformationThunk(EFI_HANDLE handle, const EFI_GUID *protocol,
                                               EFI_OPEN_PROTOCOL_INFORMATION_ENTRY **entries, UINTN *count) {
  return Fake().Protocols().OpenProtocolInformation(handle, protocol, entries, count);
}
EFI_STATUS EFIAPI ProtocolsPerHandleThunk(EFI_HANDLE handle, EFI_GUID ***protocols, UINTN *count) {
  return Fake().Protocols().ProtocolsPerHandle(handle, protocols, count);
}
EFI_STATUS EFIAPI LocateHandleBufferThunk(EFI_LOCATE_SEARCH_TYPE type, const EFI_GUID *protocol, VOID *key,
                                          UINTN *count, EFI_HANDLE **buffer) {
  return Fake().Protocols().LocateHandleBuffer(type, protocol, key, count, buffer);
}
EFI_STATUS EFIAPI LocateProtocolThunk(const EFI_GUID *protocol, VOID *registration, VOID **interface) {
  return Fake().Protocols().LocateProtocol(protocol, registration, interface);
}

// Pairs of GUID and interface, ended by a null GUID; the list is read with the Microsoft calling convention.
std::vector<std::pair<const EFI_GUID *, VOID *>> ReadProtocolPairs(__builtin_ms_va_list args) {
  // Turns the variadic tail into a list both multi-protocol thunks can pass on. The arguments (A,
  // a, B, b, null) give the pairs A/a and B/b. The caller must end the list with a null GUID,
  // because nothing else stops the loop.
  std::vector<std::pair<const EFI_GUID *, VOID *>> pairs;
  for (;;) {
    const auto *protocol = __builtin_va_arg(args, const EFI_GUID *);
    // The test stands between the two reads because the terminator has no interface after it;
    // reading a full pair first would take one argument too many.
    if (protocol == nullptr) break;
    VOID *interface = __builtin_va_arg(args, VOID *);
    pairs.emplace_back(protocol, interface);
  }
  return pairs;
}

EFI_STATUS EFIAPI InstallMultipleProtocolInterfacesThunk(EFI_HANDLE *handle, ...) {
  // EFIAPI functions take their variable arguments in the Microsoft layout. On a host whose own
  // convention differs, the ordinary va_list would read them from the wrong places.
  __builtin_ms_va_list args;
  __builtin_ms_va_start(args, handle);
  const auto pairs = ReadProtocolPairs(args);
  // The pairs hold copied pointers, so the argument list can be ended before the database is
  // called.
  __builtin_ms_va_end(args);
  return Fake().Protocols().InstallMultiple(handle, pairs);
}
EFI_STATUS EFIAPI UninstallMultipleProtocolInterfacesThunk(EFI_HANDLE handle, ...) {
  __builtin_ms_va_list args;
  __builtin_ms_va_start(args, handle);
  const auto pairs = ReadProtocolPairs(args);
  __builtin_ms_va_end(args);
  return Fake().Protocols().UninstallMultiple(handle, pairs);
}

EFI_STATUS EFIAPI CalculateCrc32Thunk(const VOID *data, UINTN size, UINT32 *crc) {
  // Empty input is an error here and does not give the checksum of zero bytes; the output is left
  // untouched.
  if (data == nullptr || size == 0 || crc == nullptr) return EFI_INVALID_PARAMETER;
  *crc = Crc32(data, size);
  return EFI_SUCCESS;
}
VOID EFIAPI CopyMemThunk(VOID *destination, const VOID *source, UINTN length) {
  // The UEFI service allows source and destination to overlap, hence memmove and not memcpy. The
  // length test keeps null pointers with length zero away from the C library, where they would be
  // undefined.
  if (length != 0) std::memmove(destination, source, length);
}
VOID EFIAPI SetMemThunk(VOID *buffer, UINTN size, UINT8 value) {
  if (size != 0) std::memset(buffer, value, size);
}

// ---- Runtime services ------------------------------------------------------------------------
EFI_STATUS EFIAPI GetTimeThunk(EFI_TIME *time, EFI_TIME_CAPABILITIES *capabilities) {
  return Fake().GetTime(time, capabilities);
}
EFI_STATUS EFIAPI SetTimeThunk(EFI_TIME *time) {
  return Fake().SetTimeService(time);
}
EFI_STATUS EFIAPI GetWakeupTimeThunk(BOOLEAN *enabled, BOOLEAN *pending, EFI_TIME *time) {
  return Fake().GetWakeupTime(enabled, pending, time);
}
EFI_STATUS EFIAPI SetWakeupTimeThunk(BOOLEAN enable, EFI_TIME *time) {
  return Fake().SetWakeupTime(enable, time);
}
// Both belong to the switch to runtime, which never happens while boot services run.
EFI_STATUS EFIAPI SetVirtualAddressMapThunk(UINTN, UINTN, UINT32, EFI_MEMORY_DESCRIPTOR *) {
  return EFI_UNSUPPORTED;
}
EFI_STATUS EFIAPI ConvertPointerThunk(UINTN, VOID **) {
  return EFI_UNSUPPORTED;
}
EFI_STATUS EFIAPI GetVariableThunk(const CHAR16 *name, const EFI_GUID *guid, UINT32 *attributes, UINTN *size,
                                   VOID *data) {
  return Fake().Variables().Get(name, guid, attributes, size, data);
}
EFI_STATUS EFIAPI GetNextVariableNameThunk(UINTN *size, CHAR16 *name, EFI_GUID *guid) {
  return Fake().Variables().GetNextName(size, name, guid);
}
EFI_STATUS EFIAPI SetVariableThunk(const CHAR16 *name, const EFI_GUID *guid, UINT32 attributes, UINTN size,
                                   const VOID *data) {
  return Fake().Variables().Set(name, guid, attributes, size, data);
}
EFI_STATUS EFIAPI GetNextHighMonotonicCountThunk(UINT32 *count) {
  return Fake().GetNextHighMonotonicCount(count);
}
VOID EFIAPI ResetSystemThunk(EFI_RESET_TYPE type, EFI_STATUS status, UINTN dataSize, const VOID *data) {
  Fake().ResetSystem(type, status, dataSize, data);
}
// The fake keeps no capsules: a capsule update is never reported as accepted.
EFI_STATUS EFIAPI UpdateCapsuleThunk(EFI_CAPSULE_HEADER **, UINTN, EFI_PHYSICAL_ADDRESS) {
  return EFI_UNSUPPORTED;
}
EFI_STATUS EFIAPI QueryCapsuleCapabilitiesThunk(EFI_CAPSULE_HEADER **, UINTN, UINT64 *, EFI_RESET_TYPE *) {
  return EFI_UNSUPPORTED;
}
EFI_STATUS EFIAPI QueryVariableInfoThunk(UINT32 attributes, UINT64 *storage, UINT64 *remaining, UINT64 *maximum) {
  return Fake().Variables().QueryInfo(attributes, storage, remaining, maximum);
}

VOID EFIAPI WatchdogNotify(EFI_EVENT, VOID *context) {
  // The context is the object handed to CreateEvent in the constructor, so this path does not go
  // through the global pointer.
  static_cast<FakeUefi *>(context)->OnWatchdog();
}

}  // namespace

// One loaded image. It lives on the heap behind a unique_ptr because the protocol database holds
// pointers into it: its address must stay the same from Install until RemoveImage has uninstalled
// them.
struct FakeUefi::Image {
  size_t Registered;  // index into registered_
  // Null until LoadImage has installed the loaded-image protocol; an image enters images_ after
  // this is set.
  EFI_HANDLE Handle = nullptr;
  // The interface installed on Handle. Its FilePath and ImageBase point into the vectors below, so
  // those must not be resized once the image is loaded.
  EFI_LOADED_IMAGE_PROTOCOL Protocol{};
  std::vector<UINT8> Content;
  // A copy of the path's part after the device, as the image reader found it. It stays empty for
  // an image loaded from a memory buffer, and the protocol's FilePath is then null.
  std::vector<UINT8> FilePath;
  // A copy of the whole path the caller passed. When it is empty, no loaded-image device path
  // protocol is installed, and RemoveImage uses the same test to know whether there is one to
  // remove.
  std::vector<UINT8> FullPath;
  // Of the error codes, only EFI_SECURITY_VIOLATION can be found on a stored image; LoadImage
  // returns on the others before the image is kept.
  EFI_STATUS LoadStatus = EFI_SUCCESS;
  // Set just before the entry runs and not cleared afterwards, so a driver that stays resident
  // cannot be started twice.
  bool Started = false;
};

// What a test registered as a runnable image. Its position in registered_ is written into the
// image bytes, so entries must not be removed or reordered while such bytes are in use.
struct FakeUefi::RegisteredImage {
  std::string Name;
  ImageEntry Entry;
  ImageOptions Options;
};

FakeUefi &FakeUefi::Current() {
  if (gCurrent == nullptr) throw Fault("a UEFI service was called while no FakeUefi exists");
  return *gCurrent;
}

FakeUefi::FakeUefi(Options options) : options_(std::move(options)) {
  // Checked before anything is built, so the Fault leaves the machine that is already alive
  // untouched.
  if (gCurrent != nullptr) throw Fault("a second FakeUefi while one is alive; a test has one machine");
  // The pool and the event core come first because the protocol database takes references to both,
  // and the variable store takes one to the event core.
  pool_ = std::make_unique<Pool>();
  events_ = std::make_unique<EventCore>();
  protocols_ = std::make_unique<ProtocolDatabase>(*events_, *pool_);
  variables_ = std::make_unique<VariableStore>(
      *events_, VariableLimits{options_.MaxVariableSize, options_.NonVolatileStoreSize, options_.VolatileStoreSize});
  // The protocol database is also given events, through RegisterProtocolNotify, so it has to hear
  // when one of them is closed.
  events_->SetCloseObserver([this](EFI_EVENT event) { protocols_->ForgetEvent(event); });
  // Needs the event core, since it records the current tick as the clock's starting point. A start
  // time that is not valid ends the construction with a Fault.
  SetTime(options_.StartTime);
  BuildTables();

  previous_ = gCurrent;
  // Set before the handles and consoles are made, so a service called through the tables from here
  // on finds this machine.
  gCurrent = this;
  previousImageHandle_ = gImageHandle;
  previousSystemTable_ = gST;
  CreateImageHandle();
  CreateConsoles();
  Install(gEfiUnicodeCollation2ProtocolGuid, EnglishCollation());
  Install(gEfiDevicePathToTextProtocolGuid, DevicePathToTextProtocol());
  hii_ = std::make_unique<FakeHii>(*this);
  if (options_.HiiProtocols) InstallHiiProtocols();
  // The watchdog event is created but not armed; SetWatchdogTimer starts and stops it.
  events_->CreateEvent(EVT_TIMER | EVT_NOTIFY_SIGNAL, TPL_NOTIFY, WatchdogNotify, this, nullptr, &watchdogEvent_);
  // Every event so far belongs to the fake itself.
  internalEvents_ = events_->OpenEventCount();
  // Comes last, so the image handle, the consoles and the protocols are in place before the new
  // tables are published.
  SetServiceTables(imageHandle_, &systemTable_);
}

FakeUefi::~FakeUefi() {
  // A test that fails by a Fault unwinds through code whose clean-ups never ran, and one stopped by a failed ASSERT
  // skipped its own clean-up: their leaks say nothing new.
  if (checkLeaks_ && std::uncaught_exceptions() == 0 && !::testing::Test::HasFatalFailure()) ReportLeaks();
  // The tables and the global pointer go back to their earlier values, so nothing that runs later
  // reaches this dying object through them.
  SetServiceTables(previousImageHandle_, previousSystemTable_);
  gCurrent = previous_;
  images_.clear();
  // Frees what the test left allocated. It has to follow ReportLeaks, which reads the pool to find
  // those same blocks.
  pool_->ReleaseAll();
}

// Uses non-fatal failures, so one run lists the pool leak and the open files of all volumes and
// does not stop at the first.
void FakeUefi::ReportLeaks() {
  const std::string report = pool_->LeakReport();
  if (!report.empty()) ADD_FAILURE() << "fake UEFI: pool leak: " << report;
  for (const auto &volume : fileSystems_) {
    for (const std::u16string &path : volume->OpenFiles()) {
      ADD_FAILURE() << "fake UEFI: file " << Utf8(path) << " on volume " << Utf8(volume->Label())
                    << " was opened and never closed";
    }
  }
}

void FakeUefi::BuildTables() {
  // The last two fields, the checksum and the reserved word, start at zero. The checksum is
  // defined over the table with its own field zeroed.
  bootServices_.Hdr = {EFI_BOOT_SERVICES_SIGNATURE, EFI_2_70_SYSTEM_TABLE_REVISION, sizeof(EFI_BOOT_SERVICES), 0, 0};
  bootServices_.RaiseTPL = RaiseTplThunk;
  bootServices_.RestoreTPL = RestoreTplThunk;
  bootServices_.AllocatePages = AllocatePagesThunk;
  bootServices_.FreePages = FreePagesThunk;
  bootServices_.GetMemoryMap = GetMemoryMapThunk;
  bootServices_.AllocatePool = AllocatePoolThunk;
  bootServices_.FreePool = FreePoolThunk;
  bootServices_.CreateEvent = CreateEventThunk;
  bootServices_.SetTimer = SetTimerThunk;
  bootServices_.WaitForEvent = WaitForEventThunk;
  bootServices_.SignalEvent = SignalEventThunk;
  bootServices_.CloseEvent = CloseEventThunk;
  bootServices_.CheckEvent = CheckEventThunk;
  bootServices_.InstallProtocolInterface = InstallProtocolInterfaceThunk;
  bootServices_.ReinstallProtocolInterface = ReinstallProtocolInterfaceThunk;
  bootServices_.UninstallProtocolInterface = UninstallProtocolInterfaceThunk;
  bootServices_.HandleProtocol = HandleProtocolThunk;
  bootServices_.RegisterProtocolNotify = RegisterProtocolNotifyThunk;
  bootServices_.LocateHandle = LocateHandleThunk;
  bootServices_.LocateDevicePath = LocateDevicePathThunk;
  bootServices_.InstallConfigurationTable = InstallConfigurationTableThunk;
  bootServices_.LoadImage = LoadImageThunk;
  bootServices_.StartImage = StartImageThunk;
  bootServices_.Exit = ExitThunk;
  bootServices_.UnloadImage = UnloadImageThunk;
  bootServices_.ExitBootServices = ExitBootServicesThunk;
  bootServices_.GetNextMonotonicCount = GetNextMonotonicCountThunk;
  bootServices_.Stall = StallThunk;
  bootServices_.SetWatchdogTimer = SetWatchdogTimerThunk;
  bootServices_.ConnectController = ConnectControllerThunk;
  bootServices_.DisconnectController = DisconnectControllerThunk;
  bootServices_.OpenProtocol = OpenProtocolThunk;
  bootServices_.CloseProtocol = CloseProtocolThunk;
  bootServices_.OpenProtocolInformation = OpenProtocolInformationThunk;
  bootServices_.ProtocolsPerHandle = ProtocolsPerHandleThunk;
  bootServices_.LocateHandleBuffer = LocateHandleBufferThunk;
  bootServices_.LocateProtocol = LocateProtocolThunk;
  bootServices_.InstallMultipleProtocolInterfaces = InstallMultipleProtocolInterfacesThunk;
  bootServices_.UninstallMultipleProtocolInterfaces = UninstallMultipleProtocolInterfacesThunk;
  bootServices_.CalculateCrc32 = CalculateCrc32Thunk;
  bootServices_.CopyMem = CopyMemThunk;
  bootServices_.SetMem = SetMemThunk;
  bootServices_.CreateEventEx = CreateEventExThunk;
  // Computed after the last pointer is stored. A service assigned below this line would leave the
  // checksum stale.
  bootServices_.Hdr.CRC32 = Crc32(&bootServices_, sizeof(bootServices_));

  runtimeServices_.Hdr = {EFI_RUNTIME_SERVICES_SIGNATURE, EFI_2_70_SYSTEM_TABLE_REVISION, sizeof(EFI_RUNTIME_SERVICES),
                          0, 0};
  runtimeServices_.GetTime = GetTimeThunk;
  runtimeServices_.SetTime = SetTimeThunk;
  runtimeServices_.GetWakeupTime = GetWakeupTimeThunk;
  runtimeServices_.SetWakeupTime = SetWakeupTimeThunk;
  runtimeServices_.SetVirtualAddressMap = SetVirtualAddressMapThunk;
  runtimeServices_.ConvertPointer = ConvertPointerThunk;
  runtimeServices_.GetVariable = GetVariableThunk;
  runtimeServices_.GetNextVariableName = GetNextVariableNameThunk;
  runtimeServices_.SetVariable = SetVariableThunk;
  runtimeServices_.GetNextHighMonotonicCount = GetNextHighMonotonicCountThunk;
  runtimeServices_.ResetSystem = ResetSystemThunk;
  runtimeServices_.UpdateCapsule = UpdateCapsuleThunk;
  runtimeServices_.QueryCapsuleCapabilities = QueryCapsuleCapabilitiesThunk;
  runtimeServices_.QueryVariableInfo = QueryVariableInfoThunk;
  runtimeServices_.Hdr.CRC32 = Crc32(&runtimeServices_, sizeof(runtimeServices_));

  systemTable_.Hdr = {EFI_SYSTEM_TABLE_SIGNATURE, EFI_2_70_SYSTEM_TABLE_REVISION, sizeof(EFI_SYSTEM_TABLE), 0, 0};
  systemTable_.FirmwareVendor = firmwareVendor_.data();
  systemTable_.FirmwareRevision = kFirmwareRevision;
  systemTable_.BootServices = &bootServices_;
  systemTable_.RuntimeServices = &runtimeServices_;
  // Fills in the configuration table fields and the checksum. CreateConsoles runs it again once
  // the console pointers are known.
  UpdateSystemTableCrc();
}

// Must run after a change to the system table or to configurationTables_. It also fetches the
// array's address again, because a growing or shrinking vector may have moved it.
void FakeUefi::UpdateSystemTableCrc() {
  systemTable_.NumberOfTableEntries = configurationTables_.size();
  systemTable_.ConfigurationTable = configurationTables_.empty() ? nullptr : configurationTables_.data();
  // The field lies inside the bytes being summed. Without the reset, a second call would mix the
  // old checksum into the new one.
  systemTable_.Hdr.CRC32 = 0;
  systemTable_.Hdr.CRC32 = Crc32(&systemTable_, sizeof(systemTable_));
}

void FakeUefi::CreateImageHandle() {
  // The image under test was loaded from its file in a firmware volume.
  constexpr EFI_GUID kImageVolume = EfiGuid("5C60F367-A505-419A-859E-2A4FF6CA6FE5");
  FirmwareVolume &volume = AddFirmwareVolume(kImageVolume);
  // LoadImage tries the readers in the order they are added and takes the first that succeeds, so
  // firmware volumes are searched before file system volumes.
  AddImageReader(
      [this](const EFI_DEVICE_PATH_PROTOCOL *path, std::vector<UINT8> *content, EFI_HANDLE *device,
             const EFI_DEVICE_PATH_PROTOCOL **filePath) { return ReadFirmwareFile(path, content, device, filePath); });
  AddImageReader(
      [this](const EFI_DEVICE_PATH_PROTOCOL *path, std::vector<UINT8> *content, EFI_HANDLE *device,
             const EFI_DEVICE_PATH_PROTOCOL **filePath) { return ReadVolumeFile(path, content, device, filePath); });
  // The loaded-image protocol gets the file node alone, while the device path protocol gets the
  // volume node followed by the file node. Both buffers are members because the protocols keep
  // pointers into them.
  imageFilePath_ = DevicePathBuilder().FirmwareFile(options_.ImageFile).Build();
  imageFullPath_ = DevicePathBuilder().FirmwareVolume(kImageVolume).FirmwareFile(options_.ImageFile).Build();
  loadedImage_.DeviceHandle = volume.Handle();
  loadedImage_.Revision = EFI_LOADED_IMAGE_PROTOCOL_REVISION;
  loadedImage_.SystemTable = &systemTable_;
  loadedImage_.FilePath = reinterpret_cast<EFI_DEVICE_PATH_PROTOCOL *>(imageFilePath_.data());
  loadedImage_.ImageCodeType = EfiBootServicesCode;
  loadedImage_.ImageDataType = EfiBootServicesData;
  // This call makes the handle; the next one passes it back in, so both protocols sit on the same
  // handle.
  imageHandle_ = Install(gEfiLoadedImageProtocolGuid, &loadedImage_);
  Install(gEfiLoadedImageDevicePathProtocolGuid, imageFullPath_.data(), imageHandle_);
}

FileSystemVolume &FakeUefi::AddVolume(VolumeOptions options) {
  // Volumes are held by pointer, so the reference returned here stays good when further volumes
  // are added and the vector grows.
  fileSystems_.push_back(std::make_unique<FileSystemVolume>(*this, std::move(options)));
  return *fileSystems_.back();
}

void FakeUefi::RemoveVolume(FileSystemVolume &volume) {
  // Erasing destroys the volume object, which would pull the ground from under file protocols the
  // code still holds.
  if (!volume.OpenFiles().empty()) throw Fault("RemoveVolume: the code still has files open on the volume");
  auto it = std::find_if(fileSystems_.begin(), fileSystems_.end(), [&](const auto &v) { return v.get() == &volume; });
  // A volume that is not in the list is ignored, and its protocols are left alone.
  if (it == fileSystems_.end()) return;
  EFI_HANDLE handle = volume.Handle();
  for (const EFI_GUID *protocol :
       {&gEfiSimpleFileSystemProtocolGuid, &gEfiBlockIoProtocolGuid, &gEfiDevicePathProtocolGuid}) {
    // Asks the database which interface is installed, so the pointers are sure to match. This has
    // to happen before the erase below, while the objects behind the protocols still exist.
    Uninstall(handle, *protocol, protocols_->Interface(handle, *protocol));
  }
  fileSystems_.erase(it);
}

bool FakeUefi::ReadVolumeFile(const EFI_DEVICE_PATH_PROTOCOL *path, std::vector<UINT8> *content, EFI_HANDLE *device,
                              const EFI_DEVICE_PATH_PROTOCOL **filePath) {
  // LocateDevicePath moves this pointer past the nodes that name the device. The const is cast
  // away for its signature; what moves is the local pointer, not the caller's path.
  auto *rest = const_cast<EFI_DEVICE_PATH_PROTOCOL *>(path);
  EFI_HANDLE handle = nullptr;
  if (protocols_->LocateDevicePath(&gEfiSimpleFileSystemProtocolGuid, &rest, &handle) != EFI_SUCCESS) return false;
  const std::u16string name = LastFilePathName(rest);
  // A path that names a device and no file is not an image, so the reader declines it.
  if (name.empty()) return false;
  for (const auto &volume : fileSystems_) {
    if (volume->Handle() != handle) continue;
    std::optional<std::vector<UINT8>> data = volume->ReadFile(name);
    // On false LoadImage goes on to the next reader, and reports EFI_NOT_FOUND if none is left.
    if (!data) return false;
    *content = std::move(*data);
    *device = handle;
    *filePath = rest;
    // The three outputs are written only on this way out. The returned file path points into the
    // caller's path, and for that reason LoadImage copies it.
    return true;
  }
  return false;
}

FirmwareVolume &FakeUefi::AddFirmwareVolume(const EFI_GUID &name) {
  volumes_.push_back(std::make_unique<FirmwareVolume>(*this, name));
  return *volumes_.back();
}

bool FakeUefi::ReadFirmwareFile(const EFI_DEVICE_PATH_PROTOCOL *path, std::vector<UINT8> *content, EFI_HANDLE *device,
                                const EFI_DEVICE_PATH_PROTOCOL **filePath) {
  EFI_GUID file{};
  // Paths without a firmware file node are turned away at once, which leaves ordinary file paths
  // to the volume reader.
  if (!FindFirmwareFileNode(path, &file)) return false;
  auto *rest = const_cast<EFI_DEVICE_PATH_PROTOCOL *>(path);
  EFI_HANDLE handle = nullptr;
  if (protocols_->LocateDevicePath(&gEfiFirmwareVolume2ProtocolGuid, &rest, &handle) != EFI_SUCCESS) return false;
  for (const auto &volume : volumes_) {
    if (volume->Handle() != handle) continue;
    // Only the PE32 section counts as the image. A file without one ends the search, since the
    // handle has already singled out its volume.
    if (!volume->FindSection(file, EFI_SECTION_PE32, content)) return false;
    *device = handle;
    *filePath = rest;
    return true;
  }
  return false;
}

void FakeUefi::CreateConsoles() {
  screen_ = std::make_unique<TextScreen>(*this, options_.TextModes);
  keyboard_ = std::make_unique<Keyboard>(*this);
  mouse_ = std::make_unique<Mouse>(*this);
  tablet_ = std::make_unique<Tablet>(*this);
  graphics_ = std::make_unique<Graphics>(*this, options_.GraphicsModes);
  // The console-out handle is the console splitter's: text output, and graphics output once a display is there.
  conOutHandle_ = Install(gEfiSimpleTextOutProtocolGuid, screen_->Protocol());
  // The device paths are members, not locals, because the installed protocol is the buffer itself.
  keyboardPath_ = DevicePathBuilder().PciRoot().Pci(0x14, 0).Usb(1).Build();
  conInHandle_ = Install(gEfiSimpleTextInProtocolGuid, keyboard_->SimpleProtocol());
  Install(gEfiSimpleTextInputExProtocolGuid, keyboard_->ExProtocol(), conInHandle_);
  Install(gEfiDevicePathProtocolGuid, keyboardPath_.data(), conInHandle_);
  systemTable_.ConsoleInHandle = conInHandle_;
  systemTable_.ConIn = keyboard_->SimpleProtocol();
  systemTable_.ConsoleOutHandle = conOutHandle_;
  systemTable_.ConOut = screen_->Protocol();
  // Standard error shares the screen, so text written to either one lands in the same place.
  systemTable_.StandardErrorHandle = conOutHandle_;
  systemTable_.StdErr = screen_->Protocol();
  // The console fields were just changed, so the checksum made in BuildTables no longer fits.
  UpdateSystemTableCrc();
  // Built even when the options leave the pointers out, so that a test can plug them in later with
  // ConnectPointers.
  mousePath_ = DevicePathBuilder().PciRoot().Pci(0x14, 0).Usb(2).Build();
  tabletPath_ = DevicePathBuilder().PciRoot().Pci(0x14, 0).Usb(3).Build();
  if (options_.Graphics) ConnectGraphics();
  if (options_.Pointers) ConnectPointers();
}

void FakeUefi::ConnectGraphics() {
  // A second connect does nothing. Without the flag the protocol would be installed on the same
  // handle twice.
  if (graphicsConnected_) return;
  Install(gEfiGraphicsOutputProtocolGuid, graphics_->Protocol(), conOutHandle_);
  graphicsConnected_ = true;
}

void FakeUefi::DisconnectGraphics() {
  if (!graphicsConnected_) return;
  Uninstall(conOutHandle_, gEfiGraphicsOutputProtocolGuid, graphics_->Protocol());
  graphicsConnected_ = false;
}

void FakeUefi::ConnectPointers() {
  if (pointersConnected_) return;
  // Null handles ask the database to create new ones, so the mouse and the tablet become two
  // separate devices.
  EFI_HANDLE mouse = nullptr;
  EFI_HANDLE tablet = nullptr;
  protocols_->InstallMultiple(
      &mouse, {{&gEfiSimplePointerProtocolGuid, mouse_->Protocol()}, {&gEfiDevicePathProtocolGuid, mousePath_.data()}});
  protocols_->InstallMultiple(&tablet, {{&gEfiAbsolutePointerProtocolGuid, tablet_->Protocol()},
                                        {&gEfiDevicePathProtocolGuid, tabletPath_.data()}});
  mouseHandle_ = mouse;
  tabletHandle_ = tablet;
  pointersConnected_ = true;
}

void FakeUefi::DisconnectPointers() {
  if (!pointersConnected_) return;
  // An uninstall must name the same interface pointers that were installed. A handle ends with its
  // last protocol, so ConnectPointers starts again from null handles and does not reuse these.
  protocols_->UninstallMultiple(mouseHandle_, {{&gEfiSimplePointerProtocolGuid, mouse_->Protocol()},
                                               {&gEfiDevicePathProtocolGuid, mousePath_.data()}});
  protocols_->UninstallMultiple(tabletHandle_, {{&gEfiAbsolutePointerProtocolGuid, tablet_->Protocol()},
                                                {&gEfiDevicePathProtocolGuid, tabletPath_.data()}});
  pointersConnected_ = false;
}

void FakeUefi::InstallHiiProtocols() {
  // The handle doubles as the sign that the protocols are there, so a test may call this after the
  // constructor already did.
  if (hiiHandle_ != nullptr) return;
  hiiHandle_ = Install(gEfiHiiDatabaseProtocolGuid, hii_->Database());
  Install(gEfiHiiStringProtocolGuid, hii_->Strings(), hiiHandle_);
  Install(gEfiHiiFontProtocolGuid, hii_->Font(), hiiHandle_);
  Install(gEfiHiiConfigRoutingProtocolGuid, hii_->Routing(), hiiHandle_);
}

void FakeUefi::SetImagePackageList(const std::vector<UINT8> &packageList) {
  if (!imagePackageList_.empty()) {
    // The database holds the old vector's data pointer. It must be withdrawn before the assignment
    // below, which may free or move that memory.
    Uninstall(imageHandle_, gEfiHiiPackageListProtocolGuid, imagePackageList_.data());
  }
  imagePackageList_ = packageList;
  Install(gEfiHiiPackageListProtocolGuid, imagePackageList_.data(), imageHandle_);
}

// ---- Memory ------------------------------------------------------------------------------------
void FakeUefi::FailAllocation(UINT64 nth) {
  pool_->FailNth(nth);
}
void FakeUefi::FailAllocationsAbove(UINTN bytes) {
  pool_->FailAbove(bytes);
}
void FakeUefi::ClearAllocationFaults() {
  pool_->ClearFaults();
}
size_t FakeUefi::LiveAllocations() const {
  return pool_->LiveCount();
}
UINTN FakeUefi::LiveBytes() const {
  return pool_->LiveBytes();
}
// GetMemoryMap hands out the same counter as its map key.
UINT64 FakeUefi::AllocationCalls() const {
  return pool_->AllocationCalls();
}

// ---- Time --------------------------------------------------------------------------------------
EFI_TPL FakeUefi::Tpl() const {
  return events_->Tpl();
}
void FakeUefi::AdvanceTime(UINT64 milliseconds) {
  events_->Advance(milliseconds * EventCore::kTicksPerMs);
}
void FakeUefi::AdvanceTimeUs(UINT64 microseconds) {
  // A microsecond is ten ticks, so 250 microseconds advance the clock by 2500.
  events_->Advance(microseconds * 10);
}
UINT64 FakeUefi::NowMs() const {
  // Part milliseconds are dropped, so two moments less than a millisecond apart can read the same.
  // NowTicks gives the full resolution.
  return events_->Now() / EventCore::kTicksPerMs;
}
UINT64 FakeUefi::NowTicks() const {
  return events_->Now();
}
void FakeUefi::At(UINT64 milliseconds, std::function<void()> action) {
  // The time is absolute on the fake's clock, unlike After, which adds the delay to the current
  // tick.
  events_->ScheduleAt(milliseconds * EventCore::kTicksPerMs, std::move(action));
}
void FakeUefi::After(UINT64 milliseconds, std::function<void()> action) {
  events_->ScheduleAt(events_->Now() + milliseconds * EventCore::kTicksPerMs, std::move(action));
}
void FakeUefi::OnIdle(std::function<bool()> handler) {
  events_->SetIdleHandler(std::move(handler));
}
size_t FakeUefi::OpenEvents() const {
  // Leaves out the events the constructor counted as the fake's own: with 3 of those and 5 open in
  // total, the test sees 2.
  return events_->OpenEventCount() - internalEvents_;
}

EFI_TIME FakeUefi::Time() const {
  // The clock does not tick by itself. It is worked out from the moment it was last set and the
  // virtual time passed since, so reading it changes nothing.
  const UINT64 elapsed = events_->Now() - rtcSetAt_;
  // Part seconds from both sources are added here, and a full second carries over on the next
  // line. Set to .7 s and read 25,000,000 ticks later, this gives 700,000,000 + 500,000,000 =
  // 1,200,000,000 ns; the seconds grow by 2 + 1 and 200,000,000 ns remain.
  const UINT64 nanoseconds = rtcNanoseconds_ + (elapsed % kTicksPerSecond) * 100;
  const INT64 seconds = rtcSeconds_ + static_cast<INT64>(elapsed / kTicksPerSecond + nanoseconds / 1000000000);
  EFI_TIME time = SecondsToTime(seconds);
  time.Nanosecond = static_cast<UINT32>(nanoseconds % 1000000000);
  // Time zone and daylight flag come back as they were set; they do not shift the hours.
  time.TimeZone = rtcTimeZone_;
  time.Daylight = rtcDaylight_;
  return time;
}

void FakeUefi::SetTime(const EFI_TIME &time) {
  // A bad time from a test is a mistake in the test, hence a Fault. SetTimeService checks first,
  // so the code under test gets a status instead.
  if (!IsValidTime(time)) throw Fault("SetTime: the test's time is not a valid EFI_TIME");
  rtcSeconds_ = TimeToSeconds(time);
  rtcNanoseconds_ = time.Nanosecond;
  rtcTimeZone_ = time.TimeZone;
  rtcDaylight_ = time.Daylight;
  // Ties the values stored above to the current tick. Without it, time that passed before the call
  // would be added again on the next read.
  rtcSetAt_ = events_->Now();
}

EFI_STATUS FakeUefi::GetTime(EFI_TIME *time, EFI_TIME_CAPABILITIES *capabilities) {
  events_->RequireTplAtMost(TPL_CALLBACK, "GetTime");
  if (time == nullptr) return EFI_INVALID_PARAMETER;
  *time = Time();
  // The capabilities are optional; the time is not.
  if (capabilities != nullptr) {
    // A PC clock: whole seconds, 50 parts per million, keeps the time on SetTime.
    *capabilities = EFI_TIME_CAPABILITIES{1, 50000000, FALSE};
  }
  return EFI_SUCCESS;
}

EFI_STATUS FakeUefi::SetTimeService(EFI_TIME *time) {
  events_->RequireTplAtMost(TPL_CALLBACK, "SetTime");
  if (time == nullptr || !IsValidTime(*time)) return EFI_INVALID_PARAMETER;
  SetTime(*time);
  return EFI_SUCCESS;
}

EFI_STATUS FakeUefi::GetWakeupTime(BOOLEAN *enabled, BOOLEAN *pending, EFI_TIME *time) {
  events_->RequireTplAtMost(TPL_CALLBACK, "GetWakeupTime");
  // All three outputs are required, and none is written when one is missing.
  if (enabled == nullptr || pending == nullptr || time == nullptr) return EFI_INVALID_PARAMETER;
  *enabled = wakeupEnabled_ ? TRUE : FALSE;
  *pending = FALSE;
  *time = wakeupTime_;
  return EFI_SUCCESS;
}

EFI_STATUS FakeUefi::SetWakeupTime(BOOLEAN enable, EFI_TIME *time) {
  events_->RequireTplAtMost(TPL_CALLBACK, "SetWakeupTime");
  // The time is looked at only when the alarm is being switched on, so switching it off with a
  // null pointer is allowed.
  if (enable && (time == nullptr || !IsValidTime(*time))) return EFI_INVALID_PARAMETER;
  wakeupEnabled_ = enable != FALSE;
  // Switching off keeps the old time, and GetWakeupTime still reports it, with the enabled flag
  // cleared.
  if (enable) wakeupTime_ = *time;
  return EFI_SUCCESS;
}

EFI_STATUS FakeUefi::GetNextMonotonicCount(UINT64 *count) {
  // The high counter fills the upper 32 bits and the low one is raised before use. With a high
  // part of 2 and a low part of 5 the result is 0x0000000200000006.
  if (count == nullptr) return EFI_INVALID_PARAMETER;
  *count = (static_cast<UINT64>(highMonotonic_) << 32) | ++monotonic_;
  return EFI_SUCCESS;
}

EFI_STATUS FakeUefi::GetNextHighMonotonicCount(UINT32 *count) {
  // Raises the upper half alone and does not reset the lower one, so the 64-bit count still moves
  // forward: after 0x0000000200000006 the next is 0x0000000300000007.
  if (count == nullptr) return EFI_INVALID_PARAMETER;
  *count = ++highMonotonic_;
  return EFI_SUCCESS;
}

// ---- Protocols ---------------------------------------------------------------------------------
EFI_HANDLE FakeUefi::Install(const EFI_GUID &protocol, void *interface, EFI_HANDLE handle) {
  const EFI_STATUS status = protocols_->Install(&handle, &protocol, EFI_NATIVE_INTERFACE, interface);
  if (EFI_ERROR(status)) throw Fault("Install: InstallProtocolInterface failed with status " + std::to_string(status));
  return handle;
}

void FakeUefi::Uninstall(EFI_HANDLE handle, const EFI_GUID &protocol, void *interface) {
  const EFI_STATUS status = protocols_->Uninstall(handle, &protocol, interface);
  if (EFI_ERROR(status)) {
    throw Fault("Uninstall: UninstallProtocolInterface failed with status " + std::to_string(status));
  }
}

void *FakeUefi::LocateRaw(const EFI_GUID &protocol) {
  const std::vector<EFI_HANDLE> handles = protocols_->HandlesWith(protocol);
  // With several handles carrying the protocol, the first one the database lists is used.
  return handles.empty() ? nullptr : protocols_->Interface(handles.front(), protocol);
}

std::vector<EFI_HANDLE> FakeUefi::HandlesWith(const EFI_GUID &protocol) const {
  return protocols_->HandlesWith(protocol);
}

void *FakeUefi::InterfaceOn(EFI_HANDLE handle, const EFI_GUID &protocol) const {
  return protocols_->Interface(handle, protocol);
}

EFI_STATUS FakeUefi::InstallConfigurationTable(const EFI_GUID *guid, VOID *table) {
  events_->RequireTplAtMost(TPL_NOTIFY, "InstallConfigurationTable");
  if (guid == nullptr) return EFI_INVALID_PARAMETER;
  auto it = std::find_if(configurationTables_.begin(), configurationTables_.end(),
                         [guid](const EFI_CONFIGURATION_TABLE &entry) { return entry.VendorGuid == *guid; });
  // A null table means removal, a known GUID means replacement in place, and anything else is
  // appended.
  if (table == nullptr) {
    if (it == configurationTables_.end()) return EFI_NOT_FOUND;
    configurationTables_.erase(it);
  } else if (it != configurationTables_.end()) {
    it->VendorTable = table;
  } else {
    configurationTables_.push_back(EFI_CONFIGURATION_TABLE{*guid, table});
  }
  // Runs before the signal below, so a listener that looks at the system table already finds the
  // new entry, count and checksum.
  UpdateSystemTableCrc();
  // Listeners of the table's GUID as an event group hear of the change.
  events_->SignalGroup(*guid);
  return EFI_SUCCESS;
}

void *FakeUefi::ConfigurationTable(const EFI_GUID &guid) const {
  for (const EFI_CONFIGURATION_TABLE &entry : configurationTables_) {
    // A null result can only mean that there is no entry, because InstallConfigurationTable treats
    // a null table as removal and does not store it.
    if (entry.VendorGuid == guid) return entry.VendorTable;
  }
  return nullptr;
}

// ---- Variables ---------------------------------------------------------------------------------
void FakeUefi::SetVariable(std::u16string_view name, const EFI_GUID &guid, std::span<const UINT8> data,
                           UINT32 attributes) {
  // The last argument marks the variable read-only. Presets use their own way into the store,
  // apart from the Set that serves the code under test.
  variables_->Preset(name, guid, data, attributes, false);
}

void FakeUefi::SetReadOnlyVariable(std::u16string_view name, const EFI_GUID &guid, std::span<const UINT8> data,
                                   UINT32 attributes) {
  variables_->Preset(name, guid, data, attributes, true);
}

std::optional<std::vector<UINT8>> FakeUefi::Variable(std::u16string_view name, const EFI_GUID &guid) const {
  const VariableStore::Variable *found = variables_->Find(name, guid);
  if (found == nullptr) return std::nullopt;
  // Returns a copy, so later writes do not alter what the test holds. A variable that exists
  // without data gives an empty vector, not nullopt.
  return found->Data;
}

std::optional<UINT32> FakeUefi::VariableAttributes(std::u16string_view name, const EFI_GUID &guid) const {
  const VariableStore::Variable *found = variables_->Find(name, guid);
  if (found == nullptr) return std::nullopt;
  return found->Attributes;
}

void FakeUefi::DeleteVariable(std::u16string_view name, const EFI_GUID &guid) {
  variables_->Remove(name, guid);
}
void FakeUefi::FailVariableWrite(UINT64 nth, EFI_STATUS status) {
  variables_->FailWrite(nth, status);
}
UINT64 FakeUefi::VariableWrites() const {
  return variables_->WriteCount();
}

// ---- Reset and watchdog ------------------------------------------------------------------------
std::optional<ResetRecord> FakeUefi::RunUntilReset(const std::function<void()> &flow) {
  // Counts the active catchers, so ResetSystem can tell whether its exception will be caught. The
  // destructor lowers the count on normal return and on unwinding alike, and calls may nest.
  struct Depth {
    int &count;
    explicit Depth(int &c) : count(c) { ++count; }
    ~Depth() { --count; }
  };
  try {
    Depth depth(resetCatchers_);
    // Starts the flow with no image on the running stack, so Exit does not match against entries
    // from earlier.
    running_.clear();
    flow();
  } catch (const SystemReset &reset) {
    // The guard above has already been destroyed here, so the catcher count is back to its earlier
    // value while the state is cleaned up.
    AfterReset();
    return reset.Record;
  }
  // Reached when the flow returned without a reset. Exceptions of other kinds, such as an
  // ImageExit, pass through to the test.
  return std::nullopt;
}

void FakeUefi::ResetSystem(EFI_RESET_TYPE type, EFI_STATUS status, UINTN dataSize, const VOID *data) {
  ResetRecord record;
  record.Type = type;
  record.Status = status;
  // The bytes are copied, because the caller's buffer may be a local that is gone once the
  // exception unwinds the stack.
  if (data != nullptr && dataSize != 0) {
    const auto *bytes = static_cast<const UINT8 *>(data);
    record.Data.assign(bytes, bytes + dataSize);
  }
  // Recorded before either throw, so the history also holds a reset that nobody was waiting for.
  resets_.push_back(record);
  if (resetCatchers_ == 0) {
    throw Fault("ResetSystem(type " + std::to_string(type) +
                ") outside uefi.RunUntilReset(): the code under test reset the machine");
  }
  // A real reset never returns. The exception gives the same effect: no statement after the call
  // runs, and control lands in the innermost RunUntilReset.
  throw SystemReset{record};
}

std::vector<StoredVariable> FakeUefi::NonVolatileVariables() const {
  std::vector<StoredVariable> stored;
  for (const VariableStore::Variable *variable : variables_->All()) {
    // Keeps what would survive a power cycle. The result can go to PresetVariables of a later
    // machine to play a reboot.
    if ((variable->Attributes & EFI_VARIABLE_NON_VOLATILE) == 0) continue;
    stored.push_back(
        StoredVariable{variable->Name, variable->Guid, variable->Attributes, variable->Data, variable->ReadOnly});
  }
  return stored;
}

void FakeUefi::PresetVariables(const std::vector<StoredVariable> &variables) {
  for (const StoredVariable &variable : variables) {
    // The read-only mark travels with each variable, so a round trip through NonVolatileVariables
    // keeps it.
    variables_->Preset(variable.Name, variable.Guid, variable.Data, variable.Attributes, variable.ReadOnly);
  }
}

void FakeUefi::AfterReset() {
  // The code that opened these files was cut off by the reset and had no chance to close them, so
  // they are dropped from the books.
  for (const auto &volume : fileSystems_) volume->ForgetOpenFiles();
  events_->ResetCpuState();
  variables_->DropVolatile();
  pool_->MarkEpoch();
  // StartImage does not pop its entry when a SystemReset passes through it, so the stack is
  // emptied here.
  running_.clear();
  watchdogSeconds_ = 0;
}

EFI_STATUS FakeUefi::SetWatchdogTimer(UINTN timeout, UINT64 code, UINTN dataSize, CHAR16 *data) {
  (void)code;
  events_->RequireTplAtMost(TPL_CALLBACK, "SetWatchdogTimer");
  // Data without a size is refused before the running timer is touched.
  if (data != nullptr && dataSize == 0) return EFI_INVALID_PARAMETER;
  watchdogSeconds_ = timeout;
  // A timeout of zero switches the watchdog off.
  if (timeout == 0) return events_->SetTimer(watchdogEvent_, TimerCancel, 0);
  // A relative timer starts anew on every call, so calling again extends the deadline. The product
  // is made in 64 bits: 600 seconds are 6,000,000,000 ticks, more than 32 bits hold.
  return events_->SetTimer(watchdogEvent_, TimerRelative, static_cast<UINT64>(timeout) * kTicksPerSecond);
}

void FakeUefi::OnWatchdog() {
  // Must stand before the reset, because ResetSystem leaves by an exception and a line after it
  // would not run.
  watchdogSeconds_ = 0;
  ResetSystem(EfiResetCold, EFI_TIMEOUT, 0, nullptr);
}

EFI_STATUS FakeUefi::ExitBootServices(EFI_HANDLE image, UINTN mapKey) {
  (void)image;
  (void)mapKey;
  // Only an OS loader ends boot services; here the test goes on, so the map key never matches.
  ++exitBootServicesCalls_;
  return EFI_INVALID_PARAMETER;
}

EFI_STATUS FakeUefi::GetMemoryMap(UINTN *mapSize, EFI_MEMORY_DESCRIPTOR *map, UINTN *mapKey, UINTN *descriptorSize,
                                  UINT32 *descriptorVersion) {
  events_->RequireTplAtMost(TPL_NOTIFY, "GetMemoryMap");
  if (mapSize == nullptr) return EFI_INVALID_PARAMETER;
  // One descriptor for the memory the code holds and one for the rest: enough for callers that size buffers.
  constexpr UINTN kDescriptors = 2;
  // Two descriptors of 48 bytes make 96. This is the least buffer size accepted and the size
  // reported back.
  const UINTN needed = kDescriptors * kMemoryDescriptorSize;
  if (descriptorSize != nullptr) *descriptorSize = kMemoryDescriptorSize;
  if (descriptorVersion != nullptr) *descriptorVersion = kMemoryDescriptorVersion;
  // The size test precedes the null test on the map, so the usual first call with size 0 and a
  // null map learns the 96 bytes needed, and the descriptor size as well.
  if (*mapSize < needed) {
    *mapSize = needed;
    return EFI_BUFFER_TOO_SMALL;
  }
  if (map == nullptr || mapKey == nullptr) return EFI_INVALID_PARAMETER;
  // Clears the padding between descriptors too, and gives the first one a physical start of zero.
  std::memset(map, 0, needed);
  auto *first = map;
  // Steps by the reported 48 bytes and not by sizeof, the way a caller has to. Plain pointer
  // arithmetic on map would land inside the first descriptor's slot.
  auto *second = reinterpret_cast<EFI_MEMORY_DESCRIPTOR *>(reinterpret_cast<UINT8 *>(map) + kMemoryDescriptorSize);
  first->Type = EfiBootServicesData;
  first->NumberOfPages = EfiSizeToPages(pool_->LiveBytes());
  first->Attribute = EFI_MEMORY_WB;
  second->Type = EfiConventionalMemory;
  // The free range begins where the used one ends. With 5000 live bytes the first takes 2 pages,
  // so the second starts at 8192.
  second->PhysicalStart = first->NumberOfPages * EFI_PAGE_SIZE;
  // 0x40000 pages of 4096 bytes are 1 GiB, whatever the code has allocated.
  second->NumberOfPages = 0x40000;
  second->Attribute = EFI_MEMORY_WB;
  *mapSize = needed;
  *mapKey = pool_->AllocationCalls();
  return EFI_SUCCESS;
}

// ---- Images ------------------------------------------------------------------------------------
std::vector<UINT8> FakeUefi::RegisterImage(std::string name, ImageEntry entry, ImageOptions options) {
  auto &registry = registered_;
  const auto index = static_cast<UINT32>(registry.size());
  std::vector<UINT8> bytes(kImageSignature, kImageSignature + sizeof(kImageSignature));
  // The number is written low byte first, so index 258 becomes 02 01 00 00. LoadImage reads it in
  // the same order.
  for (int shift = 0; shift < 32; shift += 8) bytes.push_back(static_cast<UINT8>(index >> shift));
  // LoadImage does not read the name; it makes the files of different images differ in content and
  // length. It must be copied before the next line moves the string away.
  bytes.insert(bytes.end(), name.begin(), name.end());
  registry.push_back(std::make_unique<RegisteredImage>(RegisteredImage{std::move(name), std::move(entry), options}));
  return bytes;
}

FakeUefi::Image *FakeUefi::FindImage(EFI_HANDLE handle) {
  for (const auto &image : images_) {
    // A null handle finds nothing. The pointer returned stays valid until RemoveImage, even when
    // images_ grows.
    if (image->Handle == handle && handle != nullptr) return image.get();
  }
  return nullptr;
}

EFI_STATUS FakeUefi::LoadImage(BOOLEAN bootPolicy, EFI_HANDLE parent, EFI_DEVICE_PATH_PROTOCOL *path, VOID *source,
                               UINTN sourceSize, EFI_HANDLE *imageHandle) {
  (void)bootPolicy;
  events_->RequireTplAtMost(TPL_APPLICATION, "LoadImage");
  if (imageHandle == nullptr || !protocols_->IsLiveHandle(parent)) return EFI_INVALID_PARAMETER;
  if (source == nullptr && path == nullptr) return EFI_NOT_FOUND;
  auto image = std::make_unique<Image>();
  EFI_HANDLE device = nullptr;
  const EFI_DEVICE_PATH_PROTOCOL *filePath = nullptr;
  // A source buffer wins over the path. The path is then kept merely as the image's full path, and
  // the device handle stays null.
  if (source != nullptr) {
    if (sourceSize == 0) return EFI_LOAD_ERROR;
    const auto *bytes = static_cast<const UINT8 *>(source);
    image->Content.assign(bytes, bytes + sourceSize);
  } else {
    bool found = false;
    for (const ImageReader &reader : imageReaders_) {
      // A reader that fails leaves device and filePath null, so the next one starts clean.
      if (reader(path, &image->Content, &device, &filePath)) {
        found = true;
        break;
      }
    }
    if (!found) return EFI_NOT_FOUND;
  }
  const auto &registry = registered_;
  const auto &content = image->Content;
  if (content.size() < kImageHeaderSize || std::memcmp(content.data(), kImageSignature, sizeof(kImageSignature)) != 0) {
    return EFI_LOAD_ERROR;  // not an image at all
  }
  UINT32 index = 0;
  // Rebuilds the number from its highest byte down: for 02 01 00 00 the value runs 0, 0, 1, 0x102,
  // which is 258.
  for (int i = 3; i >= 0; --i) index = (index << 8) | content[sizeof(kImageSignature) + i];
  // Guards against bytes registered with another machine, whose number may go beyond this one's
  // list.
  if (index >= registry.size()) return EFI_LOAD_ERROR;
  image->Registered = index;
  image->LoadStatus = registry[index]->Options.LoadStatus;
  // Access refused means no image was made at all.
  if (image->LoadStatus == EFI_ACCESS_DENIED ||
      (EFI_ERROR(image->LoadStatus) && image->LoadStatus != EFI_SECURITY_VIOLATION)) {
    // Leaves before a handle exists and without writing the output. A security violation goes on
    // instead: the caller gets a handle along with the error status, and StartImage later refuses
    // it.
    return image->LoadStatus;
  }
  if (path != nullptr) {
    const auto *pathBytes = reinterpret_cast<const UINT8 *>(path);
    // Copied because the path belongs to the caller, who may free it as soon as LoadImage returns.
    image->FullPath.assign(pathBytes, pathBytes + DevicePathSize(path));
  }
  if (filePath != nullptr) {
    const auto *fileBytes = reinterpret_cast<const UINT8 *>(filePath);
    image->FilePath.assign(fileBytes, fileBytes + DevicePathSize(filePath));
  }
  EFI_LOADED_IMAGE_PROTOCOL &loaded = image->Protocol;
  loaded.Revision = EFI_LOADED_IMAGE_PROTOCOL_REVISION;
  loaded.ParentHandle = parent;
  loaded.SystemTable = &systemTable_;
  loaded.DeviceHandle = device;
  loaded.FilePath =
      image->FilePath.empty() ? nullptr : reinterpret_cast<EFI_DEVICE_PATH_PROTOCOL *>(image->FilePath.data());
  // The file's bytes serve as the loaded image, so base and size describe Content and stay valid
  // as long as the image does.
  loaded.ImageBase = image->Content.data();
  loaded.ImageSize = image->Content.size();
  const bool driver = registry[index]->Options.Driver;
  loaded.ImageCodeType = driver ? EfiBootServicesCode : EfiLoaderCode;
  loaded.ImageDataType = driver ? EfiBootServicesData : EfiLoaderData;
  // The interface lies inside the heap object, so moving the unique_ptr into images_ below does
  // not change its address.
  EFI_HANDLE handle = Install(gEfiLoadedImageProtocolGuid, &loaded);
  if (!image->FullPath.empty()) Install(gEfiLoadedImageDevicePathProtocolGuid, image->FullPath.data(), handle);
  image->Handle = handle;
  *imageHandle = handle;
  // Read out now, because the next line moves the image away and leaves the local pointer null.
  const EFI_STATUS status = image->LoadStatus;
  images_.push_back(std::move(image));
  return status;
}

EFI_STATUS FakeUefi::StartImage(EFI_HANDLE handle, UINTN *exitDataSize, CHAR16 **exitData) {
  events_->RequireTplAtMost(TPL_APPLICATION, "StartImage");
  Image *image = FindImage(handle);
  // A null, unknown or already started image is refused before the exit outputs are touched.
  if (image == nullptr || image->Started) return EFI_INVALID_PARAMETER;
  if (image->LoadStatus == EFI_SECURITY_VIOLATION) return EFI_SECURITY_VIOLATION;
  if (exitDataSize != nullptr) *exitDataSize = 0;
  if (exitData != nullptr) *exitData = nullptr;
  // Registered images are heap objects, so this reference holds even if the entry registers more
  // of them and the list grows.
  const RegisteredImage &registered = *registered_[image->Registered];
  image->Started = true;
  startedImages_.push_back(registered.Name);
  // A stack of running images, since an entry may start another image. Exit accepts the top one.
  running_.push_back(image);
  EFI_STATUS status;
  try {
    // The entry ends in one of two ways: it returns its status, or Exit throws an ImageExit that
    // unwinds to the handler below.
    status = registered.Entry(handle, &systemTable_);
  } catch (const ImageExit &exit) {
    // An exit meant for another image is passed on to an outer StartImage.
    if (exit.Image != handle) throw;
    status = exit.Status;
    // Exit data is pool memory that goes to the caller of StartImage, or back to the pool when nobody takes it.
    if (exit.Data != nullptr) {
      // Both outputs are needed to hand the data over, since a pointer without its size is no use
      // to the caller. With one missing, the data is freed here so that it does not count as a
      // leak.
      if (exitData != nullptr && exitDataSize != nullptr) {
        *exitData = exit.Data;
        *exitDataSize = exit.DataSize;
      } else {
        pool_->FreePool(exit.Data);
      }
    }
  }
  // Reached after a normal return or a matching exit. Other exceptions skip it, and RunUntilReset
  // clears the stack for the reset case.
  running_.pop_back();
  // An application, or a driver whose entry failed, is unloaded once its entry returns.
  if (!registered.Options.Driver || EFI_ERROR(status)) RemoveImage(image);
  return status;
}

EFI_STATUS FakeUefi::Exit(EFI_HANDLE handle, EFI_STATUS status, UINTN exitDataSize, CHAR16 *exitData) {
  events_->RequireTplAtMost(TPL_CALLBACK, "Exit");
  Image *image = FindImage(handle);
  if (image == nullptr) return EFI_INVALID_PARAMETER;
  // Only the innermost running image may exit. A started image that is not on top, such as a
  // resident driver or an outer caller, gets EFI_INVALID_PARAMETER.
  if (running_.empty() || running_.back() != image) {
    // Exit of a loaded image that never started unloads it.
    if (!image->Started) {
      RemoveImage(image);
      return EFI_SUCCESS;
    }
    return EFI_INVALID_PARAMETER;
  }
  // Does not return to the image, as in firmware. The exception carries the status and the exit
  // data to the StartImage call that runs this entry.
  throw ImageExit{handle, status, exitData, exitDataSize};
}

EFI_STATUS FakeUefi::UnloadImage(EFI_HANDLE handle) {
  Image *image = FindImage(handle);
  if (image == nullptr) return EFI_INVALID_PARAMETER;
  // An image that was loaded but not started has nothing to shut down, so it goes straight to
  // removal.
  if (image->Started) {
    // A running driver leaves only through its own unload function.
    if (image->Protocol.Unload == nullptr) return EFI_UNSUPPORTED;
    const EFI_STATUS status = image->Protocol.Unload(handle);
    // A driver that refuses keeps its handle and its memory, and its own status goes to the
    // caller.
    if (EFI_ERROR(status)) return status;
  }
  RemoveImage(image);
  return EFI_SUCCESS;
}

// The image must be one that FindImage returned, since the erase relies on finding it in images_.
// The object is destroyed here, so callers must not use the pointer afterwards.
void FakeUefi::RemoveImage(Image *image) {
  EFI_HANDLE handle = image->Handle;
  if (!image->FullPath.empty()) {
    // Both protocols are withdrawn before the erase, because their interfaces point into the
    // object about to be freed.
    protocols_->Uninstall(handle, &gEfiLoadedImageDevicePathProtocolGuid, image->FullPath.data());
  }
  protocols_->Uninstall(handle, &gEfiLoadedImageProtocolGuid, &image->Protocol);
  images_.erase(std::find_if(images_.begin(), images_.end(), [image](const auto &i) { return i.get() == image; }));
}

}  // namespace fake_uefi
