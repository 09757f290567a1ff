// Graphics output over a frame buffer in memory: a mode list the test chooses, every block-transfer operation with
// the bounds checks firmware makes, and a PNG screenshot of the screen for debugging.
#pragma once

#include <span>
#include <string>
#include <vector>

#include "uefi/graphics_output.h"

namespace fake_uefi {

class FakeUefi;

struct GraphicsMode {
  UINT32 Width;
  UINT32 Height;
};

class Graphics {
 public:
  Graphics(FakeUefi &uefi, const std::vector<GraphicsMode> &modes);
  EFI_GRAPHICS_OUTPUT_PROTOCOL *Protocol() { return &instance_.Protocol; }

  UINT32 Width() const { return info_[mode_.Mode].HorizontalResolution; }
  UINT32 Height() const { return info_[mode_.Mode].VerticalResolution; }
  // 0x00RRGGBB of one pixel.
  UINT32 Pixel(UINT32 x, UINT32 y) const { return frame_[static_cast<size_t>(y) * Width() + x] & 0xFFFFFF; }
  std::span<const UINT32> FrameBuffer() const { return frame_; }
  UINT64 BltCalls() const { return blts_; }
  // Writes the screen as an 8-bit RGB PNG; false when the file cannot be written.
  bool Screenshot(const std::string &path) const;

  // Protocol bodies.
  EFI_STATUS QueryMode(UINT32 mode, UINTN *size, EFI_GRAPHICS_OUTPUT_MODE_INFORMATION **info);
  EFI_STATUS SetMode(UINT32 mode);
  EFI_STATUS Blt(EFI_GRAPHICS_OUTPUT_BLT_PIXEL *buffer, EFI_GRAPHICS_OUTPUT_BLT_OPERATION operation, UINTN sourceX,
                 UINTN sourceY, UINTN destinationX, UINTN destinationY, UINTN width, UINTN height, UINTN delta);

  struct Instance {
    EFI_GRAPHICS_OUTPUT_PROTOCOL Protocol;
    Graphics *Owner;
  };

 private:
  bool Fits(UINTN x, UINTN y, UINTN width, UINTN height) const;

  FakeUefi &uefi_;
  Instance instance_{};
  EFI_GRAPHICS_OUTPUT_PROTOCOL_MODE mode_{};
  std::vector<EFI_GRAPHICS_OUTPUT_MODE_INFORMATION> info_;
  std::vector<UINT32> frame_;
  UINT64 blts_ = 0;
};

}  // namespace fake_uefi
