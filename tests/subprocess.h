// Starts the program under test as a child process and collects what it did.
#pragma once

#include <string>
#include <vector>

// Where the child's standard output goes.
enum class Stdout {
	capture,      // a pipe that the runner reads
	closed,       // no standard output at all
	dev_full,     // a device that takes no byte
	broken_pipe,  // a pipe whose reader has gone
	full_file,    // a regular file that may not grow
	// Windows: a screen buffer of the runner's console, read back as the
	// console holds it (in UTF-8), or one that the child may not write to.
	console,
	read_only_console,
};

// Whether this platform has that kind of standard output at all.
bool platform_has(Stdout out);
// Why this machine lacks what the runner needs to give a child that
// standard output, and how to get it; nullptr where it has it.
const char *cannot_set_up(Stdout out);

struct Command {
	std::vector<std::string> argv;  // argv[0] is the program's path
	std::vector<std::string> env;   // NAME=value pairs added to the child's environment
	Stdout out = Stdout::capture;
	// Windows: standard error to a screen buffer of the runner's console,
	// read back as the console holds it (in UTF-8); else a pipe.
	bool err_console = false;
};

struct Outcome {
	std::string out;  // what reached standard output's target, where it can be read back
	std::string err;
	int status = -1;  // exit status; -1 when a signal ended the child
	int signal = 0;
	bool timed_out = false;  // the child ran too long and was killed
};

// The child inherits the runner's environment without TZ and NOW_TEST_CLOCK
// (on POSIX, without the locale's settings either: under Wine they set the
// code pages that the runner shares with the child), so that only the
// command's own settings reach it. A child that runs for
// longer than run_limit_seconds is killed.
Outcome run(const Command &command);
constexpr int run_limit_seconds = 30;

// The platform's end of a line on a text-mode stream.
extern const char line_end[];

// Sets TZ for the runner's own local-time conversions.
void set_runner_tz(const std::string &tz);
