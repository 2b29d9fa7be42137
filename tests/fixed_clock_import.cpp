// The test copy's clock on Windows. The program reaches the CRT's _time64
// through its import pointer, so the test copy defines that pointer itself
// (the linker then takes no import for it) and aims it here. The reading
// comes from NOW_TEST_CLOCK; without it the clock reads as unavailable.
#include <stdlib.h>
#include <time.h>

static __time64_t __cdecl fixed_time64(__time64_t *out)
{
	const char *reading = getenv("NOW_TEST_CLOCK");
	__time64_t t = reading != nullptr ? (__time64_t)_strtoi64(reading, nullptr, 10) : -1;
	if (out != nullptr)
		*out = t;
	return t;
}

// The pointer's symbol is __imp_ and the function's own symbol, which takes
// the target's label prefix (an underscore on x86, none on x64).
#define TEXT(x) #x
#define STRING(x) TEXT(x)
extern "C" __time64_t(__cdecl *time64_import)(__time64_t *) __asm__(
    "__imp_" STRING(__USER_LABEL_PREFIX__) "_time64");
__time64_t(__cdecl *time64_import)(__time64_t *) = fixed_time64;
