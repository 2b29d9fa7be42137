// On a Windows console, what the console holds is the line that the program
// rendered, whatever the console's code page; a file or a pipe gets the
// rendered bytes as they are, in the ANSI code page. The runner needs a
// console of its own (under Wine: a terminal, through script(1)), with ANSI
// and console code pages that differ: NOW_TEST_CODE_PAGES names the two
// that the locale it runs in must give, as "1251 866".
#include "libc.h"
#include "subprocess.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <ctime>
#include <string>
#include <tuple>
#include <utility>

#include <windows.h>

namespace {

std::string to_code_page(UINT code_page, const std::wstring &text)
{
	std::string bytes(text.size() * 4, '\0');
	bytes.resize(WideCharToMultiByte(code_page, 0, text.data(), static_cast<int>(text.size()), bytes.data(),
	    static_cast<int>(bytes.size()), nullptr, nullptr));
	return bytes;
}

bool is_ascii(const std::string &bytes)
{
	return std::none_of(bytes.begin(), bytes.end(), [](char c) { return (c & 0x80) != 0; });
}

std::wstring from_ansi(const std::string &bytes)
{
	std::wstring text(bytes.size(), L'\0');
	text.resize(MultiByteToWideChar(
	    CP_ACP, 0, bytes.data(), static_cast<int>(bytes.size()), text.data(), static_cast<int>(text.size())));
	return text;
}

// A zone whose name lies beyond ASCII, in letters that the ANSI code page
// has and that Latin-1 and the console's code page put elsewhere.
const wchar_t *zone_for(UINT ansi)
{
	switch (ansi) {
	case 1251:
		return L"\u0417\u0418\u041c-3";  // ЗИМ-3
	case 1252:
		return L"\u0160\u0152\u017d-1";  // ŠŒŽ-1
	default:
		return nullptr;
	}
}

const long long reading = 826013222;

// The error that Windows gives a write to a console that may not be
// written to; 0 where no such console could be made or the write went
// through.
DWORD read_only_console_error()
{
	HANDLE buffer = CreateConsoleScreenBuffer(
	    GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, CONSOLE_TEXTMODE_BUFFER, nullptr);
	if (buffer == INVALID_HANDLE_VALUE)
		return 0;
	DWORD n;
	const BOOL written = WriteConsoleW(buffer, L"x", 1, &n, nullptr);
	const DWORD error = GetLastError();
	CloseHandle(buffer);
	return written ? 0 : error;
}

// The runner has a console, and the code pages that NOW_TEST_CODE_PAGES
// names, which differ.
void expect_console_and_code_pages()
{
	if (const char *why = cannot_set_up(Stdout::console))
		FAIL() << why;
	const char *expected = std::getenv("NOW_TEST_CODE_PAGES");
	ASSERT_NE(expected, nullptr) << "NOW_TEST_CODE_PAGES is not set";
	const std::string pages = std::to_string(GetACP()) + " " + std::to_string(GetConsoleOutputCP());
	ASSERT_EQ(pages, expected) << "the ANSI and console code pages here (is the locale generated?)";
	ASSERT_NE(GetACP(), GetConsoleOutputCP());
}

class Console : public testing::TestWithParam<UINT> {
protected:
	void SetUp() override
	{
		ASSERT_NO_FATAL_FAILURE(expect_console_and_code_pages());
		const wchar_t *zone = zone_for(GetACP());
		ASSERT_NE(zone, nullptr) << "no zone name for ANSI code page " << GetACP();
		tz_ = to_code_page(CP_ACP, zone);

		// The runner's own runtime renders the line that the program must.
		set_runner_tz(tz_);
		time_t t = static_cast<time_t>(reading);
		char buffer[1024];
		rendered_.assign(buffer, std::strftime(buffer, sizeof buffer, "%a %b %d %H:%M:%S %Z %Y", std::localtime(&t)));
		// msvcrt keeps the zone name beyond ASCII, in the ANSI code page;
		// the UCRT keeps none of it (Wine's gives CE for the name below).
		if (this_libc == msvcrt)
			ASSERT_FALSE(is_ascii(rendered_)) << "the runtime's zone name is all ASCII: " << rendered_;
		else
			ASSERT_TRUE(is_ascii(rendered_)) << "the UCRT kept a zone name beyond ASCII: " << rendered_;

		console_page_ = GetConsoleOutputCP();
		ASSERT_TRUE(SetConsoleOutputCP(GetParam() != 0 ? GetParam() : console_page_));
	}

	void TearDown() override
	{
		if (console_page_ != 0)
			SetConsoleOutputCP(console_page_);
	}

	Outcome run_on(Stdout out)
	{
		return run({{NOW_FIXED_CLOCK_PROGRAM}, {"TZ=" + tz_, "NOW_TEST_CLOCK=" + std::to_string(reading)}, out});
	}

	std::string tz_;
	std::string rendered_;  // in the ANSI code page
	UINT console_page_ = 0;
};

TEST_P(Console, HoldsTheRenderedLine)
{
	Outcome outcome = run_on(Stdout::console);
	EXPECT_EQ(outcome.status, 0);
	EXPECT_EQ(outcome.err, "");
	EXPECT_EQ(outcome.out, to_code_page(CP_UTF8, from_ansi(rendered_) + L"\r\n"));
}

TEST_P(Console, RedirectedOutputKeepsTheBytes)
{
	Outcome outcome = run_on(Stdout::capture);
	EXPECT_EQ(outcome.status, 0);
	EXPECT_EQ(outcome.err, "");
	EXPECT_EQ(outcome.out, rendered_ + "\r\n");
}

// A console that the program may not write to: the failure is Windows',
// reported in its words, and the console holds nothing.
TEST_P(Console, WriteFailureIsReported)
{
	Outcome outcome = run({{NOW_PROGRAM}, {"TZ=" + tz_}, Stdout::read_only_console});
	EXPECT_EQ(outcome.status, 1);
	EXPECT_EQ(outcome.out, "");

	const DWORD error = read_only_console_error();
	ASSERT_NE(error, 0U);
	char message[512];
	ASSERT_GT(FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, error, 0, message,
	              sizeof message, nullptr),
	    0U);

	const std::string prefix = "now: write error: ";
	ASSERT_EQ(outcome.err.rfind(prefix, 0), 0U) << outcome.err;
	ASSERT_GE(outcome.err.size(), prefix.size() + 3) << outcome.err;
	EXPECT_EQ(outcome.err.find('\n'), outcome.err.size() - 1) << outcome.err;
	EXPECT_EQ(outcome.err.substr(outcome.err.size() - 2), "\r\n");
	// Windows' own text for the error, without its closing stop.
	const std::string reason = outcome.err.substr(prefix.size(), outcome.err.size() - prefix.size() - 2);
	EXPECT_EQ(std::string(message).rfind(reason, 0), 0U) << "reason: " << reason << "\nWindows: " << message;
}

// A diagnostic on a console reads right too: here Windows' reason for a
// failed write (in the language of Windows: "Неверный дескриптор",
// "Ungültiges Handle"), written to a console for standard error, which must
// hold it as Windows gives it.
TEST_P(Console, DiagnosticOnAConsoleReadsRight)
{
	Command command{{NOW_PROGRAM}, {"TZ=" + tz_}, Stdout::read_only_console};
	command.err_console = true;
	Outcome outcome = run(command);
	EXPECT_EQ(outcome.status, 1);

	const DWORD error = read_only_console_error();
	ASSERT_NE(error, 0U);
	wchar_t message[512];
	DWORD length = FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS |
	    FORMAT_MESSAGE_MAX_WIDTH_MASK, nullptr, error, 0, message, 512, nullptr);
	while (length > 0 && std::wcschr(L" .\r\n", message[length - 1]) != nullptr)
		length--;
	ASSERT_GT(length, 0U);
	const std::string reason = to_code_page(CP_UTF8, std::wstring(message, length));
	EXPECT_EQ(outcome.err, "now: write error: " + reason + "\r\n");
}

// The console's code page as the locale sets it, and UTF-8 (chcp 65001).
INSTANTIATE_TEST_SUITE_P(CodePage, Console, testing::Values(0U, static_cast<UINT>(CP_UTF8)),
    [](const testing::TestParamInfo<UINT> &info) { return info.param == 0 ? "console" : "utf8"; });

// With TZ unset the runtime takes the zone from the Windows settings, and
// its name in the ANSI code page, which may not hold it. These tests set the
// zone's names in the registry, so they run only where what they write to
// the Wine prefix stays in a layer of their own (NOW_TEST_WINE_LAYER). There
// Windows then names the zone so to the processes it starts (a process keeps
// the names it first read): Wine takes them from the zone's Std and Dlt
// values where it finds no MUI_Std and MUI_Dlt.
struct ZoneCase {
	const char *name;
	const wchar_t *zone;
};

void PrintTo(const ZoneCase &c, std::ostream *os) { *os << c.name; }

void set_zone_names(const std::wstring &standard, const std::wstring &daylight)
{
	DYNAMIC_TIME_ZONE_INFORMATION dynamic;
	ASSERT_NE(GetDynamicTimeZoneInformation(&dynamic), TIME_ZONE_ID_INVALID);
	const std::wstring path =
	    std::wstring(L"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\Time Zones\\") + dynamic.TimeZoneKeyName;
	// Both views of the registry: a 32-bit program's and a 64-bit one's.
	for (REGSAM view : {KEY_WOW64_64KEY, KEY_WOW64_32KEY}) {
		HKEY key;
		ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_SET_VALUE | view, &key), ERROR_SUCCESS)
		    << "no registry key for the zone";
		for (const auto &[value, name] : {std::pair{L"Std", &standard}, std::pair{L"Dlt", &daylight}}) {
			const DWORD size = static_cast<DWORD>((name->size() + 1) * sizeof(wchar_t));
			EXPECT_EQ(RegSetValueExW(key, value, 0, REG_SZ, reinterpret_cast<const BYTE *>(name->c_str()), size),
			    ERROR_SUCCESS);
		}
		RegDeleteValueW(key, L"MUI_Std");
		RegDeleteValueW(key, L"MUI_Dlt");
		RegCloseKey(key);
	}
}

// The standard name is the case's, the daylight one differs from it.
class ZoneName : public testing::TestWithParam<std::tuple<ZoneCase, long long>> {
protected:
	void SetUp() override
	{
		if (std::getenv("NOW_TEST_WINE_LAYER") == nullptr)
			GTEST_SKIP() << "changes the zone's names: only in a Wine layer of its own";
		ASSERT_NO_FATAL_FAILURE(expect_console_and_code_pages());
		ASSERT_NO_FATAL_FAILURE(set_zone_names(standard_, daylight_));
	}

	const std::wstring standard_ = std::get<0>(GetParam()).zone;
	const std::wstring daylight_ = L"D " + standard_;
};

// At a reading in standard time and one in daylight saving time: the
// tests run in a zone that keeps it (tests/in-zone gives Wine Berlin's).
TEST_P(ZoneName, ConsoleHoldsWindowsNameAndAPipeTheRuntimes)
{
	const long long at = std::get<1>(GetParam());
	const Command command{{NOW_FIXED_CLOCK_PROGRAM}, {"NOW_TEST_CLOCK=" + std::to_string(at)}};
	Command on_console = command;
	on_console.out = Stdout::console;
	Outcome console = run(on_console);
	Outcome pipe = run(command);
	// TZ set but empty is as TZ unset.
	Command empty_tz = on_console;
	empty_tz.env.push_back("TZ=");
	Outcome console_empty_tz = run(empty_tz);

	// The rest of the line is the runtime's, under the same zone.
	set_runner_tz("");
	const time_t t = static_cast<time_t>(at);
	char buffer[64];
	const std::string head(buffer, std::strftime(buffer, sizeof buffer, "%a %b %d %H:%M:%S ", std::localtime(&t)));
	const std::string year(buffer, std::strftime(buffer, sizeof buffer, " %Y\r\n", std::localtime(&t)));
	const bool summer = at != reading;
	ASSERT_EQ(std::localtime(&t)->tm_isdst > 0, summer) << "the zone here keeps no daylight saving time";
	const std::wstring zone = summer ? daylight_ : standard_;

	EXPECT_EQ(console.status, 0);
	EXPECT_EQ(console.err, "");
	EXPECT_EQ(console.out, to_code_page(CP_UTF8, from_ansi(head) + zone + from_ansi(year)));
	EXPECT_EQ(console_empty_tz.status, 0);
	EXPECT_EQ(console_empty_tz.out, console.out);

	// A pipe gets the runtime's bytes. msvcrt's: the name where the ANSI
	// code page holds it; where it does not, not the name (it leaves the
	// field empty, or puts question marks in place of what it lacks). The UCRT's: the
	// name where it is ASCII, else ASCII that is not the name, even where
	// the ANSI code page holds it.
	EXPECT_EQ(pipe.status, 0);
	EXPECT_EQ(pipe.err, "");
	ASSERT_GE(pipe.out.size(), head.size() + year.size()) << pipe.out;
	EXPECT_EQ(pipe.out.substr(0, head.size()), head);
	EXPECT_EQ(pipe.out.substr(pipe.out.size() - year.size()), year);
	const std::string field = pipe.out.substr(head.size(), pipe.out.size() - head.size() - year.size());
	BOOL lossy = FALSE;
	const int n = WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, zone.c_str(), -1, nullptr, 0, nullptr, &lossy);
	ASSERT_GT(n, 0);
	const bool ascii_name = std::all_of(zone.begin(), zone.end(), [](wchar_t c) { return c < 0x80; });
	if (this_libc == ucrt && !ascii_name) {
		EXPECT_TRUE(is_ascii(field)) << field;
		if (!lossy)
			EXPECT_NE(field, to_code_page(CP_ACP, zone));
	} else if (!lossy) {
		EXPECT_EQ(field, to_code_page(CP_ACP, zone));
	} else {
		std::string marked(static_cast<size_t>(n), '\0');
		marked.resize(WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, zone.c_str(), -1, marked.data(), n, "?",
		    nullptr) - 1);
		EXPECT_TRUE(field.empty() || field == marked) << field;
	}
}

INSTANTIATE_TEST_SUITE_P(Names, ZoneName,
    testing::Combine(testing::Values(ZoneCase{"georgian", L"\u10e1\u10d0\u10e5\u10d0\u10e0\u10d7\u10d5\u10d4\u10da\u10dd\u10e1 "
                                          L"\u10d3\u10e0\u10dd"},      // საქართველოს დრო
        ZoneCase{"cyrillic", L"\u0413\u0440\u0438\u043d\u0432\u0438\u0447, \u0437\u0438\u043c\u0430"},  // Гринвич, зима
        ZoneCase{"ascii", L"Test Standard Time"}),
        testing::Values(reading, 1625400000LL)),
    [](const testing::TestParamInfo<std::tuple<ZoneCase, long long>> &info) {
	    return std::string(std::get<0>(info.param).name) + (std::get<1>(info.param) == reading ? "_winter" : "_summer");
    });

}  // namespace

// Wine makes a console of the terminal that a program starts on, through a
// console host that it starts first. Where that start fails, as Wine's
// process starts do now and then under load, the program runs without a
// console and without the terminal's handles, and shows nothing: the
// runner then ends at once with EX_TEMPFAIL, which the emulator takes again.
int main(int argc, char **argv)
{
	if (GetStdHandle(STD_OUTPUT_HANDLE) == nullptr && cannot_set_up(Stdout::console) != nullptr) {
		std::fprintf(stderr, "now_console_tests: Wine started it on the terminal without its console\n");
		return 75;
	}
	testing::InitGoogleTest(&argc, argv);
	return RUN_ALL_TESTS();
}
