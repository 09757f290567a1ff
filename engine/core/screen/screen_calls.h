// What the POST core calls of the text screen, POST screen and graphics screen modules, declared
// here until those modules' own headers take over (then this file goes). The declarations are
// weak: a build without those modules still links, and each caller says what it does without
// them.
#pragma once

#include "uefi/base.h"
#include "uefi/boot_services.h"
#include "uefi/graphics_output.h"

#define VORN_NEIGHBOUR __attribute__((weak))

// Text screen buffer and console output.
VORN_NEIGHBOUR EFI_STATUS AllocateScreenBuffers();
VORN_NEIGHBOUR void MarkScreenRowsDirty(UINTN firstRow, UINTN lastRow);
VORN_NEIGHBOUR void FlushScreenBuffer();
VORN_NEIGHBOUR void ClearScreen();
VORN_NEIGHBOUR void ClearGraphicsScreen();
// Frees both text screen buffers (driver teardown).
VORN_NEIGHBOUR void FreeScreenBuffers();

// POST screen and POST messages.
VORN_NEIGHBOUR void InitPostScreen();
VORN_NEIGHBOUR void InitPostGraphics();
VORN_NEIGHBOUR void RefreshPostScreen();
VORN_NEIGHBOUR EFI_STATUS PrintPostMessageText(CHAR16 *text, UINT8 scrolling);
// The console control interface that InitPostScreen took; NULL until then.
VORN_NEIGHBOUR VOID *PostScreenConsoleControl();

// Graphics screen services and the boot graphics table.
VORN_NEIGHBOUR void LocateGraphicsOutput();
VORN_NEIGHBOUR EFI_STATUS GetScreenResolution(UINTN *width, UINTN *height);
VORN_NEIGHBOUR EFI_STATUS DrawImage(VOID *image, UINTN size, UINTN placement, UINTN x, UINTN y, BOOLEAN firstImage,
                                    UINTN *imageWidth, UINTN *imageHeight);
VORN_NEIGHBOUR EFI_STATUS DrawImageAt(EFI_GRAPHICS_OUTPUT_BLT_PIXEL *pixels, UINTN placement, UINTN width, UINTN height,
                                      UINTN x, UINTN y, UINTN rowLength);
VORN_NEIGHBOUR void DrawProgressBar();
VORN_NEIGHBOUR EFI_GRAPHICS_OUTPUT_BLT_PIXEL *SaveGraphicsScreen(UINTN *width, UINTN *height);
VORN_NEIGHBOUR void RestoreGraphicsScreen(EFI_GRAPHICS_OUTPUT_BLT_PIXEL *pixels, UINTN width, UINTN height);
VORN_NEIGHBOUR VOID *CaptureLogoBmp();
VORN_NEIGHBOUR void LogoRect(UINTN *x, UINTN *y, UINTN *width, UINTN *height, BOOLEAN add);
VORN_NEIGHBOUR EFI_STATUS InstallBgrtTable(UINT64 imageAddress, UINTN x, UINTN y, BOOLEAN displayed);
// Records the resolution the POST logo was drawn in; the launcher restores it before a boot.
VORN_NEIGHBOUR void RememberLogoResolution();
// Decodes a BMP into block-transfer pixels (a new pool buffer).
VORN_NEIGHBOUR EFI_STATUS DecodeBmpToBlt(VOID *bmp, UINTN size, EFI_GRAPHICS_OUTPUT_BLT_PIXEL **pixels,
                                         UINTN *pixelBytes, UINTN *height, UINTN *width);

// The placement codes of DrawImage and DrawImageAt.
inline constexpr UINTN kPlaceCentreTop = 1;
inline constexpr UINTN kPlaceCentreBottom = 5;
inline constexpr UINTN kPlaceCentre = 8;
inline constexpr UINTN kPlaceCustom = 9;
