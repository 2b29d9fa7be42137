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
#ifdef _WIN32
#define WIN32_LEAN_AND_MEAN
#include <io.h>  // close(), which POSIX keeps in unistd.h
#include <stdlib.h>
#include <wchar.h>
#include <windows.h>
#else
#include <unistd.h>
#endif

// A 32-bit time_t wraps in 2038: such a build must not ship.
static_assert(sizeof(time_t) >= 8, "time_t is narrower than 64 bits");

namespace {

time_t current_time;
const char date_format[] = "%a %b %d %H:%M:%S %Z %Y";
char line_buffer[1024];

// Every diagnostic goes through fail(), below the console's code, which uses it.
int fail(const char *format, ...);  // NOLINT(cert-dcl50-cpp): its callers' printf formats

#ifdef _WIN32
// Windows' own text for an error, without its closing stop and line break.
const char *windows_reason(DWORD error)
{
	static char reason[512];
	DWORD length = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS |
	    FORMAT_MESSAGE_MAX_WIDTH_MASK, nullptr, error, 0, reason, sizeof reason, nullptr);
	while (length > 0 && strchr(" .\r\n", reason[length - 1]) != nullptr)
		length--;
	if (length == 0) {
		snprintf(reason, sizeof reason, "Windows error %lu", (unsigned long)error);
	} else {
		reason[length] = '\0';
	}
	return reason;
}

// A console shows bytes through its own code page, seldom the ANSI one that
// the runtime and Windows' texts are in: a diagnostic gets there as UTF-16.
// False where standard error is no console, or the text does not convert:
// the runtime's bytes serve there.
bool write_console_diagnostic(const char *message)
{
	HANDLE console = GetStdHandle(STD_ERROR_HANDLE);
	DWORD mode;
	if (GetConsoleMode(console, &mode) == 0)
		return false;
	static const wchar_t prefix[] = L"now: ";
	const DWORD prefix_length = (sizeof prefix / sizeof prefix[0]) - 1;
	static wchar_t text[prefix_length + sizeof line_buffer + 2];
	wmemcpy(text, prefix, prefix_length);
	const int converted = MultiByteToWideChar(CP_ACP, 0, message, -1, text + prefix_length, sizeof line_buffer);
	if (converted == 0)
		return false;
	DWORD length = prefix_length + converted - 1;
	text[length++] = L'\r';
	text[length++] = L'\n';
	DWORD written;
	WriteConsoleW(console, text, length, &written, nullptr);
	return true;
}

// The same goes for the date line, whose zone name is in the ANSI code page.
// Where the runtime took the zone from the Windows settings (TZ unset or
// empty), it lost what of the zone's name the ANSI code page cannot hold:
// there the console gets the name as Windows gives it.
int write_console(HANDLE console, const struct tm *local)
{
	static wchar_t rendered[sizeof line_buffer];
	if (MultiByteToWideChar(CP_ACP, 0, line_buffer, -1, rendered, sizeof line_buffer) == 0)
		return fail("cannot convert the line for the console: %s", windows_reason(GetLastError()));

	// The date and the time fill the first 20 characters; the year follows
	// the last blank, and the zone name stands between them. Windows' names
	// are at most 32 characters long.
	const size_t zone_at = 20;
	constexpr size_t longest_zone = sizeof(TIME_ZONE_INFORMATION::StandardName) / sizeof(WCHAR);
	const wchar_t *year = wcsrchr(rendered, L' ');
	const wchar_t *zone = rendered + zone_at;
	size_t zone_length = year - zone;
	const char *tz_setting = getenv("TZ");
	TIME_ZONE_INFORMATION windows_zone;
	if ((tz_setting == nullptr || *tz_setting == '\0') &&
	    GetTimeZoneInformation(&windows_zone) != TIME_ZONE_ID_INVALID) {
		zone = local->tm_isdst > 0 ? windows_zone.DaylightName : windows_zone.StandardName;
		zone_length = 0;
		while (zone_length < longest_zone && zone[zone_length] != L'\0')
			zone_length++;
	}

	// The line, with the zone name in its place, and CR LF.
	static wchar_t shown[sizeof line_buffer + longest_zone + 2];
	const size_t year_length = wcslen(year);
	wmemcpy(shown, rendered, zone_at);
	wmemcpy(shown + zone_at, zone, zone_length);
	// NOLINTNEXTLINE(bugprone-not-null-terminated-result): WriteConsoleW takes the length
	wmemcpy(shown + zone_at + zone_length, year, year_length);
	const DWORD length = (DWORD)(zone_at + zone_length + year_length + 2);
	shown[length - 2] = L'\r';
	shown[length - 1] = L'\n';

	DWORD written = 0;
	SetLastError(ERROR_SUCCESS);
	if (WriteConsoleW(console, shown, length, &written, nullptr) != 0 && written == length)
		return 0;
	// A short write sets no error of its own.
	const DWORD error = GetLastError();
	return fail("write error: %s", windows_reason(error != ERROR_SUCCESS ? error : ERROR_WRITE_FAULT));
}
#endif

// Every diagnostic: one line on standard error. The run then fails.
int fail(const char *format, ...)  // NOLINT(cert-dcl50-cpp): its callers' printf formats
{
	char message[sizeof line_buffer];
	va_list args;
	va_start(args, format);
	vsnprintf(message, sizeof message, format, args);
	va_end(args);
#ifdef _WIN32
	if (write_console_diagnostic(message))
		return 1;
#endif
	fprintf(stderr, "now: %s\n", message);
	return 1;
}

// Only the zone's name can bring a control character into the line, and a
// line break or a carriage return there would make the one line two.
bool holds_control_character(const char *text)
{
	for (; *text != '\0'; text++) {
		if ((unsigned char)*text < 0x20 || *text == 0x7f)
			return true;
	}
	return false;
}

// Writes the line and its line end to standard output; 0 if they reached it.
int write_line([[maybe_unused]] const struct tm *local)
{
#ifdef _WIN32
	HANDLE console = GetStdHandle(STD_OUTPUT_HANDLE);
	DWORD mode;
	if (GetConsoleMode(console, &mode) != 0)
		return write_console(console, local);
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

}  // namespace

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
	if (holds_control_character(line_buffer))
		return fail("the zone's name holds a control character");

	return write_line(local);
}
