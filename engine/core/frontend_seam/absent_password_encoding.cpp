// The encoding of engine passwords while the build has no password module: an empty password (a
// cleared one) needs no encoding and comes back as it is; no other password can be encoded, so none
// is stored (the caller reports that as for a copy it could not allocate).
#include "engine/core/frontend_seam/seam_fallback.h"
#include "engine/core/password/password_encoding.h"

VORN_SEAM_FALLBACK CHAR16 *EncodePassword(CHAR16 *password, UINTN size) {
  if (password != nullptr && size >= sizeof(CHAR16) && password[0] == 0) return password;
  return nullptr;
}
