// The C library that the program under test is built on (set by the build).
#pragma once

enum Libc : unsigned { glibc = 1, musl = 2, msvcrt = 4, posix = glibc | musl, every = 7 };
constexpr Libc this_libc = NOW_TEST_LIBC;
