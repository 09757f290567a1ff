#include "tests/fake_uefi/graphics.h"

#include <png.h>

#include <cstdio>
#include <cstring>

#include "tests/fake_uefi/events.h"
#include "tests/fake_uefi/fake_uefi.h"
#include "tests/fake_uefi/fault.h"
#include "tests/fake_uefi/pool.h"

namespace fake_uefi {

namespace {

Graphics &Owner(EFI_GRAPHICS_OUTPUT_PROTOCOL *self) {
  return *reinterpret_cast<Graphics::Instance *>(self)->Owner;
}

EFI_STATUS EFIAPI GopQueryMode(EFI_GRAPHICS_OUTPUT_PROTOCOL *self, UINT32 mode, UINTN *size,
                               EFI_GRAPHICS_OUTPUT_MODE_INFORMATION **info) {
  return Owner(self).QueryMode(mode, size, info);
}
EFI_STATUS EFIAPI GopSetMode(EFI_GRAPHICS_OUTPUT_PROTOCOL *self, UINT32 mode) {
  return Owner(self).SetMode(mode);
}
EFI_STATUS EFIAPI GopBlt(EFI_GRAPHICS_OUTPUT_PROTOCOL *self, EFI_GRAPHICS_OUTPUT_BLT_PIXEL *buffer,
                         EFI_GRAPHICS_OUTPUT_BLT_OPERATION operation, UINTN sourceX, UINTN sourceY, UINTN destinationX,
                         UINTN destinationY, UINTN width, UINTN height, UINTN delta) {
  return Owner(self).Blt(buffer, operation, sourceX, sourceY, destinationX, destinationY, width, height, delta);
}

UINT32 Pack(const EFI_GRAPHICS_OUTPUT_BLT_PIXEL &pixel) {
  return static_cast<UINT32>(pixel.Blue) | (static_cast<UINT32>(pixel.Green) << 8) |
         (static_cast<UINT32>(pixel.Red) << 16);
}

}  // namespace

Graphics::Graphics(FakeUefi &uefi, const std::vector<GraphicsMode> &modes) : uefi_(uefi) {
  if (modes.empty()) throw Fault("graphics output needs at least one mode");
  for (const GraphicsMode &mode : modes) {
    EFI_GRAPHICS_OUTPUT_MODE_INFORMATION info{};
    info.HorizontalResolution = mode.Width;
    info.VerticalResolution = mode.Height;
    info.PixelFormat = PixelBlueGreenRedReserved8BitPerColor;
    info.PixelsPerScanLine = mode.Width;
    info_.push_back(info);
  }
  instance_.Protocol = {GopQueryMode, GopSetMode, GopBlt, &mode_};
  instance_.Owner = this;
  mode_.MaxMode = static_cast<UINT32>(info_.size());
  mode_.SizeOfInfo = sizeof(EFI_GRAPHICS_OUTPUT_MODE_INFORMATION);
  SetMode(0);
}

EFI_STATUS Graphics::QueryMode(UINT32 mode, UINTN *size, EFI_GRAPHICS_OUTPUT_MODE_INFORMATION **info) {
  uefi_.Events().RequireTplAtMost(TPL_NOTIFY, "QueryMode");
  if (size == nullptr || info == nullptr || mode >= info_.size()) return EFI_INVALID_PARAMETER;
  // The caller frees the copy.
  VOID *copy = nullptr;
  if (EFI_ERROR(uefi_.Memory().AllocatePool(EfiBootServicesData, sizeof(info_[mode]), &copy))) {
    return EFI_OUT_OF_RESOURCES;
  }
  std::memcpy(copy, &info_[mode], sizeof(info_[mode]));
  *info = static_cast<EFI_GRAPHICS_OUTPUT_MODE_INFORMATION *>(copy);
  *size = sizeof(info_[mode]);
  return EFI_SUCCESS;
}

EFI_STATUS Graphics::SetMode(UINT32 mode) {
  uefi_.Events().RequireTplAtMost(TPL_NOTIFY, "SetMode");
  if (mode >= info_.size()) return EFI_UNSUPPORTED;
  mode_.Mode = mode;
  mode_.Info = &info_[mode];
  // A mode set clears the screen to black.
  frame_.assign(static_cast<size_t>(Width()) * Height(), 0);
  mode_.FrameBufferBase = reinterpret_cast<EFI_PHYSICAL_ADDRESS>(frame_.data());
  mode_.FrameBufferSize = frame_.size() * sizeof(UINT32);
  return EFI_SUCCESS;
}

bool Graphics::Fits(UINTN x, UINTN y, UINTN width, UINTN height) const {
  return x < Width() && y < Height() && width <= Width() - x && height <= Height() - y;
}

EFI_STATUS Graphics::Blt(EFI_GRAPHICS_OUTPUT_BLT_PIXEL *buffer, EFI_GRAPHICS_OUTPUT_BLT_OPERATION operation,
                         UINTN sourceX, UINTN sourceY, UINTN destinationX, UINTN destinationY, UINTN width,
                         UINTN height, UINTN delta) {
  uefi_.Events().RequireTplAtMost(TPL_NOTIFY, "Blt");
  if (operation >= EfiGraphicsOutputBltOperationMax || width == 0 || height == 0) return EFI_INVALID_PARAMETER;
  if (operation != EfiBltVideoToVideo && buffer == nullptr) return EFI_INVALID_PARAMETER;
  if (delta == 0) delta = width * sizeof(EFI_GRAPHICS_OUTPUT_BLT_PIXEL);
  const UINTN screen = Width();
  auto bufferRow = [&](UINTN x, UINTN y) {
    return reinterpret_cast<EFI_GRAPHICS_OUTPUT_BLT_PIXEL *>(reinterpret_cast<UINT8 *>(buffer) + y * delta) + x;
  };
  ++blts_;
  switch (operation) {
    case EfiBltVideoFill: {
      if (!Fits(destinationX, destinationY, width, height)) return EFI_INVALID_PARAMETER;
      const UINT32 color = Pack(*buffer);
      for (UINTN row = 0; row < height; ++row) {
        UINT32 *line = &frame_[(destinationY + row) * screen + destinationX];
        std::fill(line, line + width, color);
      }
      return EFI_SUCCESS;
    }
    case EfiBltVideoToBltBuffer:
      if (!Fits(sourceX, sourceY, width, height)) return EFI_INVALID_PARAMETER;
      for (UINTN row = 0; row < height; ++row) {
        std::memcpy(bufferRow(destinationX, destinationY + row), &frame_[(sourceY + row) * screen + sourceX],
                    width * sizeof(UINT32));
      }
      return EFI_SUCCESS;
    case EfiBltBufferToVideo:
      if (!Fits(destinationX, destinationY, width, height)) return EFI_INVALID_PARAMETER;
      for (UINTN row = 0; row < height; ++row) {
        const EFI_GRAPHICS_OUTPUT_BLT_PIXEL *from = bufferRow(sourceX, sourceY + row);
        UINT32 *to = &frame_[(destinationY + row) * screen + destinationX];
        for (UINTN column = 0; column < width; ++column) to[column] = Pack(from[column]);
      }
      return EFI_SUCCESS;
    case EfiBltVideoToVideo: {
      if (!Fits(sourceX, sourceY, width, height) || !Fits(destinationX, destinationY, width, height)) {
        return EFI_INVALID_PARAMETER;
      }
      // Rows are copied in the order that never overwrites a row still to be read.
      const bool upwards = destinationY <= sourceY;
      for (UINTN i = 0; i < height; ++i) {
        const UINTN row = upwards ? i : height - 1 - i;
        std::memmove(&frame_[(destinationY + row) * screen + destinationX], &frame_[(sourceY + row) * screen + sourceX],
                     width * sizeof(UINT32));
      }
      return EFI_SUCCESS;
    }
    default:
      return EFI_INVALID_PARAMETER;
  }
}

bool Graphics::Screenshot(const std::string &path) const {
  FILE *file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) return false;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
  bool ok = png != nullptr && info != nullptr;
  std::vector<UINT8> row(static_cast<size_t>(Width()) * 3);
  if (ok && setjmp(png_jmpbuf(png)) == 0) {
    png_init_io(png, file);
    png_set_IHDR(png, info, Width(), Height(), 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (UINT32 y = 0; y < Height(); ++y) {
      for (UINT32 x = 0; x < Width(); ++x) {
        const UINT32 pixel = Pixel(x, y);
        row[x * 3] = static_cast<UINT8>(pixel >> 16);
        row[x * 3 + 1] = static_cast<UINT8>(pixel >> 8);
        row[x * 3 + 2] = static_cast<UINT8>(pixel);
      }
      png_write_row(png, row.data());
    }
    png_write_end(png, nullptr);
  } else {
    ok = false;
  }
  png_destroy_write_struct(&png, &info);
  return std::fclose(file) == 0 && ok;
}

}  // namespace fake_uefi
