// MD5 of a byte string, for the CHAP response (the digest of identifier, password and challenge).
#pragma once

#include "uefi/base.h"

inline constexpr UINTN kMd5DigestSize = 16;

void Md5(const UINT8 *input, UINTN length, UINT8 digest[kMd5DigestSize]);
