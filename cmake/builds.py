#!/usr/bin/env python3
"""What the table of builds, cmake/builds.json, says: the one reader of it
beside CMake's.

usage: builds.py presets           CMakePresets.json, as the table makes it
       builds.py target TRIPLE     TRIPLE's row: cpu package rpm format float
                                   compiler debian, one a line (- for none);
                                   exits 1 where the table has no such row
       builds.py shipped           each build that a release ships, a line
                                   each: PRESET WHAT TRIPLE (- for the
                                   machine's) and its options, NAME=VALUE
"""
import json
import pathlib
import sys

TABLE = pathlib.Path(__file__).with_name("builds.json")
TARGET_FIELDS = ("cpu", "package", "rpm", "format", "float", "compiler", "debian")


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


def target(t, triple):
    return next((row for row in t["targets"] if row["triple"] == triple), None)


def main(argv):
    t = table()
    if argv[1:] == ["presets"]:
        print(json.dumps(presets(t), indent=2, ensure_ascii=False))
        return 0
    if len(argv) == 3 and argv[1] == "target":
        row = target(t, argv[2])
        if row is None:
            return 1
        for field in TARGET_FIELDS:
            print(row[field] if row[field] != "" else "-")
        return 0
    if argv[1:] == ["shipped"]:
        for b in t["builds"]:
            if b["ships"]:
                options = [f"{name}={value}" for name, value in b.get("options", {}).items()]
                print(b["preset"], b["ships"], b.get("triple", "-"), *options)
        return 0
    print(__doc__.strip(), file=sys.stderr)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv))
