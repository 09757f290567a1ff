/* libpng's configuration for the driver: the standard settings that libpng ships, less what needs files, a console
   or the calendar. The picture limits (width, chunk count and chunk memory) stay as libpng sets them, since every
   picture is outside data. */
#ifndef VORN_PNGLIBCONF_H
#define VORN_PNGLIBCONF_H

#include "scripts/pnglibconf.h.prebuilt"

/* No files: pictures come from memory through read callbacks. */
#undef PNG_STDIO_SUPPORTED
#undef PNG_SIMPLIFIED_WRITE_STDIO_SUPPORTED
/* No console: warnings and errors go to the caller's handlers. */
#undef PNG_CONSOLE_IO_SUPPORTED
/* No calendar: the time chunk is kept as read, never converted from the system's time. */
#undef PNG_CONVERT_tIME_SUPPORTED

#endif
