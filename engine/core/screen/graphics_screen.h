// The engine's drawing on the graphics output during POST: the quiet-boot logo and its placement,
// the POST progress bar, saving and restoring the whole screen around dialogs, the capture of the
// drawn logo as a BMP, and the ACPI boot graphics resource table that tells the OS where it is.
#pragma once

#include "engine/core/engine_globals.h"  // LOGO_STATE, gLogoState, gGraphicsOutput
#include "uefi/base.h"
#include "uefi/graphics_output.h"

// Placement codes of DrawImage and DrawImageAt.
inline constexpr UINTN kPlaceAt = 0;            // at (x, y), or the logo area's override
inline constexpr UINTN kPlaceTopCentre = 1;     // centred across, at y
inline constexpr UINTN kPlaceRight = 2;         // x from the right edge, at y
inline constexpr UINTN kPlaceRightMiddle = 3;   // x from the right edge, centred down
inline constexpr UINTN kPlaceRightBottom = 4;   // x from the right, y from the bottom
inline constexpr UINTN kPlaceBottomCentre = 5;  // centred across, y from the bottom
inline constexpr UINTN kPlaceLeftBottom = 6;    // at x, y from the bottom
inline constexpr UINTN kPlaceLeftMiddle = 7;    // at x, centred down
inline constexpr UINTN kPlaceCentre = 8;        // a small logo at 38.2 % of the height, a large one centred
inline constexpr UINTN kPlaceExact = 9;         // at (x, y) whatever the override (any code above 8)

// The logo's share of the screen in native mode, in tenths, and the height of its centre in
// thousandths.
inline constexpr UINT64 kNativeLogoTenths = 4;
inline constexpr UINT64 kLogoCentrePermille = 382;

// The engine's graphics output: the first one on a handle with a device path (a physical one).
void LocateGraphicsOutput();
// The current mode's resolution; EFI_UNSUPPORTED without a graphics output.
EFI_STATUS GetScreenResolution(UINT64 *Width, UINT64 *Height);
// Sets the mode nearest to the size (the sum of the differences; a later mode wins a tie). Always
// succeeds; the sizes are not changed.
EFI_STATUS SetNearestGopMode(UINT64 *Width, UINT64 *Height);
// The whole screen as pixels, only in quiet boot and with a graphics output; NULL otherwise.
EFI_GRAPHICS_OUTPUT_BLT_PIXEL *SaveGraphicsScreen(UINT64 *Width, UINT64 *Height);
// Puts a saved screen back (its mode too) and frees it; a text POST screen is redrawn.
void RestoreGraphicsScreen(EFI_GRAPHICS_OUTPUT_BLT_PIXEL *Buffer, UINT64 Width, UINT64 Height);
// Decodes a BMP or JPEG and draws it by placement; *Width and *Height get the image's size.
EFI_STATUS DrawImage(const VOID *Image, UINTN ImageSize, UINTN Placement, INT64 X, INT64 Y, BOOLEAN Fit, UINT64 *Width,
                     UINT64 *Height);
// The 4K logo: drawn fitted at the bottom centre as the logo screen's one picture (outside the
// native mode), then freed and *Image cleared.
void DrawBottomLogo(VOID **Image, UINTN ImageSize);
// Draws Width x Height pixels (rows RowLength pixels apart) by placement, clipped to the image and the screen.
void DrawImageAt(const EFI_GRAPHICS_OUTPUT_BLT_PIXEL *Pixels, UINTN Placement, UINT64 Width, UINT64 Height, INT64 X,
                 INT64 Y, UINT64 RowLength);
// A rectangle in one colour, in quiet boot only.
void FillScreenRect(UINT64 X, UINT64 Y, UINT64 Width, UINT64 Height, const EFI_GRAPHICS_OUTPUT_BLT_PIXEL *Color);
// One more step of the POST progress bar, drawn while the logo screen is up.
void DrawProgressBar();
// Add set: the rectangle joins the logo's union. Else the union's left, top, width and height.
void LogoRect(UINT64 *X, UINT64 *Y, UINT64 *Width, UINT64 *Height, BOOLEAN Add);
// The logo's union as a 24-bit BMP in a buffer of at least 4 MiB of boot-services data; NULL without it. The
// buffer goes back with FreeLogoImage.
VOID *CaptureLogoBmp();
// Frees a boot graphics table's image: one that CaptureLogoBmp made, or else a pool buffer (another driver's).
void FreeLogoImage(VOID *Image);

// The boot graphics table, its image and its status.
inline constexpr UINTN kBgrtSize = 56;
inline constexpr UINTN kBgrtMinimumImageBuffer = 0x400000;
void BuildBgrtTable(VOID **Table, UINTN *Size, VOID *Image, UINT64 X, UINT64 Y, BOOLEAN Displayed);
// Publishes a table for the image and remembers it (the image then belongs to the table); on
// failure the table remembered before stays and the caller keeps the image.
EFI_STATUS InstallBgrtTable(VOID *Image, UINT64 X, UINT64 Y, BOOLEAN Displayed);
