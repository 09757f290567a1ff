// The handle and protocol database: install, reinstall and uninstall with the open-protocol bookkeeping that
// drivers rely on, protocol notifications that signal their event the way firmware does, the locate services, and
// a small ConnectController over the driver binding protocols found in the database.
#pragma once

#include <deque>
#include <map>
#include <memory>
#include <vector>

#include "uefi/base.h"
#include "uefi/boot_services.h"
#include "uefi/device_path.h"
#include "uefi/driver_binding.h"

namespace fake_uefi {

class EventCore;
class Pool;

class ProtocolDatabase {
 public:
  ProtocolDatabase(EventCore &events, Pool &pool);
  ~ProtocolDatabase();
  ProtocolDatabase(const ProtocolDatabase &) = delete;
  ProtocolDatabase &operator=(const ProtocolDatabase &) = delete;

  EFI_STATUS Install(EFI_HANDLE *handle, const EFI_GUID *protocol, EFI_INTERFACE_TYPE type, VOID *interface);
  // `pairs` alternates GUID pointers and interfaces; all are installed or none.
  EFI_STATUS InstallMultiple(EFI_HANDLE *handle, const std::vector<std::pair<const EFI_GUID *, VOID *>> &pairs);
  EFI_STATUS Uninstall(EFI_HANDLE handle, const EFI_GUID *protocol, VOID *interface);
  EFI_STATUS UninstallMultiple(EFI_HANDLE handle, const std::vector<std::pair<const EFI_GUID *, VOID *>> &pairs);
  EFI_STATUS Reinstall(EFI_HANDLE handle, const EFI_GUID *protocol, VOID *oldInterface, VOID *newInterface);
  EFI_STATUS HandleProtocol(EFI_HANDLE handle, const EFI_GUID *protocol, VOID **interface);
  EFI_STATUS OpenProtocol(EFI_HANDLE handle, const EFI_GUID *protocol, VOID **interface, EFI_HANDLE agent,
                          EFI_HANDLE controller, UINT32 attributes);
  EFI_STATUS CloseProtocol(EFI_HANDLE handle, const EFI_GUID *protocol, EFI_HANDLE agent, EFI_HANDLE controller);
  EFI_STATUS OpenProtocolInformation(EFI_HANDLE handle, const EFI_GUID *protocol,
                                     EFI_OPEN_PROTOCOL_INFORMATION_ENTRY **entries, UINTN *count);
  EFI_STATUS ProtocolsPerHandle(EFI_HANDLE handle, EFI_GUID ***protocols, UINTN *count);
  EFI_STATUS RegisterProtocolNotify(const EFI_GUID *protocol, EFI_EVENT event, VOID **registration);
  EFI_STATUS LocateHandle(EFI_LOCATE_SEARCH_TYPE type, const EFI_GUID *protocol, VOID *key, UINTN *bufferSize,
                          EFI_HANDLE *buffer);
  EFI_STATUS LocateHandleBuffer(EFI_LOCATE_SEARCH_TYPE type, const EFI_GUID *protocol, VOID *key, UINTN *count,
                                EFI_HANDLE **buffer);
  EFI_STATUS LocateProtocol(const EFI_GUID *protocol, VOID *registration, VOID **interface);
  EFI_STATUS LocateDevicePath(const EFI_GUID *protocol, EFI_DEVICE_PATH_PROTOCOL **path, EFI_HANDLE *device);
  EFI_STATUS ConnectController(EFI_HANDLE controller, EFI_HANDLE *driverImages, EFI_DEVICE_PATH_PROTOCOL *remaining,
                               BOOLEAN recursive);
  EFI_STATUS DisconnectController(EFI_HANDLE controller, EFI_HANDLE driverImage, EFI_HANDLE child);

  // For the fake's own services and for tests.
  bool IsLiveHandle(EFI_HANDLE handle) const { return Find(handle) != nullptr; }
  VOID *Interface(EFI_HANDLE handle, const EFI_GUID &protocol) const;
  std::vector<EFI_HANDLE> HandlesWith(const EFI_GUID &protocol) const;
  size_t HandleCount() const { return order_.size(); }
  // Forgets registrations tied to a closed event, as CloseEvent does in firmware.
  void ForgetEvent(EFI_EVENT event);

 private:
  struct OpenInfo {
    EFI_HANDLE Agent;
    EFI_HANDLE Controller;
    UINT32 Attributes;
    UINT32 Count;
  };
  struct Entry {
    const EFI_GUID *Protocol;  // interned, stable for the fake's life
    VOID *Interface;
    std::vector<OpenInfo> Opens;
  };
  struct Handle {
    std::vector<std::unique_ptr<Entry>> Entries;
  };
  struct Registration {
    const EFI_GUID *Protocol;
    EFI_EVENT Event;
    // Installs since the registration that LocateHandle and LocateProtocol have not handed out yet.
    std::deque<std::pair<Handle *, Entry *>> Fresh;
  };

  const EFI_GUID *Intern(const EFI_GUID &guid);
  Handle *Find(EFI_HANDLE handle) const;
  Entry *FindEntry(Handle *handle, const EFI_GUID &protocol) const;
  Handle *NewHandle();
  void DropHandleIfEmpty(Handle *handle);
  void NotifyInstalled(Handle *handle, Entry *entry);
  EFI_STATUS InstallLocked(EFI_HANDLE *handle, const EFI_GUID *protocol, VOID *interface,
                           std::vector<std::pair<Handle *, Entry *>> *installed);
  EFI_STATUS UninstallLocked(Handle *handle, const EFI_GUID *protocol, VOID *interface);
  EFI_STATUS DisconnectUsers(Handle *handle, Entry *entry);
  bool HasDevicePath(const EFI_DEVICE_PATH_PROTOCOL *path) const;
  Registration *FindRegistration(VOID *key) const;
  std::vector<Handle *> Search(EFI_LOCATE_SEARCH_TYPE type, const EFI_GUID *protocol, Registration *registration);
  std::vector<std::pair<EFI_HANDLE, EFI_DRIVER_BINDING_PROTOCOL *>> DriverBindings() const;

  EventCore &events_;
  Pool &pool_;
  std::deque<EFI_GUID> guids_;
  std::map<Handle *, std::unique_ptr<Handle>> handles_;
  std::vector<Handle *> order_;  // creation order, as LocateHandle reports
  // Handles that lost their last protocol stay allocated, so a stale handle is never mistaken for a new one.
  std::vector<std::unique_ptr<Handle>> dead_;
  std::vector<std::unique_ptr<Registration>> registrations_;
};

}  // namespace fake_uefi
