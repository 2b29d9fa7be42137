/*
 * Runs one command on POSIX with standard output set up in the way the command asks for, and
 * collects its output and how it ended. run() prepares the environment, arguments, descriptors,
 * signal actions and file-size limit before posix_spawn, since the child takes all of them at its
 * start. It then undoes the lowered limit and closes its write ends, so that drain() can see the
 * pipes end. drain() reads both pipes against one deadline; if that passes, run() kills the child,
 * and in either case it reaps it with waitpid.
 */
#include "subprocess.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <stdexcept>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

const char line_end[] = "\n";

void set_runner_tz(const std::string &tz)
{
	setenv("TZ", tz.c_str(), 1);
	tzset();
}

namespace {

void check(int result, const char *what)
{
	// For calls that return the error number itself, such as the posix_spawn family; check_errno
	// is for those that return -1 and set errno.
	if (result != 0)
		throw std::runtime_error(std::string(what) + ": " + std::strerror(result));
}

void check_errno(int result, const char *what)
{
	if (result == -1)
		check(errno, what);
}

// The locale too: the user's would override a row's (LC_ALL over LANG).
bool is_own_setting(const char *entry)
{
	// The "=" keeps longer names that merely begin alike, such as TZDIR, in the child's
	// environment. "LC_" has none, so that it matches LC_ALL, LC_TIME and the other categories.
	return std::strncmp(entry, "TZ=", 3) == 0 || std::strncmp(entry, "NOW_TEST_CLOCK=", 15) == 0 ||
	       std::strncmp(entry, "LANG=", 5) == 0 || std::strncmp(entry, "LANGUAGE=", 9) == 0 ||
	       std::strncmp(entry, "LC_", 3) == 0;
}

// Reads both pipes to their ends, whichever the child fills first, until
// the deadline; false if it passed first.
bool drain(int out_fd, std::string &out, int err_fd, std::string &err, const timespec &deadline)
{
	pollfd fds[2] = {{out_fd, POLLIN, 0}, {err_fd, POLLIN, 0}};
	std::string *sinks[2] = {&out, &err};
	// A negative descriptor means that there is no pipe: it isn't counted, and poll skips it.
	int open_count = (out_fd >= 0) + (err_fd >= 0);
	while (open_count > 0) {
		timespec now;
		clock_gettime(CLOCK_MONOTONIC, &now);
		// The nanosecond part may be negative and still adds up: from 38.9 s to a deadline of 40.1
		// s it is 2000 - 800 = 1200 ms.
		const long long left_ms =
		    (deadline.tv_sec - now.tv_sec) * 1000LL + (deadline.tv_nsec - now.tv_nsec) / 1000000;
		// A poll that times out leaves both revents at 0, so the loop comes back here. Both ways
		// out of the loop leave the descriptors closed; the caller must not close them again.
		if (left_ms <= 0) {
			for (pollfd &fd : fds)
				if (fd.fd >= 0)
					close(fd.fd);
			return false;
		}
		if (poll(fds, 2, static_cast<int>(left_ms)) == -1) {
			if (errno == EINTR)
				continue;
			check(errno, "poll");
		}
		for (int i = 0; i < 2; i++) {
			// A hang-up or an error sets revents too, without POLLIN; the read below then reports
			// the end or the failure.
			if (fds[i].fd < 0 || fds[i].revents == 0)
				continue;
			char chunk[4096];
			ssize_t n = read(fds[i].fd, chunk, sizeof chunk);
			if (n > 0) {
				sinks[i]->append(chunk, static_cast<size_t>(n));
			} else if (n == 0 || errno != EINTR) {
				close(fds[i].fd);
				fds[i].fd = -1;
				open_count--;
			}
		}
	}
	return true;
}

std::string read_file(int fd)
{
	std::string content;
	char chunk[4096];
	ssize_t n;
	// The child wrote through a duplicate of this descriptor, which shares its file offset. pread
	// with its own offset starts at the first byte all the same.
	while ((n = pread(fd, chunk, sizeof chunk, static_cast<off_t>(content.size()))) > 0)
		content.append(chunk, static_cast<size_t>(n));
	return content;
}

}  // namespace

// A console is a Windows matter: a terminal gets the bytes that a pipe gets.
bool platform_has(Stdout out) { return out != Stdout::console && out != Stdout::read_only_console; }

const char *cannot_set_up(Stdout) { return nullptr; }

Outcome run(const Command &command)
{
	if (!platform_has(command.out) || command.err_console)
		throw std::invalid_argument("no such standard output on this platform");
	// A broken pipe and a file that may not grow must reach the child as
	// EPIPE and EFBIG, not as signals; other runs get the default actions back.
	static const bool signals_ignored =
	    std::signal(SIGPIPE, SIG_IGN) != SIG_ERR && std::signal(SIGXFSZ, SIG_IGN) != SIG_ERR;
	(void)signals_ignored;

	std::vector<std::string> env_strings;
	for (char **e = environ; *e != nullptr; e++)
		if (!is_own_setting(*e))
			env_strings.emplace_back(*e);
	env_strings.insert(env_strings.end(), command.env.begin(), command.env.end());
	// These pointers lead into env_strings, which must not change until the child has been
	// spawned. The same holds for argv and argv_strings.
	std::vector<char *> envp;
	for (auto &s : env_strings)
		envp.push_back(s.data());
	envp.push_back(nullptr);
	// The program's own emulator, where it needs one: the list of words
	// that the build gives, as "qemu-arm-static", "-L", "/usr/arm-linux-gnueabihf".
	std::vector<std::string> argv_strings = {NOW_EMULATOR};
	argv_strings.insert(argv_strings.end(), command.argv.begin(), command.argv.end());
	std::vector<char *> argv;
	for (auto &s : argv_strings)
		argv.push_back(s.data());
	argv.push_back(nullptr);

	int out_pipe[2] = {-1, -1};
	int err_pipe[2];
	// O_CLOEXEC keeps the runner's own ends out of the child; the copies that adddup2 makes as 1
	// and 2 don't carry the flag.
	check_errno(pipe2(err_pipe, O_CLOEXEC), "pipe");
	if (command.out == Stdout::capture || command.out == Stdout::broken_pipe)
		check_errno(pipe2(out_pipe, O_CLOEXEC), "pipe");
	if (command.out == Stdout::broken_pipe) {
		// The only reader goes before the child starts, so even its first write finds the pipe
		// broken.
		close(out_pipe[0]);
		out_pipe[0] = -1;
	}
	int file = -1;
	if (command.out == Stdout::full_file) {
		char path[] = "/tmp/now-full-file-XXXXXX";
		check_errno(file = mkostemp(path, O_CLOEXEC), "mkostemp");
		// The file has no name from here on and vanishes with its last descriptor, however the run
		// ends.
		unlink(path);
	}

	posix_spawn_file_actions_t actions;
	check(posix_spawn_file_actions_init(&actions), "posix_spawn_file_actions_init");
	switch (command.out) {
	case Stdout::capture:
	case Stdout::broken_pipe:
		check(posix_spawn_file_actions_adddup2(&actions, out_pipe[1], 1), "adddup2");
		break;
	case Stdout::closed:
		check(posix_spawn_file_actions_addclose(&actions, 1), "addclose");
		break;
	case Stdout::dev_full:
		check(posix_spawn_file_actions_addopen(&actions, 1, "/dev/full", O_WRONLY, 0), "addopen");
		break;
	case Stdout::full_file:
		check(posix_spawn_file_actions_adddup2(&actions, file, 1), "adddup2");
		break;
	case Stdout::console:
	case Stdout::read_only_console:
		break;  // refused above
	}
	check(posix_spawn_file_actions_adddup2(&actions, err_pipe[1], 2), "adddup2");

	posix_spawnattr_t attr;
	check(posix_spawnattr_init(&attr), "posix_spawnattr_init");
	sigset_t defaults;
	sigemptyset(&defaults);
	// An ignored signal stays ignored across exec, and a signal in this set is put back to its
	// default. So the one that the run is about is left out.
	if (command.out != Stdout::broken_pipe)
		sigaddset(&defaults, SIGPIPE);
	if (command.out != Stdout::full_file)
		sigaddset(&defaults, SIGXFSZ);
	check(posix_spawnattr_setsigdefault(&attr, &defaults), "setsigdefault");
	check(posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF), "setflags");

	// The child takes the runner's file-size limit; the runner writes no
	// file while it is lowered.
	rlimit file_size;
	check_errno(getrlimit(RLIMIT_FSIZE, &file_size), "getrlimit");
	if (command.out == Stdout::full_file) {
		// Only the soft limit drops to 0. Keeping the hard limit lets the runner raise the soft
		// one again without privileges.
		rlimit none = {0, file_size.rlim_max};
		check_errno(setrlimit(RLIMIT_FSIZE, &none), "setrlimit");
	}
	pid_t pid;
	timespec deadline;
	clock_gettime(CLOCK_MONOTONIC, &deadline);
	deadline.tv_sec += run_limit_seconds;
	int spawned = posix_spawn(&pid, argv[0], &actions, &attr, argv.data(), envp.data());
	if (command.out == Stdout::full_file)
		check_errno(setrlimit(RLIMIT_FSIZE, &file_size), "setrlimit");
	posix_spawn_file_actions_destroy(&actions);
	posix_spawnattr_destroy(&attr);
	// While the runner holds a write end, drain() would not see that pipe end even after the child
	// has exited.
	if (out_pipe[1] >= 0)
		close(out_pipe[1]);
	close(err_pipe[1]);
	if (spawned != 0) {
		if (out_pipe[0] >= 0)
			close(out_pipe[0]);
		close(err_pipe[0]);
		if (file >= 0)
			close(file);
		check(spawned, argv[0]);
	}

	Outcome outcome;
	if (!drain(out_pipe[0], outcome.out, err_pipe[0], outcome.err, deadline)) {
		// SIGKILL can't be caught or ignored, so the waitpid below comes to an end and leaves no
		// zombie.
		kill(pid, SIGKILL);
		outcome.timed_out = true;
	}
	if (file >= 0) {
		// With a file there is no output pipe, so drain() has left outcome.out empty.
		outcome.out = read_file(file);
		close(file);
	}
	int wstatus;
	while (waitpid(pid, &wstatus, 0) == -1)
		if (errno != EINTR)
			check(errno, "waitpid");
	if (WIFEXITED(wstatus))
		outcome.status = WEXITSTATUS(wstatus);
	else if (WIFSIGNALED(wstatus))
		outcome.signal = WTERMSIG(wstatus);
	return outcome;
}
