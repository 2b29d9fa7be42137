"""DSSE envelopes of in-toto Statements, signed with an OpenPGP key by gpg
in the form that in-toto's own tools (securesystemslib's GPG signer) write
and read: the key's fingerprint as "keyid", the signature's values as
"sig" and the signed part of its packet as "other_headers". gpg signs
DSSE's pre-authentication encoding of the payload; to verify, the packet
is made again from the envelope and gpg checks it.

A file holds one envelope, on one line, and nothing else.

usage: packaging/dsse_envelope.py verify --key KEY ENVELOPE
           the payload, where a signature in the envelope is KEY's (a file
           of OpenPGP public keys, or a key of GNUPGHOME, which is then the
           only one asked) and good: neither bad, nor by a revoked or expired
           key; else nothing, and a line on standard error
       packaging/dsse_envelope.py payload ENVELOPE
           the payload, unverified: to compare statements only
"""
import base64
import hashlib
import json
import os
import struct
import subprocess
import sys
import tempfile

PAYLOAD_TYPE = "application/vnd.in-toto+json"
RSA, EDDSA = 1, 22
SHA256 = 8


def pae(payload_type, payload):
    """DSSE's pre-authentication encoding: what is signed."""
    kind = payload_type.encode()
    return b"DSSEv1 %d %b %d %b" % (len(kind), kind, len(payload), payload)


def mpis(data, count):
    """COUNT multiprecision integers from DATA, as their bytes."""
    values, at = [], 0
    for _ in range(count):
        bits = struct.unpack(">H", data[at:at + 2])[0]
        size = (bits + 7) // 8
        values.append(data[at + 2:at + 2 + size])
        at += 2 + size
    return values


def mpi(value):
    value = value.lstrip(b"\0")
    return struct.pack(">H", len(value) and (len(value) - 1) * 8 + value[0].bit_length()) + value


def packet_body(data):
    """The body of the one OpenPGP packet in DATA (old or new format)."""
    tag = data[0]
    if tag & 0x40:
        first = data[1]
        if first < 192:
            return data[2:2 + first]
        if first < 224:
            return data[3:3 + ((first - 192) << 8) + data[2] + 192]
        return data[6:6 + struct.unpack(">I", data[2:6])[0]]
    size = {0: 1, 1: 2, 2: 4}[tag & 3]
    length = int.from_bytes(data[1:1 + size], "big")
    return data[1 + size:1 + size + length]


def issuer_fingerprint(hashed):
    """The fingerprint in a signature's hashed subpackets (type 33)."""
    at = 0
    while at < len(hashed):
        first = hashed[at]
        if first < 192:
            size, at = first, at + 1
        elif first < 255:
            size, at = ((first - 192) << 8) + hashed[at + 1] + 192, at + 2
        else:
            size, at = struct.unpack(">I", hashed[at + 1:at + 5])[0], at + 5
        if hashed[at] & 0x7F == 33:
            return hashed[at + 2:at + size].hex()
        at += size
    return None


def signature(packet):
    """The envelope's signature of a binary OpenPGP signature PACKET."""
    body = packet_body(packet)
    if body[0] != 4 or body[3] != SHA256 or body[2] not in (RSA, EDDSA):
        raise ValueError("gpg made no version 4 RSA or EdDSA signature with SHA-256")
    hashed_size = struct.unpack(">H", body[4:6])[0]
    headers = body[:6 + hashed_size]
    unhashed_size = struct.unpack(">H", body[6 + hashed_size:8 + hashed_size])[0]
    values = body[8 + hashed_size + unhashed_size + 2:]
    if body[2] == RSA:
        sig = mpis(values, 1)[0]
    else:
        sig = b"".join(v.rjust(32, b"\0") for v in mpis(values, 2))
    keyid = issuer_fingerprint(headers[6:])
    if not keyid:
        raise ValueError("gpg's signature names no key fingerprint")
    return {"keyid": keyid, "sig": base64.b64encode(sig).decode(), "other_headers": headers.hex()}


def envelope(payload, key=None, time=None):
    """PAYLOAD in an envelope, signed with KEY at TIME (seconds since
    1970, so that the same key gives the same bytes) where KEY is given."""
    signatures = []
    if key:
        command = ["gpg", "--batch", "--yes", "--local-user", key, "--digest-algo", "SHA256", "--detach-sign"]
        if time:
            command += ["--faked-system-time", f"{time}!"]
        made = subprocess.run(command, input=pae(PAYLOAD_TYPE, payload), capture_output=True, check=True)
        signatures.append(signature(made.stdout))
    return {"payload": base64.b64encode(payload).decode(), "payloadType": PAYLOAD_TYPE, "signatures": signatures}


def packet(signed, sig):
    """The OpenPGP signature packet of DATA that the envelope's signature
    SIG stands for: its hashed part, no unhashed subpackets, the hash's
    first two bytes and the values."""
    headers = bytes.fromhex(sig["other_headers"])
    values = base64.b64decode(sig["sig"], validate=True)
    digest = hashlib.sha256(signed + headers + b"\x04\xff" + struct.pack(">I", len(headers))).digest()
    if headers[2] == RSA:
        encoded = mpi(values)
    elif headers[2] == EDDSA and len(values) == 64:
        encoded = mpi(values[:32]) + mpi(values[32:])
    else:
        raise ValueError("a signature of no RSA or EdDSA key")
    body = headers + b"\0\0" + digest[:2] + encoded
    return bytes([0xC2, 255]) + struct.pack(">I", len(body)) + body


def read_envelope(path):
    """The one envelope that the file at PATH holds, with no other line
    and nothing after it, of the in-toto type."""
    with open(path, encoding="utf-8") as f:
        text = f.read()
    found, end = json.JSONDecoder().raw_decode(text)
    if text[end:] not in ("", "\n") or "\n" in text[:end]:
        raise ValueError("the file holds more than one envelope on one line")
    if not isinstance(found, dict) or found.get("payloadType") != PAYLOAD_TYPE:
        raise ValueError(f"the envelope's payloadType is not {PAYLOAD_TYPE}")
    return found


REFUSED = ("BADSIG", "ERRSIG", "EXPSIG", "EXPKEYSIG", "REVKEYSIG", "KEYREVOKED")


def verified_payload(found, key):
    """FOUND's payload, where one of its signatures is KEY's and good."""
    payload = base64.b64decode(found["payload"], validate=True)
    signed = pae(found["payloadType"], payload)
    with tempfile.TemporaryDirectory() as folder:
        home = os.path.join(folder, "gnupg")
        os.mkdir(home, 0o700)
        keys = os.path.join(folder, "keys")
        if os.path.isfile(key):
            keys = key
        else:
            with open(keys, "wb") as f:
                subprocess.run(["gpg", "--batch", "--export", "--", key], stdout=f, stderr=subprocess.DEVNULL, check=True)
        gpg = ["gpg", "--homedir", home, "--batch"]
        imported = subprocess.run(gpg + ["--import", "--", keys], capture_output=True)
        if imported.returncode != 0 or os.path.getsize(keys) == 0:
            raise ValueError(f"{key} is no OpenPGP public key")
        data = os.path.join(folder, "data")
        with open(data, "wb") as f:
            f.write(signed)
        try:
            for sig in found["signatures"]:
                signature_file = os.path.join(folder, "sig")
                with open(signature_file, "wb") as f:
                    f.write(packet(signed, sig))
                checked = subprocess.run(gpg + ["--status-fd", "1", "--verify", signature_file, data],
                                         capture_output=True, text=True)
                status = [line.split() for line in checked.stdout.splitlines() if line.startswith("[GNUPG:] ")]
                words = {line[1] for line in status if len(line) > 1}
                valid = [line for line in status if line[1:2] == ["VALIDSIG"]]
                if (checked.returncode == 0 and "GOODSIG" in words and not words & set(REFUSED) and valid
                        and valid[0][2].lower() == sig["keyid"].lower()):
                    return payload
                if "EXPKEYSIG" in words:
                    raise ValueError("signed by a key that has expired: fetch the publisher's current key, "
                                     "whose expiry they extend")
        finally:
            subprocess.run(["gpgconf", "--homedir", home, "--kill", "all"], capture_output=True)
    return None


def main():
    arguments = sys.argv[1:]
    if arguments[:1] == ["verify"] and len(arguments) == 4 and arguments[1] == "--key":
        key, path = arguments[2], arguments[3]
    elif arguments[:1] == ["payload"] and len(arguments) == 2:
        key, path = None, arguments[1]
    else:
        sys.exit(__doc__.split("usage: ")[1].rstrip())
    try:
        found = read_envelope(path)
        payload = base64.b64decode(found["payload"], validate=True) if key is None else verified_payload(found, key)
    except (OSError, KeyError, TypeError, ValueError, subprocess.CalledProcessError) as error:
        sys.exit(f"{path}: {error}" if isinstance(error, ValueError) else f"{path} holds no DSSE envelope that can be read: {error!r}")
    if payload is None:
        sys.exit(f"{path}: no good signature of the key {key}")
    sys.stdout.buffer.write(payload)


if __name__ == "__main__":
    main()
