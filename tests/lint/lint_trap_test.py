#!/usr/bin/env python3
"""The level lint must fail on a trap: a copy of the shipped data whose first short level gets a
pattern with a wall no car can pass, linted on one seed, exits 1 and names the level, the pattern
and the cause; the untouched copy of the same level passes."""
import json
import os
import shutil
import subprocess
import sys
import tempfile

root, binary = sys.argv[1], sys.argv[2]
lint = os.path.join(root, "tools", "level_lint.py")


def run(assets):
    cmd = [sys.executable, lint, "--bin", binary, "--assets-dir", assets, "--lists", "short", "--only", "level_01",
           "--seeds", "1", "--fail-on", "stalled,timeout", "--jobs", "1"]
    done = subprocess.run(cmd, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=600)
    return done.returncode, done.stdout.decode()


with tempfile.TemporaryDirectory(prefix="lint-trap-") as tmp:
    assets = os.path.join(tmp, "data")
    shutil.copytree(os.path.join(root, "data"), assets, ignore=shutil.ignore_patterns("*.wav"))
    code, out = run(assets)
    if code != 0:
        sys.exit("the shipped first level should pass:\n" + out)
    # A fixed rock ten units tall across the road: the car drives into it and gets no further.
    with open(os.path.join(assets, "patterns", "wall_trap.json"), "w") as f:
        json.dump({"curve": [[0, 0], [20, 0]],
                   "objectsDatas": [{"template": "Rock", "position": [10, 0], "scale": [1, 8, 1]}]}, f)
    level = os.path.join(assets, "levels", "short", "level_01.json")
    with open(level) as f:
        data = json.load(f)
    data["patterns"].insert(0, {"pattern": "patterns/wall_trap.json", "at": 0.06})
    with open(level, "w") as f:
        json.dump(data, f)
    code, out = run(assets)
    print(out)
    if code != 1:
        sys.exit("the lint passed a level with a wall across the road")
    if "short level_01 seed 1: stalled" not in out or "in wall_trap" not in out:
        sys.exit("the lint did not name the level, the cause and the pattern")
print("ok")
