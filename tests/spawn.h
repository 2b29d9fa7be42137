// Starts the program under test as a child process and collects what it did.
#pragma once

#include <string>
#include <vector>

// Where the child's standard output goes.
enum class Stdout { capture, closed, dev_full, broken_pipe };

struct Command {
	std::vector<std::string> argv;  // argv[0] is the program's path
	std::vector<std::string> env;   // NAME=value pairs added to the child's environment
	Stdout out = Stdout::capture;
};

struct Outcome {
	std::string out;
	std::string err;
	int status = -1;  // exit status; -1 when a signal ended the child
	int signal = 0;
};

// The child inherits the runner's environment without TZ and NOW_TEST_CLOCK,
// so that only the command's own settings reach it.
Outcome run(const Command &command);

// The platform's end of a line on a text-mode stream.
extern const char line_end[];

// Sets TZ for the runner's own local-time conversions.
void set_runner_tz(const std::string &tz);
