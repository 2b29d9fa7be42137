# The modes of a package's entries, for tests/check-release and
# tests/packaging.

# modes PACKAGE: each entry of PACKAGE with its mode, as "MODE NAME".
modes() {
	case $1 in
	*.deb) dpkg-deb -c "$1" | awk '{ print $1, $6 }' ;;
	*.rpm) rpm -qp --qf '[%{FILEMODES:perms} %{FILENAMES}\n]' "$1" ;;
	*) bsdtar -tvf "$1" | awk '{ print $1, $9 }' ;;
	esac
}
# standard_modes PACKAGE...: every entry is 0755 (folders, the program) or
# 0644 (the rest), as every user can use it once installed.
standard_modes() {
	local package odd
	for package in "$@"; do
		odd=$(modes "$package" | awk -v program='(^|/)bin/now$|(^|/)now[.]exe$' '
			$1 == "drwxr-xr-x" { next }
			$1 == "-rwxr-xr-x" && $2 ~ program { next }
			$1 == "-rw-r--r--" && $2 !~ program { next }
			{ print }')
		[ -z "$odd" ] || fail "$(basename "$package") has entries of other modes: $odd"
	done
}
