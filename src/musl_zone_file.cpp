// The musl build's local-time conversion reads TZ as glibc's does.
//
// glibc takes TZ (less a leading colon) for the name of a zone file first,
// under TZDIR (which secure mode ignores) or else /usr/share/zoneinfo, and
// for a POSIX rule only where no zone file has that name. musl reads a name
// that looks like a rule (EST5EDT, GB-Eire) as one, and never looks in
// TZDIR. So before the first conversion, a TZ that names a zone file there
// is handed to musl in its own form for a zone file: the name after a colon,
// which musl looks for in /usr/share/zoneinfo first, or under TZDIR (and
// for a name with a dot, which musl does not look for) the file's path. The
// linker sends the program's localtime() here (--wrap=NOW_LOCALTIME_SYMBOL:
// localtime, or __localtime64, 32-bit musl's name for it).
#include <fcntl.h>
#include <limits.h>
#include <stdlib.h>
#include <string.h>
#include <sys/auxv.h>
#include <time.h>
#include <unistd.h>

#define PASTE(a, b) a##b
#define NAMED(prefix, symbol) PASTE(prefix, symbol)

extern "C" struct tm *NAMED(__real_, NOW_LOCALTIME_SYMBOL)(const time_t *reading);

namespace {

const char system_zones[] = "/usr/share/zoneinfo";
const char tz_prefix[] = "TZ=";
// The new setting: putenv puts this buffer in the old one's place, and so
// allocates nothing (setenv would). A longer path than musl reads is
// never made.
char tz_setting[sizeof tz_prefix - 1 + PATH_MAX];

// A zone file begins with "TZif"; glibc reads anything else as a rule.
bool is_zone_file(const char *path)
{
	const int file = open(path, O_RDONLY);
	if (file < 0)
		return false;
	char magic[4];
	const bool zone_file = read(file, magic, sizeof magic) == sizeof magic && memcmp(magic, "TZif", sizeof magic) == 0;
	close(file);
	return zone_file;
}

// A name that musl may read as a rule: one with an offset or a date in it.
bool may_be_a_rule(const char *name) { return strpbrk(name, "0123456789+-<,") != nullptr; }

void read_tz_as_glibc_does()
{
	const char *setting = getenv("TZ");
	if (setting == nullptr)
		return;
	const bool colon = setting[0] == ':';
	const char *name = colon ? setting + 1 : setting;
	// Only a plain name: no path of its own, nothing that climbs out of the
	// folder.
	if (name[0] == '\0' || name[0] == '/' || strstr(name, "..") != nullptr)
		return;
	const bool secure = getauxval(AT_SECURE) != 0;
	const char *dir = secure ? nullptr : getenv("TZDIR");
	const bool own_dir = dir != nullptr && dir[0] != '\0';
	const bool dotted = strchr(name, '.') != nullptr;
	// Where musl finds the same file by itself, it is left to: that spares
	// it a longer TZ, which it would copy to the heap.
	if (!own_dir && !dotted && (colon || !may_be_a_rule(name)))
		return;
	if (secure && dotted)
		return;
	if (!own_dir)
		dir = system_zones;
	const size_t prefix_length = sizeof tz_prefix - 1;
	const size_t dir_length = strlen(dir);
	const size_t name_length = strlen(name);
	if (prefix_length + dir_length + 1 + name_length + 1 > sizeof tz_setting)
		return;
	char *path = tz_setting + prefix_length;
	memcpy(tz_setting, tz_prefix, prefix_length);
	memcpy(path, dir, dir_length);
	path[dir_length] = '/';
	memcpy(path + dir_length + 1, name, name_length + 1);
	if (!is_zone_file(path))
		return;
	if (!own_dir && !dotted) {
		path[0] = ':';
		memcpy(path + 1, name, name_length + 1);
	}
	putenv(tz_setting);
}

}  // namespace

extern "C" struct tm *NAMED(__wrap_, NOW_LOCALTIME_SYMBOL)(const time_t *reading)
{
	static bool tz_read;
	if (!tz_read) {
		read_tz_as_glibc_does();
		tz_read = true;
	}
	return NAMED(__real_, NOW_LOCALTIME_SYMBOL)(reading);
}
