// The compiler's limits.h holds every limit; it looks for the C library's own after it, and this one adds nothing.
#pragma once
