// The fake's own rules where a mistake would let faulty code pass: task priorities and notify order, timers on the
// virtual clock, protocol notifications and open-protocol conflicts, pool leaks and faults, resets and images.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runtime/services.h"
#include "tests/fake_uefi/fake_uefi.h"
#include "tests/fake_uefi/device_paths.h"
#include "tests/fake_uefi/events.h"
#include "uefi/device_path.h"
#include "uefi/driver_binding.h"
#include "uefi/unicode_collation.h"

namespace fake_uefi {
namespace {

// Checks the fake firmware's boot and runtime services by calling them through gBS and gRT once a
// FakeUefi exists. Misuse of the kind these tests provoke surfaces in two ways: as a status code
// where firmware would report one, or as a thrown Fault that ends the offending call. Notify
// functions get one context pointer, so the tests hand them small structures on their own stack,
// which must outlive the event. Time is virtual and moves when a test advances it, stalls or
// waits, which makes exact times comparable.
constexpr EFI_GUID kTestProtocol = EfiGuid("6E1C0A5B-3F2D-4B8E-9A71-0C5D2E8F4B13");
constexpr EFI_GUID kOtherProtocol = EfiGuid("0B7E2D94-1C6A-4F35-8E20-7D9A3B5C1E86");
constexpr EFI_GUID kTestVendor = EfiGuid("A3C1E5F7-0B2D-4E6F-8A1C-3E5F7A9B1D2F");

// Records the order and the TPL at which notify functions run.
struct Trace {
  // Entries have the form name@level, so one comparison covers both order and priority.
  std::vector<std::string> calls;
};
// One per event; probes that share a Trace show the order across events.
struct Probe {
  Trace *trace;
  std::string name;
};

// The entry is recorded before any TPL service runs, since restoring the TPL may dispatch other notifies.
VOID EFIAPI LevelNotify(EFI_EVENT, VOID *context) {
  auto *probe = static_cast<Probe *>(context);
  std::vector<std::string> &calls = probe->trace->calls;
  // An index is kept because another notify may append to the vector and move its strings, which
  // would break a reference.
  const size_t entry = calls.size();
  calls.push_back(probe->name);
  // RaiseTPL returns the level it leaves, here the one the notify runs at, such as 8 for
  // TPL_CALLBACK.
  const EFI_TPL level = gBS->RaiseTPL(TPL_HIGH_LEVEL);
  calls[entry] += "@" + std::to_string(level);
  gBS->RestoreTPL(level);
}

// Uses EXPECT because ASSERT returns without a value and so cannot stand in a function that
// returns one. After a failure the caller gets null.
EFI_EVENT NewEvent(UINT32 type, EFI_TPL tpl, Probe *probe) {
  EFI_EVENT event = nullptr;
  EXPECT_EQ(gBS->CreateEvent(type, tpl, LevelNotify, probe, &event), EFI_SUCCESS);
  return event;
}

TEST(FakeUefiTpl, NotifiesRunWhenThePriorityDropsHighestFirstThenInSignalOrder) {
  FakeUefi uefi;
  Trace trace;
  Probe first{&trace, "first"}, second{&trace, "second"}, urgent{&trace, "urgent"};
  EFI_EVENT a = NewEvent(EVT_NOTIFY_SIGNAL, TPL_CALLBACK, &first);
  EFI_EVENT b = NewEvent(EVT_NOTIFY_SIGNAL, TPL_CALLBACK, &second);
  EFI_EVENT c = NewEvent(EVT_NOTIFY_SIGNAL, TPL_NOTIFY, &urgent);

  const EFI_TPL old = gBS->RaiseTPL(TPL_HIGH_LEVEL);
  gBS->SignalEvent(a);
  gBS->SignalEvent(b);
  gBS->SignalEvent(c);
  EXPECT_TRUE(trace.calls.empty()) << "nothing may run while the TPL is above every notify level";
  gBS->RestoreTPL(old);
  // "urgent" was signalled last but runs first, since 16 is above 8. The two at level 8 keep their
  // signal order.
  EXPECT_EQ(trace.calls, (std::vector<std::string>{"urgent@16", "first@8", "second@8"}));
  EXPECT_EQ(uefi.Tpl(), TPL_APPLICATION);

  // At TPL_APPLICATION a signal runs the notify before SignalEvent returns.
  trace.calls.clear();
  gBS->SignalEvent(a);
  EXPECT_EQ(trace.calls, std::vector<std::string>{"first@8"});
  for (EFI_EVENT event : {a, b, c}) gBS->CloseEvent(event);
}

// Entered at TPL_CALLBACK and returns at TPL_NOTIFY, without the restore that a notify owes its
// caller.
VOID EFIAPI LeaveRaised(EFI_EVENT, VOID *) {
  gBS->RaiseTPL(TPL_NOTIFY);
}
// Returns below the level it was entered at; DialogInNotify makes the same drop but climbs back
// before it returns.
VOID EFIAPI DropBelowOwnLevel(EFI_EVENT, VOID *) {
  gBS->RestoreTPL(TPL_APPLICATION);
}

// A dialog opened from a notify function drops to TPL_APPLICATION so that it can wait, and goes back up at the end.
VOID EFIAPI DialogInNotify(EFI_EVENT, VOID *context) {
  EFI_EVENT timer = nullptr;
  gBS->CreateEvent(EVT_TIMER, 0, nullptr, nullptr, &timer);
  gBS->SetTimer(timer, TimerRelative, 10 * kEfiTimerTicksPerMillisecond);
  // Raising to the top yields the entry level, here 8. RestoreTPL may then go straight down to
  // TPL_APPLICATION, the level WaitForEvent requires.
  const EFI_TPL caller = gBS->RaiseTPL(TPL_HIGH_LEVEL);
  gBS->RestoreTPL(TPL_APPLICATION);
  UINTN index = 0;
  *static_cast<EFI_STATUS *>(context) = gBS->WaitForEvent(1, &timer, &index);
  // Must match the entry level before returning, or the dispatcher would see the same mistake as
  // in DropBelowOwnLevel.
  gBS->RaiseTPL(caller);
  gBS->CloseEvent(timer);
}

TEST(FakeUefiTpl, PriorityMistakesAbortTheTest) {
  FakeUefi uefi;
  uefi.AllowLeaks();
  // The test runs at TPL_APPLICATION (4), so restoring to 8 would go up.
  EXPECT_THROW(gBS->RestoreTPL(TPL_CALLBACK), Fault) << "restoring upwards";
  const EFI_TPL old = gBS->RaiseTPL(TPL_NOTIFY);
  EXPECT_THROW(gBS->RaiseTPL(TPL_CALLBACK), Fault) << "raising downwards";
  gBS->RestoreTPL(old);

  // Starts as a value other than success, so the check below also proves that the notify ran and
  // its wait ended.
  EFI_STATUS waited = EFI_NOT_STARTED;
  EFI_EVENT dialog = nullptr;
  ASSERT_EQ(gBS->CreateEvent(EVT_NOTIFY_SIGNAL, TPL_CALLBACK, DialogInNotify, &waited, &dialog), EFI_SUCCESS);
  gBS->SignalEvent(dialog);
  EXPECT_EQ(waited, EFI_SUCCESS);
  EXPECT_EQ(uefi.Tpl(), TPL_APPLICATION);
  gBS->CloseEvent(dialog);

  for (EFI_EVENT_NOTIFY bad : {LeaveRaised, DropBelowOwnLevel}) {
    EFI_EVENT event = nullptr;
    ASSERT_EQ(gBS->CreateEvent(EVT_NOTIFY_SIGNAL, TPL_CALLBACK, bad, nullptr, &event), EFI_SUCCESS);
    EXPECT_THROW(gBS->SignalEvent(event), Fault);
    // The Fault cuts the dispatch short with the priority wherever the notify left it, so the
    // state is put back before the event is closed and the next round begins.
    uefi.Events().ResetCpuState();
    gBS->CloseEvent(event);
  }

  // Firmware forbids waiting above TPL_APPLICATION and variable services above TPL_CALLBACK.
  EFI_EVENT timer = nullptr;
  ASSERT_EQ(gBS->CreateEvent(EVT_TIMER, 0, nullptr, nullptr, &timer), EFI_SUCCESS);
  gBS->RaiseTPL(TPL_CALLBACK);
  UINTN index = 0;
  // Here the fake answers with a status as firmware does, while the variable call further down
  // throws.
  EXPECT_EQ(gBS->WaitForEvent(1, &timer, &index), EFI_UNSUPPORTED);
  gBS->RaiseTPL(TPL_NOTIFY);
  UINTN size = 0;
  EXPECT_THROW(gRT->GetVariable(u"X", &kTestVendor, nullptr, &size, nullptr), Fault);
  // One restore undoes both raises, from 16 past 8 down to 4.
  gBS->RestoreTPL(TPL_APPLICATION);
  gBS->CloseEvent(timer);
  EXPECT_THROW(gBS->CloseEvent(timer), Fault) << "an event closed twice";
}

struct TimeLog {
  FakeUefi *uefi;
  std::vector<UINT64> *fired;
};
// Stores the virtual time at which the notify runs, which tells a timer fired at its due moment
// from one caught up after the clock has moved.
VOID EFIAPI RecordTime(EFI_EVENT, VOID *context) {
  auto *log = static_cast<TimeLog *>(context);
  log->fired->push_back(log->uefi->NowMs());
}

TEST(FakeUefiTimers, FireAtTheirOwnMomentsAsTheClockMoves) {
  FakeUefi uefi;
  std::vector<UINT64> fired;
  TimeLog context{&uefi, &fired};
  EFI_EVENT periodic = nullptr;
  ASSERT_EQ(gBS->CreateEvent(EVT_TIMER | EVT_NOTIFY_SIGNAL, TPL_CALLBACK, RecordTime, &context, &periodic),
            EFI_SUCCESS);
  ASSERT_EQ(gBS->SetTimer(periodic, TimerPeriodic, 100 * kEfiTimerTicksPerMillisecond), EFI_SUCCESS);
  uefi.AdvanceTime(350);
  // The clock stops at 350, yet each notify saw its own due time; firing late would have given 350
  // three times.
  EXPECT_EQ(fired, (std::vector<UINT64>{100, 200, 300}));
  // Stall counts microseconds, so this is 60 ms: the clock goes from 350 to 410 and passes the
  // tick at 400.
  gBS->Stall(60 * 1000);  // Stall moves the same clock
  EXPECT_EQ(fired.back(), 400u);
  gBS->SetTimer(periodic, TimerCancel, 0);
  uefi.AdvanceTime(1000);
  EXPECT_EQ(fired.size(), 4u);

  // WaitForEvent sleeps until the timer is due.
  EFI_EVENT relative = nullptr;
  // Has no notify function, because WaitForEvent does not accept events of type EVT_NOTIFY_SIGNAL.
  ASSERT_EQ(gBS->CreateEvent(EVT_TIMER, 0, nullptr, nullptr, &relative), EFI_SUCCESS);
  gBS->SetTimer(relative, TimerRelative, 250 * kEfiTimerTicksPerMillisecond);
  const UINT64 start = uefi.NowMs();
  // Starts at 9 so that the 0 checked below must have been written by the wait.
  UINTN index = 9;
  EXPECT_EQ(gBS->WaitForEvent(1, &relative, &index), EFI_SUCCESS);
  EXPECT_EQ(index, 0u);
  EXPECT_EQ(uefi.NowMs() - start, 250u);
  // Nothing armed and nothing scripted: the wait could never end.
  EXPECT_THROW(gBS->WaitForEvent(1, &relative, &index), Fault);
  gBS->CloseEvent(relative);
  gBS->CloseEvent(periodic);
}

TEST(FakeUefiTimers, EventGroupsNotifyEveryMember) {
  FakeUefi uefi;
  Trace trace;
  Probe one{&trace, "one"}, two{&trace, "two"};
  constexpr EFI_GUID kGroup = EfiGuid("D1E2F3A4-B5C6-4D7E-8F90-A1B2C3D4E5F6");
  EFI_EVENT a = nullptr, b = nullptr;
  ASSERT_EQ(gBS->CreateEventEx(EVT_NOTIFY_SIGNAL, TPL_CALLBACK, LevelNotify, &one, &kGroup, &a), EFI_SUCCESS);
  ASSERT_EQ(gBS->CreateEventEx(EVT_NOTIFY_SIGNAL, TPL_CALLBACK, LevelNotify, &two, &kGroup, &b), EFI_SUCCESS);
  // Signalling one member signals the whole group. "one" still runs first, although its event is
  // not the one signalled.
  gBS->SignalEvent(b);
  EXPECT_EQ(trace.calls, (std::vector<std::string>{"one@8", "two@8"}));
  // The exit-boot-services type is already a group and cannot name another.
  EFI_EVENT bad = nullptr;
  EXPECT_EQ(gBS->CreateEventEx(EVT_SIGNAL_EXIT_BOOT_SERVICES, TPL_CALLBACK, LevelNotify, &one, &kGroup, &bad),
            EFI_INVALID_PARAMETER);
  gBS->CloseEvent(a);
  gBS->CloseEvent(b);
}

// The event is created with this structure's address before the registration exists.
// RegisterProtocolNotify fills that in later, and the notify reads it from here.
struct NotifyCounter {
  VOID *registration = nullptr;
  std::vector<EFI_HANDLE> seen;
};

VOID EFIAPI CollectNewHandles(EFI_EVENT, VOID *context) {
  auto *counter = static_cast<NotifyCounter *>(context);
  // One notify may stand for several installs, so it loops until no new handle is left.
  for (;;) {
    EFI_HANDLE handle = nullptr;
    // Set afresh each round, because LocateHandle writes the size it used back into it.
    UINTN size = sizeof(handle);
    if (gBS->LocateHandle(ByRegisterNotify, nullptr, counter->registration, &size, &handle) != EFI_SUCCESS) break;
    counter->seen.push_back(handle);
  }
}

TEST(FakeUefiProtocols, NotificationRunsBeforeInstallReturnsAndHandsOutEachHandleOnce) {
  FakeUefi uefi;
  int early = 1, later = 2;
  EFI_HANDLE before = uefi.Install(kTestProtocol, &early);
  NotifyCounter counter;
  EFI_EVENT event = nullptr;
  ASSERT_EQ(gBS->CreateEvent(EVT_NOTIFY_SIGNAL, TPL_CALLBACK, CollectNewHandles, &counter, &event), EFI_SUCCESS);
  ASSERT_EQ(gBS->RegisterProtocolNotify(&kTestProtocol, event, &counter.registration), EFI_SUCCESS);

  EFI_HANDLE handle = nullptr;
  // The test is at TPL_APPLICATION, so the notify at TPL_CALLBACK runs inside this call and has
  // filled counter.seen by the time it returns.
  ASSERT_EQ(gBS->InstallProtocolInterface(&handle, &kTestProtocol, EFI_NATIVE_INTERFACE, &later), EFI_SUCCESS);
  EXPECT_EQ(counter.seen, std::vector<EFI_HANDLE>{handle}) << "only the install after the registration counts";
  EXPECT_NE(handle, before);

  // LocateProtocol with the key hands out the same news once.
  int third = 3;
  // Holds the notify back, so that the test itself can take the news of the third install with
  // LocateProtocol.
  const EFI_TPL old = gBS->RaiseTPL(TPL_NOTIFY);
  EFI_HANDLE another = nullptr;
  gBS->InstallProtocolInterface(&another, &kTestProtocol, EFI_NATIVE_INTERFACE, &third);
  VOID *found = nullptr;
  EXPECT_EQ(gBS->LocateProtocol(&kTestProtocol, counter.registration, &found), EFI_SUCCESS);
  EXPECT_EQ(found, &third);
  EXPECT_EQ(gBS->LocateProtocol(&kTestProtocol, counter.registration, &found), EFI_NOT_FOUND);
  // The pending notify runs now, finds nothing new under its registration and adds no handle.
  gBS->RestoreTPL(old);
  EXPECT_EQ(counter.seen.size(), 1u) << "the news was taken before the notify ran";

  gBS->CloseEvent(event);
  // This was the handle's last protocol, so the handle itself goes. That is why the lookup below
  // reports an invalid parameter and not an unsupported protocol.
  EXPECT_EQ(gBS->UninstallProtocolInterface(handle, &kTestProtocol, &later), EFI_SUCCESS);
  VOID *gone = nullptr;
  EXPECT_EQ(gBS->HandleProtocol(handle, &kTestProtocol, &gone), EFI_INVALID_PARAMETER) << "the handle is gone";
}

TEST(FakeUefiProtocols, InstallMultipleIsAllOrNothing) {
  FakeUefi uefi;
  const std::vector<UINT8> path = DevicePathBuilder().PciRoot().Pci(2, 0).Build();
  int a = 0, b = 0;
  EFI_HANDLE first = nullptr;
  // The arguments are pairs of GUID and interface, ended by a null pointer.
  ASSERT_EQ(gBS->InstallMultipleProtocolInterfaces(&first, &gEfiDevicePathProtocolGuid, path.data(), &kTestProtocol, &a,
                                                   nullptr),
            EFI_SUCCESS);
  EFI_HANDLE second = nullptr;
  // Equal bytes at another address: the refusal below shows that device paths are compared by
  // content.
  const std::vector<UINT8> samePath = path;
  EXPECT_EQ(gBS->InstallMultipleProtocolInterfaces(&second, &kOtherProtocol, &b, &gEfiDevicePathProtocolGuid,
                                                   samePath.data(), nullptr),
            EFI_ALREADY_STARTED);
  EXPECT_EQ(second, nullptr);
  // A protocol twice on one handle fails the whole call and takes back the first.
  EXPECT_EQ(gBS->InstallMultipleProtocolInterfaces(&first, &kOtherProtocol, &b, &kTestProtocol, &b, nullptr),
            EFI_INVALID_PARAMETER);
  // In both failed calls kOtherProtocol came before the pair that was refused, so an empty list
  // proves that it was taken back each time.
  EXPECT_TRUE(uefi.HandlesWith(kOtherProtocol).empty());

  EFI_HANDLE located = nullptr;
  std::vector<UINT8> longer = DevicePathBuilder().PciRoot().Pci(2, 0).Usb(3).Build();
  auto *remaining = reinterpret_cast<EFI_DEVICE_PATH_PROTOCOL *>(longer.data());
  // Finds the handle whose path is the longest leading part of the given one, root and PCI node
  // here, and moves remaining past that part.
  ASSERT_EQ(gBS->LocateDevicePath(&kTestProtocol, &remaining, &located), EFI_SUCCESS);
  EXPECT_EQ(located, first);
  EXPECT_EQ(remaining->Type, MESSAGING_DEVICE_PATH) << "the rest of the path is the USB node";
}

// A driver that opens the test protocol BY_DRIVER on Start and closes it on Stop.
struct TestDriver {
  // Must stay the first member: the driver functions receive a pointer to it and cast that back to
  // TestDriver.
  EFI_DRIVER_BINDING_PROTOCOL binding;
  int starts = 0;
  int stops = 0;
};

// A test open only asks whether the protocol is there. It records no user, so there is nothing to
// close.
EFI_STATUS EFIAPI DriverSupported(EFI_DRIVER_BINDING_PROTOCOL *self, EFI_HANDLE controller,
                                  EFI_DEVICE_PATH_PROTOCOL *) {
  return gBS->OpenProtocol(controller, &kTestProtocol, nullptr, self->DriverBindingHandle, controller,
                           EFI_OPEN_PROTOCOL_TEST_PROTOCOL);
}
// Counts a start only when the open succeeds. The BY_DRIVER open stays in force and makes the
// controller this driver's until DriverStop.
EFI_STATUS EFIAPI DriverStart(EFI_DRIVER_BINDING_PROTOCOL *self, EFI_HANDLE controller, EFI_DEVICE_PATH_PROTOCOL *) {
  VOID *interface = nullptr;
  const EFI_STATUS status = gBS->OpenProtocol(controller, &kTestProtocol, &interface, self->DriverBindingHandle,
                                              controller, EFI_OPEN_PROTOCOL_BY_DRIVER);
  if (status == EFI_SUCCESS) ++reinterpret_cast<TestDriver *>(self)->starts;
  return status;
}
EFI_STATUS EFIAPI DriverStop(EFI_DRIVER_BINDING_PROTOCOL *self, EFI_HANDLE controller, UINTN, EFI_HANDLE *) {
  ++reinterpret_cast<TestDriver *>(self)->stops;
  // Agent and controller must be the same as in the open, or the entry would not be found and the
  // driver would go on holding the protocol.
  return gBS->CloseProtocol(controller, &kTestProtocol, self->DriverBindingHandle, controller);
}

TEST(FakeUefiProtocols, OpenConflictsAndDriversThatMustLetGo) {
  FakeUefi uefi;
  int device = 0;
  EFI_HANDLE controller = uefi.Install(kTestProtocol, &device);
  TestDriver driver{{DriverSupported, DriverStart, DriverStop, 0x10, nullptr, nullptr}};
  EFI_HANDLE driverHandle = uefi.Install(gEfiDriverBindingProtocolGuid, &driver.binding);
  // The handle exists only after Install, so both fields are filled in now. They must be set
  // before ConnectController, because the driver functions pass DriverBindingHandle as their
  // agent.
  driver.binding.ImageHandle = driverHandle;
  driver.binding.DriverBindingHandle = driverHandle;
  int other = 0;
  EFI_HANDLE otherAgent = uefi.Install(kOtherProtocol, &other);

  ASSERT_EQ(gBS->ConnectController(controller, nullptr, nullptr, FALSE), EFI_SUCCESS);
  EXPECT_EQ(driver.starts, 1);
  VOID *interface = nullptr;
  // The same agent asking again is told that it already holds the protocol and still gets the
  // interface. A different agent is denied, since a BY_DRIVER open is exclusive among drivers.
  EXPECT_EQ(
      gBS->OpenProtocol(controller, &kTestProtocol, &interface, driverHandle, controller, EFI_OPEN_PROTOCOL_BY_DRIVER),
      EFI_ALREADY_STARTED);
  EXPECT_EQ(interface, &device);
  EXPECT_EQ(
      gBS->OpenProtocol(controller, &kTestProtocol, &interface, otherAgent, controller, EFI_OPEN_PROTOCOL_BY_DRIVER),
      EFI_ACCESS_DENIED);

  // Removing the interface stops the driver first.
  EXPECT_EQ(gBS->UninstallProtocolInterface(controller, &kTestProtocol, &device), EFI_SUCCESS);
  EXPECT_EQ(driver.stops, 1);
  // driver is declared after uefi and so destroyed before it; its binding is taken out while it is
  // still valid.
  uefi.Uninstall(driverHandle, gEfiDriverBindingProtocolGuid, &driver.binding);
}

TEST(FakeUefiPool, ReportsLeaksWithSizesAndInjectsFailures) {
  // The fake reports leaks when it is destroyed, so it lives in a scope of its own inside the
  // macro, which expects that failure and checks its text.
  EXPECT_NONFATAL_FAILURE(
      {
        FakeUefi uefi;
        VOID *leaked = nullptr;
        gBS->AllocatePool(EfiBootServicesData, 24, &leaked);
      },
      "24 bytes of EfiBootServicesData");

  FakeUefi uefi;
  VOID *a = nullptr, *b = nullptr;
  // Counted from here: the first allocation passes and the second fails.
  uefi.FailAllocation(2);
  EXPECT_EQ(gBS->AllocatePool(EfiBootServicesData, 16, &a), EFI_SUCCESS);
  EXPECT_EQ(gBS->AllocatePool(EfiBootServicesData, 16, &b), EFI_OUT_OF_RESOURCES);
  EXPECT_EQ(b, nullptr);
  uefi.FailAllocationsAbove(1024);
  // 4096 is over the limit of 1024, so this one fails by size and not by count.
  EXPECT_EQ(gBS->AllocatePool(EfiBootServicesData, 4096, &b), EFI_OUT_OF_RESOURCES);
  uefi.ClearAllocationFaults();
  // The faults are cleared by now, so the refusal comes from the type: EfiConventionalMemory
  // describes free memory and cannot be asked for.
  EXPECT_EQ(gBS->AllocatePool(EfiConventionalMemory, 16, &b), EFI_INVALID_PARAMETER);
  gBS->FreePool(a);
  EXPECT_THROW(gBS->FreePool(a), Fault) << "a double free";
  EFI_PHYSICAL_ADDRESS pages = 0;
  ASSERT_EQ(gBS->AllocatePages(AllocateAnyPages, EfiBootServicesData, 2, &pages), EFI_SUCCESS);
  EXPECT_EQ(pages % EFI_PAGE_SIZE, 0u);
  // The failed call frees nothing, so the correct one after it still finds both pages.
  EXPECT_EQ(gBS->FreePages(pages, 1), EFI_NOT_FOUND) << "pages are freed as they were allocated";
  EXPECT_EQ(gBS->FreePages(pages, 2), EFI_SUCCESS);
  EXPECT_EQ(uefi.LiveAllocations(), 0u);
}

TEST(FakeUefiReset, AbandonsTheFlowAndStartsTheMachineOver) {
  FakeUefi uefi;
  // The two variables differ in the non-volatile attribute, which decides what outlives the reset.
  uefi.SetVariable(u"Kept", kTestVendor, {1}, kEfiVariableNvBsRt);
  uefi.SetVariable(u"Lost", kTestVendor, {2}, kEfiVariableBsRt);
  FileSystemVolume &usb = uefi.AddVolume();
  bool ranOn = false;
  std::optional<ResetRecord> reset = uefi.RunUntilReset([&] {
    VOID *held = nullptr;
    gBS->AllocatePool(EfiBootServicesData, 64, &held);  // memory and files the machine loses at the reset
    EFI_SIMPLE_FILE_SYSTEM_PROTOCOL *fs = nullptr;
    gBS->HandleProtocol(usb.Handle(), &gEfiSimpleFileSystemProtocolGuid, reinterpret_cast<VOID **>(&fs));
    EFI_FILE_PROTOCOL *root = nullptr;
    fs->OpenVolume(fs, &root);
    // Left raised on purpose: the reset, with no RestoreTPL, is what brings the level back to
    // TPL_APPLICATION.
    gBS->RaiseTPL(TPL_CALLBACK);
    gRT->ResetSystem(EfiResetWarm, EFI_SUCCESS, 0, nullptr);
    // ResetSystem does not return, so this assignment is not reached and ranOn stays false.
    ranOn = true;
  });
  ASSERT_TRUE(reset.has_value());
  EXPECT_EQ(reset->Type, EfiResetWarm);
  EXPECT_FALSE(ranOn);
  EXPECT_EQ(uefi.Tpl(), TPL_APPLICATION);
  EXPECT_TRUE(uefi.Variable(u"Kept", kTestVendor).has_value());
  EXPECT_FALSE(uefi.Variable(u"Lost", kTestVendor).has_value());
  const std::vector<StoredVariable> flash = uefi.NonVolatileVariables();
  ASSERT_EQ(flash.size(), 1u);
  EXPECT_EQ(flash[0].Name, u"Kept");

  // The watchdog resets a machine whose code hangs.
  reset = uefi.RunUntilReset([&] {
    // The timeout is in seconds. Advancing 6000 ms passes the 5 s mark, and the reset that follows
    // carries EFI_TIMEOUT.
    gBS->SetWatchdogTimer(5, 0x10000, 0, nullptr);
    uefi.AdvanceTime(6000);
  });
  ASSERT_TRUE(reset.has_value());
  EXPECT_EQ(reset->Status, EFI_TIMEOUT);
  // A flow that ends without a reset gives an empty optional. Outside RunUntilReset, a reset is a
  // Fault.
  EXPECT_FALSE(uefi.RunUntilReset([] {}).has_value());
  EXPECT_THROW(gRT->ResetSystem(EfiResetCold, EFI_SUCCESS, 0, nullptr), Fault) << "a reset nobody expected";
}

TEST(FakeUefiImages, LoadStartAndExitScriptedImages) {
  FakeUefi uefi;
  EFI_HANDLE seenHandle = nullptr;
  // The returned bytes stand for the image: LoadImage recognises them, and StartImage runs this
  // function.
  std::vector<UINT8> loader = uefi.RegisterImage("loader", [&](EFI_HANDLE image, EFI_SYSTEM_TABLE *) {
    seenHandle = image;
    // Exit leaves the image at once, and its status becomes the result of StartImage below.
    gBS->Exit(image, EFI_ABORTED, 0, nullptr);
    return EFI_SUCCESS;  // never reached
  });
  EFI_HANDLE image = nullptr;
  ASSERT_EQ(gBS->LoadImage(FALSE, gImageHandle, nullptr, loader.data(), loader.size(), &image), EFI_SUCCESS);
  EFI_LOADED_IMAGE_PROTOCOL *loaded = nullptr;
  ASSERT_EQ(gBS->HandleProtocol(image, &gEfiLoadedImageProtocolGuid, reinterpret_cast<VOID **>(&loaded)), EFI_SUCCESS);
  EXPECT_EQ(loaded->ParentHandle, gImageHandle);
  EXPECT_EQ(gBS->StartImage(image, nullptr, nullptr), EFI_ABORTED);
  EXPECT_EQ(seenHandle, image);
  EXPECT_EQ(uefi.StartedImages(), std::vector<std::string>{"loader"});

  std::vector<UINT8> unsigned_ = uefi.RegisterImage(
      "unsigned", [](EFI_HANDLE, EFI_SYSTEM_TABLE *) { return EFI_SUCCESS; }, {EFI_SECURITY_VIOLATION, false});
  // A security violation differs from other load errors: the image is loaded and gets a handle,
  // but may not be started. It therefore still has to be unloaded.
  ASSERT_EQ(gBS->LoadImage(FALSE, gImageHandle, nullptr, unsigned_.data(), unsigned_.size(), &image),
            EFI_SECURITY_VIOLATION);
  EXPECT_EQ(gBS->StartImage(image, nullptr, nullptr), EFI_SECURITY_VIOLATION);
  EXPECT_EQ(gBS->UnloadImage(image), EFI_SUCCESS);
  // Begins with the executable signature, but the rest is zero and no registered image matches.
  const UINT8 junk[16] = {'M', 'Z'};
  EXPECT_EQ(gBS->LoadImage(FALSE, gImageHandle, nullptr, const_cast<UINT8 *>(junk), sizeof(junk), &image),
            EFI_LOAD_ERROR);
}

TEST(FakeUefiServices, CrcAndClock) {
  FakeUefi uefi;
  UINT32 crc = 0;
  const char digits[] = "123456789";
  ASSERT_EQ(gBS->CalculateCrc32(digits, 9, &crc), EFI_SUCCESS);
  // The standard check value of CRC-32 for these nine digits. The length of 9 leaves out the
  // terminating zero.
  EXPECT_EQ(crc, 0xCBF43926u);
  EXPECT_EQ(gBS->CalculateCrc32(digits, 0, &crc), EFI_INVALID_PARAMETER);

  EFI_TIME time{};
  ASSERT_EQ(gRT->GetTime(&time, nullptr), EFI_SUCCESS);
  uefi.AdvanceTime(61 * 1000);
  EFI_TIME later{};
  gRT->GetTime(&later, nullptr);
  EXPECT_EQ(later.Minute, (time.Minute + 1) % 60);
  EXPECT_EQ(later.Second, (time.Second + 1) % 60);
  // The last second of 29 February in a leap year, at an offset of 60 minutes. One second later it
  // must be 1 March, with the offset kept.
  EFI_TIME leap = {2024, 2, 29, 23, 59, 59, 0, 0, 60, 0, 0};
  ASSERT_EQ(gRT->SetTime(&leap), EFI_SUCCESS);
  uefi.AdvanceTime(1000);
  gRT->GetTime(&later, nullptr);
  EXPECT_EQ(later.Month, 3);
  EXPECT_EQ(later.Day, 1);
  EXPECT_EQ(later.TimeZone, 60);
  // 2023 is not a leap year, so this day does not exist.
  EFI_TIME bad = {2023, 2, 29, 0, 0, 0, 0, 0, 0, 0, 0};
  EXPECT_EQ(gRT->SetTime(&bad), EFI_INVALID_PARAMETER);
}

TEST(FakeUefiServices, CollationMatchesOptionNamesWithoutCase) {
  FakeUefi uefi;
  auto *collation = uefi.Locate<EFI_UNICODE_COLLATION_PROTOCOL>(gEfiUnicodeCollation2ProtocolGuid);
  ASSERT_NE(collation, nullptr);
  struct Case {
    std::u16string text, pattern;
    bool matches;
  };
  // Each bracket set takes exactly one character: "Boot00A" has three after "Boot" where four are
  // needed, and "G" lies outside a-f.
  const std::vector<Case> cases = {
      {u"Boot000A", u"boot[0-9a-f][0-9a-f][0-9a-f][0-9a-f]", true},
      {u"Boot000G", u"boot[0-9a-f][0-9a-f][0-9a-f][0-9a-f]", false},
      {u"Boot00A", u"boot[0-9a-f][0-9a-f][0-9a-f][0-9a-f]", false},
      {u"PROFILE.CMO", u"*.cmo", true},
      {u"shot.bmp", u"sh?t.*", true},
      {u"x", u"[abc", false},  // a set without its end matches nothing
  };
  // Taken by value because MetaiMatch wants pointers to writable text, which the constant vector
  // cannot give.
  for (Case c : cases) {
    EXPECT_EQ(collation->MetaiMatch(collation, c.text.data(), c.pattern.data()), c.matches ? TRUE : FALSE)
        << std::string(c.text.begin(), c.text.end());
  }
  std::u16string a = u"abc", b = u"ABD";
  // Case is ignored, so the third letter decides, c before d. By character code, 'a' (0x61) would
  // sort after 'A' (0x41) and the sign would be the opposite.
  EXPECT_LT(collation->StriColl(collation, a.data(), b.data()), 0);
}

}  // namespace
}  // namespace fake_uefi
