// The date line, rendered by the test copy of the program at fixed clock
// readings, and by the shipped program at the real clock.
#include "libc.h"
#include "subprocess.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <locale.h>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace {

struct Row {
	const char *name;
	long long reading;
	std::string tz;
	std::vector<std::string> args;
	std::string line;  // without its line end; empty: nothing on standard output
	int status;
	std::string diagnostic;  // without its line end; empty: nothing on standard error
	unsigned libcs;          // the C libraries the row holds on
	std::vector<std::string> env = {};
	// A zone file that the row reads by name, which not every system has
	// (Debian 13 and later keep the old names in tzdata-legacy): the test
	// brings its own, in TZDIR. With tz empty, TZ is the fixture's path.
	const char *zone_file = nullptr;
};

void PrintTo(const Row &row, std::ostream *os) { *os << row.name; }

std::string zone_of(size_t length) { return "<" + std::string(length, 'A') + ">0"; }

const std::string eu = "CET-1CEST,M3.5.0,M10.5.0/3";
const std::string us = "EST5EDT,M3.2.0,M11.1.0";
const std::string example = "Tue Mar 05 09:07:02 CET 1996";
const std::string control = "now: the zone's name holds a control character";

const std::vector<Row> rows = {
	{"example", 826013222, eu, {}, example, 0, "", every},
	{"arguments_ignored", 826013222, eu, {"--help", "-u", "", "+%s", "a b"}, example, 0, "", every},
	// Each way a user sets a locale, alone: the line stays in the C locale.
	{"locale_ignored_lang", 826013222, eu, {}, example, 0, "", every, {"LANG=de_DE.UTF-8"}},
	{"locale_ignored_lc_time", 826013222, eu, {}, example, 0, "", every, {"LC_TIME=de_DE.UTF-8"}},
	{"locale_ignored_lc_all", 826013222, eu, {}, example, 0, "", every, {"LC_ALL=ru_RU.UTF-8"}},
	{"epoch_midnight", 0, "UTC0", {}, "Thu Jan 01 00:00:00 UTC 1970", 0, "", every},
	{"leap_day_local_midnight", 951800400, us, {}, "Tue Feb 29 00:00:00 EST 2000", 0, "", every},
	{"us_daylight_name_and_hour", 1625400000, us, {}, "Sun Jul 04 08:00:00 EDT 2021", 0, "", every},
	{"eu_daylight_name_and_hour", 1625400000, eu, {}, "Sun Jul 04 14:00:00 CEST 2021", 0, "", posix},
	{"last_second_before_daylight", 1616893199, eu, {}, "Sun Mar 28 01:59:59 CET 2021", 0, "", posix},
	{"first_second_of_daylight", 1616893200, eu, {}, "Sun Mar 28 03:00:00 CEST 2021", 0, "", posix},
	{"half_hour_offset", 826013222, "<+0530>-5:30", {}, "Tue Mar 05 13:37:02 +0530 1996", 0, "", posix},
	{"empty_zone_name", 826013222, "<>0", {}, "Tue Mar 05 08:07:02  1996", 0, "", posix},
	{"first_second_past_32_bits", 2147483648, "UTC0", {}, "Tue Jan 19 03:14:08 UTC 2038", 0, "", every},
	{"year_2100", 4102444800, "UTC0", {}, "Fri Jan 01 00:00:00 UTC 2100", 0, "", every},
	{"last_second_of_3000", 32535215999, "UTC0", {}, "Wed Dec 31 23:59:59 UTC 3000", 0, "", every},
	{"year_3001", 32535216000, "UTC0", {}, "Thu Jan 01 00:00:00 UTC 3001", 0, "", every},
	{"day_before_epoch", -86400, "UTC0", {}, "Wed Dec 31 00:00:00 UTC 1969", 0, "", every},
	{"year_1900", -2208988800, "UTC0", {}, "Mon Jan 01 00:00:00 UTC 1900", 0, "", every},
	{"clock_unavailable", -1, "UTC0", {}, "", 1, "now: cannot read the clock", every},
	{"largest_reading", INT64_MAX, "UTC0", {}, "", 1,
	    "now: the clock reading 9223372036854775807 cannot be converted to local time", every},
	{"zone_name_of_998", 0, zone_of(998), {},
	    "Thu Jan 01 00:00:00 " + std::string(998, 'A') + " 1970", 0, "", glibc},
	{"zone_name_of_999", 0, zone_of(999), {}, "", 1,
	    "now: the date line is longer than 1023 characters", glibc},
	{"long_zone_name_shortened", 0, zone_of(999), {}, "Thu Jan 01 00:00:00 AAAAAA 1970", 0, "", musl},
	{"unknown_zone", 0, "Nowhere/Land", {}, "Thu Jan 01 00:00:00 Nowhere 1970", 0, "", glibc},
	{"unknown_zone_is_utc", 0, "Nowhere/Land", {}, "Thu Jan 01 00:00:00 UTC 1970", 0, "", musl},
	// Zone names that look like rules: the zone file comes first (musl, left
	// to itself, reads EST5EDT as a rule with no dates, daylight time all
	// year, and GB-Eire as a name and an offset).
	{"rule_like_zone_in_winter", 1610712000, "EST5EDT", {}, "Fri Jan 15 07:00:00 EST 2021", 0, "", every, {},
	    "EST5EDT"},
	{"rule_like_zone_in_summer", 1625400000, "EST5EDT", {}, "Sun Jul 04 08:00:00 EDT 2021", 0, "", every, {},
	    "EST5EDT"},
	{"zone_name_with_a_hyphen", 1610712000, "GB-Eire", {}, "Fri Jan 15 12:00:00 GMT 2021", 0, "", posix, {},
	    "GB-Eire"},
	// A file of TZ's name that is no zone file leaves TZ a rule.
	{"rule_beside_a_file_that_is_no_zone_file", 1610712000, "CET-1", {}, "Fri Jan 15 13:00:00 CET 2021", 0, "",
	    posix, {}, "CET-1"},
	// A name with a .. in it: glibc reads the file it leads to, the musl
	// build never makes a path of it (musl then finds no such zone).
	{"name_with_dots_read", 1610712000, "sub/../EST5EDT", {}, "Fri Jan 15 07:00:00 EST 2021", 0, "", glibc, {},
	    "EST5EDT"},
	{"name_with_dots_no_path", 1610712000, "sub/../EST5EDT", {}, "Fri Jan 15 12:00:00 UTC 2021", 0, "", musl, {},
	    "EST5EDT"},
	{"rule_like_zone_file_named_with_colon", 1610712000, ":EST5EDT", {}, "Fri Jan 15 07:00:00 EST 2021", 0, "",
	    posix, {}, "EST5EDT"},
	{"hyphen_zone_file_named_with_colon", 1610712000, ":GB-Eire", {}, "Fri Jan 15 12:00:00 GMT 2021", 0, "", posix,
	    {}, "GB-Eire"},
	// A zone name with a control character in it: a line break or a carriage
	// return would make the line two, and the rest would change what a
	// terminal shows. musl drops such a name from a zone file.
	{"zone_file_name_with_a_line_break", 0, "", {}, "", 1, control, glibc, {}, "LineBreak"},
	{"zone_file_name_with_a_carriage_return", 0, "", {}, "", 1, control, glibc, {}, "CarriageReturn"},
	{"zone_file_name_with_a_tab", 0, "", {}, "", 1, control, glibc, {}, "Tab"},
	{"zone_file_name_with_an_escape", 0, "", {}, "", 1, control, glibc, {}, "Escape"},
	{"zone_file_name_with_a_delete", 0, "", {}, "", 1, control, glibc, {}, "Delete"},
	{"zone_file_name_with_a_line_break_dropped", 0, "", {}, "Thu Jan 01 00:00:00  1970", 0, "", musl, {},
	    "LineBreak"},
	{"tz_name_with_a_line_break", 0, "A\nB5", {}, "", 1, control, windows},
	{"tz_name_with_a_carriage_return", 0, "A\rB5", {}, "", 1, control, windows},
	{"tz_name_with_a_tab", 0, "A\tB5", {}, "", 1, control, windows},
	{"tz_name_with_an_escape", 0, "A\x1b" "B5", {}, "", 1, control, windows},
	{"tz_name_with_a_delete", 0, "A\x7f" "B5", {}, "", 1, control, windows},
	// The line was handed on, but the close of standard output failed.
	{"close_fails", 0, "UTC0", {}, "Thu Jan 01 00:00:00 UTC 1970", 1, "now: write error: No space left on device",
	    every, {"NOW_TEST_CLOSE_ERRNO=28"}},  // ENOSPC
	{"close_fails_without_a_reason", 0, "UTC0", {}, "Thu Jan 01 00:00:00 UTC 1970", 1,
	    "now: write error: the C library gave no reason", every, {"NOW_TEST_CLOSE_ERRNO=0"}},
};

// The runner's own C library rendering a reading under a zone.
std::string render(long long reading, const std::string &tz, const char *format)
{
	set_runner_tz(tz);
	time_t t = static_cast<time_t>(reading);
	char buffer[1024];
	size_t n = std::strftime(buffer, sizeof buffer, format, std::localtime(&t));
	return std::string(buffer, n);
}

// What the CRT guarantees is not what Wine's CRT does: it converts readings
// from 1970 to 3000 only (Wine's goes on past 3000), and its zone names are
// its own (Wine shortens them). So on Windows a reading the CRT cannot
// convert must take the error path, and the zone field is the name the CRT
// reports; the rest of the line is fixed.
void expect_crt_outcome(Row &row)
{
	if ((this_libc & windows) == 0 || row.line.empty())
		return;
	set_runner_tz(row.tz);
	const time_t t = static_cast<time_t>(row.reading);
	if (std::localtime(&t) == nullptr) {
		row.line.clear();
		row.status = 1;
		row.diagnostic = "now: the clock reading " + std::to_string(row.reading) +
		                 " cannot be converted to local time";
		return;
	}
	const size_t zone_at = 20, year_length = 5;
	row.line = row.line.substr(0, zone_at) + render(row.reading, row.tz, "%Z") +
	           row.line.substr(row.line.size() - year_length);
}

// A locale that a row sets but this machine lacks, where the runner can
// tell: a native glibc runner loads locales as a glibc program would. A row
// under a locale that is not there would prove nothing. (musl's locales are
// not glibc's files: the musl build's rows hold on any machine.)
std::string missing_locale(const Row &row)
{
#ifdef __GLIBC__
	for (const std::string &setting : row.env) {
		if (NOW_TEST_EMULATED || this_libc != glibc ||
		    (setting.rfind("LANG=", 0) != 0 && setting.rfind("LC_", 0) != 0))
			continue;
		const std::string name = setting.substr(setting.find('=') + 1);
		locale_t locale = newlocale(LC_ALL_MASK, name.c_str(), locale_t{});
		if (locale == locale_t{})
			return name;
		freelocale(locale);
	}
#endif
	return "";
}

// A zone file of the test's own, as the zone database lays one out (TZif
// version 2): since 1970 a standard time of the given name and offset, and
// after that the rule, which says when daylight saving time applies.
std::string tzif(const std::string &name, int offset, const std::string &rule)
{
	const auto big_endian = [](long long value, int bytes) {
		std::string s;
		for (int i = bytes - 1; i >= 0; i--)
			s += static_cast<char>((static_cast<unsigned long long>(value) >> (8 * i)) & 0xff);
		return s;
	};
	// Counts of: UT/local and standard/wall indicators, leap seconds,
	// transitions, local time types, and designation characters.
	std::string header = "TZif2" + std::string(15, '\0');
	for (long long count : {0, 0, 0, 1, 1, static_cast<int>(name.size()) + 1})
		header += big_endian(count, 4);
	// One transition, at 0, to the one type: its offset, no DST, its name.
	const std::string type = big_endian(offset, 4) + '\0' + '\0' + name + '\0';
	const std::string v1 = big_endian(0, 4) + '\0' + type, v2 = big_endian(0, 8) + '\0' + type;
	return header + v1 + header + v2 + "\n" + rule + "\n";
}

class DateLine : public testing::TestWithParam<Row> {
protected:
	// glibc, and the musl build as glibc does, look for zones in TZDIR: the
	// fixtures' folder.
	static void SetUpTestSuite()
	{
		zones_ = std::filesystem::temp_directory_path() / ("now-zones-" + std::to_string(std::random_device()()));
		std::filesystem::create_directories(zones_ / "sub");
		std::ofstream(zones_ / "CET-1", std::ios::binary) << "CET-1 is a rule, and this no zone file\n";
		std::ofstream(zones_ / "GB-Eire", std::ios::binary) << tzif("GMT", 0, "GMT0BST,M3.5.0/1,M10.5.0");
		std::ofstream(zones_ / "EST5EDT", std::ios::binary) << tzif("EST", -5 * 3600, us);
		for (const auto &[file, name] : {std::pair{"LineBreak", "A\nB C"}, {"CarriageReturn", "A\rB C"},
		         {"Tab", "A\tB C"}, {"Escape", "A\x1b" "B C"}, {"Delete", "A\x7f" "B C"}})
			std::ofstream(zones_ / file, std::ios::binary) << tzif(name, 0, "");
	}

	static void TearDownTestSuite() { std::filesystem::remove_all(zones_); }

	// Points the C library at the row's zone file.
	static void bring_zone_file(Row &row)
	{
		if (row.zone_file == nullptr || (this_libc & windows) != 0)
			return;
		if (row.tz.empty())
			row.tz = (zones_ / row.zone_file).string();
		else
			row.env.push_back("TZDIR=" + zones_.string());
	}

	static std::filesystem::path zones_;
};

std::filesystem::path DateLine::zones_;

TEST_P(DateLine, AtFixedClock)
{
	Row row = GetParam();
	const std::string locale = missing_locale(row);
	if (!locale.empty())
		GTEST_SKIP() << "no locale " << locale << " on this machine: make it with localedef -i "
		             << locale.substr(0, locale.find('.')) << " -f UTF-8 " << locale
		             << " (on Debian, localedef comes with: apt-get install locales)";
	bring_zone_file(row);
	expect_crt_outcome(row);

	Command command{{NOW_FIXED_CLOCK_PROGRAM}, {"TZ=" + row.tz, "NOW_TEST_CLOCK=" + std::to_string(row.reading)}};
	command.argv.insert(command.argv.end(), row.args.begin(), row.args.end());
	command.env.insert(command.env.end(), row.env.begin(), row.env.end());
	Outcome outcome = run(command);

	EXPECT_EQ(outcome.signal, 0);
	EXPECT_EQ(outcome.status, row.status);
	EXPECT_EQ(outcome.out, row.line.empty() ? "" : row.line + line_end);
	EXPECT_EQ(outcome.err, row.diagnostic.empty() ? "" : row.diagnostic + line_end);
}

// Only the rows that hold with this C library.
std::vector<Row> rows_here()
{
	std::vector<Row> here;
	std::copy_if(rows.begin(), rows.end(), std::back_inserter(here), [](const Row &row) { return row.libcs & this_libc; });
	return here;
}

INSTANTIATE_TEST_SUITE_P(Table, DateLine, testing::ValuesIn(rows_here()),
    [](const testing::TestParamInfo<Row> &info) { return std::string(info.param.name); });

// The shipped program reads the real clock once: its line is the one for a
// second between the moments just before and just after it ran.
TEST(RealClock, LineIsForASecondAroundTheRun)
{
	const long long before = static_cast<long long>(std::time(nullptr));
	Outcome outcome = run({{NOW_PROGRAM}, {"TZ=" + eu}});
	const long long after = static_cast<long long>(std::time(nullptr));

	ASSERT_EQ(outcome.status, 0) << outcome.err;
	EXPECT_EQ(outcome.err, "");
	std::vector<std::string> candidates;
	for (long long t = before; t <= after; t++)
		candidates.push_back(render(t, eu, "%a %b %d %H:%M:%S %Z %Y") + line_end);
	EXPECT_NE(std::find(candidates.begin(), candidates.end(), outcome.out), candidates.end())
	    << "got " << outcome.out << "expected one of " << testing::PrintToString(candidates);
}

}  // namespace
