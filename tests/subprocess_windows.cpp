/*
 * Runs one command on Windows with its output on pipes, a full device, console screen buffers or
 * no handle at all, and collects what can be read back. run() first asks platform_has() and
 * cannot_set_up() and throws if the wanted output can't be had. It then opens the targets as
 * inheritable handles, starts the child and closes its own copies of the write ends. Threads drain
 * the pipes while the calling thread waits for the process under the time limit. Screen buffers
 * stay open in the runner and are read by screen_text() after the child has ended.
 */
#include "subprocess.h"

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
	// Names of environment variables ignore case on Windows, hence the comparison without it.
	return _strnicmp(entry, "TZ=", 3) == 0 || _strnicmp(entry, "NOW_TEST_CLOCK=", 15) == 0;
}

// One argument, quoted so that the CRT's parser gives it back unchanged.
void append_quoted(std::string &line, const std::string &arg)
{
	if (!line.empty())
		line += ' ';
	// An empty argument must get its quotes, or it would vanish from the command line and shift
	// those after it.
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
		// For x\"y one backslash is pending at the quote, so 2 * 1 + 1 = 3 are written before it:
		// one pair for the backslash and one to escape the quote. In C:\my dir the single
		// backslash stays single.
		line.append(c == '"' ? 2 * backslashes + 1 : backslashes, '\\');
		backslashes = 0;
		line += c;
	}
	// The closing quote comes next, so trailing backslashes are doubled; an odd number would
	// escape it.
	line.append(2 * backslashes, '\\');
	line += '"';
}

void read_all(HANDLE pipe, std::string &sink)
{
	char chunk[4096];
	DWORD n;
	// Once the last write handle is closed and the pipe is empty, ReadFile fails, which is the
	// normal end here.
	while (ReadFile(pipe, chunk, sizeof chunk, &n, nullptr) && n > 0)
		sink.append(chunk, n);
	CloseHandle(pipe);
}

// Windows has no full device; Wine shows Linux's as a file of the drive
// that maps /.
HANDLE open_full_device(SECURITY_ATTRIBUTES *security)
{
	return CreateFileA("Z:\\dev\\full", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, security,
	    OPEN_EXISTING, 0, nullptr);
}

// A screen buffer of the runner's console, wide enough that no line of the
// program's wraps.
HANDLE new_screen_buffer(DWORD access, SECURITY_ATTRIBUTES *security)
{
	HANDLE buffer = CreateConsoleScreenBuffer(
	    access, FILE_SHARE_READ | FILE_SHARE_WRITE, security, CONSOLE_TEXTMODE_BUFFER, nullptr);
	// Resizing needs write access, so a read-only buffer keeps the size it was created with.
	if (buffer != INVALID_HANDLE_VALUE && (access & GENERIC_WRITE) != 0)
		SetConsoleScreenBufferSize(buffer, COORD{2048, 16});
	return buffer;
}

// What a screen buffer holds up to its cursor, in UTF-8: each row before the
// cursor's without its trailing blanks and with CR LF, as the text that
// wrote it would have it, then the cursor's row up to the cursor.
std::string screen_text(HANDLE buffer)
{
	CONSOLE_SCREEN_BUFFER_INFO info;
	check(GetConsoleScreenBufferInfo(buffer, &info), "GetConsoleScreenBufferInfo");
	std::wstring text;
	std::wstring row(info.dwSize.X, L' ');
	for (SHORT y = 0; y <= info.dwCursorPosition.Y; y++) {
		DWORD n;
		check(ReadConsoleOutputCharacterW(buffer, row.data(), info.dwSize.X, COORD{0, y}, &n),
		    "ReadConsoleOutputCharacterW");
		if (y < info.dwCursorPosition.Y) {
			// In a blank row find_last_not_of returns npos, and npos + 1 wraps to 0: the row adds
			// just its CR LF.
			text += row.substr(0, row.find_last_not_of(L' ') + 1) + L"\r\n";
		} else {
			text += row.substr(0, info.dwCursorPosition.X);
		}
	}
	// One UTF-16 unit takes at most three bytes in UTF-8 (a surrogate pair takes four for two
	// units), so the buffer is large enough, and resize cuts it to what was written.
	std::string utf8(text.size() * 3, '\0');
	utf8.resize(WideCharToMultiByte(
	    CP_UTF8, 0, text.data(), static_cast<int>(text.size()), utf8.data(), static_cast<int>(utf8.size()), nullptr, nullptr));
	return utf8;
}

}  // namespace

// Windows has no file-size limit that a parent can set for its child.
bool platform_has(Stdout out) { return out != Stdout::full_file; }

const char *cannot_set_up(Stdout out)
{
	if (out == Stdout::console || out == Stdout::read_only_console) {
		// The probe is to make a buffer and drop it again; run() later makes its own.
		HANDLE buffer = new_screen_buffer(GENERIC_READ, nullptr);
		if (buffer == INVALID_HANDLE_VALUE)
			return "the runner has no console: start it on a terminal (under Wine, through script(1))";
		CloseHandle(buffer);
	}
	if (out == Stdout::dev_full) {
		HANDLE device = open_full_device(nullptr);
		if (device == INVALID_HANDLE_VALUE)
			return "no full device here (Wine shows Linux's /dev/full as Z:\\dev\\full)";
		CloseHandle(device);
	}
	return nullptr;
}

Outcome run(const Command &command)
{
	if (!platform_has(command.out))
		throw std::invalid_argument("no such standard output on this platform");
	if (const char *why = cannot_set_up(command.out))
		throw std::invalid_argument(why);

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
	block.push_back('\0');

	SECURITY_ATTRIBUTES inheritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
	// A null handle stands for one that this run doesn't use; the clean-up and the readers below
	// test for it.
	HANDLE out_read = nullptr, out_write = nullptr, err_read, err_write, screen = nullptr;
	switch (command.out) {
	case Stdout::capture:
	case Stdout::broken_pipe:
		check(CreatePipe(&out_read, &out_write, &inheritable, 0), "CreatePipe");
		SetHandleInformation(out_read, HANDLE_FLAG_INHERIT, 0);
		if (command.out == Stdout::broken_pipe) {
			// With the read end closed before the start, the child's first write already fails.
			CloseHandle(out_read);
			out_read = nullptr;
		}
		break;
	case Stdout::dev_full:
		out_write = open_full_device(&inheritable);
		check(out_write != INVALID_HANDLE_VALUE, "CreateFile");
		break;
	case Stdout::console:
	case Stdout::read_only_console:
		screen = new_screen_buffer(
		    command.out == Stdout::console ? GENERIC_READ | GENERIC_WRITE : GENERIC_READ, &inheritable);
		check(screen != INVALID_HANDLE_VALUE, "CreateConsoleScreenBuffer");
		out_write = screen;
		break;
	// out_write stays null, so the child starts without a standard output handle. full_file has
	// been refused above.
	case Stdout::closed:
	case Stdout::full_file:
		break;
	}
	HANDLE err_screen = nullptr;
	if (command.err_console) {
		err_screen = new_screen_buffer(GENERIC_READ | GENERIC_WRITE, &inheritable);
		check(err_screen != INVALID_HANDLE_VALUE, "CreateConsoleScreenBuffer");
		err_read = nullptr;
		err_write = err_screen;
	} else {
		check(CreatePipe(&err_read, &err_write, &inheritable, 0), "CreatePipe");
		SetHandleInformation(err_read, HANDLE_FLAG_INHERIT, 0);
	}

	STARTUPINFOA startup{};
	startup.cb = sizeof startup;
	startup.dwFlags = STARTF_USESTDHANDLES;
	startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
	startup.hStdOutput = out_write;
	startup.hStdError = err_write;
	PROCESS_INFORMATION process{};
	// Under load, Wine's CreateProcess now and then fails with an internal
	// error before the program has started, at times several times in a
	// row: try again, after a pause that grows.
	BOOL started = FALSE;
	for (int attempt = 1; !started; attempt++) {
		started = CreateProcessA(command.argv[0].c_str(), cmdline.data(), nullptr, nullptr, TRUE, 0,
		    block.data(), nullptr, &startup, &process);
		if (started || attempt == 5 || GetLastError() != ERROR_INTERNAL_ERROR)
			break;
		// The pauses are 200, 400, 600 and 800 ms; the fifth failure ends the loop. Any other
		// error ends it at once.
		Sleep(200 * attempt);
	}
	// The runner's write ends must go, or the readers never see the end of their pipes. Screen
	// buffers stay open, as they are read back later.
	if (out_write != nullptr && out_write != screen)
		CloseHandle(out_write);
	if (err_write != err_screen)
		CloseHandle(err_write);
	if (!started) {
		for (HANDLE handle : {screen, err_screen, out_read, err_read})
			if (handle != nullptr)
				CloseHandle(handle);
		check(FALSE, command.argv[0].c_str());
	}

	Outcome outcome;
	std::thread err_reader;
	// Each reader closes its pipe handle itself, so run() doesn't close it after the join.
	if (err_read != nullptr)
		err_reader = std::thread(read_all, err_read, std::ref(outcome.err));
	std::thread out_reader;
	if (out_read != nullptr)
		out_reader = std::thread(read_all, out_read, std::ref(outcome.out));
	// The readers are already at work, so a child with much to write isn't stuck on a full pipe
	// and timed out for that.
	if (WaitForSingleObject(process.hProcess, run_limit_seconds * 1000) == WAIT_TIMEOUT) {
		TerminateProcess(process.hProcess, 1);
		// TerminateProcess returns before the process has ended; without this wait the exit code
		// could still read as STILL_ACTIVE. A killed child reports status 1, so timed_out is what
		// tells it from a plain failure.
		WaitForSingleObject(process.hProcess, INFINITE);
		outcome.timed_out = true;
	}
	// The threads write into outcome, so both must be done before it is returned.
	if (err_reader.joinable())
		err_reader.join();
	if (out_reader.joinable())
		out_reader.join();
	if (screen != nullptr) {
		outcome.out = screen_text(screen);
		CloseHandle(screen);
	}
	if (err_screen != nullptr) {
		outcome.err = screen_text(err_screen);
		CloseHandle(err_screen);
	}
	DWORD code;
	check(GetExitCodeProcess(process.hProcess, &code), "GetExitCodeProcess");
	CloseHandle(process.hThread);
	CloseHandle(process.hProcess);
	// Codes above the range of int turn negative: an access violation, 0xC0000005, gives
	// -1073741819. signal stays 0 here.
	outcome.status = static_cast<int>(code);
	return outcome;
}
