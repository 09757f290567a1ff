// The shell protocols watched while an image runs: the shell installs one of them once it starts.
#pragma once

#include "uefi/base.h"

inline constexpr EFI_GUID gEfiShellProtocolGuid = EfiGuid("6302D008-7F9B-4F30-87AC-60C9FEF5DA4E");
inline constexpr EFI_GUID gEfiShellParametersProtocolGuid = EfiGuid("752F3136-4E16-4FDC-A22A-E5F46812F4CA");
// The shell interface of older shells.
inline constexpr EFI_GUID gEfiShellInterfaceGuid = EfiGuid("47C7B223-C42A-11D2-8E57-00A0C969723B");
