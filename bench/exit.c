/*
 * The exit-only floor: a static program with no C library and no start-up
 * code, which only makes the exit system call. What the kernel's exec and
 * exit cost, and no program costs less.
 */
void _start(void)
{
#if defined(__x86_64__)
	__asm__ volatile("mov $60, %eax\n\txor %edi, %edi\n\tsyscall");
#elif defined(__i386__)
	__asm__ volatile("mov $1, %eax\n\txor %ebx, %ebx\n\tint $0x80");
#elif defined(__aarch64__)
	__asm__ volatile("mov x8, #93\n\tmov x0, #0\n\tsvc #0");
#else
#error "bench/exit.c has no exit system call for this CPU"
#endif
	__builtin_unreachable();
}
