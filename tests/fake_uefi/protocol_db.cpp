/*
 * Keeps the handles of the fake firmware, the protocol interfaces installed on them, and who has
 * each interface open. Installing adds an entry to a handle and queues it with every registration
 * for that protocol; removing one first makes the drivers that hold it let go, and a handle
 * disappears with its last entry. The open records tie the parts together: OpenProtocol writes
 * them, and connecting, disconnecting and uninstalling read them to find drivers and child
 * controllers. Driver callbacks may change the database in the middle of a call, so the loops
 * around them work on copied lists and check again that handles are alive. Installing raises the
 * TPL to TPL_NOTIFY while it changes entries, whereas drivers are called at the caller's TPL.
 */
#include "tests/fake_uefi/protocol_db.h"

#include <algorithm>
#include <cstring>

#include "tests/fake_uefi/device_paths.h"
#include "tests/fake_uefi/events.h"
#include "tests/fake_uefi/fault.h"
#include "tests/fake_uefi/pool.h"
#include "uefi/driver_binding.h"

namespace fake_uefi {

namespace {

// Opens that nobody is obliged to close. DisconnectUsers drops them silently, while driver, child
// and exclusive opens can block an uninstall.
constexpr UINT32 kNonDriverOpens =
    EFI_OPEN_PROTOCOL_GET_PROTOCOL | EFI_OPEN_PROTOCOL_BY_HANDLE_PROTOCOL | EFI_OPEN_PROTOCOL_TEST_PROTOCOL;

// The agent of HandleProtocol opens, standing for the firmware core's own image.
int gCoreAgentTag;
// Only the address of the tag matters. It is not a handle of the database, so Find does not know
// it and CloseProtocol refuses it as an agent; records made under it go away when the interface is
// uninstalled.
EFI_HANDLE const kCoreAgent = &gCoreAgentTag;

}  // namespace

ProtocolDatabase::ProtocolDatabase(EventCore &events, Pool &pool) : events_(events), pool_(pool) {}
ProtocolDatabase::~ProtocolDatabase() = default;

// Returns one lasting copy per GUID. Entries and registrations keep the pointer, and
// ProtocolsPerHandle gives it to callers, so guids_ must not move its elements when it grows.
const EFI_GUID *ProtocolDatabase::Intern(const EFI_GUID &guid) {
  for (const EFI_GUID &known : guids_) {
    if (known == guid) return &known;
  }
  guids_.push_back(guid);
  return &guids_.back();
}

// Looks the value up without dereferencing it, so null, stale or foreign handles simply give null.
// Public calls go through here before they touch a Handle.
ProtocolDatabase::Handle *ProtocolDatabase::Find(EFI_HANDLE handle) const {
  auto it = handles_.find(static_cast<Handle *>(handle));
  return it == handles_.end() ? nullptr : it->second.get();
}

ProtocolDatabase::Entry *ProtocolDatabase::FindEntry(Handle *handle, const EFI_GUID &protocol) const {
  for (const auto &entry : handle->Entries) {
    if (*entry->Protocol == protocol) return entry.get();
  }
  return nullptr;
}

// The handle's own address is its EFI_HANDLE. handles_ owns it and order_ remembers creation
// order, which the searches follow so that results do not depend on addresses.
ProtocolDatabase::Handle *ProtocolDatabase::NewHandle() {
  auto handle = std::make_unique<Handle>();
  Handle *raw = handle.get();
  handles_[raw] = std::move(handle);
  order_.push_back(raw);
  return raw;
}

void ProtocolDatabase::DropHandleIfEmpty(Handle *handle) {
  if (!handle->Entries.empty()) return;
  order_.erase(std::find(order_.begin(), order_.end(), handle));
  auto it = handles_.find(handle);
  // The object is kept instead of freed. Its address cannot come back as a new handle, so a stale
  // EFI_HANDLE stays unknown, and code further up the call stack may still hold the pointer.
  dead_.push_back(std::move(it->second));
  handles_.erase(it);
}

// Reads the interface without recording an open and without a TPL check, unlike HandleProtocol. A
// null result can mean an unknown handle, a missing protocol or an interface that is itself null.
VOID *ProtocolDatabase::Interface(EFI_HANDLE handle, const EFI_GUID &protocol) const {
  Handle *found = Find(handle);
  if (found == nullptr) return nullptr;
  Entry *entry = FindEntry(found, protocol);
  return entry != nullptr ? entry->Interface : nullptr;
}

std::vector<EFI_HANDLE> ProtocolDatabase::HandlesWith(const EFI_GUID &protocol) const {
  std::vector<EFI_HANDLE> result;
  for (Handle *handle : order_) {
    if (FindEntry(handle, protocol) != nullptr) result.push_back(handle);
  }
  return result;
}

// Queues the new entry with each matching registration and signals its event. The queue is filled
// before the signal, so a notify function that runs finds the handle through its key.
void ProtocolDatabase::NotifyInstalled(Handle *handle, Entry *entry) {
  for (const auto &registration : registrations_) {
    if (*registration->Protocol != *entry->Protocol) continue;
    registration->Fresh.emplace_back(handle, entry);
    events_.SignalEvent(registration->Event);
  }
}

// Adds one interface and reports it in `installed`, but tells nobody: callers notify once they
// know the whole operation succeeded. A null *handle creates a handle; an existing one must not
// have the protocol yet. Nothing is changed when it fails.
EFI_STATUS ProtocolDatabase::InstallLocked(EFI_HANDLE *handle, const EFI_GUID *protocol, VOID *interface,
                                           std::vector<std::pair<Handle *, Entry *>> *installed) {
  Handle *target = nullptr;
  if (*handle != nullptr) {
    target = Find(*handle);
    if (target == nullptr) return EFI_INVALID_PARAMETER;
    if (FindEntry(target, *protocol) != nullptr) return EFI_INVALID_PARAMETER;
  }
  if (target == nullptr) {
    target = NewHandle();
    *handle = target;
  }
  auto entry = std::make_unique<Entry>();
  entry->Protocol = Intern(*protocol);
  entry->Interface = interface;
  installed->emplace_back(target, entry.get());
  target->Entries.push_back(std::move(entry));
  return EFI_SUCCESS;
}

EFI_STATUS ProtocolDatabase::Install(EFI_HANDLE *handle, const EFI_GUID *protocol, EFI_INTERFACE_TYPE type,
                                     VOID *interface) {
  events_.RequireTplAtMost(TPL_NOTIFY, "InstallProtocolInterface");
  if (handle == nullptr || protocol == nullptr || type != EFI_NATIVE_INTERFACE) return EFI_INVALID_PARAMETER;
  // At TPL_NOTIFY the signalled events have to wait, so no notify function sees the database
  // between the insertion and the end of the queueing.
  const EFI_TPL old = events_.RaiseTpl(TPL_NOTIFY);
  std::vector<std::pair<Handle *, Entry *>> installed;
  const EFI_STATUS status = InstallLocked(handle, protocol, interface, &installed);
  for (auto [target, entry] : installed) NotifyInstalled(target, entry);
  // Notify functions of lower priority run here, before the caller sees the result.
  events_.RestoreTpl(old);
  return status;
}

// Compares whole paths byte by byte, sizes first, so that memcmp does not read past the shorter
// one.
bool ProtocolDatabase::HasDevicePath(const EFI_DEVICE_PATH_PROTOCOL *path) const {
  const size_t size = DevicePathSize(path);
  for (Handle *handle : order_) {
    Entry *entry = FindEntry(handle, gEfiDevicePathProtocolGuid);
    if (entry == nullptr) continue;
    const auto *other = static_cast<const EFI_DEVICE_PATH_PROTOCOL *>(entry->Interface);
    if (DevicePathSize(other) == size && std::memcmp(other, path, size) == 0) return true;
  }
  return false;
}

// Installs several interfaces on one handle as a unit. Registrations are notified only after the
// last one is in, so a listener for the first protocol already finds the others on the handle.
EFI_STATUS ProtocolDatabase::InstallMultiple(EFI_HANDLE *handle,
                                             const std::vector<std::pair<const EFI_GUID *, VOID *>> &pairs) {
  events_.RequireTplAtMost(TPL_NOTIFY, "InstallMultipleProtocolInterfaces");
  if (handle == nullptr) return EFI_INVALID_PARAMETER;
  const EFI_TPL old = events_.RaiseTpl(TPL_NOTIFY);
  EFI_STATUS status = EFI_SUCCESS;
  // A second handle with the same device path would be the same device twice.
  for (const auto &[protocol, interface] : pairs) {
    if (*protocol == gEfiDevicePathProtocolGuid && interface != nullptr &&
        HasDevicePath(static_cast<const EFI_DEVICE_PATH_PROTOCOL *>(interface))) {
      status = EFI_ALREADY_STARTED;
    }
  }
  // Works on a copy, so the caller's *handle stays as it was on failure. The first InstallLocked
  // call may set it, and the remaining pairs then go onto the same handle.
  EFI_HANDLE target = *handle;
  std::vector<std::pair<Handle *, Entry *>> installed;
  for (size_t i = 0; i < pairs.size() && !EFI_ERROR(status); ++i) {
    status = InstallLocked(&target, pairs[i].first, pairs[i].second, &installed);
  }
  if (EFI_ERROR(status)) {
    // All or nothing: take back what went in, without telling anybody.
    for (auto it = installed.rbegin(); it != installed.rend(); ++it) {
      auto &entries = it->first->Entries;
      entries.erase(std::find_if(entries.begin(), entries.end(), [&](const auto &e) { return e.get() == it->second; }));
    }
    // Every entry in `installed` is on the same handle, so looking at the first is enough. A
    // handle created by this call is empty again and goes away; one that existed before still has
    // its older entries.
    if (!installed.empty()) DropHandleIfEmpty(installed.front().first);
  } else {
    *handle = target;
    for (auto [owner, entry] : installed) NotifyInstalled(owner, entry);
  }
  events_.RestoreTpl(old);
  return status;
}

// Clears the way for removing or replacing an interface. Drivers are asked to stop, then plain
// opens are dropped; any child or exclusive open that is left gives EFI_ACCESS_DENIED. The opens
// are checked again after the drivers ran, because the result of DisconnectController is not what
// decides.
EFI_STATUS ProtocolDatabase::DisconnectUsers(Handle *handle, Entry *entry) {
  std::vector<EFI_HANDLE> drivers;
  for (const OpenInfo &open : entry->Opens) {
    if ((open.Attributes & EFI_OPEN_PROTOCOL_BY_DRIVER) != 0 &&
        std::find(drivers.begin(), drivers.end(), open.Agent) == drivers.end()) {
      drivers.push_back(open.Agent);
    }
  }
  // Goes through the collected list, since stopping a driver closes its opens and changes
  // entry->Opens. This call demands TPL_CALLBACK or lower, so an uninstall that has drivers to
  // stop is held to that level too.
  for (EFI_HANDLE driver : drivers) DisconnectController(handle, driver, nullptr);
  auto &opens = entry->Opens;
  if (std::any_of(opens.begin(), opens.end(),
                  [](const OpenInfo &open) { return (open.Attributes & EFI_OPEN_PROTOCOL_BY_DRIVER) != 0; })) {
    return EFI_ACCESS_DENIED;
  }
  opens.erase(std::remove_if(opens.begin(), opens.end(),
                             [](const OpenInfo &open) { return (open.Attributes & kNonDriverOpens) != 0; }),
              opens.end());
  return opens.empty() ? EFI_SUCCESS : EFI_ACCESS_DENIED;
}

EFI_STATUS ProtocolDatabase::UninstallLocked(Handle *handle, const EFI_GUID *protocol, VOID *interface) {
  Entry *entry = FindEntry(handle, *protocol);
  // The interface pointer must match the installed one; a caller with an outdated pointer cannot
  // remove its replacement.
  if (entry == nullptr || entry->Interface != interface) return EFI_NOT_FOUND;
  // Drivers that use the interface stop first, at the caller's TPL, as they would on firmware.
  if (EFI_ERROR(DisconnectUsers(handle, entry))) return EFI_ACCESS_DENIED;
  // Queued notifications point at the entry, which is about to be destroyed. Without this step
  // LocateProtocol could read a freed entry through a registration key.
  for (const auto &registration : registrations_) {
    auto &fresh = registration->Fresh;
    fresh.erase(std::remove_if(fresh.begin(), fresh.end(), [entry](const auto &item) { return item.second == entry; }),
                fresh.end());
  }
  auto &entries = handle->Entries;
  entries.erase(std::find_if(entries.begin(), entries.end(), [entry](const auto &e) { return e.get() == entry; }));
  DropHandleIfEmpty(handle);
  return EFI_SUCCESS;
}

EFI_STATUS ProtocolDatabase::Uninstall(EFI_HANDLE handle, const EFI_GUID *protocol, VOID *interface) {
  events_.RequireTplAtMost(TPL_NOTIFY, "UninstallProtocolInterface");
  Handle *target = Find(handle);
  if (target == nullptr || protocol == nullptr) return EFI_INVALID_PARAMETER;
  return UninstallLocked(target, protocol, interface);
}

EFI_STATUS ProtocolDatabase::UninstallMultiple(EFI_HANDLE handle,
                                               const std::vector<std::pair<const EFI_GUID *, VOID *>> &pairs) {
  events_.RequireTplAtMost(TPL_NOTIFY, "UninstallMultipleProtocolInterfaces");
  Handle *target = Find(handle);
  if (target == nullptr) return EFI_INVALID_PARAMETER;
  // Check all first, so that a failure leaves every interface in place.
  for (const auto &[protocol, interface] : pairs) {
    Entry *entry = FindEntry(target, *protocol);
    if (entry == nullptr || entry->Interface != interface) return EFI_INVALID_PARAMETER;
  }
  // The check above cannot foresee a driver that refuses to stop, so removal can still fail
  // halfway. `removed` counts the pairs that are already gone.
  size_t removed = 0;
  EFI_STATUS status = EFI_SUCCESS;
  for (; removed < pairs.size(); ++removed) {
    status = UninstallLocked(target, pairs[removed].first, pairs[removed].second);
    if (EFI_ERROR(status)) break;
  }
  if (!EFI_ERROR(status)) return EFI_SUCCESS;
  // Puts the removed interfaces back in their original order. This goes through Install, so
  // registrations for those protocols are signalled again.
  for (size_t i = 0; i < removed; ++i) {
    EFI_HANDLE again = target;
    Install(&again, pairs[i].first, EFI_NATIVE_INTERFACE, pairs[i].second);
  }
  return EFI_INVALID_PARAMETER;
}

// Swaps the interface pointer in place, so the handle and the entry survive. Drivers are
// disconnected before the TPL is raised, because DisconnectController does not accept TPL_NOTIFY.
EFI_STATUS ProtocolDatabase::Reinstall(EFI_HANDLE handle, const EFI_GUID *protocol, VOID *oldInterface,
                                       VOID *newInterface) {
  events_.RequireTplAtMost(TPL_NOTIFY, "ReinstallProtocolInterface");
  Handle *target = Find(handle);
  if (target == nullptr || protocol == nullptr) return EFI_INVALID_PARAMETER;
  Entry *entry = FindEntry(target, *protocol);
  if (entry == nullptr || entry->Interface != oldInterface) return EFI_NOT_FOUND;
  const EFI_STATUS status = DisconnectUsers(target, entry);
  if (EFI_ERROR(status)) return status;
  const EFI_TPL old = events_.RaiseTpl(TPL_NOTIFY);
  entry->Interface = newInterface;
  // An earlier notification for this entry that nobody has fetched is dropped first, so that the
  // reinstall leaves one in the queue and not two.
  for (const auto &registration : registrations_) {
    auto &fresh = registration->Fresh;
    fresh.erase(std::remove_if(fresh.begin(), fresh.end(), [entry](const auto &item) { return item.second == entry; }),
                fresh.end());
  }
  NotifyInstalled(target, entry);
  events_.RestoreTpl(old);
  // Drivers get the chance to manage the controller again with the new interface.
  if (events_.Tpl() <= TPL_CALLBACK) ConnectController(target, nullptr, nullptr, TRUE);
  return EFI_SUCCESS;
}

// An open in the name of the core agent with no controller. Repeated calls raise the Count of one
// record instead of adding more.
EFI_STATUS ProtocolDatabase::HandleProtocol(EFI_HANDLE handle, const EFI_GUID *protocol, VOID **interface) {
  return OpenProtocol(handle, protocol, interface, kCoreAgent, nullptr, EFI_OPEN_PROTOCOL_BY_HANDLE_PROTOCOL);
}

// Goes through argument checks by attribute, the entry lookup, conflict checks against existing
// opens, and finally the record. The attribute must be one of the listed values; BY_DRIVER with
// EXCLUSIVE is the one combination accepted.
EFI_STATUS ProtocolDatabase::OpenProtocol(EFI_HANDLE handle, const EFI_GUID *protocol, VOID **interface,
                                          EFI_HANDLE agent, EFI_HANDLE controller, UINT32 attributes) {
  events_.RequireTplAtMost(TPL_NOTIFY, "OpenProtocol");
  if (protocol == nullptr) return EFI_INVALID_PARAMETER;
  if (attributes != EFI_OPEN_PROTOCOL_TEST_PROTOCOL && interface == nullptr) return EFI_INVALID_PARAMETER;
  Handle *target = Find(handle);
  if (target == nullptr) return EFI_INVALID_PARAMETER;
  // These are only computed here; which of them must hold depends on the attribute. GET_PROTOCOL,
  // TEST_PROTOCOL and BY_HANDLE_PROTOCOL accept any agent, which is what lets kCoreAgent through.
  const bool agentOk = Find(agent) != nullptr;
  const bool controllerOk = Find(controller) != nullptr;
  switch (attributes) {
    case EFI_OPEN_PROTOCOL_BY_CHILD_CONTROLLER:
      // A controller cannot be its own child, which would also send the recursive connect round in
      // a circle.
      if (!agentOk || !controllerOk || handle == controller) return EFI_INVALID_PARAMETER;
      break;
    case EFI_OPEN_PROTOCOL_BY_DRIVER:
    case EFI_OPEN_PROTOCOL_BY_DRIVER | EFI_OPEN_PROTOCOL_EXCLUSIVE:
      if (!agentOk || !controllerOk) return EFI_INVALID_PARAMETER;
      break;
    case EFI_OPEN_PROTOCOL_EXCLUSIVE:
      if (!agentOk) return EFI_INVALID_PARAMETER;
      break;
    case EFI_OPEN_PROTOCOL_BY_HANDLE_PROTOCOL:
    case EFI_OPEN_PROTOCOL_GET_PROTOCOL:
    case EFI_OPEN_PROTOCOL_TEST_PROTOCOL:
      break;
    default:
      return EFI_INVALID_PARAMETER;
  }
  Entry *entry = FindEntry(target, *protocol);
  if (entry == nullptr) {
    if (interface != nullptr) *interface = nullptr;
    return EFI_UNSUPPORTED;
  }
  // A test ends here: it writes no interface and leaves no record.
  if (attributes == EFI_OPEN_PROTOCOL_TEST_PROTOCOL) return EFI_SUCCESS;
  *interface = entry->Interface;

  // Looks for an open with the given bit, by anybody or by this agent only. It reads the list anew
  // at each call, so it can be used again after drivers were disconnected. *interface is already
  // set at this point, even if the open is refused below.
  auto heldBy = [&](UINT32 bit, bool sameAgent) {
    return std::any_of(entry->Opens.begin(), entry->Opens.end(), [&](const OpenInfo &open) {
      return (open.Attributes & bit) != 0 && (!sameAgent || open.Agent == agent);
    });
  };
  const bool exclusive = heldBy(EFI_OPEN_PROTOCOL_EXCLUSIVE, false);
  const bool byDriver = heldBy(EFI_OPEN_PROTOCOL_BY_DRIVER, false);
  switch (attributes) {
    case EFI_OPEN_PROTOCOL_BY_CHILD_CONTROLLER:
      if (exclusive) return EFI_ACCESS_DENIED;
      break;
    case EFI_OPEN_PROTOCOL_BY_DRIVER:
      if (exclusive || byDriver) {
        // EFI_ALREADY_STARTED tells a driver that it manages the interface itself already;
        // EFI_ACCESS_DENIED that somebody else does.
        return heldBy(EFI_OPEN_PROTOCOL_BY_DRIVER, true) ? EFI_ALREADY_STARTED : EFI_ACCESS_DENIED;
      }
      break;
    case EFI_OPEN_PROTOCOL_BY_DRIVER | EFI_OPEN_PROTOCOL_EXCLUSIVE:
    case EFI_OPEN_PROTOCOL_EXCLUSIVE:
      if (exclusive) return heldBy(EFI_OPEN_PROTOCOL_EXCLUSIVE, true) ? EFI_ALREADY_STARTED : EFI_ACCESS_DENIED;
      if (byDriver) {
        // An exclusive open asks the drivers that hold the interface to let go.
        std::vector<EFI_HANDLE> holders;
        for (const OpenInfo &open : entry->Opens) {
          if ((open.Attributes & EFI_OPEN_PROTOCOL_BY_DRIVER) != 0 && open.Agent != agent)
            holders.push_back(open.Agent);
        }
        // Only agents other than the caller are asked. If the caller itself holds the interface by
        // driver, or a holder did not let go, the check below refuses the open.
        for (EFI_HANDLE holder : holders) DisconnectController(handle, holder, nullptr);
        if (heldBy(EFI_OPEN_PROTOCOL_BY_DRIVER, false)) return EFI_ACCESS_DENIED;
      }
      break;
    default:
      break;
  }
  // The same agent, controller and attributes raise the count; a difference in any of them makes a
  // record of its own. Two equal GET_PROTOCOL opens thus give one record with Count 2.
  for (OpenInfo &open : entry->Opens) {
    if (open.Agent == agent && open.Controller == controller && open.Attributes == attributes) {
      ++open.Count;
      return EFI_SUCCESS;
    }
  }
  entry->Opens.push_back(OpenInfo{agent, controller, attributes, 1});
  return EFI_SUCCESS;
}

EFI_STATUS ProtocolDatabase::CloseProtocol(EFI_HANDLE handle, const EFI_GUID *protocol, EFI_HANDLE agent,
                                           EFI_HANDLE controller) {
  events_.RequireTplAtMost(TPL_NOTIFY, "CloseProtocol");
  Handle *target = Find(handle);
  if (target == nullptr || protocol == nullptr || Find(agent) == nullptr) return EFI_INVALID_PARAMETER;
  if (controller != nullptr && Find(controller) == nullptr) return EFI_INVALID_PARAMETER;
  Entry *entry = FindEntry(target, *protocol);
  if (entry == nullptr) return EFI_NOT_FOUND;
  auto &opens = entry->Opens;
  const size_t before = opens.size();
  // Removes every open of this agent and controller at once, whatever its attributes or Count, so
  // one close undoes several equal opens.
  opens.erase(
      std::remove_if(opens.begin(), opens.end(),
                     [&](const OpenInfo &open) { return open.Agent == agent && open.Controller == controller; }),
      opens.end());
  return opens.size() == before ? EFI_NOT_FOUND : EFI_SUCCESS;
}

EFI_STATUS ProtocolDatabase::OpenProtocolInformation(EFI_HANDLE handle, const EFI_GUID *protocol,
                                                     EFI_OPEN_PROTOCOL_INFORMATION_ENTRY **entries, UINTN *count) {
  events_.RequireTplAtMost(TPL_NOTIFY, "OpenProtocolInformation");
  Handle *target = Find(handle);
  if (target == nullptr || protocol == nullptr || entries == nullptr || count == nullptr) {
    return EFI_INVALID_PARAMETER;
  }
  Entry *entry = FindEntry(target, *protocol);
  if (entry == nullptr) return EFI_NOT_FOUND;
  const size_t n = entry->Opens.size();
  VOID *buffer = nullptr;
  // Room for at least one element is requested, so the caller gets a buffer to free even when
  // nothing is open and *count is 0.
  const EFI_STATUS status = pool_.AllocatePool(
      EfiBootServicesData, std::max<size_t>(n, 1) * sizeof(EFI_OPEN_PROTOCOL_INFORMATION_ENTRY), &buffer);
  if (EFI_ERROR(status)) return EFI_OUT_OF_RESOURCES;
  auto *out = static_cast<EFI_OPEN_PROTOCOL_INFORMATION_ENTRY *>(buffer);
  for (size_t i = 0; i < n; ++i) {
    const OpenInfo &open = entry->Opens[i];
    out[i] = EFI_OPEN_PROTOCOL_INFORMATION_ENTRY{open.Agent, open.Controller, open.Attributes, open.Count};
  }
  *entries = out;
  *count = n;
  return EFI_SUCCESS;
}

// The caller frees the array but not the GUIDs, which stay the property of the database.
EFI_STATUS ProtocolDatabase::ProtocolsPerHandle(EFI_HANDLE handle, EFI_GUID ***protocols, UINTN *count) {
  events_.RequireTplAtMost(TPL_NOTIFY, "ProtocolsPerHandle");
  Handle *target = Find(handle);
  if (target == nullptr || protocols == nullptr || count == nullptr) return EFI_INVALID_PARAMETER;
  const size_t n = target->Entries.size();
  VOID *buffer = nullptr;
  // An array of pointers into the database's GUIDs.
  if (EFI_ERROR(pool_.AllocatePool(EfiBootServicesData, n * sizeof(EFI_GUID *),  // NOLINT(bugprone-sizeof-expression)
                                   &buffer))) {
    return EFI_OUT_OF_RESOURCES;
  }
  auto *out = static_cast<EFI_GUID **>(buffer);
  for (size_t i = 0; i < n; ++i) out[i] = const_cast<EFI_GUID *>(target->Entries[i]->Protocol);
  *protocols = out;
  *count = n;
  return EFI_SUCCESS;
}

// The key given back is the address of the Registration. Its queue starts empty: interfaces
// installed earlier are not reported, only those that NotifyInstalled adds from now on.
EFI_STATUS ProtocolDatabase::RegisterProtocolNotify(const EFI_GUID *protocol, EFI_EVENT event, VOID **registration) {
  events_.RequireTplAtMost(TPL_NOTIFY, "RegisterProtocolNotify");
  if (protocol == nullptr || registration == nullptr) return EFI_INVALID_PARAMETER;
  if (event == nullptr) {
    // A null event takes back the registration the key names.
    auto it = std::find_if(registrations_.begin(), registrations_.end(),
                           [&](const auto &r) { return r.get() == *registration; });
    if (it == registrations_.end()) return EFI_NOT_FOUND;
    registrations_.erase(it);
    return EFI_SUCCESS;
  }
  if (!events_.IsLiveEvent(event)) return EFI_INVALID_PARAMETER;
  auto created = std::make_unique<Registration>();
  created->Protocol = Intern(*protocol);
  created->Event = event;
  *registration = created.get();
  registrations_.push_back(std::move(created));
  return EFI_SUCCESS;
}

// Drops every registration that would signal this event, so NotifyInstalled cannot reach it
// afterwards. Their keys stop being valid with them.
void ProtocolDatabase::ForgetEvent(EFI_EVENT event) {
  registrations_.erase(std::remove_if(registrations_.begin(), registrations_.end(),
                                      [event](const auto &r) { return r->Event == event; }),
                       registrations_.end());
}

// Compares addresses and never dereferences `key`, so an unknown key just gives null.
ProtocolDatabase::Registration *ProtocolDatabase::FindRegistration(VOID *key) const {
  for (const auto &registration : registrations_) {
    if (registration.get() == key) return registration.get();
  }
  return nullptr;
}

// Shared by LocateHandle and LocateHandleBuffer, which check the arguments first: `protocol` must
// be set for ByProtocol and `registration` for ByRegisterNotify. The queue is only looked at here;
// the callers take the item off once delivery has succeeded.
std::vector<ProtocolDatabase::Handle *> ProtocolDatabase::Search(EFI_LOCATE_SEARCH_TYPE type, const EFI_GUID *protocol,
                                                                 Registration *registration) {
  std::vector<Handle *> result;
  switch (type) {
    case AllHandles:
      result = order_;
      break;
    case ByProtocol:
      for (Handle *handle : order_) {
        if (FindEntry(handle, *protocol) != nullptr) result.push_back(handle);
      }
      break;
    case ByRegisterNotify:
      // One new handle at a time, as firmware hands them out.
      if (!registration->Fresh.empty()) result.push_back(registration->Fresh.front().first);
      break;
  }
  return result;
}

EFI_STATUS ProtocolDatabase::LocateHandle(EFI_LOCATE_SEARCH_TYPE type, const EFI_GUID *protocol, VOID *key,
                                          UINTN *bufferSize, EFI_HANDLE *buffer) {
  events_.RequireTplAtMost(TPL_NOTIFY, "LocateHandle");
  // A null buffer is fine with a size of 0, which is how callers ask for the size they need.
  if (bufferSize == nullptr || (*bufferSize > 0 && buffer == nullptr)) return EFI_INVALID_PARAMETER;
  Registration *registration = nullptr;
  if (type == ByRegisterNotify) {
    registration = FindRegistration(key);
    if (registration == nullptr) return EFI_INVALID_PARAMETER;
  } else if (type == ByProtocol) {
    if (protocol == nullptr) return EFI_INVALID_PARAMETER;
  } else if (type != AllHandles) {
    return EFI_INVALID_PARAMETER;
  }
  const std::vector<Handle *> found = Search(type, protocol, registration);
  const UINTN needed = found.size() * sizeof(EFI_HANDLE);
  if (found.empty()) {
    *bufferSize = 0;
    return EFI_NOT_FOUND;
  }
  // The size is in bytes: three handles need 24 with 8-byte pointers. Returning before pop_front
  // means that a retry with a larger buffer finds the same new handle again.
  if (needed > *bufferSize) {
    *bufferSize = needed;
    return EFI_BUFFER_TOO_SMALL;
  }
  std::copy(found.begin(), found.end(), buffer);
  *bufferSize = needed;
  if (registration != nullptr) registration->Fresh.pop_front();
  return EFI_SUCCESS;
}

EFI_STATUS ProtocolDatabase::LocateHandleBuffer(EFI_LOCATE_SEARCH_TYPE type, const EFI_GUID *protocol, VOID *key,
                                                UINTN *count, EFI_HANDLE **buffer) {
  events_.RequireTplAtMost(TPL_NOTIFY, "LocateHandleBuffer");
  if (count == nullptr || buffer == nullptr) return EFI_INVALID_PARAMETER;
  *count = 0;
  *buffer = nullptr;
  Registration *registration = nullptr;
  if (type == ByRegisterNotify) {
    registration = FindRegistration(key);
    if (registration == nullptr) return EFI_INVALID_PARAMETER;
  } else if (type == ByProtocol) {
    if (protocol == nullptr) return EFI_INVALID_PARAMETER;
  } else if (type != AllHandles) {
    return EFI_INVALID_PARAMETER;
  }
  const std::vector<Handle *> found = Search(type, protocol, registration);
  if (found.empty()) return EFI_NOT_FOUND;
  VOID *memory = nullptr;
  if (EFI_ERROR(pool_.AllocatePool(EfiBootServicesData, found.size() * sizeof(EFI_HANDLE), &memory))) {
    return EFI_OUT_OF_RESOURCES;
  }
  auto *out = static_cast<EFI_HANDLE *>(memory);
  std::copy(found.begin(), found.end(), out);
  *buffer = out;
  *count = found.size();
  // Taken off only after the allocation worked, so running out of memory does not lose a
  // notification.
  if (registration != nullptr) registration->Fresh.pop_front();
  return EFI_SUCCESS;
}

// Without a key, the first handle in creation order that has the protocol wins. With a key, the
// oldest queued notification gives the interface and is used up; `protocol` is then only checked
// for null.
EFI_STATUS ProtocolDatabase::LocateProtocol(const EFI_GUID *protocol, VOID *registration, VOID **interface) {
  events_.RequireTplAtMost(TPL_NOTIFY, "LocateProtocol");
  if (protocol == nullptr || interface == nullptr) return EFI_INVALID_PARAMETER;
  *interface = nullptr;
  if (registration != nullptr) {
    Registration *found = FindRegistration(registration);
    if (found == nullptr) throw Fault("LocateProtocol: the registration key is not one RegisterProtocolNotify gave");
    if (found->Fresh.empty()) return EFI_NOT_FOUND;
    *interface = found->Fresh.front().second->Interface;
    found->Fresh.pop_front();
    return EFI_SUCCESS;
  }
  for (Handle *handle : order_) {
    if (Entry *entry = FindEntry(handle, *protocol)) {
      *interface = entry->Interface;
      return EFI_SUCCESS;
    }
  }
  return EFI_NOT_FOUND;
}

// Finds the handle with `protocol` whose device path is the longest prefix of *path, then moves
// *path past the part that matched. Neither output is changed when nothing matches.
EFI_STATUS ProtocolDatabase::LocateDevicePath(const EFI_GUID *protocol, EFI_DEVICE_PATH_PROTOCOL **path,
                                              EFI_HANDLE *device) {
  events_.RequireTplAtMost(TPL_NOTIFY, "LocateDevicePath");
  if (protocol == nullptr || path == nullptr || *path == nullptr || device == nullptr) return EFI_INVALID_PARAMETER;
  const auto *source = reinterpret_cast<const UINT8 *>(*path);
  const std::vector<size_t> sourceBoundaries = DevicePathNodeOffsets(*path);
  const size_t sourceSize = sourceBoundaries.back();
  Handle *best = nullptr;
  size_t bestSize = 0;
  for (Handle *handle : order_) {
    if (FindEntry(handle, *protocol) == nullptr) continue;
    Entry *pathEntry = FindEntry(handle, gEfiDevicePathProtocolGuid);
    if (pathEntry == nullptr) continue;
    const auto *candidate = static_cast<const EFI_DEVICE_PATH_PROTOCOL *>(pathEntry->Interface);
    const size_t size = DevicePathNodeOffsets(candidate).back();
    // A prefix counts only if it ends where a node of the source ends; equal bytes that stop
    // inside a node are no match. The test also keeps `size` within the source, so memcmp stays in
    // bounds.
    const bool onBoundary = std::find(sourceBoundaries.begin(), sourceBoundaries.end(), size) != sourceBoundaries.end();
    if (size > sourceSize || !onBoundary || std::memcmp(candidate, source, size) != 0) continue;
    // The first test lets a path of size 0 be chosen, as bestSize starts at 0 too. With equal
    // sizes the handle created first is kept.
    if (best == nullptr || size > bestSize) {
      best = handle;
      bestSize = size;
    }
  }
  if (best == nullptr) return EFI_NOT_FOUND;
  *device = best;
  *path = reinterpret_cast<EFI_DEVICE_PATH_PROTOCOL *>(const_cast<UINT8 *>(source) + bestSize);
  return EFI_SUCCESS;
}

std::vector<std::pair<EFI_HANDLE, EFI_DRIVER_BINDING_PROTOCOL *>> ProtocolDatabase::DriverBindings() const {
  std::vector<std::pair<EFI_HANDLE, EFI_DRIVER_BINDING_PROTOCOL *>> bindings;
  for (Handle *handle : order_) {
    if (Entry *entry = FindEntry(handle, gEfiDriverBindingProtocolGuid)) {
      bindings.emplace_back(handle, static_cast<EFI_DRIVER_BINDING_PROTOCOL *>(entry->Interface));
    }
  }
  return bindings;
}

// Offers the controller to each driver binding in turn, and every driver that supports it may
// start. The result speaks for this controller only: success if at least one driver started,
// EFI_NOT_FOUND otherwise, whatever happens with the children.
EFI_STATUS ProtocolDatabase::ConnectController(EFI_HANDLE controller, EFI_HANDLE *driverImages,
                                               EFI_DEVICE_PATH_PROTOCOL *remaining, BOOLEAN recursive) {
  events_.RequireTplAtMost(TPL_CALLBACK, "ConnectController");
  Handle *target = Find(controller);
  if (target == nullptr) return EFI_INVALID_PARAMETER;
  // A copy, since a Start function may install or remove handles while the loop runs.
  auto bindings = DriverBindings();
  std::vector<EFI_DRIVER_BINDING_PROTOCOL *> ordered;
  // Drivers the caller names come first, in its order; then the rest by version, highest first.
  for (EFI_HANDLE *image = driverImages; image != nullptr && *image != nullptr; ++image) {
    for (auto &[handle, binding] : bindings) {
      if (binding->ImageHandle == *image) ordered.push_back(binding);
    }
  }
  // The stable sort keeps installation order among drivers of equal version, so runs are
  // repeatable.
  std::stable_sort(bindings.begin(), bindings.end(),
                   [](const auto &a, const auto &b) { return a.second->Version > b.second->Version; });
  for (auto &[handle, binding] : bindings) {
    if (std::find(ordered.begin(), ordered.end(), binding) == ordered.end()) ordered.push_back(binding);
  }
  bool started = false;
  for (EFI_DRIVER_BINDING_PROTOCOL *binding : ordered) {
    // A driver may have uninstalled the last protocol of the controller, and then there is nothing
    // left to offer.
    if (!IsLiveHandle(controller)) break;
    if (binding->Supported(binding, controller, remaining) != EFI_SUCCESS) continue;
    if (binding->Start(binding, controller, remaining) == EFI_SUCCESS) started = true;
  }
  if (recursive && IsLiveHandle(controller)) {
    // Children are the controllers recorded in BY_CHILD_CONTROLLER opens on this handle, including
    // those the drivers above have just made. They are collected once each before the recursion,
    // which can itself change the open lists.
    std::vector<EFI_HANDLE> children;
    for (const auto &entry : target->Entries) {
      for (const OpenInfo &open : entry->Opens) {
        if ((open.Attributes & EFI_OPEN_PROTOCOL_BY_CHILD_CONTROLLER) != 0 &&
            std::find(children.begin(), children.end(), open.Controller) == children.end()) {
          children.push_back(open.Controller);
        }
      }
    }
    for (EFI_HANDLE child : children) {
      if (IsLiveHandle(child)) ConnectController(child, nullptr, nullptr, TRUE);
    }
  }
  return started ? EFI_SUCCESS : EFI_NOT_FOUND;
}

// Stops the drivers that have an interface of the controller open by driver: all of them, or just
// `driverImage`, and for all children or just `child`. With no such driver it succeeds without
// doing anything. The first Stop that fails ends the call, and drivers stopped before it stay
// stopped.
EFI_STATUS ProtocolDatabase::DisconnectController(EFI_HANDLE controller, EFI_HANDLE driverImage, EFI_HANDLE child) {
  events_.RequireTplAtMost(TPL_CALLBACK, "DisconnectController");
  Handle *target = Find(controller);
  if (target == nullptr) return EFI_INVALID_PARAMETER;
  if (child != nullptr && Find(child) == nullptr) return EFI_INVALID_PARAMETER;
  std::vector<EFI_HANDLE> drivers;
  for (const auto &entry : target->Entries) {
    for (const OpenInfo &open : entry->Opens) {
      if ((open.Attributes & EFI_OPEN_PROTOCOL_BY_DRIVER) == 0) continue;
      if (driverImage != nullptr && open.Agent != driverImage) continue;
      if (std::find(drivers.begin(), drivers.end(), open.Agent) == drivers.end()) drivers.push_back(open.Agent);
    }
  }
  for (EFI_HANDLE driver : drivers) {
    // The agent of a driver's open is the handle that carries its driver binding, so the Stop
    // function is found there. An agent without a binding is passed over.
    auto *binding = static_cast<EFI_DRIVER_BINDING_PROTOCOL *>(Interface(driver, gEfiDriverBindingProtocolGuid));
    if (binding == nullptr || !IsLiveHandle(controller)) continue;
    // Collected anew for each driver, because stopping the previous one may have removed children.
    std::vector<EFI_HANDLE> children;
    for (const auto &entry : target->Entries) {
      for (const OpenInfo &open : entry->Opens) {
        if ((open.Attributes & EFI_OPEN_PROTOCOL_BY_CHILD_CONTROLLER) != 0 && open.Agent == driver &&
            std::find(children.begin(), children.end(), open.Controller) == children.end()) {
          children.push_back(open.Controller);
        }
      }
    }
    EFI_STATUS status = EFI_SUCCESS;
    if (child != nullptr) {
      // A driver that did not create the given child is left running.
      if (std::find(children.begin(), children.end(), child) == children.end()) continue;
      status = binding->Stop(binding, controller, 1, &child);
    } else {
      // Stop is called twice: first with the children, so that the driver destroys them, then with
      // none, so that it releases the controller itself. The second call is left out when the
      // first fails, as the driver still has children then.
      if (!children.empty()) status = binding->Stop(binding, controller, children.size(), children.data());
      if (!EFI_ERROR(status)) status = binding->Stop(binding, controller, 0, nullptr);
    }
    if (EFI_ERROR(status)) return status;
  }
  return EFI_SUCCESS;
}

}  // namespace fake_uefi
