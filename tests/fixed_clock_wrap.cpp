// The test copy's clock: the linker sends the program's clock read here
// (--wrap=NOW_TIME_SYMBOL: time, or __time64 where a 32-bit glibc or musl
// gives time() its 64-bit name), and the reading comes from NOW_TEST_CLOCK.
#include <stdlib.h>
#include <time.h>

#define PASTE(a, b) a##b
#define NAMED(prefix, symbol) PASTE(prefix, symbol)

extern "C" time_t NAMED(__real_, NOW_TIME_SYMBOL)(time_t *out);

extern "C" time_t NAMED(__wrap_, NOW_TIME_SYMBOL)(time_t *out)
{
	const char *reading = getenv("NOW_TEST_CLOCK");
	if (reading == nullptr)
		return NAMED(__real_, NOW_TIME_SYMBOL)(out);
	time_t t = (time_t)strtoll(reading, nullptr, 10);
	if (out != nullptr)
		*out = t;
	return t;
}
