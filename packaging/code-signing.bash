# Code signing for packaging/release: the publisher's code-signing key
# checked before anything is built (check_code_signing, which sets
# sign_code, osslsigncode's options), and each Windows program and MSI
# signed with it at SOURCE_DATE_EPOCH (code_sign), so that the same key
# gives the same bytes. Uses the release's meta, fail, code_signing,
# code_signing_cert, pkcs11_module, password_file, homepage and
# timestamp_url; sets code_signed once it signed something.

# openssl_reason TEXT: OpenSSL's own words of why, from what it printed.
openssl_reason() {
	grep -v -e '^Engine' -e '^$' -e '^[0-9A-F]*:error:' <<<"$1" | head -n 2 | paste -sd ';' | sed 's/;/; /g'
}

# check_code_signing: the code-signing key, before anything is built: its
# password or PIN opens it, its certificate is for code signing, has not
# expired and comes with its issuer (Windows builds the chain from what the
# signature carries), and it signs a test program.
sign_code=()
check_code_signing() {
	[ -n "$code_signing" ] || return 0
	local file certificates=$meta/certificates.pem leaf=$meta/leaf.pem reason first_reason=
	if [[ $code_signing == pkcs11:* ]]; then
		[ -n "$code_signing_cert" ] && [ -n "$pkcs11_module" ] ||
			fail "a key on a token (pkcs11:...) needs --code-signing-cert CHAIN.pem and --pkcs11-module PATH"
		local engine
		engine=$(openssl version -e | sed -n 's/^ENGINESDIR: "\(.*\)"$/\1/p')/pkcs11.so
		[ -f "$engine" ] || fail "no PKCS#11 engine for OpenSSL at $engine (apt-get install libengine-pkcs11-openssl)"
		for file in "$code_signing_cert" "$pkcs11_module"; do
			[ -r "$file" ] || fail "cannot read $file"
		done
	else
		[ -r "$code_signing" ] || fail "cannot read the code-signing key $code_signing"
	fi
	[ -n "$password_file" ] || ask_password
	if [[ $code_signing == pkcs11:* ]]; then
		reason=$(openssl crl2pkcs7 -nocrl -certfile "$code_signing_cert" 2>&1 | openssl pkcs7 -print_certs -out "$certificates" 2>&1) &&
			[ -s "$certificates" ] || fail "$code_signing_cert holds no certificate: $(openssl_reason "$reason")"
		# The signer's is the one that issued none of the others.
		split_certificates "$certificates"
		local cert
		for cert in "$meta"/cert-*.pem; do
			openssl x509 -noout -ext basicConstraints -in "$cert" 2>/dev/null | grep -q 'CA:TRUE' || { mv "$cert" "$leaf"; break; }
		done
		[ -s "$leaf" ] || fail "$code_signing_cert holds no certificate that is not a CA's: which one signs?"
		# osslsigncode loads OpenSSL's engine "pkcs11" by its name (2.5, as
		# Debian 12 has it, fails to load it by its path).
		sign_code=(-pkcs11module "$pkcs11_module" -certs "$code_signing_cert" -key "$code_signing")
	else
		# Older Windows and Java exports use ciphers that OpenSSL 3 keeps in
		# its legacy provider (osslsigncode reads them too).
		local legacy
		for legacy in '' -legacy; do
			reason=$(openssl pkcs12 $legacy -in "$code_signing" -passin "file:$password_file" -nokeys -out "$certificates" 2>&1) &&
				openssl pkcs12 $legacy -in "$code_signing" -passin "file:$password_file" -nokeys -clcerts -out "$leaf" 2>/dev/null &&
				break
			reason=${first_reason:=$reason}
		done
		[ -s "$leaf" ] || fail "cannot open $code_signing with the password given: $(openssl_reason "$reason")"
		split_certificates "$certificates"
		sign_code=(-pkcs12 "$code_signing")
	fi
	local usage_of_key
	usage_of_key=$(openssl x509 -noout -ext extendedKeyUsage -in "$leaf" 2>/dev/null | sed 1d | sed 's/^ *//')
	[[ $usage_of_key == *"Code Signing"* ]] ||
		fail "the code-signing certificate is not for code signing (its extended key usage: ${usage_of_key:-none})"
	openssl x509 -noout -checkend 0 -in "$leaf" >/dev/null ||
		fail "the code-signing certificate has expired ($(openssl x509 -noout -enddate -in "$leaf"))"
	# Its issuer among the others, unless it issued itself.
	if [ "$(openssl x509 -noout -issuer -nameopt RFC2253 -in "$leaf")" != \
		"issuer=$(openssl x509 -noout -subject -nameopt RFC2253 -in "$leaf" | sed 's/^subject=//')" ]; then
		local issuers=(-no-CAfile -no-CApath) others=("$meta"/cert-*.pem)
		if [ -e "${others[0]}" ]; then
			cat "${others[@]}" >"$meta/others.pem"
			issuers=(-trusted "$meta/others.pem")
		fi
		if ! reason=$(openssl verify -partial_chain -no_check_time "${issuers[@]}" "$leaf" 2>&1); then
			fail "the code-signing certificate's chain is not whole, and Windows cannot build it: $(grep -m 1 '^error' <<<"$reason" | sed 's/^error [0-9]* at [0-9]* depth lookup: //') (give the certificates that issued it, with the key)"
		fi
	fi
	sign_code+=(-readpass "$password_file" -h sha256 -n now)
	[ -z "$homepage" ] || sign_code+=(-i "$homepage")
	local compiler
	compiler=$(command -v x86_64-w64-mingw32-gcc-posix x86_64-w64-mingw32-gcc | head -n 1)
	echo 'int main(void) { return 0; }' | "$compiler" -x c - -o "$meta/test.exe"
	if ! reason=$(osslsigncode sign "${sign_code[@]}" -time 0 -in "$meta/test.exe" -out "$meta/test-signed.exe" 2>&1); then
		fail "the code-signing key cannot sign: $(openssl_reason "$reason")"
	fi
	if [ -n "$timestamp_url" ]; then
		rm -f "$meta/test-signed.exe"
		reason=$(osslsigncode sign "${sign_code[@]}" -ts "$timestamp_url" -in "$meta/test.exe" -out "$meta/test-signed.exe" 2>&1) ||
			fail "the time-stamp server $timestamp_url gave no time stamp: $(openssl_reason "$reason")"
		sign_code+=(-ts "$timestamp_url")
	fi
}

# split_certificates FILE: each certificate of FILE (PEM) but the signer's
# (leaf.pem) as cert-N.pem.
split_certificates() {
	local signer=
	[ ! -s "$meta/leaf.pem" ] || signer=$(openssl x509 -noout -fingerprint -sha256 -in "$meta/leaf.pem")
	awk -v dir="$meta" '/-----BEGIN CERTIFICATE-----/ { n++; out = dir "/cert-" n ".pem" } out { print > out }
		/-----END CERTIFICATE-----/ { out = "" }' "$1"
	local cert
	for cert in "$meta"/cert-*.pem; do
		[ -e "$cert" ] || continue
		[ -z "$signer" ] || [ "$(openssl x509 -noout -fingerprint -sha256 -in "$cert")" != "$signer" ] || rm "$cert"
	done
}

# ask_password: the password or PIN, asked once on the terminal (never on
# standard error, which may go to a log), into a file of the script's own.
ask_password() {
	(: </dev/tty >/dev/tty) 2>/dev/null ||
		fail "no terminal to ask the code-signing password on: give --code-signing-password-file FILE"
	local password
	printf 'Password or PIN of the code-signing key: ' >/dev/tty
	IFS= read -r -s password </dev/tty
	echo >/dev/tty
	password_file=$meta/code-signing-password
	(umask 077 && printf '%s\n' "$password" >"$password_file")
}

# code_sign FILE LOG: FILE signed in place, at SOURCE_DATE_EPOCH.
code_sign() {
	osslsigncode sign "${sign_code[@]}" -time "$SOURCE_DATE_EPOCH" -in "$1" -out "$1.signed" >>"$2" 2>&1
	mv -f "$1.signed" "$1"
	code_signed=1
}
