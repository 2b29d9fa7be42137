"""What a release's builds took from the machine that made them: the files
that each link took code from, the Debian packages that hold them and the
tools, with their versions, as the machine's package database says.
Shared by packaging/bill-of-materials and packaging/provenance."""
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


def run(*command):
    return subprocess.run(command, check=True, capture_output=True, text=True).stdout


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
    result = subprocess.run(["dpkg-query", "-S", *todo], capture_output=True, text=True)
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
    return f"pkg:deb/debian/{name}@{quote(version)}?arch={arch}&distro={distro}"


def distro():
    """The machine's Debian release as purls name it: debian-12."""
    system = os_release()
    return f"{system.get('ID', 'debian')}-{system.get('VERSION_ID', 'unknown')}"


def tool_packages(command):
    """The packages of COMMAND on PATH: the one that holds its name, and the
    one that holds the program it leads to (g++ and g++-12)."""
    # A path is taken as it is (musl's specs file is no program).
    path = command if os.path.isabs(command) and os.path.exists(command) else shutil.which(command)
    if path is None:
        return []
    found = [owner(path), owner(os.path.realpath(path))]
    return [names for names in dict.fromkeys(found) if names]


def compiler_packages(compiler):
    """The packages of a GCC compiler driver and of the programs it runs:
    its compiler proper, assembler and linker."""
    found = tool_packages(compiler)
    for program in ("cc1", "cc1plus", "as", "ld", "collect2"):
        found += tool_packages(run(compiler, f"-print-prog-name={program}").strip())
    return list(dict.fromkeys(found))
