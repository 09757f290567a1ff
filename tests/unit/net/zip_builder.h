// ZIP files for the tests: one member, deflated, with the sizes and CRC in its local header.
#pragma once

#include <string>
#include <vector>

#include "uefi/base.h"

std::vector<UINT8> Deflate(const std::vector<UINT8> &content);
UINT32 Crc32Of(const std::vector<UINT8> &content);
std::vector<UINT8> MakeZip(const std::string &name, const std::vector<UINT8> &content);
// Bytes of a firmware-image stand-in: varied enough that deflate does not shrink it to nothing.
std::vector<UINT8> ImageBytes(size_t size, UINT8 seed = 1);
