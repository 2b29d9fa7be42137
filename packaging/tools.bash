# The tools a script needs, each checked once, and what is missing named
# in one line that installs it all. Sourced by packaging/release,
# packaging/repository and packaging/rebuild, which set says (their name,
# as their messages begin).

# have TOOL: whether PATH has TOOL, as a program that runs.
have() {
	local path
	path=$(command -v "$1") && [ -f "$path" ] && [ -x "$path" ]
}
# need TOOL DEBIAN-PACKAGE: TOOL is missing, unless PATH has it.
missing=() missing_packages=()
need() {
	have "$1" || [[ " ${missing[*]} " == *" $1 "* ]] || {
		missing+=("$1")
		[[ " ${missing_packages[*]} " == *" $2 "* ]] || missing_packages+=("$2")
	}
}
# need_file FILE DEBIAN-PACKAGE: FILE, which the build reads but runs not,
# is missing, unless it is there.
need_file() {
	[ -e "$1" ] || need "$1" "$2"
}
# stop_if_missing: every tool missing so far, named, and one line that
# installs them all.
stop_if_missing() {
	[ ${#missing[@]} -gt 0 ] || return 0
	echo "${says}not found: ${missing[*]}" >&2
	echo "${says}install them first: apt-get install ${missing_packages[*]}" >&2
	exit 1
}

# is_maintainer TEXT: TEXT reads NAME <ADDRESS>, with no control character,
# which a control file or a spec would take for a line of its own, and no
# ';', at which CMake's lists (CPack's among them) split a value, and which
# a mailbox holds only quoted.
is_maintainer() {
	[[ $1 =~ ^[^\<\>\;[:cntrl:]]*[^\<\>\;[:cntrl:]\ ]\ \<[^\<\>\;[:space:][:cntrl:]@]+@[^\<\>\;[:space:][:cntrl:]]+\>$ ]]
}
# printable TEXT: TEXT as a message shows a value from elsewhere: one line
# of 500 characters at most, each that is no printable character (a line
# break, a control character, a byte that is not UTF-8) as '?', so that it
# can neither forge a line nor reach the terminal.
printable() {
	python3 -c 'import sys
text = sys.argv[1]
print("".join(c if c.isprintable() else "?" for c in text[:500]) + (" [cut]" if len(text) > 500 else ""))' "$1"
}
# is_url TEXT: TEXT is an http(s) address of RFC 3986's characters, less
# those that a shell, a spec, a control file, XML, YAML or a man page could
# take for more than text (' " $ # \ < > ` and blanks), with a % only
# before two hex digits. Where it reaches CMake (the release's --homepage)
# a ';' is refused too, and where it reaches dnf's list of addresses (the
# repository's --url) a ','.
is_url() {
	local path='([A-Za-z0-9._~!&()*+,;=:@/?-]|%[0-9A-Fa-f]{2})*'
	[[ $1 =~ ^https?://[A-Za-z0-9]([A-Za-z0-9.-]*[A-Za-z0-9])?(:[0-9]{1,5})?(/$path)?$ ]]
}
