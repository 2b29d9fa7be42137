// The test copy's clock on Windows. The program reaches the CRT's _time64
// through its import pointer; before main() runs, the test copy aims that
// pointer here. It is set at run time, not defined in place of the import
// library's, because each MinGW-w64 lays out that library its own way. The
// reading comes from NOW_TEST_CLOCK; without it the clock reads as
// unavailable.
#include <stdlib.h>
#include <time.h>
#include <windows.h>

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
#define QUOTED(x) #x
#define EXPANDED(x) QUOTED(x)
extern "C" __time64_t(__cdecl *time64_import)(__time64_t *) __asm__(
    "__imp_" EXPANDED(__USER_LABEL_PREFIX__) "_time64");

// The pointer may sit in a read-only page of the loaded image.
__attribute__((constructor)) static void aim_the_clock()
{
	DWORD access;
	if (!VirtualProtect(&time64_import, sizeof time64_import, PAGE_READWRITE, &access))
		abort();
	time64_import = fixed_time64;
	VirtualProtect(&time64_import, sizeof time64_import, access, &access);
}
