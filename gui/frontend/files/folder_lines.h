// The folder lists of the update tool and the user profile page: the line each directory entry shows (its date and
// time, then "<DIR>" or its size, then its name, in fixed columns), and the current path walked into a folder, up
// to its parent or joined with a file's name.
#pragma once

#include "gui/frontend/files/volume_files.h"
#include "uefi/base.h"

// The rows of a folder list: Count pool strings in a pool array, owned by whoever holds the record.
struct FOLDER_LINES {
  CHAR16 **Lines = nullptr;
  UINTN Count = 0;
};

// One line per entry of the listing, at most maxRows, each lineChars characters long. An exhausted pool ends the
// rows early; Lines is NULL only when not even the array could be had.
FOLDER_LINES MakeFolderLines(const DIRECTORY_LISTING &listing, UINTN maxRows, UINTN lineChars);
void ReleaseFolderLines(FOLDER_LINES *lines);

// path, name and suffix joined into out (capacity characters with the terminator); false when they do not fit,
// and out is then no path.
bool JoinFolderPath(CHAR16 *out, UINTN capacity, const CHAR16 *path, const CHAR16 *name, const CHAR16 *suffix);

// The path loses its last folder: it ends at the '\' before its last component. A volume's root ("fs3:\") has no
// folder to lose and stays.
void GoUpOneFolder(CHAR16 *path);
