# Commands run with files or folders hidden from them, as on a machine
# that lacks them: for tests/packaging and tests/configure.

# hiding PATH... -- COMMAND...: COMMAND in a mount namespace of its own in
# which each file PATH is an empty one that cannot run, and each folder
# PATH empty.
hiding() {
	unshare -m bash -c 'while [ "$1" != -- ]; do
			if [ -d "$1" ]; then mount -t tmpfs tmpfs "$1"; else mount --bind /dev/null "$1"; fi || exit
			shift
		done && shift && exec "$@"' - "$@"
}
without_libc_a() { hiding "$(gcc -print-file-name=libc.a)" -- "$@"; }
