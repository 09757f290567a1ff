// Graphics-output services of POST: screen save and restore, logo placement and drawing, the
// progress bar, and the capture of the drawn logo.
#include "engine/core/screen/graphics_screen.h"

#include "engine/core/base/pool.h"
#include "engine/core/engine_globals.h"
#include "engine/core/logo/logo_decoders.h"
#include "engine/core/screen/post_screen.h"
#include "engine/core/screen/screen_buffer.h"
#include "frontend.h"
#include "protocols/post_manager.h"
#include "runtime/services.h"
#include "uefi/device_path.h"

namespace {

// Bytes of the captured BMP's headers, and its fixed fields.
constexpr UINTN kBmpHeaderSize = 54;
// Size of the BMP info header; with the 14 bytes of the file header before it, it makes up the 54
// bytes of kBmpHeaderSize.
constexpr UINT32 kBmpInfoHeaderSize = 40;
constexpr UINT16 kBmpBitsPerPixel = 24;
// The counter stops here instead of wrapping to 0, which would switch the collecting of logo areas
// off.
constexpr UINT8 kMaxLogoCounter = 0xFF;

// Captured logos live in pages rather than pool: under emulation the platform takes some 20 ms to hand out a pool
// block of the 4 MiB minimum, and under a millisecond for the same pages. The records tell FreeLogoImage which
// images are pages and how many; an image not found here came from the pool.
struct CapturedLogo {
  // NULL marks a free record.
  VOID *Image;
  UINTN Pages;
};
constexpr UINTN kMaxCapturedLogos = 4;
CapturedLogo gCapturedLogos[kMaxCapturedLogos] = {};

// A buffer of at least `bytes` for a captured logo, recorded for FreeLogoImage; NULL when none can be had.
UINT8 *AllocateLogoImage(UINTN bytes) {
  CapturedLogo *slot = nullptr;
  for (CapturedLogo &logo : gCapturedLogos) {
    if (logo.Image == nullptr) {
      slot = &logo;
      break;
    }
  }
  // With every record in use the image goes to the pool, as any image that FreeLogoImage does not know.
  if (slot == nullptr) return static_cast<UINT8 *>(EfiLibAllocatePool(bytes));
  // Rounded up to whole 4 KiB pages: 4 MiB takes 1024 pages, one byte more takes 1025.
  // FreeLogoImage needs the same number again.
  const UINTN pages = EfiSizeToPages(bytes);
  EFI_PHYSICAL_ADDRESS address = 0;
  if (EFI_ERROR(gBS->AllocatePages(AllocateAnyPages, EfiBootServicesData, pages, &address))) return nullptr;
  *slot = {reinterpret_cast<VOID *>(address), pages};
  return static_cast<UINT8 *>(slot->Image);
}

EFI_GRAPHICS_OUTPUT_MODE_INFORMATION *ModeInfo() {
  if (gGraphicsOutput == nullptr || gGraphicsOutput->Mode == nullptr) return nullptr;
  return gGraphicsOutput->Mode->Info;
}

// Grows the rectangle that encloses the logos drawn so far, which CaptureLogoBmp later reads back.
// Counter 0 means not collecting, 1 means the next area starts a new rectangle. Right and bottom
// are exclusive: 200 x 100 at (100, 50) gives 100 to 300 and 50 to 150; adding 100 x 40 at (250,
// 20) gives 100 to 350 and 20 to 150.
void AddToLogoUnion(UINT64 x, UINT64 y, UINT64 width, UINT64 height) {
  if (gLogoState.LogoCounter == 0) return;
  LOGO_STATE &s = gLogoState;
  if (s.LogoCounter == 1) {
    s.UnionLeft = x;
    s.UnionTop = y;
    s.UnionRight = x + width;
    s.UnionBottom = y + height;
  } else {
    if (x < s.UnionLeft) s.UnionLeft = x;
    if (y < s.UnionTop) s.UnionTop = y;
    if (x + width > s.UnionRight) s.UnionRight = x + width;
    if (y + height > s.UnionBottom) s.UnionBottom = y + height;
  }
  if (s.LogoCounter < kMaxLogoCounter) ++s.LogoCounter;
}

// Writes byte by byte, low byte first as BMP requires, so p needs no alignment; the header fields
// at offsets 2, 10 and so on are not aligned to four.
void Put16(UINT8 *p, UINT16 v) {
  p[0] = static_cast<UINT8>(v);
  p[1] = static_cast<UINT8>(v >> 8);
}

void Put32(UINT8 *p, UINT32 v) {
  Put16(p, static_cast<UINT16>(v));
  Put16(p + 2, static_cast<UINT16>(v >> 16));
}

// The native-mode logo fits a box of 40 % of the screen each way, keeping its aspect ratio; each
// side is at least one pixel.
void NativeLogoSize(UINT64 screenWidth, UINT64 screenHeight, UINT64 width, UINT64 height, UINT64 *newWidth,
                    UINT64 *newHeight) {
  const UINT64 boxHeight = screenHeight * kNativeLogoTenths / 10;
  const UINT64 boxWidth = screenWidth * kNativeLogoTenths / 10;
  // Compares the aspect ratios by cross-multiplying, without fractions. On 1920 x 1080 the box is
  // 768 x 432. A 400 x 400 image is limited by height (172800 < 307200) and becomes 432 x 432; a
  // 1000 x 200 image is limited by width and becomes 768 x 153. Small images are thus enlarged
  // too.
  if (boxHeight * width < boxWidth * height) {
    *newWidth = width * screenHeight * kNativeLogoTenths / 10 / height;
    *newHeight = boxHeight;
  } else {
    *newWidth = boxWidth;
    *newHeight = height * screenWidth * kNativeLogoTenths / 10 / width;
  }
  // A very long, thin image can round down to 0 on one side, which would leave nothing to scale
  // into.
  if (*newWidth == 0) *newWidth = 1;
  if (*newHeight == 0) *newHeight = 1;
}

// Chooses the decoder by the first two bytes, "BM" for BMP and FF D8 for JPEG; anything else is
// EFI_UNSUPPORTED. On success the caller owns *pixels.
EFI_STATUS DecodeImage(const VOID *image, UINTN size, EFI_GRAPHICS_OUTPUT_BLT_PIXEL **pixels, UINT64 *width,
                       UINT64 *height) {
  const auto *bytes = static_cast<const UINT8 *>(image);
  UINTN bufferSize = 0, w = 0, h = 0;
  EFI_STATUS status = EFI_UNSUPPORTED;
  *pixels = nullptr;
  if (size >= 2 && bytes[0] == 'B' && bytes[1] == 'M') {
    status = DecodeBmpToBlt(image, size, pixels, &bufferSize, &h, &w);
  } else if (size >= 2 && bytes[0] == 0xFF && bytes[1] == 0xD8) {
    status = DecodeJpegToBlt(image, size, pixels, &bufferSize, &h, nullptr, &w);
  }
  if (EFI_ERROR(status)) return status;
  // Callers divide by these sizes, so an empty picture is refused here and its buffer released.
  if (w == 0 || h == 0) {
    FreePoolAndNull(pixels);
    return EFI_UNSUPPORTED;
  }
  *width = w;
  *height = h;
  return EFI_SUCCESS;
}

}  // namespace

void LocateGraphicsOutput() {
  // Cleared first, so a failed search leaves NULL instead of an old pointer. It also stays NULL
  // when no graphics handle has a device path.
  gGraphicsOutput = nullptr;
  UINTN count = 0;
  EFI_HANDLE *handles = nullptr;
  if (EFI_ERROR(gBS->LocateHandleBuffer(ByProtocol, const_cast<EFI_GUID *>(&gEfiGraphicsOutputProtocolGuid), nullptr,
                                        &count, &handles))) {
    return;
  }
  for (UINTN i = 0; i < count; ++i) {
    VOID *path = nullptr;
    if (EFI_ERROR(gBS->HandleProtocol(handles[i], const_cast<EFI_GUID *>(&gEfiDevicePathProtocolGuid), &path))) {
      continue;
    }
    VOID *gop = nullptr;
    if (EFI_ERROR(gBS->LocateProtocol(const_cast<EFI_GUID *>(&gEfiGraphicsOutputProtocolGuid), nullptr, &gop))) {
      gop = nullptr;
    }
    gGraphicsOutput = static_cast<EFI_GRAPHICS_OUTPUT_PROTOCOL *>(gop);
  }
  FreePoolAndNull(&handles);
}

// The outputs are written only on success, so callers set them beforehand or check the status.
EFI_STATUS GetScreenResolution(UINT64 *Width, UINT64 *Height) {
  const EFI_GRAPHICS_OUTPUT_MODE_INFORMATION *info = ModeInfo();
  if (info == nullptr) return EFI_UNSUPPORTED;
  *Width = info->HorizontalResolution;
  *Height = info->VerticalResolution;
  return EFI_SUCCESS;
}

// Picks the mode with the smallest sum of width and height differences. For a wanted 1024 x 768,
// 800 x 600 scores 224 + 168 = 392 and 1280 x 1024 scores 256 + 256 = 512, so 800 x 600 wins.
// *Width and *Height are only read; callers query the resolution again to learn the new one.
EFI_STATUS SetNearestGopMode(UINT64 *Width, UINT64 *Height) {
  EFI_GRAPHICS_OUTPUT_PROTOCOL *gop = gGraphicsOutput;
  if (gop == nullptr || gop->Mode == nullptr) return EFI_SUCCESS;
  UINT32 best = 0;
  UINT64 bestDistance = ~UINT64{0};
  for (UINT32 mode = 0; mode < gop->Mode->MaxMode; ++mode) {
    UINTN size = 0;
    EFI_GRAPHICS_OUTPUT_MODE_INFORMATION *info = nullptr;
    if (EFI_ERROR(gop->QueryMode(gop, mode, &size, &info)) || info == nullptr) continue;
    const UINT64 w = info->HorizontalResolution;
    const UINT64 h = info->VerticalResolution;
    // QueryMode allocates this record for the caller, so it is released in each round once the two
    // sizes are copied.
    FreePoolAndNull(&info);
    if (w == 0 || h == 0) continue;
    // The values are unsigned, so the smaller one is subtracted from the larger to avoid wrapping.
    const UINT64 distance = (w > *Width ? w - *Width : *Width - w) + (h > *Height ? h - *Height : *Height - h);
    if (distance <= bestDistance) {  // a later mode wins a tie
      best = mode;
      bestDistance = distance;
    }
  }
  gop->SetMode(gop, best);
  return EFI_SUCCESS;
}

// Returns NULL when the logo screen is not up, and leaves *Width and *Height untouched on failure.
// The caller owns the buffer and normally passes it to RestoreGraphicsScreen, which frees it.
EFI_GRAPHICS_OUTPUT_BLT_PIXEL *SaveGraphicsScreen(UINT64 *Width, UINT64 *Height) {
  LocateGraphicsOutput();
  UINT64 width = 0, height = 0;
  if (!gLogoState.QuietBoot || EFI_ERROR(GetScreenResolution(&width, &height))) return nullptr;
  auto *pixels = static_cast<EFI_GRAPHICS_OUTPUT_BLT_PIXEL *>(EfiLibAllocatePool(width * height * 4));
  if (pixels == nullptr) return nullptr;
  if (EFI_ERROR(gGraphicsOutput->Blt(gGraphicsOutput, pixels, EfiBltVideoToBltBuffer, 0, 0, 0, 0, width, height, 0))) {
    FreePoolAndNull(&pixels);
    return nullptr;
  }
  *Width = width;
  *Height = height;
  return pixels;
}

// Counterpart of SaveGraphicsScreen. A NULL buffer is allowed and skips the copy back, but the
// text screen may still be redrawn. The buffer is freed here, and the caller's own pointer must
// not be used afterwards.
void RestoreGraphicsScreen(EFI_GRAPHICS_OUTPUT_BLT_PIXEL *Buffer, UINT64 Width, UINT64 Height) {
  if (Buffer != nullptr) {
    if (gConsoleControl != nullptr) gConsoleControl->SetMode(gConsoleControl, EfiConsoleControlScreenGraphics);
    UINT64 width = 0, height = 0;
    if (!EFI_ERROR(GetScreenResolution(&width, &height))) {
      // The mode may have changed since the save, so the one nearest to the saved size is chosen
      // before the pixels go back.
      if (width != Width || height != Height) SetNearestGopMode(&Width, &Height);
      gGraphicsOutput->Blt(gGraphicsOutput, Buffer, EfiBltBufferToVideo, 0, 0, 0, 0, Width, Height, 0);
    }
  }
  // The logo screen may have been left while the saved picture was away. In that case the POST
  // text is what belongs on the screen, so it is redrawn over the restored pixels.
  if (gST->ConOut != nullptr && (!gLogoState.QuietBoot || gGraphicsOutput == nullptr)) {
    ForgetFlushedScreen();
    ClearGraphicsScreen();
    ClearBootLogoStatus();
    RefreshPostScreen();
  }
  FreePoolAndNull(&Buffer);
}

// Decodes a logo, fits it to the screen and draws it. *Width and *Height report the decoded size,
// not the scaled one, and are 0 if decoding failed.
EFI_STATUS DrawImage(const VOID *Image, UINTN ImageSize, UINTN Placement, INT64 X, INT64 Y, BOOLEAN Fit, UINT64 *Width,
                     UINT64 *Height) {
  *Width = 0;
  *Height = 0;
  LocateGraphicsOutput();
  UINT64 screenWidth = 0, screenHeight = 0;
  if (Image == nullptr || EFI_ERROR(GetScreenResolution(&screenWidth, &screenHeight))) return EFI_UNSUPPORTED;
  EFI_GRAPHICS_OUTPUT_BLT_PIXEL *pixels = nullptr;
  UINT64 width = 0, height = 0;
  const EFI_STATUS status = DecodeImage(Image, ImageSize, &pixels, &width, &height);
  if (EFI_ERROR(status)) return status;
  *Width = width;
  *Height = height;

  const bool larger = width > screenWidth || height > screenHeight;
  // In native mode the resolution is left alone, because the image is scaled to the screen
  // instead.
  if (Fit && larger && !gLogoState.NativeMode) {
    SetNearestGopMode(&width, &height);
    // The mode switch may have changed the resolution, and all placement below depends on it.
    GetScreenResolution(&screenWidth, &screenHeight);
  }
  gLogoState.ScreenWidth = screenWidth;
  gLogoState.ScreenHeight = screenHeight;

  const EFI_GRAPHICS_OUTPUT_BLT_PIXEL *drawn = pixels;
  EFI_GRAPHICS_OUTPUT_BLT_PIXEL *scaled = nullptr;
  UINT64 drawWidth = width, drawHeight = height;
  // Scaling applies only while logo areas are being collected. If the memory for it cannot be had,
  // the image is drawn at its own size and DrawImageAt cuts it to the screen.
  if (gLogoState.LogoCounter != 0 && gLogoState.NativeMode) {
    UINT64 w = 0, h = 0;
    NativeLogoSize(screenWidth, screenHeight, width, height, &w, &h);
    scaled = static_cast<EFI_GRAPHICS_OUTPUT_BLT_PIXEL *>(EfiLibAllocateZeroPool(w * h * 4));
    if (scaled != nullptr) {
      ScaleBitmapBilinear(pixels, width, height, scaled, w, h);
      drawn = scaled;
      drawWidth = w;
      drawHeight = h;
      if (Placement == kPlaceTopCentre) {
        // Puts the middle of the scaled logo at kLogoCentrePermille thousandths of the screen
        // height. DrawImageAt centres this placement horizontally only and takes Y as it is.
        Y = static_cast<INT64>(screenHeight * kLogoCentrePermille / 1000) - static_cast<INT64>(h / 2);
      }
    }
  } else if (width > screenWidth || height > screenHeight) {
    FreePoolAndNull(&pixels);
    return EFI_SUCCESS;  // a logo larger than the screen is not drawn
  }
  DrawImageAt(drawn, Placement, drawWidth, drawHeight, X, Y, drawWidth);
  FreePoolAndNull(&scaled);
  FreePoolAndNull(&pixels);
  return EFI_SUCCESS;
}

// Takes over the image: it is freed and *Image set to NULL whether or not it could be drawn.
void DrawBottomLogo(VOID **Image, UINTN ImageSize) {
  gLogoState.NativeMode = FALSE;
  // Starts a new collected rectangle with this logo. Setting the counter back to 0 below keeps
  // later drawings out of it, while its bounds remain for CaptureLogoBmp.
  gLogoState.LogoCounter = 1;
  UINT64 width = 0;
  UINT64 height = 0;
  DrawImage(*Image, ImageSize, kPlaceBottomCentre, 0, 0, TRUE, &width, &height);
  gLogoState.LogoCounter = 0;
  FreePoolAndNull(Image);
}

// Turns a placement into a screen position, cuts the image to the screen and draws it. RowLength
// is the distance between source rows in pixels and may exceed Width. For right and bottom
// placements X and Y are margins from that edge.
void DrawImageAt(const EFI_GRAPHICS_OUTPUT_BLT_PIXEL *Pixels, UINTN Placement, UINT64 Width, UINT64 Height, INT64 X,
                 INT64 Y, UINT64 RowLength) {
  UINT64 screenW = 0, screenH = 0;
  if (Pixels == nullptr || EFI_ERROR(GetScreenResolution(&screenW, &screenH))) return;
  const INT64 W = static_cast<INT64>(screenW);
  const INT64 H = static_cast<INT64>(screenH);
  const LOGO_STATE &s = gLogoState;
  // With an override area, only that part of the image is drawn, and its left and top also shift
  // the position for kPlaceAt and kPlaceCentre.
  const bool overriding = s.OverrideArea != 0;
  INT64 w = static_cast<INT64>(Width);
  INT64 h = static_cast<INT64>(Height);
  INT64 sourceX = overriding ? s.OverrideLeft : 0;
  INT64 sourceY = overriding ? s.OverrideTop : 0;
  // Same limit as the native-mode box, multiplied out to avoid rounding. It matters only for
  // kPlaceCentre, where a small image goes to the logo height and a larger one to the exact
  // middle.
  const bool small =
      w * 10 <= W * static_cast<INT64>(kNativeLogoTenths) && h * 10 <= H * static_cast<INT64>(kNativeLogoTenths);
  INT64 x = X, y = Y;
  switch (Placement) {
    case kPlaceAt:
      if (overriding) {
        x = s.OverrideLeft;
        y = s.OverrideTop;
      }
      break;
    case kPlaceTopCentre:
      x = (W - w) / 2;
      break;
    case kPlaceRight:
      x = W - w - X;
      break;
    case kPlaceRightMiddle:
      x = W - w - X;
      y = (H - h) / 2;
      break;
    case kPlaceRightBottom:
      x = W - w - X;
      y = H - h - Y;
      break;
    case kPlaceBottomCentre:
      x = (W - w) / 2;
      y = H - h - Y;
      break;
    case kPlaceLeftBottom:
      y = H - h - Y;
      break;
    case kPlaceLeftMiddle:
      y = (H - h) / 2;
      break;
    case kPlaceCentre:
      if (overriding) {
        x = s.OverrideLeft + (W - w) / 2;
        y = s.OverrideTop + (H - h) / 2;
      } else if (small) {
        x = (W - w) / 2;
        y = H * static_cast<INT64>(kLogoCentrePermille) / 1000 - h / 2;
      } else {
        x = (W - w) / 2;
        y = (H - h) / 2;
      }
      break;
    default:
      break;
  }
  if (overriding) {
    // The override rectangle, cut to the image: the part between its left/top and right/bottom is drawn.
    w = s.OverrideRight < Width ? s.OverrideRight : static_cast<INT64>(Width);
    h = s.OverrideBottom < Height ? s.OverrideBottom : static_cast<INT64>(Height);
  }
  // A negative position means that the image sticks out on the left or top. The hidden part is
  // skipped in the source: x = -50 becomes x = 0 with sourceX 50 more.
  if (x < 0) {
    sourceX -= x;
    x = 0;
  }
  if (y < 0) {
    sourceY -= y;
    y = 0;
  }
  // Limited by what remains of the source and of the screen. A 200-pixel image at x = -50 has
  // sourceX 50 by now and is drawn 150 wide; at x = 700 on an 800-pixel screen it is drawn 100
  // wide.
  INT64 drawWidth = w - sourceX < W - x ? w - sourceX : W - x;
  INT64 drawHeight = h - sourceY < H - y ? h - sourceY : H - y;
  if (drawWidth <= 0 || drawHeight <= 0 || sourceX >= static_cast<INT64>(Width) ||
      sourceY >= static_cast<INT64>(Height)) {
    return;  // nothing of the image lies on the screen
  }
  // Delta is in bytes, hence 4 per pixel. It is needed because sourceX and sourceY can select a
  // part of a larger bitmap.
  gGraphicsOutput->Blt(gGraphicsOutput, const_cast<EFI_GRAPHICS_OUTPUT_BLT_PIXEL *>(Pixels), EfiBltBufferToVideo,
                       sourceX, sourceY, x, y, drawWidth, drawHeight, RowLength * 4);
  // Adds the visible part only, so the collected rectangle stays within the screen and can be read
  // back.
  AddToLogoUnion(x, y, drawWidth, drawHeight);
}

void FillScreenRect(UINT64 X, UINT64 Y, UINT64 Width, UINT64 Height, const EFI_GRAPHICS_OUTPUT_BLT_PIXEL *Color) {
  UINT64 screenW = 0, screenH = 0;
  if (!gLogoState.QuietBoot || Color == nullptr || EFI_ERROR(GetScreenResolution(&screenW, &screenH))) return;
  // Must come before the two limits below, whose subtractions would wrap for a start beyond the
  // screen.
  if (X >= screenW || Y >= screenH) return;
  // Written as a subtraction because X + Width could overflow. On an 800-pixel screen, X = 700 and
  // Width = 200 leave 100.
  if (Width > screenW - X) Width = screenW - X;
  if (Height > screenH - Y) Height = screenH - Y;
  if (Width == 0 || Height == 0) return;
  gGraphicsOutput->Blt(gGraphicsOutput, const_cast<EFI_GRAPHICS_OUTPUT_BLT_PIXEL *>(Color), EfiBltVideoFill, 0, 0, X, Y,
                       Width, Height, 0);
}

void DrawProgressBar() {
  PROGRESS_BAR_INFO *bar = gProgressBar;
  if (bar == nullptr) return;
  // Progress is counted even when the bar is not drawn, so the bar has the right length if it
  // becomes visible later.
  bar->FilledWidth += bar->Step;
  if (!bar->DrawnOnLogo || bar->FilledWidth > bar->Width) return;
  constexpr UINT64 kBorder = 2;
  // The whole bar is repainted at each step, back to front: background, filled part, then the four
  // border lines, which would otherwise be covered by the fill.
  FillScreenRect(bar->X, bar->Y, bar->Width, bar->Height, bar->Background);
  FillScreenRect(bar->X, bar->Y, bar->FilledWidth, bar->Height, bar->Fill);
  FillScreenRect(bar->X, bar->Y, bar->Width, kBorder, bar->Border);
  // A bar thinner than the border gets no lower line, as the unsigned position could wrap.
  if (bar->Height >= kBorder) FillScreenRect(bar->X, bar->Y + bar->Height - kBorder, bar->Width, kBorder, bar->Border);
  FillScreenRect(bar->X, bar->Y, kBorder, bar->Height, bar->Border);
  if (bar->Width >= kBorder) FillScreenRect(bar->X + bar->Width - kBorder, bar->Y, kBorder, bar->Height, bar->Border);
}

// Works in two directions: with Add the four values are input and extend the collected rectangle,
// without it they are output and receive its position and size.
void LogoRect(UINT64 *X, UINT64 *Y, UINT64 *Width, UINT64 *Height, BOOLEAN Add) {
  if (Add) {
    AddToLogoUnion(*X, *Y, *Width, *Height);
    return;
  }
  *X = gLogoState.UnionLeft;
  *Y = gLogoState.UnionTop;
  *Width = gLogoState.UnionRight - gLogoState.UnionLeft;
  *Height = gLogoState.UnionBottom - gLogoState.UnionTop;
}

// Reads the collected logo area back from the screen and packs it as a 24-bit BMP. Call it while
// the logos are still displayed, since it copies what is visible. The result must be released with
// FreeLogoImage, because it can be pages or pool memory.
VOID *CaptureLogoBmp() {
  UINT64 x = 0, y = 0, width = 0, height = 0;
  LogoRect(&x, &y, &width, &height, FALSE);
  if (gGraphicsOutput == nullptr || width == 0 || height == 0) return nullptr;
  // The transfer writes every pixel of the capture, so it needs no clearing first.
  auto *capture = static_cast<EFI_GRAPHICS_OUTPUT_BLT_PIXEL *>(EfiLibAllocatePool(width * height * 4));
  if (capture == nullptr) return nullptr;
  if (EFI_ERROR(gGraphicsOutput->Blt(gGraphicsOutput, capture, EfiBltVideoToBltBuffer, x, y, 0, 0, width, height, 0))) {
    FreePoolAndNull(&capture);
    return nullptr;
  }
  // BMP rows are padded to a multiple of four bytes: 101 pixels take 303 bytes and are stored in
  // 304.
  const UINT64 rowBytes = (3 * width + 3) / 4 * 4;
  const UINT64 imageSize = rowBytes * height;
  const UINT64 fileSize = imageSize + kBmpHeaderSize;
  // The buffer keeps its minimum size, but only the picture's own bytes are cleared (its header fields and row
  // padding): a reader takes the file size from the header, and clearing all 4 MiB costs some 10 ms of POST
  // under emulation.
  UINT8 *bmp = AllocateLogoImage(fileSize < kBgrtMinimumImageBuffer ? kBgrtMinimumImageBuffer : fileSize);
  if (bmp == nullptr) {
    FreePoolAndNull(&capture);
    return nullptr;
  }
  __builtin_memset(bmp, 0, fileSize);
  bmp[0] = 'B';
  bmp[1] = 'M';
  Put32(bmp + 2, static_cast<UINT32>(fileSize));
  Put32(bmp + 10, kBmpHeaderSize);
  Put32(bmp + 14, kBmpInfoHeaderSize);
  Put32(bmp + 18, static_cast<UINT32>(width));
  Put32(bmp + 22, static_cast<UINT32>(height));  // positive: rows bottom-up
  Put16(bmp + 26, 1);
  Put16(bmp + 28, kBmpBitsPerPixel);
  Put32(bmp + 34, static_cast<UINT32>(imageSize));
  for (UINT64 row = 0; row < height; ++row) {
    // Row 0 of the file is the lowest row of the screen area, so the source is read from its last
    // row upwards.
    const EFI_GRAPHICS_OUTPUT_BLT_PIXEL *source = capture + (height - 1 - row) * width;
    UINT8 *out = bmp + kBmpHeaderSize + row * rowBytes;
    for (UINT64 column = 0; column < width; ++column) {
      // Three bytes per pixel in the order blue, green, red; the fourth byte of the screen pixel
      // is dropped.
      out[column * 3] = source[column].Blue;
      out[column * 3 + 1] = source[column].Green;
      out[column * 3 + 2] = source[column].Red;
    }
  }
  FreePoolAndNull(&capture);
  return bmp;
}

// Accepts images from either source: one with a record goes back as pages, any other as pool
// memory. Releasing one kind with the other's call would not work, so captured logos must be freed
// here.
void FreeLogoImage(VOID *Image) {
  if (Image == nullptr) return;
  for (CapturedLogo &logo : gCapturedLogos) {
    if (logo.Image != Image) continue;
    gBS->FreePages(reinterpret_cast<EFI_PHYSICAL_ADDRESS>(Image), logo.Pages);
    // Frees the record for the next capture; otherwise a later image at the same address could be
    // mistaken for this one.
    logo = {};
    return;
  }
  gBS->FreePool(Image);
}
