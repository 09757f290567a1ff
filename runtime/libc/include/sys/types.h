// File offsets and signed sizes, which zlib's interface names even where there are no files.
#pragma once

typedef long off_t;
typedef long ssize_t;
