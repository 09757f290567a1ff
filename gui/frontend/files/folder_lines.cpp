// Folder-list lines and path steps, shared by the update tool and the user profile page.
#include "gui/frontend/files/folder_lines.h"

#include "engine/core/base/pool.h"
#include "engine/core/base/print.h"
#include "engine/core/base/ucs2_string.h"

namespace {

// Room for "12/31/2026 23:59" with any field the drive reports.
constexpr UINTN kTimeChars = 40;

void FormatEntryLine(CHAR16 *line, UINTN capacity, const DIRECTORY_LISTING &listing, UINTN i) {
  const EFI_TIME &t = listing.Times[i];
  CHAR16 when[kTimeChars] = {};
  SPrint(when, kTimeChars, u"%02d/%02d/%d %02d:%02d", t.Month, t.Day, t.Year, t.Hour, t.Minute);
  // Both forms put 15 characters between the time and the 8 blanks before the name, so names line
  // up: 10 blanks plus the 5 of "<DIR>", or 5 blanks plus a size padded to 10.
  if (listing.DirectoryFlags[i] != 0) {
    SPrint(line, capacity, u"%s          %s        %s", when, u"<DIR>", listing.Names[i]);
  } else {
    SPrint(line, capacity, u"%s     %10d        %s", when, static_cast<UINT32>(listing.FileSizes[i]), listing.Names[i]);
  }
}

}  // namespace

FOLDER_LINES MakeFolderLines(const DIRECTORY_LISTING &listing, UINTN maxRows, UINTN lineChars) {
  const UINTN count = listing.Count < maxRows ? listing.Count : maxRows;
  FOLDER_LINES lines;
  // One slot more than the rows, so that a listing of nothing still has its (empty) array.
  lines.Lines = static_cast<CHAR16 **>(EfiLibAllocateZeroPool(sizeof(CHAR16 *) * (count + 1)));
  if (lines.Lines == nullptr) return lines;
  // Count grows only after its line is stored, so a break on an exhausted pool leaves exactly the
  // filled slots counted for ReleaseFolderLines.
  for (; lines.Count < count; ++lines.Count) {
    CHAR16 *line = static_cast<CHAR16 *>(EfiLibAllocateZeroPool(lineChars * sizeof(CHAR16)));
    if (line == nullptr) break;
    FormatEntryLine(line, lineChars, listing, lines.Count);
    lines.Lines[lines.Count] = line;
  }
  return lines;
}

void ReleaseFolderLines(FOLDER_LINES *lines) {
  if (lines->Lines != nullptr) {
    for (UINTN i = 0; i < lines->Count; ++i) FreePoolAndNull(&lines->Lines[i]);
  }
  FreePoolAndNull(&lines->Lines);
  lines->Count = 0;
}

bool JoinFolderPath(CHAR16 *out, UINTN capacity, const CHAR16 *path, const CHAR16 *name, const CHAR16 *suffix) {
  const UINTN wanted = StrLen(path) + StrLen(name) + StrLen(suffix);
  // The sum leaves out the terminator, so equality is already too long: "fs0:\", "EFI" and "\"
  // make 9 characters and need a capacity of 10. Refusing here leaves out untouched.
  if (wanted >= capacity) return false;
  return SPrint(out, capacity, u"%s%s%s", path, name, suffix) == wanted;
}

void GoUpOneFolder(CHAR16 *path) {
  UINTN length = StrLen(path);
  if (length == 0) return;
  // The closing '\' is stepped over first, or the scan would stop on it at once: "fs0:\EFI\BOOT\"
  // goes from 14 to 13, then back to 9, giving "fs0:\EFI\".
  if (path[length - 1] == u'\\') --length;
  while (length > 0 && path[length - 1] != u'\\') --length;
  // In "fs3:\" no other '\' is found, the scan reaches 0, and the path is left whole instead of
  // emptied.
  if (length == 0) return;
  path[length] = 0;
}
