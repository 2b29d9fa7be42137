// The one outside input is TZ. Whatever it holds, a run either prints one
// well-formed line, exits 0 and keeps standard error empty, or prints
// nothing, exits 1 and writes one diagnostic line: never a signal, never a
// cut-off line.
#include "libc.h"
#include "subprocess.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <regex>
#include <string>
#include <vector>

namespace {

using Random = std::mt19937_64;

size_t pick(Random &random, size_t n) { return std::uniform_int_distribution<size_t>(0, n - 1)(random); }

long long between(Random &random, long long low, long long high)
{
	return std::uniform_int_distribution<long long>(low, high)(random);
}

template <size_t N> const char *one_of(Random &random, const char *const (&choices)[N])
{
	return choices[pick(random, N)];
}

std::string random_bytes(Random &random, size_t length)
{
	std::string s;
	while (s.size() < length)
		s += static_cast<char>(between(random, 1, 255));  // an environment string holds no NUL
	return s;
}

std::string letters(Random &random, size_t length)
{
	std::string s;
	while (s.size() < length)
		s += static_cast<char>('A' + pick(random, 26));
	return s;
}

// Offsets at and past what a rule allows: hours up to 24 (or 167), minutes and
// seconds up to 59.
std::string offset(Random &random)
{
	const char *const signs[] = {"", "+", "-"};
	std::string s = one_of(random, signs);
	const long long hours[] = {0, 1, 12, 23, 24, 25, 99, 166, 167, 168, 1000, 2147483647, 99999999999};
	s += std::to_string(hours[pick(random, std::size(hours))]);
	for (int part = 0; part < 2 && pick(random, 2) == 0; part++)
		s += ":" + std::to_string(between(random, 0, 99));
	return s;
}

// A daylight-saving rule date, sometimes out of its range.
std::string rule_date(Random &random)
{
	std::string s;
	switch (pick(random, 3)) {
	case 0:
		s = "M" + std::to_string(between(random, 0, 13)) + "." + std::to_string(between(random, 0, 6)) + "." +
		    std::to_string(between(random, 0, 7));
		break;
	case 1:
		s = "J" + std::to_string(between(random, 0, 367));
		break;
	default:
		s = std::to_string(between(random, -1, 367));
	}
	if (pick(random, 2) == 0)
		s += "/" + std::to_string(between(random, -200, 200)) + (pick(random, 2) ? ":30" : "");
	return s;
}

class TzSweep : public testing::Test {
protected:
	void SetUp() override
	{
		const auto dir = std::filesystem::temp_directory_path() / ("now-tz-sweep-" + std::to_string(std::random_device()()));
		ASSERT_TRUE(std::filesystem::create_directory(dir)) << dir;
		dir_ = dir.string();
		// Files that are no zone files: random bytes, and a zone file's
		// magic over a header that claims more than the file holds.
		std::ofstream(dir_ + "/noise", std::ios::binary) << random_bytes(random_, 4096);
		std::ofstream(dir_ + "/lying-header", std::ios::binary) << header_claiming("\0\0\x03\xe8");
		std::ofstream(dir_ + "/overflowing-header", std::ios::binary) << header_claiming("\x7f\xff\xff\xff");
		std::ofstream(dir_ + "/empty", std::ios::binary);
	}

	void TearDown() override { std::filesystem::remove_all(dir_); }

	std::string header_claiming(const char (&count)[5])
	{
		std::string header = "TZif2" + std::string(15, '\0');
		for (int i = 0; i < 6; i++)
			header.append(count, 4);
		return header + random_bytes(random_, 64);
	}

	std::string generate()
	{
		Random &r = random_;
		switch (pick(r, 8)) {
		case 0:
			return random_bytes(r, 1 + pick(r, 64));
		case 1:
			return "<" + letters(r, 1 + pick(r, 65536)) + ">" + offset(r);
		case 2:
			return letters(r, 1 + pick(r, 65536)) + offset(r);
		case 3: {
			const char *const odd[] = {"", "<", ">", "<>", "<<>>", "<+->", "<A", "A>", "<a-b+c>", "<\xff>"};
			return std::string(one_of(r, odd)) + offset(r) + (pick(r, 2) ? "DST" : "");
		}
		case 4:
			return "STD" + offset(r) + "DST" + (pick(r, 2) ? offset(r) : "") + "," + rule_date(r) + "," +
			       rule_date(r);
		case 5: {
			const char *const paths[] = {"/", "/etc", "/dev/zero", "/dev/null", "/nonexistent/zone",
			    "/etc/passwd", "/proc/self/status", "../../../../etc/passwd", "Europe/../../../etc/passwd",
			    "UTC/", "Europe/Paris/x"};
			return std::string(pick(r, 2) ? ":" : "") + one_of(r, paths);
		}
		case 6:
			return std::string(pick(r, 2) ? ":" : "") + dir_ + files_[pick(r, files_.size())];
		default: {
			// A valid rule with one byte changed.
			std::string tz = "CET-1CEST,M3.5.0,M10.5.0/3";
			tz[pick(r, tz.size())] = static_cast<char>(between(r, 1, 255));
			return tz;
		}
		}
	}

	// NOW_SWEEP_KEY replays a reported sweep.
	const unsigned long key_ =
	    std::getenv("NOW_SWEEP_KEY") != nullptr ? std::strtoul(std::getenv("NOW_SWEEP_KEY"), nullptr, 10) : 20261218;
	Random random_{key_};
	std::string dir_;
	// The folder itself, files in it, and one that is not there. musl 1.2.3
	// trusts a zone file's header and reads past the end of the file (a
	// SIGBUS or SIGSEGV, depending on what is mapped beyond it): a fault of
	// that C library, so the lying headers are left out there.
	const std::vector<const char *> files_ = [] {
		std::vector<const char *> files = {"", "/noise", "/empty", "/missing"};
		if (this_libc != musl)
			files.insert(files.end(), {"/lying-header", "/overflowing-header"});
		return files;
	}();
};

TEST_F(TzSweep, EveryRunEndsCleanly)
{
	const std::string end = line_end;
	const std::regex well_formed(
	    "(Sun|Mon|Tue|Wed|Thu|Fri|Sat) (Jan|Feb|Mar|Apr|May|Jun|Jul|Aug|Sep|Oct|Nov|Dec) "
	    "(0[1-9]|[12][0-9]|3[01]) ([01][0-9]|2[0-3]):[0-5][0-9]:[0-5][0-9] [^\n]* [0-9]{4}" + end);
	const std::regex diagnostic("now: [^\n]+" + end);
	// A start under an emulator costs some 20 (qemu) to 80 (Wine) times a
	// native one: 300 values there, 3000 natively.
	const int runs = NOW_TEST_EMULATED ? 300 : 3000;
	int lines = 0, diagnostics = 0, bad = 0;
	for (int i = 0; i < runs && bad < 10; i++) {
		const std::string tz = generate();
		Outcome o = run({{NOW_PROGRAM}, {"TZ=" + tz}});
		const bool line = !o.timed_out && o.signal == 0 && o.status == 0 && o.err.empty() &&
		                  o.out.size() <= 1023 + end.size() && std::regex_match(o.out, well_formed);
		const bool failed = !o.timed_out && o.signal == 0 && o.status == 1 && o.out.empty() &&
		                    std::regex_match(o.err, diagnostic);
		lines += line;
		diagnostics += failed;
		if (!line && !failed) {
			bad++;
			ADD_FAILURE() << "TZ of " << tz.size() << " bytes " << testing::PrintToString(tz.substr(0, 200))
			              << ": " << (o.timed_out ? "timed out, " : "") << "signal " << o.signal << ", status " << o.status << ", stdout "
			              << testing::PrintToString(o.out.substr(0, 200)) << ", stderr "
			              << testing::PrintToString(o.err.substr(0, 200));
		}
	}
	std::printf("TZ sweep (NOW_SWEEP_KEY=%lu): %d runs printed a line, %d a diagnostic, %d neither\n", key_, lines,
	    diagnostics, bad);
	// Both ends reached: a program that always fails, or never does, is no
	// program that handles what TZ can hold. musl takes any TZ for some
	// zone, and shortens a long name: there, nothing fails.
	EXPECT_GT(lines, 0);
	if (this_libc != musl)
		EXPECT_GT(diagnostics, 0);
}

}  // namespace
