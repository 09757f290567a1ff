// The hook-table entry of drive security, in a file of its own so that tests which play the board's overrides can
// link the drive-security module without it.
#include "engine/core/security/drive_security.h"

BOOLEAN RegisterDriveSecurityNotify() {
  return StartDriveSecurityWatch();
}
