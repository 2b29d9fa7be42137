#!/usr/bin/env python3
"""What the table of builds, cmake/builds.json, says: the one reader of it
beside CMake's.

usage: builds.py presets           CMakePresets.json, as the table makes it
       builds.py targets [TRIPLE]  each target (or TRIPLE's alone), a line
                                   each: triple cpu package rpm format float
                                   compiler debian (- for none); exits 1
                                   where the table has no such row
       builds.py shipped           each build that a release ships, a line
                                   each: PRESET WHAT TRIPLE (- for the
                                   machine's) and its options, NAME=VALUE
       builds.py needs PRESET...   the Debian packages that these builds and
                                   their tests need, on one line
       builds.py list              every build, a line each: PRESET TRIPLE
                                   (- for the machine's) LIBC (musl, or -
                                   for the target's own)
       builds.py first PRESET...   the commands that must come before their
                                   install, where some must, joined by &&
       builds.py readme-table      the README's table of presets
       builds.py machines          each machine that tests/native-builds
                                   makes, a line each: MACHINE DEBIAN ARCH
                                   and the presets whose workflows it runs,
                                   comma-separated (- for none)
       builds.py machines-table    tests/README.md's table of them
       builds.py on-ci DEBIAN ARCH
                                   each build whose workflow the CI machine
                                   of that Debian release and architecture
                                   runs itself, a line each: those that no
                                   machine of its own release and
                                   architecture runs
"""
import json
import pathlib
import sys

TABLE = pathlib.Path(__file__).with_name("builds.json")
TARGET_FIELDS = ("triple", "cpu", "package", "rpm", "format", "float", "compiler", "debian")


def table():
    with TABLE.open(encoding="utf-8") as f:
        return json.load(f)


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
        raise SystemExit(f"builds.py: no build {preset} in {TABLE}")
    return b


def needs(t, b):
    """What a build and its tests need, the build's first: its target's
    compiler, then its own needs or its family's."""
    family = t["families"][b["family"]]
    own = b.get("needs", {})
    packages = [target(t, b["triple"])["compiler"]] if "triple" in b else []
    for kind in ("build", "test"):
        packages += own.get(kind, family["needs"][kind])
    return list(dict.fromkeys(packages))


def first(t, b):
    return b.get("first", t["families"][b["family"]].get("first", ""))


def readme_table(t):
    rows = ["| preset | build | needs (Debian packages) |", "|---|---|---|"]
    for b in t["builds"]:
        text = "`" + " ".join(needs(t, b)) + "`"
        if first(t, b):
            text += f" (after `{first(t, b)}`)"
        if b.get("locales", t["families"][b["family"]].get("locales", False)):
            text += ", and the locales `de_DE.UTF-8` and `ru_RU.UTF-8` (as above)"
        if "note" in b:
            text += ", " + b["note"]
        rows.append(f"| `{b['preset']}` | {b['about']} | {text} |")
    return rows


def runs(t, machine):
    """The presets whose workflows a machine runs, in the table's order."""
    return [b["preset"] for b in t["builds"] if machine in b.get("machines", [])]


def machines(t):
    """The machines, each build's names checked against them."""
    names = {m["machine"] for m in t["machines"]}
    for b in t["builds"]:
        unknown = set(b.get("machines", [])) - names
        if unknown:
            raise SystemExit(f"builds.py: {b['preset']} runs on no such machine: {' '.join(sorted(unknown))}")
    return t["machines"]


def machines_table(t):
    rows = ["| machine | release | runs | why |", "|---|---|---|---|"]
    for m in machines(t):
        presets = ", ".join(f"`{p}`" for p in runs(t, m["machine"])) or "none"
        rows.append(f"| `{m['machine']}` | {m['debian']} {m['arch']} | {presets} | {m['why']} |")
    return rows


def target(t, triple):
    return next((row for row in t["targets"] if row["triple"] == triple), None)


def main(argv):
    t = table()
    if argv[1:] == ["presets"]:
        print(json.dumps(presets(t), indent=2, ensure_ascii=False))
        return 0
    if argv[1:2] == ["targets"] and len(argv) <= 3:
        rows = [r for r in t["targets"] if len(argv) == 2 or r["triple"] == argv[2]]
        for row in rows:
            print(*(row[field] if row[field] != "" else "-" for field in TARGET_FIELDS))
        return 0 if rows else 1
    if argv[1:] == ["list"]:
        for b in t["builds"]:
            print(b["preset"], b.get("triple", "-"), "musl" if b.get("options", {}).get("NOW_MUSL") == "ON" else "-")
        return 0
    if argv[1:] == ["shipped"]:
        for b in t["builds"]:
            if b["ships"]:
                options = [f"{name}={value}" for name, value in b.get("options", {}).items()]
                print(b["preset"], b["ships"], b.get("triple", "-"), *options)
        return 0
    if len(argv) > 2 and argv[1] in ("needs", "first"):
        builds = [build(t, preset) for preset in argv[2:]]
        if argv[1] == "needs":
            print(" ".join(dict.fromkeys(p for b in builds for p in needs(t, b))))
            return 0
        print(" && ".join(step for step in dict.fromkeys(first(t, b) for b in builds) if step))
        return 0
    if argv[1:] == ["machines"]:
        for m in machines(t):
            print(m["machine"], m["debian"], m["arch"], ",".join(runs(t, m["machine"])) or "-")
        return 0
    if argv[1:] == ["machines-table"]:
        print("\n".join(machines_table(t)))
        return 0
    if argv[1:2] == ["on-ci"] and len(argv) == 4:
        theirs = {m["machine"] for m in machines(t) if (m["debian"], m["arch"]) == (argv[2], argv[3])}
        for b in t["builds"]:
            if not theirs & set(b.get("machines", [])):
                print(b["preset"])
        return 0
    if argv[1:] == ["readme-table"]:
        print("\n".join(readme_table(t)))
        return 0
    print(__doc__.strip(), file=sys.stderr)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv))
