// The board's drive-security driver: the first fixed disk behind a PCI controller gets the drive-security protocol,
// as a drive with the ATA security feature set would. The drive keeps its passwords as a drive does, across power
// cycles, but as SHA-256 digests in a boot-service variable, never in the clear. With a user password set the drive
// is locked at power-on until the right password unlocks it; five wrong attempts leave it refusing until the next
// power cycle.
#include "board/base/drive_security.h"

#include <bearssl_hash.h>

#include <cstring>

#include "board/base/trace.h"
#include "protocols/drive_security.h"
#include "runtime/services.h"
#include "uefi/block_io.h"
#include "uefi/device_path.h"
#include "uefi/disk_info.h"
#include "uefi/runtime_services.h"

namespace board {
namespace {

constexpr EFI_GUID kDrivePasswordsGuid = EfiGuid("5B0E7C64-3A91-4F2D-8C17-6E4A9D0B3F25");
// The name and the GUID together find the stored record. If either changes, LoadPasswords finds
// nothing and the drive starts with no password set.
constexpr CHAR16 kDrivePasswordsName[] = u"BoardDrivePasswords";
constexpr UINT32 kDrivePasswordsAttributes = 0x3;  // non-volatile, boot-service access: the OS never sees it
constexpr UINTN kDigestSize = br_sha256_SIZE;
constexpr UINTN kUnlockAttempts = 5;
constexpr char kModel[] = "VORN SSD 256GB";

// What the drive keeps: a flag and a digest per password.
struct StoredPasswords {
  // The digest of a password counts only while its flag is nonzero.
  UINT8 UserSet;
  UINT8 MasterSet;
  UINT8 User[kDigestSize];
  UINT8 Master[kDigestSize];
};
// 1 + 1 + 32 + 32 = 66 bytes without padding. The record is stored as raw bytes and a variable of
// another size is ignored on load, so a new layout drops the passwords already kept.
static_assert(sizeof(StoredPasswords) == 66);

struct Drive {
  DRIVE_SECURITY_PROTOCOL Protocol;  // first: the protocol's This is the drive
  StoredPasswords Passwords;
  // Follows the user password when the disk is attached and is cleared by Unlock. Setting a
  // password does not lock the running session.
  bool Locked;
  // Blocks password changes but not Unlock. Nothing here clears it, so it lasts until the next
  // start.
  bool Frozen;
  // Shared by user and master attempts, and held only in memory.
  UINTN FailedAttempts;
  // Null while no disk is attached. The scan and the arrival handler both test it, so only one
  // disk gets the protocol.
  EFI_HANDLE Handle;
};

Drive gDrive = {};
EFI_EVENT gDiskArrival = nullptr;
// The key from RegisterProtocolNotify, with which LocateHandle returns the disks not yet seen.
VOID *gDiskRegistration = nullptr;

Drive *Of(DRIVE_SECURITY_PROTOCOL *p) {
  return reinterpret_cast<Drive *>(p);
}

// Hashes all kDrivePasswordBytes bytes, so the buffer must be that long and a password must be
// padded the same way each time to match.
void Digest(const UINT8 *password, UINT8 out[kDigestSize]) {
  br_sha256_context context;
  br_sha256_init(&context);
  br_sha256_update(&context, password, kDrivePasswordBytes);
  br_sha256_out(&context, out);
}

// Gathers the differences of all 32 bytes before deciding, so the time taken does not depend on
// where the digests differ.
bool Matches(const UINT8 *password, const UINT8 stored[kDigestSize]) {
  UINT8 digest[kDigestSize];
  Digest(password, digest);
  UINT8 difference = 0;
  for (UINTN i = 0; i < kDigestSize; ++i) difference = static_cast<UINT8>(difference | (digest[i] ^ stored[i]));
  return difference == 0;
}

// Writes both passwords as one record. Callers save a changed copy first and take it into gDrive
// only on success, so memory and variable agree after a failed write.
EFI_STATUS Save(const StoredPasswords &passwords) {
  return gRT->SetVariable(const_cast<CHAR16 *>(kDrivePasswordsName), const_cast<EFI_GUID *>(&kDrivePasswordsGuid),
                          kDrivePasswordsAttributes, sizeof(passwords), const_cast<StoredPasswords *>(&passwords));
}

EFI_STATUS EFIAPI GetStatus(DRIVE_SECURITY_PROTOCOL *p, UINT16 *status) {
  if (status == nullptr) return EFI_INVALID_PARAMETER;
  const Drive *d = Of(p);
  *status = kDriveSecuritySupported;
  // Only the user password enables security; a master password alone does not show here.
  if (d->Passwords.UserSet) *status |= kDriveSecurityEnabled;
  if (d->Locked) *status |= kDriveSecurityLocked;
  if (d->Frozen) *status |= kDriveSecurityFrozen;
  if (d->FailedAttempts >= kUnlockAttempts) *status |= kDriveSecurityCountExpired;
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI Unlock(DRIVE_SECURITY_PROTOCOL *p, UINT16 control, UINT8 *password) {
  Drive *d = Of(p);
  if (password == nullptr) return EFI_INVALID_PARAMETER;
  // The fifth failure is still checked and counted; from the sixth call on even the right password
  // is refused.
  if (d->FailedAttempts >= kUnlockAttempts) return EFI_ACCESS_DENIED;
  // Every control value other than the user one selects the master password.
  const bool user = control == kDrivePasswordUser;
  const bool set = user ? d->Passwords.UserSet : d->Passwords.MasterSet;
  // The password is checked whether or not the drive is locked: setup verifies an entry with it.
  if (!set || !Matches(password, user ? d->Passwords.User : d->Passwords.Master)) {
    ++d->FailedAttempts;
    return EFI_ACCESS_DENIED;
  }
  // Either password opens the drive, and success gives back all five attempts.
  d->Locked = false;
  d->FailedAttempts = 0;
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI SetPassword(DRIVE_SECURITY_PROTOCOL *p, UINT16 control, UINT8 *password, UINT32) {
  Drive *d = Of(p);
  // A first byte of zero means an empty password; removing one goes through DisablePassword.
  if (password == nullptr || password[0] == 0) return EFI_INVALID_PARAMETER;
  if (d->Locked || d->Frozen) return EFI_ACCESS_DENIED;
  StoredPasswords next = d->Passwords;
  if (control == kDrivePasswordUser) {
    next.UserSet = 1;
    Digest(password, next.User);
  } else {
    next.MasterSet = 1;
    Digest(password, next.Master);
  }
  const EFI_STATUS status = Save(next);
  if (EFI_ERROR(status)) return EFI_DEVICE_ERROR;
  d->Passwords = next;
  return EFI_SUCCESS;
}

// Removes the user password when given either that password or the master one. The master password
// stays set in both cases.
EFI_STATUS EFIAPI DisablePassword(DRIVE_SECURITY_PROTOCOL *p, UINT16 control, UINT8 *password) {
  Drive *d = Of(p);
  if (password == nullptr) return EFI_INVALID_PARAMETER;
  if (d->Locked || d->Frozen || !d->Passwords.UserSet) return EFI_ACCESS_DENIED;
  const bool user = control == kDrivePasswordUser;
  // Without this test the entry would be compared with the digest field of a master password that
  // was never set.
  if (!user && !d->Passwords.MasterSet) return EFI_ACCESS_DENIED;
  if (!Matches(password, user ? d->Passwords.User : d->Passwords.Master)) return EFI_ACCESS_DENIED;
  StoredPasswords next = d->Passwords;
  next.UserSet = 0;
  std::memset(next.User, 0, sizeof(next.User));
  if (EFI_ERROR(Save(next))) return EFI_DEVICE_ERROR;
  d->Passwords = next;
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI Freeze(DRIVE_SECURITY_PROTOCOL *p) {
  Of(p)->Frozen = true;
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI GetPasswordFlags(DRIVE_SECURITY_PROTOCOL *p, UINT32 *flags) {
  if (flags == nullptr) return EFI_INVALID_PARAMETER;
  const Drive *d = Of(p);
  *flags =
      (d->Passwords.MasterSet ? kDriveMasterPasswordUsable : 0) | (d->Passwords.UserSet ? kDriveUserPasswordSet : 0);
  return EFI_SUCCESS;
}

// Walks the device path, whose nodes each start with a type, a subtype and a 16-bit length. A node
// of type 1, subtype 1 is a PCI node, for example the bytes 01 01 06 00.
bool HasPciNode(EFI_HANDLE handle) {
  EFI_DEVICE_PATH_PROTOCOL *path = nullptr;
  if (EFI_ERROR(gBS->HandleProtocol(handle, &gEfiDevicePathProtocolGuid, reinterpret_cast<VOID **>(&path)))) {
    return false;
  }
  for (const auto *node = reinterpret_cast<const UINT8 *>(path);;) {
    // Low byte first, put together from bytes because nodes need not be aligned: 06 00 gives 6.
    const UINT16 length = static_cast<UINT16>(node[2] | (node[3] << 8));
    if ((node[0] & 0x7F) == 0x7F && node[1] == 0xFF) return false;
    if (node[0] == 1 && node[1] == 1) return true;
    // A node is at least its 4-byte header; a length of zero would keep the loop on the same node
    // forever.
    if (length < 4) return false;
    node += length;
  }
}

// Partitions carry block I/O of their own, so LogicalPartition must be clear to pick the disk
// itself.
bool IsFixedWholeDisk(EFI_HANDLE handle) {
  EFI_BLOCK_IO_PROTOCOL *blockIo = nullptr;
  return !EFI_ERROR(gBS->HandleProtocol(handle, &gEfiBlockIoProtocolGuid, reinterpret_cast<VOID **>(&blockIo))) &&
         blockIo->Media != nullptr && !blockIo->Media->RemovableMedia && !blockIo->Media->LogicalPartition &&
         blockIo->Media->MediaPresent;
}

void LoadPasswords() {
  StoredPasswords stored = {};
  UINTN size = sizeof(stored);
  if (!EFI_ERROR(gRT->GetVariable(const_cast<CHAR16 *>(kDrivePasswordsName),
                                  const_cast<EFI_GUID *>(&kDrivePasswordsGuid), nullptr, &size, &stored)) &&
      size == sizeof(stored)) {
    gDrive.Passwords = stored;
  }
}

// Fills gDrive completely before installing the protocol, since callers can use it as soon as it
// appears. Locked is derived from the passwords and so must come after LoadPasswords.
void AttachTo(EFI_HANDLE handle) {
  gDrive.Protocol = {GetStatus, SetPassword, Unlock, DisablePassword, Freeze, nullptr, GetPasswordFlags};
  EFI_DISK_INFO_PROTOCOL *diskInfo = nullptr;
  const bool sata = !EFI_ERROR(gBS->HandleProtocol(handle, const_cast<EFI_GUID *>(&gEfiDiskInfoProtocolGuid),
                                                   reinterpret_cast<VOID **>(&diskInfo)));
  gDrive.Protocol.BusType = sata ? kDriveBusSata : 0;
  // The model is padded with spaces and has no final zero, so the copy takes 14 characters and
  // leaves out the terminator.
  std::memset(gDrive.Protocol.Model, ' ', sizeof(gDrive.Protocol.Model));
  std::memcpy(gDrive.Protocol.Model, kModel, sizeof(kModel) - 1);
  LoadPasswords();
  gDrive.Locked = gDrive.Passwords.UserSet != 0;  // a drive with a password powers on locked
  gDrive.Handle = handle;
  EFI_HANDLE target = handle;
  const EFI_STATUS status = gBS->InstallMultipleProtocolInterfaces(
      &target, &gDriveSecurityProtocolGuid, &gDrive.Protocol, &gDriveSecurityReadyProtocolGuid, nullptr, nullptr);
  if (EFI_ERROR(status)) {
    TraceStatus("drive security could not be installed", status);
    // Frees the slot, so that a later disk can still be attached.
    gDrive.Handle = nullptr;
    return;
  }
  Trace(gDrive.Locked ? "drive security: the disk is locked" : "drive security: the disk is ready");
}

// One signal can stand for several disks, so the loop runs until LocateHandle has no more to
// return, even once a disk is attached.
void EFIAPI DiskArrived(EFI_EVENT, VOID *) {
  for (;;) {
    EFI_HANDLE handle = nullptr;
    // LocateHandle overwrites the size, so it is set afresh on each round.
    UINTN size = sizeof(handle);
    if (EFI_ERROR(gBS->LocateHandle(ByRegisterNotify, nullptr, gDiskRegistration, &size, &handle))) return;
    if (gDrive.Handle == nullptr && IsFixedWholeDisk(handle) && HasPciNode(handle)) AttachTo(handle);
  }
}

}  // namespace

// Registers for arrivals before scanning, so a disk that appears in between is not missed. Finding
// no suitable disk is no error: the event goes on waiting for one.
EFI_STATUS StartDriveSecurity() {
  EFI_STATUS status = gBS->CreateEvent(EVT_NOTIFY_SIGNAL, TPL_CALLBACK, DiskArrived, nullptr, &gDiskArrival);
  if (EFI_ERROR(status)) return status;
  status = gBS->RegisterProtocolNotify(&gEfiBlockIoProtocolGuid, gDiskArrival, &gDiskRegistration);
  if (EFI_ERROR(status)) return status;
  // Disks present already.
  EFI_HANDLE *handles = nullptr;
  UINTN count = 0;
  if (!EFI_ERROR(gBS->LocateHandleBuffer(ByProtocol, &gEfiBlockIoProtocolGuid, nullptr, &count, &handles))) {
    for (UINTN i = 0; i < count && gDrive.Handle == nullptr; ++i) {
      if (IsFixedWholeDisk(handles[i]) && HasPciNode(handles[i])) AttachTo(handles[i]);
    }
    gBS->FreePool(handles);
  }
  return EFI_SUCCESS;
}

}  // namespace board
