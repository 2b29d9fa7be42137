#!/usr/bin/env python3
"""What the table of builds, cmake/builds.json, says: the one reader of it
beside CMake's. Every answer names its columns: a tab-separated table whose
first line is the columns' names (- for an empty field, a list's items
comma-separated), or with --json a list of objects.

usage: builds.py targets|builds|machines [--json] [--where COLUMN=VALUE]...
                 [COLUMN...]
                                   the table's rows (each column where none
                                   is named; machines have runs too, the
                                   presets whose workflows they run); exits
                                   1 where --where matches no row
       builds.py shipped [--json] [COLUMN...]
                                   the builds that a release ships
       builds.py plan [--json] [COLUMN...]
                                   what a release makes here of each build
                                   that it ships: the columns of shipped,
                                   its target's compiler, left_out (why
                                   this Debian release leaves it out: its
                                   compiler is missing; - where it is made)
                                   and msi (yes, or why it gets no MSI; -
                                   where it is no Windows build)
       builds.py value TABLE COLUMN=VALUE COLUMN
                                   one field of the row where COLUMN is
                                   VALUE, alone (empty where it is); exits 1
                                   where no row is
       builds.py needs [--debian CODENAME] PRESET...
                                   the Debian packages that these builds and
                                   their tests need, on one line, on
                                   CODENAME (by default this machine's
                                   release)
       builds.py runnable [--debian CODENAME] PRESET...
                                   those of these builds whose workflows
                                   can run on CODENAME (by default this
                                   machine's release), a line each: the
                                   others' tests need what it has none of,
                                   which it says
       builds.py first PRESET...   the commands that must come before their
                                   install, where some must, joined by &&
       builds.py on-ci DEBIAN ARCH
                                   each build whose workflow the CI machine
                                   of that Debian release and architecture
                                   runs itself, a line each: those that no
                                   machine of its own release and
                                   architecture runs
       builds.py update [--check]  writes every file and section that the
                                   table makes (CMakePresets.json,
                                   cmake/targets.tsv and the READMEs' parts
                                   between <!-- builds.py: NAME --> and
                                   <!-- /builds.py -->); with --check, names
                                   each that differs and exits 1
"""
import json
import os
import pathlib
import platform
import re
import subprocess
import sys

TABLE = pathlib.Path(__file__).with_name("builds.json")
TOP = TABLE.parent.parent
TABLES = ("targets", "builds", "machines")


def fail(text):
    raise SystemExit(f"builds.py: {text}")


def table():
    with TABLE.open(encoding="utf-8") as f:
        t = json.load(f)
    check(t)
    return t


def check(t):
    """What the rows would contradict: a build on no machine or target
    that the table has, a machine's claim that a row belies."""
    triples = {r["triple"] for r in t["targets"]}
    names = {m["machine"] for m in t["machines"]}
    for r in t["targets"]:
        if not r["triple"].endswith("-" + r["abi"]):
            fail(f"{r['triple']}'s abi is {r['abi']}, not its last field")
    for b in t["builds"]:
        if "triple" in b and b["triple"] not in triples:
            fail(f"{b['preset']}'s triple {b['triple']} is no target of the table")
        unknown = set(b.get("machines", [])) - names
        if unknown:
            fail(f"{b['preset']} runs on no such machine: {' '.join(sorted(unknown))}")
    for m in t["machines"]:
        row = linux_target(t, m["arch"])
        if "no package" in m["why"] and row is not None:
            fail(f"machine {m['machine']} says {m['why']!r}, but {row['triple']} ships {m['arch']} packages")
        kernel = re.search(r"the kernel says `([^`]+)`", m["why"])
        if kernel and (row is None or kernel.group(1) not in row["uname"]):
            fail(f"machine {m['machine']} says the kernel says {kernel.group(1)}, which is no uname of its row")
        compiler = re.search(r"the compiler `([^`]+)`", m["why"])
        if compiler and (row is None or compiler.group(1) != row["triple"]):
            fail(f"machine {m['machine']} says the compiler is {compiler.group(1)}, not its row's triple")


def linux_target(t, arch):
    """The Linux target whose packages are of Debian architecture ARCH."""
    return next((r for r in t["targets"] if r["package"] == arch and "-linux-" in r["triple"]), None)


def presets(t):
    """The presets file: each build's configure, build, test and workflow
    presets; the first build is the one the others start from, each
    family a hidden preset of its own where it has a toolchain."""
    base = t["builds"][0]["preset"]
    configure, build, test, workflow = [], [], [], []
    for name, family in t["families"].items():
        if "toolchain" in family:
            configure.append({"name": name, "hidden": True, "inherits": base,
                              "toolchainFile": "${sourceDir}/" + family["toolchain"]})
    for b in t["builds"]:
        family = t["families"][b["family"]]
        c = {"name": b["preset"], "displayName": b["title"]}
        if b["preset"] == base:
            c["binaryDir"] = "${sourceDir}/build/${presetName}"
        else:
            c["inherits"] = b["family"] if "toolchain" in family else base
        variables = {}
        if "triple" in b:
            variables["NOW_TRIPLE"] = b["triple"]
        variables.update(b.get("options", {}))
        if variables:
            c["cacheVariables"] = variables
        configure.append(c)
        build.append({"name": b["preset"], "configurePreset": b["preset"]})
        steps = [{"type": "configure", "name": b["preset"]}, {"type": "build", "name": b["preset"]}]
        if b.get("tests", True):
            if b["preset"] == base:
                tp = {"name": base, "configurePreset": base, "output": {"outputOnFailure": True},
                      "execution": {"noTestsAction": "error"}}
            else:
                tp = {"name": b["preset"], "inherits": base, "configurePreset": b["preset"]}
                environment = dict(family.get("test_environment", {}))
                environment.update(b.get("test_environment", {}))
                if environment:
                    tp["environment"] = environment
                if "test_jobs" in family:
                    tp["execution"] = {"jobs": family["test_jobs"], "noTestsAction": "error"}
            test.append(tp)
            steps.append({"type": "test", "name": b["preset"]})
        workflow.append({"name": b["preset"], "steps": steps})
    # The hidden presets stand where they are first inherited.
    hidden = [c for c in configure if c.get("hidden")]
    shown = [c for c in configure if not c.get("hidden")]
    ordered = []
    for c in shown:
        parent = next((h for h in hidden if h["name"] == c.get("inherits")), None)
        if parent is not None and parent not in ordered:
            ordered.append(parent)
        ordered.append(c)
    return {"version": 6, "cmakeMinimumRequired": {"major": 3, "minor": 25, "patch": 0},
            "configurePresets": ordered, "buildPresets": build, "testPresets": test,
            "workflowPresets": workflow}


def build(t, preset):
    b = next((b for b in t["builds"] if b["preset"] == preset), None)
    if b is None:
        fail(f"no build {preset} in {TABLE}")
    return b


def this_release():
    """This machine's Debian release, by code name ("" elsewhere)."""
    try:
        with open("/etc/os-release", encoding="utf-8") as f:
            fields = dict(line.rstrip("\n").split("=", 1) for line in f if "=" in line)
    except OSError:
        return ""
    return fields.get("VERSION_CODENAME", "").strip('"')


def needs(t, b, debian=None):
    """What a build and its tests need, the build's first: its target's
    compiler, then its own needs or its family's, as DEBIAN (a code name)
    names them."""
    family = t["families"][b["family"]]
    own = b.get("needs", {})
    packages = [target(t, b["triple"])["compiler"]] if "triple" in b else []
    for kind in ("build", "test"):
        packages += own.get(kind, family["needs"][kind])
    instead = family.get("needs_on", {}).get(debian, {})
    packages = [q for p in packages for q in (instead.get(p, [p]) or [])]
    return list(dict.fromkeys(packages))


def lacking(t, b, debian):
    """What of a build's needs DEBIAN (a code name) has none of, so that
    its tests cannot run there."""
    family = t["families"][b["family"]]
    instead = family.get("needs_on", {}).get(debian, {})
    own = b.get("needs", {})
    packages = [p for kind in ("build", "test") for p in own.get(kind, family["needs"][kind])]
    return [p for p in dict.fromkeys(packages) if p in instead and instead[p] is None]


def first(t, b):
    return b.get("first", t["families"][b["family"]].get("first", ""))


def readme_table(t):
    rows = ["| preset | build | needs (Debian packages) |", "|---|---|---|"]
    for b in t["builds"]:
        text = "`" + " ".join(needs(t, b)) + "`"
        if first(t, b):
            text += f" (after `{first(t, b)}`)"
        family = t["families"][b["family"]]
        for debian in family.get("needs_on", {}):
            usual, there = needs(t, b), needs(t, b, debian)
            gone = " ".join(f"`{p}`" for p in usual if p not in there)
            added = " ".join(f"`{p}`" for p in there if p not in usual)
            if lacking(t, b, debian):
                text += f" (on {debian}, which has no {', '.join(f'`{p}`' for p in lacking(t, b, debian))}: builds only)"
            elif added:
                text += f" (on {debian}: {added} in place of {gone or 'none'})"
            elif gone:
                text += f" (on {debian}: without {gone})"
        if b.get("locales", family.get("locales", False)):
            text += ", and the locales `de_DE.UTF-8` and `ru_RU.UTF-8` (as above)"
        if "note" in b:
            text += ", " + b["note"]
        rows.append(f"| `{b['preset']}` | {b['about']} | {text} |")
    return rows


def runs(t, machine):
    """The presets whose workflows a machine runs, in the table's order."""
    return [b["preset"] for b in t["builds"] if machine in b.get("machines", [])]


def machines_table(t):
    rows = ["| machine | release | runs | why |", "|---|---|---|---|"]
    for m in t["machines"]:
        presets = ", ".join(f"`{p}`" for p in runs(t, m["machine"])) or "none"
        rows.append(f"| `{m['machine']}` | {m['debian']} {m['arch']} | {presets} | {m['why']} |")
    return rows


def target(t, triple):
    return next((row for row in t["targets"] if row["triple"] == triple), None)


def rows(t, name):
    """A table's rows, each with every column that its _about names."""
    about = t[name + "_about"]
    out = []
    for r in t[name]:
        row = {column: r.get(column, "") for column in about}
        if name == "builds":
            row["triple"] = r.get("triple", "")
        if name == "machines":
            row["runs"] = runs(t, r["machine"])
        out.append(row)
    return out


def field(value):
    """A field as the tab-separated answers write it."""
    if isinstance(value, dict):
        value = " ".join(f"{k}={v}" for k, v in value.items())
    elif isinstance(value, list):
        value = ",".join(str(v) for v in value)
    elif isinstance(value, bool):
        value = "true" if value else "false"
    value = str(value)
    if "\t" in value or "\n" in value:
        fail(f"a field holds a tab or a line end: {value!r}")
    return value if value != "" else "-"


def answer(found, columns, as_json):
    if as_json:
        print(json.dumps([{c: r[c] for c in columns} for r in found], ensure_ascii=False, indent=1))
        return
    print("\t".join(columns))
    for r in found:
        print("\t".join(field(r[c]) for c in columns))


def query(t, name, args, only=None):
    """targets|builds|machines [--json] [--where COLUMN=VALUE]... [COLUMN...]"""
    found = rows(t, name) if only is None else only
    known = list(found[0]) if found else list(t[name + "_about"])
    as_json, columns, wheres = False, [], []
    while args:
        a = args.pop(0)
        if a == "--json":
            as_json = True
        elif a == "--where" and args:
            column, _, value = args.pop(0).partition("=")
            wheres.append((column, value))
        else:
            columns.append(a)
    for column in columns + [c for c, _ in wheres]:
        if column not in known:
            fail(f"{name} have no column {column}: they have {' '.join(known)}")
    for column, value in wheres:
        found = [r for r in found if field(r[column]) == (value or "-")]
    answer(found, columns or known, as_json)
    return 0 if found or not wheres else 1


def lacks(triple, column):
    """Why this Debian release lacks what TRIPLE's COLUMN names, as
    cmake/debian-lacks says; "" where it has it."""
    run = subprocess.run([str(TABLE.with_name("debian-lacks")), triple, column], capture_output=True, text=True)
    if run.returncode not in (0, 1):
        fail(f"debian-lacks {triple} {column}: {run.stderr.strip()}")
    return run.stdout.strip() if run.returncode == 0 else ""


def machine_target(t):
    """The Linux target of this machine's CPU, as uname -m names it."""
    cpu = platform.machine()
    return next((r for r in t["targets"] if "-linux-" in r["triple"] and cpu in r["uname"]), None)


def plan(t):
    """What a release makes here of each build that it ships: a build
    that this Debian release cannot make is left out, with why; each Linux
    target's .deb and RPM (packages) are made by its packages build (the
    musl program) where it is made here, else by its archive build, and
    which does never depends on --only."""
    found = []
    for r in rows(t, "builds"):
        if not r["ships"]:
            continue
        row = target(t, r["triple"]) if r["triple"] else machine_target(t)
        windows = r["triple"].endswith(("-mingw32", "-mingw32ucrt"))
        left_out = lacks(r["triple"], "debian") if r["triple"] and row else ""
        if not left_out and row and r["options"] and r["options"].get("NOW_MUSL") == "ON":
            left_out = lacks(row["triple"], "musl")
        found.append({**r, "target": row["triple"] if row else "", "compiler": row["compiler"] if row and r["triple"] else "",
                      "left_out": left_out, "msi": (lacks(r["triple"], "msi") or "yes") if windows else ""})
    makers = {f["target"]: f["preset"] for f in found if f["ships"] == "packages" and not f["left_out"]}
    for f in found:
        makes = f["ships"] in ("packages", "archive") and makers.get(f["target"], f["preset"]) == f["preset"]
        f["packages"] = "yes" if makes and not f["left_out"] else ""
        if f["ships"] == "packages" and f["left_out"]:
            instead = next((g["preset"] for g in found
                            if g["ships"] == "archive" and g["target"] == f["target"] and not g["left_out"]), None)
            if instead:
                package = target(t, f["target"])["package"]
                f["left_out"] += f"; the {package} .deb and RPM hold the program of {instead} instead"
    return found


def architectures(t, column):
    """The Linux targets' architectures, as COLUMN names them."""
    names = [r[column] for r in t["targets"] if "-linux-" in r["triple"] and r[column]]
    return ", ".join(f"`{n}`" for n in dict.fromkeys(names))


def tsv(t):
    """cmake/targets.tsv: every target's every column."""
    found = rows(t, "targets")
    lines = ["\t".join(found[0])] + ["\t".join(field(v) for v in r.values()) for r in found]
    return "\n".join(lines) + "\n"


def made(t):
    """Each file that the table makes, whole (text) or in sections (dict)."""
    table_lines = lambda rows: "\n\n" + "\n".join(rows) + "\n\n"
    debian = architectures(t, "package")
    rpm = architectures(t, "rpm")
    no_rpm = ", ".join(f"`{r['package']}`" for r in t["targets"] if "-linux-" in r["triple"] and not r["rpm"])
    return {
        "CMakePresets.json": json.dumps(presets(t), indent=2, ensure_ascii=False) + "\n",
        "cmake/targets.tsv": tsv(t),
        "README.md": {"presets": table_lines(readme_table(t)), "debian-architectures": debian,
                      "rpm-architectures": rpm},
        "packaging/README.md": {"debian-architectures": debian, "rpm-architectures": rpm,
                                "no-rpm-architectures": no_rpm},
        "tests/README.md": {"machines": table_lines(machines_table(t))},
    }


SECTION = re.compile(r"(<!-- builds.py: ([a-z-]+) -->)(.*?)(<!-- /builds.py -->)", re.S)


def update(t, check_only):
    differ = []
    for path, content in made(t).items():
        file = TOP / path
        old = file.read_text(encoding="utf-8") if file.exists() else None
        if isinstance(content, dict):
            if old is None:
                fail(f"no {path}")
            seen = SECTION.findall(old)
            for name in content:
                if name not in [s[1] for s in seen]:
                    fail(f"{path} has no section <!-- builds.py: {name} --> ... <!-- /builds.py -->")
            for s in seen:
                if s[1] not in content:
                    fail(f"{path}'s section {s[1]} is none that the table makes")
            new = SECTION.sub(lambda m: m.group(1) + content[m.group(2)] + m.group(4), old)
        else:
            new = content
        if new != old:
            differ.append(path)
            if not check_only:
                file.write_text(new, encoding="utf-8")
    if check_only and differ:
        print(f"not what cmake/builds.json makes: {' '.join(differ)}; run python3 cmake/builds.py update",
              file=sys.stderr)
        return 1
    return 0


def main(argv):
    t = table()
    command, args = (argv[1], argv[2:]) if len(argv) > 1 else ("", [])
    if command in TABLES:
        return query(t, command, args)
    if command == "shipped":
        return query(t, "builds", args, [r for r in rows(t, "builds") if r["ships"]])
    if command == "plan":
        found = plan(t)
        return query(t, "builds", args, found)
    if command == "value" and len(args) == 3 and args[0] in TABLES and "=" in args[1]:
        column, _, value = args[1].partition("=")
        known = rows(t, args[0])
        if not known or column not in known[0] or args[2] not in known[0]:
            fail(f"{args[0]} have no column {column if column not in known[0] else args[2]}")
        row = next((r for r in known if field(r[column]) == value), None)
        if row is None:
            return 1
        print(field(row[args[2]]) if row[args[2]] != "" else "")
        return 0
    if command == "needs" and args:
        debian = this_release()
        if args[0] == "--debian" and len(args) > 2:
            debian, args = args[1], args[2:]
        builds = [build(t, preset) for preset in args]
        print(" ".join(dict.fromkeys(p for b in builds for p in needs(t, b, debian))))
        return 0
    if command == "runnable" and args:
        debian = this_release()
        if args[0] == "--debian" and len(args) > 2:
            debian, args = args[1], args[2:]
        for b in (build(t, preset) for preset in args):
            missing = lacking(t, b, debian)
            if missing:
                print(f"builds.py: leaves out {b['preset']}: {debian} has no {' '.join(missing)}, which its tests need",
                      file=sys.stderr)
            else:
                print(b["preset"])
        return 0
    if command == "first" and args:
        steps = dict.fromkeys(first(t, build(t, preset)) for preset in args)
        print(" && ".join(step for step in steps if step))
        return 0
    if command == "on-ci" and len(args) == 2:
        theirs = {m["machine"] for m in t["machines"] if (m["debian"], m["arch"]) == tuple(args)}
        for b in t["builds"]:
            if not theirs & set(b.get("machines", [])):
                print(b["preset"])
        return 0
    if command == "update" and args in ([], ["--check"]):
        return update(t, args == ["--check"])
    print(__doc__.strip(), file=sys.stderr)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv))
