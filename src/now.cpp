// now: print the current local date and time as one line.
//
// Only C library headers, in their C form (and on Windows the console's):
// the musl build compiles this file against musl's headers, where
// libstdc++'s wrappers do not work.
#include <errno.h>
#include <stdarg.h>
#include <stdio.h>
#include <string.h>
#include <time.h>
#include <unistd.h>
#ifdef _WIN32
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#endif

// A 32-bit time_t wraps in 2038: such a build must not ship.
static_assert(sizeof(time_t) >= 8, "time_t is narrower than 64 bits");

static time_t current_time;
static const char date_format[] = "%a %b %d %H:%M:%S %Z %Y";
static char line_buffer[1024];

// Every diagnostic: one line on standard error. The run then fails.
static int fail(const char *format, ...)  // NOLINT(cert-dcl50-cpp): its callers' printf formats
{
	char message[sizeof line_buffer];
	va_list args;
	va_start(args, format);
	vsnprintf(message, sizeof message, format, args);
	va_end(args);
	fprintf(stderr, "now: %s\n", message);
	return 1;
}

#ifdef _WIN32
// Windows' own text for an error, without its closing stop and line break.
static const char *windows_reason(DWORD error)
{
	static char reason[512];
	DWORD n = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS |
	    FORMAT_MESSAGE_MAX_WIDTH_MASK, nullptr, error, 0, reason, sizeof reason, nullptr);
	while (n > 0 && strchr(" .\r\n", reason[n - 1]) != nullptr)
		n--;
	if (n == 0)
		snprintf(reason, sizeof reason, "Windows error %lu", (unsigned long)error);
	else
		reason[n] = '\0';
	return reason;
}

// A console shows bytes through its own code page, seldom the ANSI one that
// the runtime gives the zone name in: so it gets the line as UTF-16 instead.
static int write_console(HANDLE console)
{
	// The terminating NUL's place takes the CR, one more the LF.
	static wchar_t wide_line[sizeof line_buffer + 1];
	const int length = MultiByteToWideChar(CP_ACP, 0, line_buffer, -1, wide_line, sizeof line_buffer);
	if (length == 0)
		return fail("cannot convert the line for the console: %s", windows_reason(GetLastError()));
	wide_line[length - 1] = L'\r';
	wide_line[length] = L'\n';

	DWORD shown = 0;
	SetLastError(ERROR_SUCCESS);
	if (WriteConsoleW(console, wide_line, length + 1, &shown, nullptr) && shown == (DWORD)length + 1)
		return 0;
	// A short write sets no error of its own.
	const DWORD error = GetLastError();
	return fail("write error: %s", windows_reason(error != ERROR_SUCCESS ? error : ERROR_WRITE_FAULT));
}
#endif

// Writes the line and its line end to standard output; 0 if they reached it.
static int write_line()
{
#ifdef _WIN32
	HANDLE console = GetStdHandle(STD_OUTPUT_HANDLE);
	DWORD mode;
	if (GetConsoleMode(console, &mode))
		return write_console(console);
#endif
	// Files and pipes get the bytes only on the flush. Some runtimes (the
	// Windows CRT among them) then still return success and leave the
	// failure in the error indicator only, and a file system may report a
	// lost write-back only at close: so check all of it. The descriptor is
	// closed, not the stream, which the flush left empty: fclose would link
	// in the C library's allocator (musl's), and start-up pays for its size.
	errno = 0;
	bool written = printf("%s\n", line_buffer) >= 0 && fflush(stdout) == 0 && ferror(stdout) == 0;
	int error = errno;
	if (written && close(fileno(stdout)) != 0) {
		written = false;
		error = errno;
	}
	if (!written)
		return fail("write error: %s", error != 0 ? strerror(error) : "the C library gave no reason");
	return 0;
}

int main()
{
	current_time = time(nullptr);
	if (current_time == (time_t)-1)
		return fail("cannot read the clock");

	const struct tm *local = localtime(&current_time);
	if (local == nullptr)
		return fail("the clock reading %lld cannot be converted to local time", (long long)current_time);

	// The line is never empty, so 0 can only mean it did not fit.
	if (strftime(line_buffer, sizeof line_buffer, date_format, local) == 0)
		return fail("the date line is longer than %d characters", (int)sizeof line_buffer - 1);

	return write_line();
}
