// assert() stops the machine with the failed condition as the reason; NDEBUG removes the checks.
#ifdef __cplusplus
extern "C" {
#endif

__attribute__((noreturn)) void __vorn_assert_fail(const char *condition, const char *file, int line);

#ifdef __cplusplus
}
#endif

#undef assert
#ifdef NDEBUG
#define assert(condition) ((void)0)
#else
#define assert(condition) ((condition) ? (void)0 : __vorn_assert_fail(#condition, __FILE__, __LINE__))
#endif
