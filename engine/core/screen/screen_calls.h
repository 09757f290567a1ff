// What the POST core calls of the text screen, POST screen and graphics screen modules, declared
// here until those modules' own headers take over (then this file goes). The declarations are
// weak: a build without those modules still links, and each caller says what it does without
// them.
#pragma once

#include "uefi/base.h"
#include "uefi/boot_services.h"
#include "uefi/graphics_output.h"
#include "uefi/hii.h"

#define VORN_NEIGHBOUR __attribute__((weak))

// Text screen buffer and console output.
VORN_NEIGHBOUR EFI_STATUS AllocateScreenBuffers();
VORN_NEIGHBOUR void MarkScreenRowsDirty(UINTN firstRow, UINTN lastRow);
VORN_NEIGHBOUR void FlushScreenBuffer();
VORN_NEIGHBOUR void ClearScreen();
VORN_NEIGHBOUR void ClearGraphicsScreen();
// Frees both text screen buffers (driver teardown).
VORN_NEIGHBOUR void FreeScreenBuffers();

// ConOut Reset and the mode of the engine's text size.
VORN_NEIGHBOUR void SelectTextMode();
// Drawing into the active screen buffer; nothing is written outside the screen.
VORN_NEIGHBOUR void DrawString(UINT64 column, UINT64 row, const CHAR16 *string, UINT8 attribute);
VORN_NEIGHBOUR void DrawBoxFrame(UINT64 column, UINT64 row, UINT64 width, UINT64 height);
VORN_NEIGHBOUR void ClearTextArea(UINT64 column, UINT64 row, UINT64 width, UINT64 height, UINT8 attribute);
VORN_NEIGHBOUR void PutCharAt(CHAR16 character, UINT64 cellIndex);
// Forgets what the console was sent, so that the next flush redraws every marked row.
VORN_NEIGHBOUR void ForgetFlushedScreen();
// A new string id with the text in every language of the engine's list; 0xFFFF on failure.
VORN_NEIGHBOUR UINT16 AddStringAllLanguages(EFI_HII_HANDLE handle, const CHAR16 *string);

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
// Sets the graphics mode nearest to the size; the size set comes back.
VORN_NEIGHBOUR EFI_STATUS SetNearestGopMode(UINT64 *width, UINT64 *height);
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
