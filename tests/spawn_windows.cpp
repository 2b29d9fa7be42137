/*
 * Runs one command on Windows and gives back what it wrote to standard output and standard error,
 * with its exit code. run() quotes the arguments into one command line, builds the child's
 * environment block, creates two pipes and starts the child on their write ends. A second thread
 * drains standard error while the calling thread drains standard output. The exit code is read
 * once both pipes have ended and the process is gone.
 */
#include "spawn.h"

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <stdexcept>
#include <thread>

#include <windows.h>

const char line_end[] = "\r\n";

void set_runner_tz(const std::string &tz)
{
	_putenv_s("TZ", tz.c_str());
	_tzset();
}

namespace {

void check(BOOL ok, const char *what)
{
	if (!ok)
		throw std::runtime_error(std::string(what) + " failed with error " + std::to_string(GetLastError()));
}

bool is_own_setting(const char *entry)
{
	return _strnicmp(entry, "TZ=", 3) == 0 || _strnicmp(entry, "NOW_TEST_CLOCK=", 15) == 0;
}

// One argument, quoted so that the CRT's parser gives it back unchanged.
void append_quoted(std::string &line, const std::string &arg)
{
	if (!line.empty())
		line += ' ';
	if (!arg.empty() && arg.find_first_of(" \t\n\v\"") == std::string::npos) {
		line += arg;
		return;
	}
	line += '"';
	size_t backslashes = 0;
	for (char c : arg) {
		if (c == '\\') {
			backslashes++;
			continue;
		}
		// The parser takes backslashes as escapes only before a quote: a single one there becomes
		// 2 * 1 + 1 = 3, then the quote, while before any other character the count stays as it
		// is.
		line.append(c == '"' ? 2 * backslashes + 1 : backslashes, '\\');
		backslashes = 0;
		line += c;
	}
	line.append(2 * backslashes, '\\');
	line += '"';
}

void read_all(HANDLE pipe, std::string &sink)
{
	char chunk[4096];
	DWORD n;
	while (ReadFile(pipe, chunk, sizeof chunk, &n, nullptr) && n > 0)
		sink.append(chunk, n);
	CloseHandle(pipe);
}

}  // namespace

Outcome run(const Command &command)
{
	if (command.out != Stdout::capture)
		throw std::invalid_argument("only a captured standard output is supported here");

	std::string cmdline;
	for (const auto &arg : command.argv)
		append_quoted(cmdline, arg);

	std::string block;
	char *inherited = GetEnvironmentStringsA();
	for (const char *e = inherited; *e != '\0'; e += std::strlen(e) + 1)
		if (!is_own_setting(e))
			block.append(e).push_back('\0');
	FreeEnvironmentStringsA(inherited);
	for (const auto &e : command.env)
		block.append(e).push_back('\0');
	// An empty string ends the block, so this NUL follows the last entry's own.
	block.push_back('\0');

	SECURITY_ATTRIBUTES inheritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
	HANDLE out_read, out_write, err_read, err_write;
	check(CreatePipe(&out_read, &out_write, &inheritable, 0), "CreatePipe");
	check(CreatePipe(&err_read, &err_write, &inheritable, 0), "CreatePipe");
	SetHandleInformation(out_read, HANDLE_FLAG_INHERIT, 0);
	SetHandleInformation(err_read, HANDLE_FLAG_INHERIT, 0);

	STARTUPINFOA startup{};
	startup.cb = sizeof startup;
	startup.dwFlags = STARTF_USESTDHANDLES;
	startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
	startup.hStdOutput = out_write;
	startup.hStdError = err_write;
	PROCESS_INFORMATION process{};
	BOOL started = CreateProcessA(command.argv[0].c_str(), cmdline.data(), nullptr, nullptr, TRUE, 0,
	    block.data(), nullptr, &startup, &process);
	// A pipe ends when its last write handle is closed. With these still open, read_all would wait
	// forever.
	CloseHandle(out_write);
	CloseHandle(err_write);
	if (!started) {
		CloseHandle(out_read);
		CloseHandle(err_read);
		check(FALSE, command.argv[0].c_str());
	}

	Outcome outcome;
	// Draining one pipe after the other could hang: the child would block on the full pipe that
	// nobody reads yet.
	std::thread err_reader(read_all, err_read, std::ref(outcome.err));
	read_all(out_read, outcome.out);
	err_reader.join();
	WaitForSingleObject(process.hProcess, INFINITE);
	DWORD code;
	check(GetExitCodeProcess(process.hProcess, &code), "GetExitCodeProcess");
	CloseHandle(process.hThread);
	CloseHandle(process.hProcess);
	outcome.status = static_cast<int>(code);
	return outcome;
}
