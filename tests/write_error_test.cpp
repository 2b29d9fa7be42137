// A line that cannot be written is a failure, reported on standard error.
#include "spawn.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct Case {
	const char *name;
	Stdout out;
	std::string diagnostic;
};

void PrintTo(const Case &c, std::ostream *os) { *os << c.name; }

class WriteError : public testing::TestWithParam<Case> {};

TEST_P(WriteError, IsReported)
{
	const Case &c = GetParam();
	Outcome outcome = run({{NOW_PROGRAM}, {"TZ=UTC0"}, c.out});
	EXPECT_EQ(outcome.signal, 0);
	EXPECT_EQ(outcome.status, 1);
	EXPECT_EQ(outcome.err, c.diagnostic + "\n");
}

INSTANTIATE_TEST_SUITE_P(Stdout, WriteError,
    testing::Values(Case{"full_device", Stdout::dev_full, "now: write error: No space left on device"},
        Case{"closed", Stdout::closed, "now: write error: Bad file descriptor"},
        Case{"broken_pipe", Stdout::broken_pipe, "now: write error: Broken pipe"}),
    [](const testing::TestParamInfo<Case> &info) { return std::string(info.param.name); });

}  // namespace
