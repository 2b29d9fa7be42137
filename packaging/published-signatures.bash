# A rebuild's use of the published signatures (packaging/rebuild runs the
# release with --signatures-from RELEASE): a published RPM, now.exe or MSI
# is taken in place of the one built again where all but its signature is
# the same bytes, so that a faithful rebuild gives the published files.
# Uses the release's meta, work, signatures_from, fail and have; sets
# code_signed where a published program is signed.

# take_signed_msi MSI: the published MSI in place of MSI, where it is MSI
# with a signature attached: the published signature, attached to MSI,
# gives its bytes. (The signature's own certificates serve as its trust
# here: what is compared is bytes, not whom they are trusted for.)
take_signed_msi() {
	local msi=$1 published=$signatures_from/${1##*/} log=$work/logs/msi-signatures.log
	[ -f "$published" ] && have osslsigncode || return 0
	have openssl || fail "openssl, which reads the certificates of ${1##*/}'s published signature, is not installed (apt-get install openssl)"
	osslsigncode extract-signature -in "$published" -out "$meta/msi-signature.der" >>"$log" 2>&1 || return 0
	openssl pkcs7 -inform DER -print_certs -in "$meta/msi-signature.der" -out "$meta/msi-certificates.pem" 2>>"$log"
	code_signed=1
	rm -f "$meta/attached.msi"
	if osslsigncode attach-signature -CAfile "$meta/msi-certificates.pem" -sigin "$meta/msi-signature.der" \
		-in "$msi" -out "$meta/attached.msi" >>"$log" 2>&1 && cmp -s "$meta/attached.msi" "$published"; then
		cp -- "$published" "$msi"
	else
		echo "release: the ${msi##*/} built again differs from the published one beyond its signature" >&2
	fi
	rm -f "$meta/msi-signature.der" "$meta/msi-certificates.pem" "$meta/attached.msi"
}

# take_signed_program DIR: the published now.exe in place of DIR's, where
# the published zip that cpack will make again holds one whose bytes
# without its signature are DIR's.
take_signed_program() {
	local dir=$1 zip
	zip=$signatures_from/$(sed -n 's/^set(CPACK_PACKAGE_FILE_NAME "\(.*\)")$/\1/p' "$dir/CPackConfig.cmake").zip
	# Where osslsigncode is missing, the release had no signed program:
	# its provenance names the package otherwise.
	[ -f "$zip" ] && have osslsigncode || return 0
	python3 -c 'import sys, zipfile
with zipfile.ZipFile(sys.argv[1]) as z:
    sys.stdout.buffer.write(z.read(next(n for n in z.namelist() if n.rsplit("/", 1)[-1] == "now.exe")))' \
		"$zip" >"$dir/published.exe" || fail "$zip holds no now.exe"
	osslsigncode remove-signature -in "$dir/published.exe" -out "$dir/published-unsigned.exe" \
		>>"$work/logs/${dir##*/}.log" 2>&1 || return 0
	code_signed=1
	if cmp -s "$dir/published-unsigned.exe" "$dir/now.exe"; then
		cp -- "$dir/published.exe" "$dir/now.exe"
	else
		echo "release: the now.exe built again differs from $zip's beyond its signature" >&2
	fi
}

# take_rpm_signatures: each published RPM in place of the one built again,
# where all but its signature header is the same bytes (its header and
# payload, which the signature covers).
take_rpm_signatures() {
	local rpm published
	for rpm in "$work"/packages/*.rpm; do
		published=$signatures_from/${rpm##*/}
		[ -e "$rpm" ] && [ -f "$published" ] || continue
		if cmp -s <(rpm_signed_part "$rpm") <(rpm_signed_part "$published"); then
			cp -- "$published" "$rpm"
		else
			echo "release: ${rpm##*/} built again differs from the published one beyond its signature" >&2
		fi
	done
}
# rpm_signed_part RPM: what follows RPM's lead (96 bytes) and signature
# header (16 bytes, 16 an entry, its data, padded to 8 bytes).
rpm_signed_part() {
	local entries size
	read -r entries size < <(od -An -tu1 -j 104 -N 8 "$1" |
		awk '{ print $1 * 16777216 + $2 * 65536 + $3 * 256 + $4, $5 * 16777216 + $6 * 65536 + $7 * 256 + $8 }')
	tail -c +$(( (96 + 16 + 16 * entries + size + 7) / 8 * 8 + 1 )) "$1"
}
