# The publisher's OpenPGP key, and the release folders signed with it: what
# packaging/release and packaging/repository both check. Sourced; each
# function says why it fails on standard error, after $says.
#
#   key_check KEY         KEY signs, and apt (sqv) and rpm take its signatures;
#                         warns a month before it expires, with what to do
#   key_fingerprint KEY   its primary key's fingerprint
#   key_signing_time KEY EPOCH
#                         the later of EPOCH and the creation of KEY's newest
#                         signing key: a time that KEY can sign at, the same
#                         for every run, so that its signatures are too
#   signer FILE [DATA]    the primary key's fingerprint of FILE's good
#                         signature (inline, or of DATA) by a key neither
#                         revoked nor expired, or nothing
#   release_copy FOLDER COPY
#                         FOLDER's regular files of plain names (no links,
#                         FIFOs or devices), each read once into COPY, where
#                         release_check and all that follows read them
#                         (with python3)
#   release_check FOLDER KEY...
#                         SHA256SUMS.asc verifies as a signature of one of the
#                         KEYs, the other signatures as that key's too, and
#                         SHA256SUMS, every line of it, names regular files of
#                         FOLDER by plain names, each once, that match
says=${says:-}

key_fingerprint() {
	gpg --batch --with-colons --fingerprint -- "$1" 2>/dev/null | awk -F: '$1 == "fpr" { print $10; exit }'
}

# key_capable KEY: KEY's keys that sign and are neither expired nor
# revoked, as gpg's colon lines (pub or sub).
key_capable() {
	gpg --batch --with-colons --list-keys -- "$1" 2>/dev/null |
		awk -F: '($1 == "pub" || $1 == "sub") && $12 ~ /s/ && $2 !~ /[erd]/'
}

key_signing_time() {
	local created
	created=$(key_capable "$1" | awk -F: '{ if ($6 > newest) newest = $6 } END { print newest + 0 }')
	echo $((created > $2 ? created : $2))
}

key_check() {
	local key=$1 dir reason fingerprint expires
	if ! reason=$(echo test | gpg --yes --local-user "$key" --armor --detach-sign --output - 2>&1 >/dev/null); then
		echo "${says}the key $key cannot sign: $(grep '^gpg:' <<<"$reason" | sed 's/^gpg: //' | paste -sd ';' | sed 's/;/; /g')" >&2
		return 1
	fi
	fingerprint=$(key_fingerprint "$key")
	dir=$(mktemp -d) || return 1
	# apt verifies with sqv, which refuses weak keys and SHA-1 bindings.
	echo test >"$dir/data"
	gpg --batch --export -- "$fingerprint" >"$dir/key.pgp" &&
		gpg --yes --local-user "$key" --detach-sign --output "$dir/data.sig" "$dir/data" 2>/dev/null
	if ! reason=$(sqv --keyring "$dir/key.pgp" "$dir/data.sig" "$dir/data" 2>&1 >/dev/null); then
		rm -rf "$dir"
		echo "${says}apt's sqv does not take signatures of the key $key: $(paste -sd ' ' <<<"$reason")" >&2
		return 1
	fi
	# rpm imports it, and verifies a package that it signed.
	gpg --batch --armor --export -- "$fingerprint" >"$dir/key.asc"
	printf 'Name: key-check\nVersion: 1\nRelease: 1\nSummary: key check\nLicense: MIT\nBuildArch: noarch\n%%description\nkey check\n%%files\n' \
		>"$dir/key-check.spec"
	if ! reason=$( {
		rpmbuild --dbpath "$dir/rpmdb" --quiet --define "_topdir $dir/rpmbuild" -bb "$dir/key-check.spec" &&
			rpmsign --dbpath "$dir/rpmdb" --define "__gpg $(command -v gpg)" --define "_gpg_name $fingerprint" --addsign \
				"$dir"/rpmbuild/RPMS/noarch/*.rpm </dev/null &&
			rpm --dbpath "$dir/rpmdb" --initdb && rpmkeys --dbpath "$dir/rpmdb" --import "$dir/key.asc" &&
			rpmkeys --dbpath "$dir/rpmdb" -K "$dir"/rpmbuild/RPMS/noarch/*.rpm | grep -q 'digests signatures OK$'
	} 2>&1); then
		rm -rf "$dir"
		echo "${says}rpm does not take signatures of the key $key: $(grep -v -e '^$' -e 'GPG_TTY' <<<"$reason" | tail -n 2 | paste -sd ' ')" >&2
		return 1
	fi
	rm -rf "$dir"
	expires=$(key_capable "$key" | awk -F: '$7 != "" { if (soonest == "" || $7 < soonest) soonest = $7 } END { print soonest }')
	if [ -n "$expires" ] && [ "$expires" -lt $(($(printf '%(%s)T' -1) + 31 * 24 * 3600)) ]; then
		echo "${says}the key $key expires on $(TZ=UTC0 printf '%(%Y-%m-%d)T' "$expires"): extend it now (gpg --quick-set-expire $fingerprint 2y), then run packaging/repository --url URL REPO with the repository's address and folder, and packaging/publish REPO DEST, so that users' upgrades bring the new expiry before then. An expired key signs nothing; what it signed, Debian 12's apt refuses (EXPKEYSIG), and Debian 13's apt, dnf and zypper take (zypper warns where its copy of the key knows the expiry), so that their users see no new version" >&2
	fi
}

# VALIDSIG names the primary key's fingerprint last.
# Only a good, valid signature counts, by a key neither revoked nor expired:
# gpg's exit status is 0 for those too. An expired key is said to be, with
# what to do.
signer() {
	local status
	status=$(gpg --batch --status-fd 1 --verify "$@" 2>/dev/null)
	if grep -q '^\[GNUPG:\] EXPKEYSIG ' <<<"$status"; then
		echo "${says}$1 is signed by a key that has expired: fetch the publisher's current key, whose expiry they extend, and import it" >&2
		return 0
	fi
	! grep -q -E '^\[GNUPG:\] (BADSIG|ERRSIG|EXPSIG|REVKEYSIG|KEYREVOKED) ' <<<"$status" &&
		grep -q '^\[GNUPG:\] GOODSIG ' <<<"$status" || return 0
	sed -n 's/^\[GNUPG:\] VALIDSIG .* \([0-9A-F]*\)$/\1/p' <<<"$status" | head -n 1
}

# release_copy: each entry looked at once, through the folder opened once:
# a regular file (never a link, FIFO or device, even one swapped in
# meanwhile) is opened without following a link or waiting, and copied
# from that descriptor. What is not a regular file of a plain name is
# left out.
release_copy() {
	mkdir -p -- "$2" || return 1
	python3 -c '
import errno, os, re, shutil, stat, sys
says, folder, copy = sys.argv[1:]
plain = re.compile(r"[A-Za-z0-9_+][A-Za-z0-9._+-]*")
try:
    parent = os.open(folder, os.O_RDONLY | os.O_DIRECTORY | os.O_CLOEXEC)
    names = sorted(os.listdir(parent))
except OSError as error:
    sys.exit(f"{says}cannot read the folder {folder}: {error.strerror}")
for name in names:
    if not plain.fullmatch(name):
        continue
    try:
        if not stat.S_ISREG(os.stat(name, dir_fd=parent, follow_symlinks=False).st_mode):
            continue
        fd = os.open(name, os.O_RDONLY | os.O_NOFOLLOW | os.O_NONBLOCK | os.O_NOCTTY | os.O_CLOEXEC, dir_fd=parent)
    except (FileNotFoundError, NotADirectoryError):
        continue
    except OSError as error:
        # A link or a socket put in its place meanwhile is no file of the release.
        if error.errno in (errno.ELOOP, errno.ENXIO):
            continue
        sys.exit(f"{says}cannot copy {folder}/{name}: {error.strerror}")
    with os.fdopen(fd, "rb") as source:
        if not stat.S_ISREG(os.fstat(fd).st_mode):
            continue
        try:
            with open(os.path.join(copy, name), "xb") as target:
                shutil.copyfileobj(source, target)
        except OSError as error:
            sys.exit(f"{says}cannot copy {folder}/{name}: {error.strerror}")
' "$says" "$1" "$2"
}

# plain_file PATH: PATH is a regular file, not a link to one.
plain_file() {
	[ -f "$1" ] && ! [ -L "$1" ]
}

release_check() {
	local folder=$1 entry bad signed_by= found name lines=()
	local -A listed=()
	shift
	plain_file "$folder/SHA256SUMS" && plain_file "$folder/SHA256SUMS.asc" ||
		{ echo "${says}$folder has no SHA256SUMS with its signature, SHA256SUMS.asc: is it a signed release?" >&2; return 1; }
	found=$(signer "$folder/SHA256SUMS.asc" "$folder/SHA256SUMS")
	local key
	for key; do
		if [ -n "$found" ] && [ "$(key_fingerprint "$key")" = "$found" ]; then
			signed_by=$found
			break
		fi
	done
	if [ -z "$signed_by" ]; then
		echo "${says}$folder/SHA256SUMS.asc is no good signature of the key $*" >&2
		return 1
	fi
	# Every line, the last one too, with or without its line break; each a
	# hash and a regular file of the folder, named once.
	while IFS= read -r entry || [ -n "$entry" ]; do
		[[ $entry =~ ^[0-9a-f]{64}\ \ ([A-Za-z0-9_+][A-Za-z0-9._+-]*)$ ]] ||
			{ echo "${says}$folder/SHA256SUMS holds a line that names no file of the folder: $(printable "$entry")" >&2; return 1; }
		name=${BASH_REMATCH[1]}
		[ -z "${listed[$name]:-}" ] || { echo "${says}$folder/SHA256SUMS names $name twice" >&2; return 1; }
		plain_file "$folder/$name" ||
			{ echo "${says}$folder/SHA256SUMS names $name, which is no file of the folder" >&2; return 1; }
		listed[$name]=1
		lines+=("$entry")
	done <"$folder/SHA256SUMS"
	[ ${#lines[@]} -gt 0 ] || { echo "${says}$folder/SHA256SUMS names no file" >&2; return 1; }
	# What was read is the signed file whole (read passes over a NUL byte).
	cmp -s -- "$folder/SHA256SUMS" <(printf '%s\n' "${lines[@]}") ||
		cmp -s -- "$folder/SHA256SUMS" <(printf '%s\n' "${lines[@]}" | head -c -1) ||
		{ echo "${says}$folder/SHA256SUMS holds bytes that are no line of it" >&2; return 1; }
	# sha256sum is handed the lines checked, never the file, nor standard input.
	if ! bad=$(cd "$folder" && sha256sum --quiet --strict -c <(printf '%s\n' "${lines[@]}") 2>&1 </dev/null); then
		echo "${says}$folder: a file does not match SHA256SUMS: $(head -n 1 <<<"$bad")" >&2
		return 1
	fi
	# The other signatures (the source archive's): the same key's.
	local signature
	for signature in "$folder"/*.asc; do
		[ "${signature##*/}" != SHA256SUMS.asc ] || continue
		plain_file "$signature" && plain_file "${signature%.asc}" &&
			[ "$(signer "$signature" "${signature%.asc}")" = "$signed_by" ] ||
			{ echo "${says}$signature is no good signature of the key $signed_by" >&2; return 1; }
	done
}
