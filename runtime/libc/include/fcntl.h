// There are no files in the firmware. zlib's shared internal header names this one although only its file
// functions, which are not built, use it.
#pragma once
