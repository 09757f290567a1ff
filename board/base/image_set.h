// The image-set protocol over the GUI's pictures: PNG files rendered from our artwork at build time
// and carried in the board driver. The driver keeps owning the data it hands out.
#pragma once

#include "protocols/image_set.h"
#include "uefi/base.h"

namespace board {

// One picture carried in the driver (the table is written at build time).
struct BoardPicture {
  UINT16 Id;
  UINT16 Reserved;
  UINT32 Size;
  const UINT8 *Data;
};
static_assert(sizeof(BoardPicture) == 16);

EFI_STATUS StartImageSet();
// The protocol's entries, for tests.
const IMAGE_SET_PROTOCOL &ImageSetProtocol();

}  // namespace board

extern "C" const board::BoardPicture gBoardPictures[];
extern "C" const UINTN gBoardPictureCount;
