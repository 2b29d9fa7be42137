// The test copy's close of standard output: the linker sends the program's
// close() here (--wrap=close). With NOW_TEST_CLOSE_ERRNO set, the close
// does its work and then fails with that errno (0: none), as a file system
// that loses a write-back may tell only at close.
#include <errno.h>
#include <stdlib.h>

extern "C" int __real_close(int fd);

extern "C" int __wrap_close(int fd)
{
	const int result = __real_close(fd);
	const char *reason = getenv("NOW_TEST_CLOSE_ERRNO");
	if (reason == nullptr)
		return result;
	errno = atoi(reason);
	return -1;
}
