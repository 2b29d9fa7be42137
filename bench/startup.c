/*
 * Starts each program given on the command line in turn, over and over, with
 * standard output on /dev/null, and prints for each its median wall time of
 * a run and its peak resident set size.
 *
 * usage: startup RUNS PROGRAM...
 * prints: PROGRAM MEDIAN_MICROSECONDS PEAK_KIB, a line for each
 */
#define _GNU_SOURCE
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/ptrace.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

extern char **environ;

static int compare(const void *a, const void *b)
{
	double x = *(const double *)a, y = *(const double *)b;
	return (x > y) - (x < y);
}

/*
 * The child's own high-water mark, read while it is stopped on its way out.
 * (The rusage of wait4 would not do: it carries the parent's peak across
 * the exec.)
 */
static long peak_kib(char *program)
{
	pid_t pid = fork();
	if (pid == 0) {
		int null = open("/dev/null", O_WRONLY);
		dup2(null, 1);
		ptrace(PTRACE_TRACEME, 0, NULL, NULL);
		execl(program, program, (char *)NULL);
		_exit(127);
	}
	int status;
	long kib = -1;
	if (pid < 0 || waitpid(pid, &status, 0) != pid || !WIFSTOPPED(status))
		return -1;
	ptrace(PTRACE_SETOPTIONS, pid, NULL, (void *)PTRACE_O_TRACEEXIT);
	ptrace(PTRACE_CONT, pid, NULL, NULL);
	if (waitpid(pid, &status, 0) == pid && status >> 8 == (SIGTRAP | (PTRACE_EVENT_EXIT << 8))) {
		char path[64], line[256];
		snprintf(path, sizeof path, "/proc/%d/status", (int)pid);
		FILE *f = fopen(path, "r");
		while (f != NULL && fgets(line, sizeof line, f) != NULL)
			if (sscanf(line, "VmHWM: %ld", &kib) == 1)
				break;
		if (f != NULL)
			fclose(f);
	}
	ptrace(PTRACE_CONT, pid, NULL, NULL);
	waitpid(pid, &status, 0);
	return kib;
}

int main(int argc, char **argv)
{
	if (argc < 3) {
		fprintf(stderr, "usage: startup RUNS PROGRAM...\n");
		return 2;
	}
	int runs = atoi(argv[1]), programs = argc - 2;
	double *times = calloc((size_t)runs * programs, sizeof *times);
	posix_spawn_file_actions_t actions;
	if (runs < 1 || times == NULL || posix_spawn_file_actions_init(&actions) != 0 ||
	    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0) != 0)
		return 1;

	for (int r = 0; r < runs; r++) {
		for (int p = 0; p < programs; p++) {
			char *child_argv[] = {argv[2 + p], NULL};
			struct timespec start, end;
			pid_t pid;
			int status;
			clock_gettime(CLOCK_MONOTONIC, &start);
			if (posix_spawn(&pid, argv[2 + p], &actions, NULL, child_argv, environ) != 0 ||
			    waitpid(pid, &status, 0) != pid) {
				perror(argv[2 + p]);
				return 1;
			}
			clock_gettime(CLOCK_MONOTONIC, &end);
			if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
				fprintf(stderr, "%s: did not exit 0\n", argv[2 + p]);
				return 1;
			}
			times[p * runs + r] = (end.tv_sec - start.tv_sec) * 1e6 + (end.tv_nsec - start.tv_nsec) / 1e3;
		}
	}
	for (int p = 0; p < programs; p++) {
		qsort(times + p * runs, runs, sizeof *times, compare);
		printf("%s %.1f %ld\n", argv[2 + p], times[p * runs + runs / 2], peak_kib(argv[2 + p]));
	}
	return 0;
}
