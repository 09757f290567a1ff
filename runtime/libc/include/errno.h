// The error number the conversion functions set. The firmware has one thread, so one variable serves.
#pragma once

#ifdef __cplusplus
extern "C" {
#endif

extern int errno;

#define EDOM 33
#define ERANGE 34
#define EINVAL 22
#define ENOMEM 12

#ifdef __cplusplus
}
#endif
