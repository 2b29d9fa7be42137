// A line that cannot be written is a failure, reported on standard error,
// and nothing of it reaches standard output's target.
#include "libc.h"
#include "subprocess.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <string>
#include <vector>

namespace {

struct Case {
	const char *name;
	Stdout out;
	const char *reason;  // the C library's text on glibc and musl
};

void PrintTo(const Case &c, std::ostream *os) { *os << c.name; }

class WriteError : public testing::TestWithParam<Case> {};

TEST_P(WriteError, IsReported)
{
	const Case &c = GetParam();
	if (const char *why = cannot_set_up(c.out))
		GTEST_SKIP() << why;
	Outcome outcome = run({{NOW_PROGRAM}, {"TZ=UTC0"}, c.out});
	EXPECT_FALSE(outcome.timed_out);
	EXPECT_EQ(outcome.signal, 0);
	EXPECT_EQ(outcome.status, 1);
	// Only a file keeps what reached it, to be read back: nothing may.
	if (c.out == Stdout::full_file)
		EXPECT_EQ(outcome.out, "");
	const std::string prefix = "now: write error: ";
	if (this_libc & posix) {
		EXPECT_EQ(outcome.err, prefix + c.reason + line_end);
		return;
	}
	// The Windows runtime's texts are its own: one line, with a reason
	// that is neither empty nor a success.
	ASSERT_EQ(outcome.err.rfind(prefix, 0), 0U) << outcome.err;
	const std::string reason = outcome.err.substr(prefix.size());
	EXPECT_EQ(reason.find('\n'), reason.size() - 1) << outcome.err;
	EXPECT_GT(reason.size(), std::string(line_end).size()) << outcome.err;
	for (const char *success : {"Success", "No error"})
		EXPECT_EQ(reason.find(success), std::string::npos) << outcome.err;
}

// Only the kinds of standard output that this platform has.
std::vector<Case> cases()
{
	const std::vector<Case> all = {Case{"full_device", Stdout::dev_full, "No space left on device"},
	    Case{"full_file", Stdout::full_file, "File too large"}, Case{"closed", Stdout::closed, "Bad file descriptor"},
	    Case{"broken_pipe", Stdout::broken_pipe, "Broken pipe"}};
	std::vector<Case> here;
	std::copy_if(all.begin(), all.end(), std::back_inserter(here), [](const Case &c) { return platform_has(c.out); });
	return here;
}

INSTANTIATE_TEST_SUITE_P(Stdout, WriteError, testing::ValuesIn(cases()),
    [](const testing::TestParamInfo<Case> &info) { return std::string(info.param.name); });

}  // namespace
