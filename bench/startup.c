/*
 * Starts two programs by turns, A B A B ..., each with standard output on
 * /dev/null, all on one CPU where the system lets it pin, and prints the
 * ratio of each A run's wall time to the B run beside it: the median of
 * those ratios, their least and their greatest, then each program's median
 * wall time and its peak resident set size. Timing pairs side by side
 * takes out what drifts on a busy machine (clock speed, other loads), which
 * medians taken apart would keep.
 *
 * usage: startup RUNS A B
 * prints: CPU RATIO_MEDIAN RATIO_MIN RATIO_MAX A_MEDIAN_US B_MEDIAN_US A_PEAK_KIB B_PEAK_KIB
 * (CPU is -1 where it could not pin)
 */
#define _GNU_SOURCE
#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <spawn.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/ptrace.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

extern char **environ;

static posix_spawn_file_actions_t to_null;

static int compare(const void *a, const void *b)
{
	double x = *(const double *)a, y = *(const double *)b;
	return (x > y) - (x < y);
}

static double median(double *values, int count)
{
	qsort(values, count, sizeof *values, compare);
	return count % 2 ? values[count / 2] : (values[count / 2 - 1] + values[count / 2]) / 2;
}

/* Pins this process, and so the programs it starts, to the last CPU that it may use. */
static int pin(void)
{
	cpu_set_t set;
	if (sched_getaffinity(0, sizeof set, &set) != 0)
		return -1;
	for (int cpu = CPU_SETSIZE - 1; cpu >= 0; cpu--) {
		if (!CPU_ISSET(cpu, &set))
			continue;
		CPU_ZERO(&set);
		CPU_SET(cpu, &set);
		return sched_setaffinity(0, sizeof set, &set) == 0 ? cpu : -1;
	}
	return -1;
}

/* One run's wall time in microseconds, from the spawn to the child's exit. */
static double run(char *program)
{
	char *argv[] = {program, NULL};
	struct timespec start, end;
	pid_t pid;
	int status;
	clock_gettime(CLOCK_MONOTONIC, &start);
	if (posix_spawn(&pid, program, &to_null, NULL, argv, environ) != 0 || waitpid(pid, &status, 0) != pid) {
		perror(program);
		exit(1);
	}
	clock_gettime(CLOCK_MONOTONIC, &end);
	if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
		fprintf(stderr, "startup: %s did not exit 0\n", program);
		exit(1);
	}
	return (end.tv_sec - start.tv_sec) * 1e6 + (end.tv_nsec - start.tv_nsec) / 1e3;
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
	int runs = argc == 4 ? atoi(argv[1]) : 0;
	if (runs < 1) {
		fprintf(stderr, "usage: startup RUNS A B\n");
		return 2;
	}
	char *a = argv[2], *b = argv[3];
	double *times = malloc(3 * (size_t)runs * sizeof *times);
	if (times == NULL || posix_spawn_file_actions_init(&to_null) != 0 ||
	    posix_spawn_file_actions_addopen(&to_null, 1, "/dev/null", O_WRONLY, 0) != 0)
		return 1;
	double *a_times = times, *b_times = times + runs, *ratios = times + 2 * runs;
	int cpu = pin();

	// A few pairs first, untimed, so that both files are in the page cache.
	for (int r = 0; r < 20; r++)
		run(a), run(b);
	for (int r = 0; r < runs; r++) {
		a_times[r] = run(a);
		b_times[r] = run(b);
		ratios[r] = a_times[r] / b_times[r];
	}
	double ratio = median(ratios, runs);  // sorts them: least first
	printf("%d %.2f %.2f %.2f %.1f %.1f %ld %ld\n", cpu, ratio, ratios[0], ratios[runs - 1],
	    median(a_times, runs), median(b_times, runs), peak_kib(a), peak_kib(b));
	return 0;
}
