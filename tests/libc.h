// The C library that the program under test is built on (set by the build).
#pragma once

// msvcrt: msvcrt.dll; ucrt: the Universal CRT.
enum Libc : unsigned { glibc = 1, musl = 2, msvcrt = 4, ucrt = 8, posix = glibc | musl, windows = msvcrt | ucrt, every = 15 };
constexpr Libc this_libc = NOW_TEST_LIBC;
