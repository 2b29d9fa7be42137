"""What a release's builds took from the machine that made them: the files
that each link took code from, the programs that each step ran and the
shared libraries they loaded (strace's record of them), the Debian
packages that hold them, with their versions, as the machine's package
database says. Shared by packaging/bill-of-materials and
packaging/provenance."""
import hashlib
import os
import re
import shutil
import subprocess


def sha256(path):
    digest = hashlib.sha256()
    with open(path, "rb") as f:
        for block in iter(lambda: f.read(1 << 20), b""):
            digest.update(block)
    return digest.hexdigest()


# Tools' output as they print it untranslated, whatever the maker's locale.
PLAIN = {**{k: v for k, v in os.environ.items() if k != "LANGUAGE"}, "LC_ALL": "C.UTF-8"}


def run(*command):
    return subprocess.run(command, check=True, capture_output=True, text=True, env=PLAIN).stdout


def os_release():
    fields = {}
    with open("/etc/os-release", encoding="utf-8") as f:
        for line in f:
            name, _, value = line.strip().partition("=")
            fields[name] = value.strip('"')
    return fields


def linked_files(map_path):
    """The files a link took code from, from GNU ld's map, as {path: how}:
    the archives it took members from and the objects it loaded, linked
    statically, and the shared libraries that the program (the map's name
    without .map) needs, dynamically."""
    taken = {}
    with open(map_path, encoding="utf-8", errors="replace") as f:
        lines = f.read().splitlines()
    needed = needed_libraries(map_path[:-len(".map")])
    in_members = False
    for line in lines:
        if line.startswith("Archive member included"):
            in_members = True
            continue
        if in_members and re.match(r"^(Discarded input sections|Allocating common symbols|Memory Configuration)", line):
            in_members = False
        member = re.match(r"^(/\S+)\((.+)\)$", line)
        if in_members and member:
            taken.setdefault(member.group(1), "STATIC_LINK")
        loaded = re.match(r"^LOAD (/\S+)$", line)
        if loaded:
            path = loaded.group(1)
            if re.search(r"\.so(\.\d+)*$", path):
                # ld loads what it was given; --as-needed keeps what is used.
                if os.path.basename(path) in needed:
                    taken.setdefault(path, "DYNAMIC_LINK")
            elif path.endswith((".o", ".obj")):
                taken.setdefault(path, "STATIC_LINK")
    return taken


def needed_libraries(program):
    """The shared libraries an ELF program needs (none for another kind)."""
    with open(program, "rb") as f:
        if f.read(4) != b"\x7fELF":
            return set()
    dynamic = run("readelf", "-d", "-W", program)
    return set(re.findall(r"\(NEEDED\)\s+Shared library: \[([^\]]+)\]", dynamic))


def candidates(path):
    """The names dpkg may know PATH by: as given (without ..) and resolved,
    each with and without /usr (a merged /usr)."""
    found = [os.path.normpath(path), os.path.realpath(path)]
    for known in list(found):
        found.append(known[4:] if known.startswith("/usr/") else "/usr" + known)
    return list(dict.fromkeys(found))


owners = {}


def look_up(paths):
    """The packages that hold PATHS, asked of dpkg at once (each asking
    costs a read of its whole database), into owners."""
    todo = [c for path in paths for c in candidates(path) if c not in owners]
    if not todo:
        return
    result = subprocess.run(["dpkg-query", "-S", *todo], capture_output=True, text=True, env=PLAIN)
    owners.update(dict.fromkeys(todo))
    for line in result.stdout.splitlines():
        names, _, found = line.partition(": ")
        if found in owners and owners[found] is None and ", " not in names and not names.startswith("diversion "):
            owners[found] = names


def owner(path):
    """The Debian package that holds PATH, as NAME:ARCH or NAME."""
    look_up([path])
    return next((owners[c] for c in candidates(path) if owners[c]), None)


def package_facts(names):
    """(name, version, architecture, maintainer) of the installed package
    NAMES (NAME or NAME:ARCH)."""
    lines = run("dpkg-query", "-W", "-f", "${Version}\t${Architecture}\t${Maintainer}\t${db:Status-Status}\n",
                names).splitlines()
    found = [line.split("\t") for line in lines if line.endswith("\tinstalled")]
    # A name without its architecture, installed for several (libc6 and
    # libc6:i386): the machine's own, or all.
    native = run("dpkg", "--print-architecture").strip()
    found.sort(key=lambda fields: fields[1] not in (native, "all"))
    version, arch, maintainer, _ = found[0]
    return names.partition(":")[0], version, arch, maintainer.strip()


def quote(value):
    """VALUE as a purl writes it: what is not plain, percent-encoded."""
    return re.sub(r"[^A-Za-z0-9.\-_~:/]", lambda m: "".join(f"%{b:02X}" for b in m.group().encode()), value)


def debian_purl(name, version, arch, distro):
    return f"pkg:deb/debian/{quote(name)}@{quote(version)}?arch={arch}&distro={distro}"


def distro():
    """The machine's Debian release as purls name it: debian-12."""
    system = os_release()
    return f"{system.get('ID', 'debian')}-{system.get('VERSION_ID', 'unknown')}"


CALL = re.compile(r'^\d+ +(execve|openat|open)\((?:[A-Z_]+, )?"((?:[^"\\]|\\.)*)".* = (\d+)')
SHARED = re.compile(r"\.so(\.\d+)*$")


def unescape(text):
    """A string as strace prints it, as the bytes it stands for."""
    return re.sub(rb"\\(x[0-9a-fA-F]{2}|[0-7]{1,3}|.)", lambda m: escaped(m.group(1)), text.encode()).decode(
        "utf-8", "surrogateescape")


def escaped(code):
    if code[:1] == b"x":
        return bytes([int(code[1:], 16)])
    if code[:1].isdigit():
        return bytes([int(code, 8)])
    return {b"n": b"\n", b"t": b"\t", b"r": b"\r", b"v": b"\v", b"f": b"\f"}.get(code, code)


def what_ran(traces, own):
    """The programs that the traced steps ran (scripts with their
    interpreters) and the shared libraries they loaded: the files of
    strace's TRACES (execve, open and openat that succeeded) but those
    under the folders OWN, which the release made itself."""
    found = set()
    for trace in traces:
        with open(trace, encoding="utf-8", errors="surrogateescape") as f:
            for line in f:
                call = CALL.match(line)
                if not call:
                    continue
                path = os.path.normpath(unescape(call.group(2)))
                if not os.path.isabs(path) or any(path == o or path.startswith(o + "/") for o in own):
                    continue
                if call.group(1) == "execve":
                    found.add(path)
                    found.update(interpreters(path))
                elif SHARED.search(path) and os.path.isfile(path):
                    found.add(path)
    return sorted(found)


def interpreters(path):
    """The interpreter of a script (#!), which the kernel ran for it."""
    try:
        with open(path, "rb") as f:
            first = f.readline(256)
    except OSError:
        return []
    if not first.startswith(b"#!"):
        return []
    words = first[2:].decode("utf-8", "replace").split()
    return [word for word in words[:1] if os.path.isabs(word)]


def packages_of(paths):
    """The packages that hold PATHS: for each, the one that holds it as
    named and the one that holds where it leads (an alternative's link
    and its program); a path that no package holds, in the second list."""
    look_up([p for path in paths for p in (path, os.path.realpath(path))])
    found, unknown = [], []
    for path in paths:
        names = [owner(path), owner(os.path.realpath(path))]
        if not any(names):
            unknown.append(path)
        found += [n for n in names if n]
    return list(dict.fromkeys(found)), unknown


def is_team(name, address):
    """Whether a Debian maintainer is a team rather than a person: a list's
    address, or a name that says so."""
    return bool(re.search(r"@(lists|alioth-lists)\.|@tracker\.debian\.org$", address) or
                re.search(r"\b(maintainers|team|group|developers|project)\b", name, re.I))
