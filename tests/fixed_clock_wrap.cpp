// The test copy's clock: the linker sends the program's time() here
// (--wrap=time), and the reading comes from NOW_TEST_CLOCK.
#include <stdlib.h>
#include <time.h>

extern "C" time_t __real_time(time_t *out);

extern "C" time_t __wrap_time(time_t *out)
{
	const char *reading = getenv("NOW_TEST_CLOCK");
	if (reading == nullptr)
		return __real_time(out);
	time_t t = (time_t)strtoll(reading, nullptr, 10);
	if (out != nullptr)
		*out = t;
	return t;
}
