#!/usr/bin/env python3
"""Reliability checks of the built game binary, run from outside it (standard library only).

  tools/reliability.py saves [N]   mutated product.sav files: crashes, hangs, silent losses
  tools/reliability.py data [N]    mutated shipped data files: crashes, hangs
  tools/reliability.py kills [N]   kill -9 at random moments of autoplayed races: unreadable saves
  tools/reliability.py cli         bad command lines: each one line and exit code 2
  tools/reliability.py all         all four, with the counts the README quotes

Every run uses its own scratch --data-dir. A crash is a death by signal or an exit code other than
0, 1 (refused data) or 2 (bad argument); a hang is a run over the time limit. A silent loss is a
load that changed what the file held with no byte-exact copy of the original left beside it.
"""
import concurrent.futures as cf
import json
import os
import random
import shutil
import signal
import struct
import subprocess
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
BINARY = os.environ.get("RIDGE_BINARY", os.path.join(ROOT, "build", "bin", "ridgerun"))
DATA = os.path.join(ROOT, "data")
JOBS = int(os.environ.get("RIDGE_JOBS", "6"))
ENV = dict(os.environ, SDL_AUDIODRIVER="dummy", LP_NUM_THREADS="1")
HANG_SECONDS = 30
# Members a short run changes by itself (a new session, launch and quit times).
RUN_CHANGES = {"sessionCount", "lastApplicationLaunchTime", "lastApplicationQuitTime",
               "firstApplicationLaunchTime", "consecutiveDaysLaunches"}


# Lists of owned items: the first item of each kind is owned by everyone.
OWNED_LISTS = {"unlockedBodies", "unlockedWheels", "unlockedFlags", "unlockedFxs", "unlockedCars"}


# --- the save container ---

def stream(text: bytes) -> bytes:
    out = bytes([0]) + struct.pack("<iiii", 1, -1, 1, 0) + bytes([6]) + struct.pack("<i", 1)
    n = len(text)
    while n >= 0x80:
        out += bytes([(n & 0x7F) | 0x80])
        n >>= 7
    return out + bytes([n]) + text + bytes([0x0B])


def unstream(data: bytes):
    """The JSON object inside a save, or None when the container or the JSON is not valid."""
    if len(data) < 23 or data[0] != 0 or data[17] != 6:
        return None
    at, length, shift = 22, 0, 0
    while at < len(data):
        b = data[at]
        at += 1
        length |= (b & 0x7F) << shift
        shift += 7
        if not b & 0x80:
            break
    if at + length + 1 != len(data) or data[-1] != 0x0B:
        return None
    try:
        doc = json.loads(data[at:at + length].decode("utf-8"))
    except (UnicodeDecodeError, ValueError):
        return None
    return doc if isinstance(doc, dict) else None


def run(args, timeout=HANG_SECONDS):
    start = time.time()
    try:
        p = subprocess.run([BINARY] + args, env=ENV, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                           timeout=timeout)
        return p.returncode, p.stdout.decode("utf-8", "replace"), time.time() - start
    except subprocess.TimeoutExpired as e:
        return None, (e.stdout or b"").decode("utf-8", "replace"), time.time() - start


def crashed(code):
    return code is not None and code not in (0, 1, 2)


# --- mutated saves ---

def played_record():
    return {
        "lastApplicationLaunchTime": 1750000000, "consecutiveDaysLaunches": 3, "lastApplicationQuitTime": 1750000100,
        "firstApplicationLaunchTime": 1740000000, "sessionCount": 12, "lifetimeCollect": 0, "rateboxShown": 0,
        "softCurrency": 4200, "hardCurrency": 0, "playerName": "Zo\u00e9 \"Ace\"", "playerRank": 9,
        "playerLeaderboardRank": 14000, "playerLeaderboardScore": 1000, "selectedNationIndex": 2,
        "recentNationDefeated": -1, "nationsDefeated": [0, 3], "tournamentCooldownRemainingTime": 0,
        "tournamentIsUnlocked": True, "garageIsUnlocked": True, "lastRndOpponentNationIndex": 4,
        "tournamentDoneCount": 2, "lastDailyGiftDate": 0, "lastDailyVIPGiftDate": 0, "lastWeeklyVIPGiftDate": 0,
        "weeklyVIPGiftProgression": 0, "selectedBody": 1, "unlockedBodies": [0, 1], "selectedWheel": 0,
        "unlockedWheels": [0], "selectedFlag": 0, "unlockedFlags": [0], "selectedFx": 0, "unlockedFxs": [0],
        "selectedCar": 1, "unlockedCars": [0, 1], "carLevels": [1, 2, 0, 0, 0, 0, 0], "levelProgression": 7,
        "postGameLevelDoneCount": 0, "totalLevelDoneCount": 9, "levelGiftProgression": 2,
        "haveCompleteTutorial": False,
    }


def mutate_save(rng: random.Random) -> bytes:
    rec = played_record()
    compact = json.dumps(rec, separators=(",", ":"), ensure_ascii=False).encode()
    kind = rng.randrange(12)
    if kind == 0:  # one flipped bit anywhere in the file
        data = bytearray(stream(compact))
        i = rng.randrange(len(data))
        data[i] ^= 1 << rng.randrange(8)
        return bytes(data)
    if kind == 1:  # one flipped bit inside the JSON text, container fixed up
        data = bytearray(compact)
        i = rng.randrange(len(data))
        data[i] ^= 1 << rng.randrange(8)
        return stream(bytes(data))
    if kind == 2:  # truncated
        data = stream(compact)
        return data[:rng.randrange(len(data))]
    if kind == 3:  # bytes inserted or deleted
        data = bytearray(stream(compact))
        i = rng.randrange(len(data))
        if rng.random() < 0.5:
            del data[i:i + rng.randrange(1, 8)]
        else:
            data[i:i] = bytes(rng.randrange(256) for _ in range(rng.randrange(1, 8)))
        return bytes(data)
    if kind == 4:  # PascalCase keys
        return stream(json.dumps({k[0].upper() + k[1:]: v for k, v in rec.items()}, separators=(",", ":")).encode())
    if kind == 5:  # the record nested one level deep
        return stream(json.dumps({rng.choice(["record", "data", "SavedDatas"]): rec}, separators=(",", ":")).encode())
    if kind == 6:  # one member of the wrong type
        key = rng.choice(list(rec))
        rec[key] = rng.choice(["text", 1.5, None, [1, "x"], {"a": 1}, True, -1])
        return stream(json.dumps(rec, separators=(",", ":")).encode())
    if kind == 7:  # counters at and past their limits
        for key in rng.sample(list(rec), 4):
            if isinstance(rec[key], int) and not isinstance(rec[key], bool):
                rec[key] = rng.choice([2**31 - 1, 2**31, 2**32 - 1, 2**32, 2**63, 2**64 - 1, 2**64, -2**31, 10**30])
        return stream(json.dumps(rec, separators=(",", ":")).encode())
    if kind == 8:  # members missing (an older file)
        for key in rng.sample(list(rec), rng.randrange(1, 10)):
            del rec[key]
        return stream(json.dumps(rec, separators=(",", ":")).encode())
    if kind == 9:  # indexes outside the catalog
        for key in rng.sample(["selectedBody", "selectedWheel", "selectedFlag", "selectedFx", "selectedCar",
                               "selectedNationIndex", "lastRndOpponentNationIndex"], 2):
            rec[key] = rng.choice([99, -5, 2**31 - 1])
        rec["unlockedBodies"] = rec["unlockedBodies"] + [rng.choice([500, -1])]
        return stream(json.dumps(rec, separators=(",", ":")).encode())
    if kind == 10:  # long lists, long names
        rec[rng.choice(["unlockedBodies", "nationsDefeated", "carLevels"])] = [1] * rng.choice([100, 5000, 100000])
        rec["playerName"] = "\x01" * rng.choice([10, 2000, 100000])
        return stream(json.dumps(rec, separators=(",", ":")).encode())
    # random bytes after a valid header
    return stream(compact)[:22] + bytes(rng.randrange(256) for _ in range(rng.randrange(0, 200)))


def check_save(seed: int):
    rng = random.Random(seed)
    original = mutate_save(rng)
    d = tempfile.mkdtemp(prefix="ridge-rel-")
    try:
        with open(os.path.join(d, "product.sav"), "wb") as f:
            f.write(original)
        code, out, _ = run(["--no-render", "--fixed-dt", "--frames", "5", "--data-dir", d])
        if code is None:
            return "hang"
        if crashed(code):
            return "crash"
        files = {n: open(os.path.join(d, n), "rb").read() for n in os.listdir(d) if os.path.isfile(os.path.join(d, n))}
        if any(n.startswith(("product.sav.kept-", "product.sav.broken-")) and b == original for n, b in files.items()):
            return "ok"
        before = unstream(original)
        after = unstream(files.get("product.sav", b""))
        if before is None or after is None:
            return "loss"
        for key, value in before.items():
            if key in RUN_CHANGES:
                continue
            if key not in after:
                return "loss"
            if key in OWNED_LISTS and value == [] and after[key] == [0]:
                continue  # the starting item is owned anyway: an empty list reads as [0]
            if key == "carLevels" and isinstance(value, list) and after[key][:len(value)] == value \
                    and all(x == 0 for x in after[key][len(value):]):
                continue  # padded with level 0 up to the catalog's car count
            if after[key] != value:
                return "loss"
        return "ok"
    finally:
        shutil.rmtree(d, ignore_errors=True)


# --- mutated shipped data ---

def data_files():
    out = []
    for sub in ("config", "catalog", "levels/short", "levels/long", "levels/tournament", "patterns", "ui", "audio"):
        folder = os.path.join(DATA, sub)
        for name in sorted(os.listdir(folder)):
            if name.endswith(".json"):
                out.append(os.path.join(sub, name))
    return out


def mutate_text(text: str, rng: random.Random) -> str:
    kind = rng.randrange(7)
    if kind == 0:  # a number swapped for an extreme one
        import re
        nums = list(re.finditer(r"-?\d+(\.\d+)?([eE][-+]?\d+)?", text))
        if nums:
            m = rng.choice(nums)
            big = rng.choice(["1e400", "-1e400", "1e300", "3e38", "1e39", "99999999999999999999", "-2147483649",
                              "0", "-1", "1e-300", "4294967296"])
            return text[:m.start()] + big + text[m.end():]
    if kind == 1:  # one flipped byte
        b = bytearray(text.encode())
        i = rng.randrange(len(b))
        b[i] ^= 1 << rng.randrange(8)
        return b.decode("utf-8", "replace")
    if kind == 2:  # truncated
        return text[:rng.randrange(len(text))]
    try:
        doc = json.loads(text)
    except ValueError:
        return text
    def walk(v, fn):
        if isinstance(v, dict):
            return {k: walk(x, fn) for k, x in v.items()}
        if isinstance(v, list):
            return [walk(x, fn) for x in v]
        return fn(v)
    if kind == 3:  # values of another type
        doc = walk(doc, lambda v: rng.choice(["x", None, [], {}, True, v]) if rng.random() < 0.05 else v)
    elif kind == 4:  # an array grown huge
        def grow(v):
            if isinstance(v, dict):
                for k, x in v.items():
                    if isinstance(x, list) and x:
                        v[k] = x * rng.choice([50, 2000])
                        return True
                    if grow(x):
                        return True
            return False
        grow(doc)
    elif kind == 5:  # members removed
        def drop(v):
            if isinstance(v, dict):
                for k in list(v):
                    if rng.random() < 0.1:
                        del v[k]
                    else:
                        drop(v[k])
            elif isinstance(v, list):
                for x in v:
                    drop(x)
        drop(doc)
    else:  # deeply nested garbage, or the whole file one level down
        if rng.random() < 0.5:
            return '{"x": ' + "[" * 5000 + "]" * 5000 + "}"
        doc = [doc]
    return json.dumps(doc)


def check_data(seed: int):
    rng = random.Random(seed)
    files = data_files()
    rel = files[seed % len(files)]
    with open(os.path.join(DATA, rel), encoding="utf-8") as f:
        text = f.read()
    mutated = mutate_text(text, rng)
    root = tempfile.mkdtemp(prefix="ridge-reldata-")
    try:
        assets = os.path.join(root, "data")
        shutil.copytree(DATA, assets, symlinks=True, ignore=shutil.ignore_patterns("*.wav"))
        # Sounds stay where they are: the copy points at them.
        for name in os.listdir(os.path.join(DATA, "audio")):
            if name.endswith(".wav"):
                os.symlink(os.path.join(DATA, "audio", name), os.path.join(assets, "audio", name))
        with open(os.path.join(assets, rel), "w", encoding="utf-8") as f:
            f.write(mutated)
        save = os.path.join(root, "save")
        if rel.startswith("levels/"):
            args = ["--track-view", rel, "--no-render", "--frames", "5"]
        else:
            args = ["--no-render", "--fixed-dt", "--frames", "90"]
        code, out, _ = run(args + ["--assets-dir", assets, "--data-dir", save])
        if code is None:
            return "hang"
        return "crash" if crashed(code) else "ok"
    finally:
        shutil.rmtree(root, ignore_errors=True)


# --- kill -9 during play ---

def check_kill(seed: int):
    rng = random.Random(seed)
    d = tempfile.mkdtemp(prefix="ridge-relkill-")
    try:
        p = subprocess.Popen([BINARY, "--no-render", "--fixed-dt", "--autoplay", "--races", "50", "--data-dir", d,
                              "--seed", str(seed)], env=ENV, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        time.sleep(rng.uniform(0.05, 4.0))
        p.send_signal(signal.SIGKILL)
        p.wait()
        path = os.path.join(d, "product.sav")
        if not os.path.exists(path):
            return "ok"  # killed before the first save
        with open(path, "rb") as f:
            return "ok" if unstream(f.read()) is not None else "unreadable"
    finally:
        shutil.rmtree(d, ignore_errors=True)


# --- bad command lines ---

def bad_command_lines():
    """Every line must end with exit code 2 and exactly one line of output, before anything runs."""
    valued = {"--frames": ["0", "-3", "x", "1.5", "99999999999"], "--races": ["0", "x", "-1"],
              "--level": ["-1", "x", "15", "2147483647", "99999999999"], "--tournament": ["-1", "x", "12", "500"],
              "--seed": ["x", "-1", "1e3"], "--size": ["x", "100", "63x720", "1280x9000", "100000x100", "0x0", "axb"],
              "--track-range": ["x", "0.5:0.2", "1:2", "-1:0.5", "0.5"], "--remote": ["x", "=1", "FakeMulti=bad",
              "HoursBeforeLongLevels=1.5", "NewAI=", "GDPR=9999999999"], "--report": ["/nonexistent-folder/r.json", "/tmp"],
              "--track-view": ["levels/short/no_such.json", "random:x"], "--data-dir": [], "--assets-dir": [],
              "--screenshot": [], "--log": ["/nonexistent-folder/x.log"]}
    lines = []
    for flag, values in valued.items():
        lines.append([flag])                    # the value is missing
        lines.append([flag, "--no-render"])     # a flag where the value should be
        lines.append([flag, ""])
        for v in values:
            lines.append(["--no-render", "--frames", "2", flag, v])
    lines += [["--bogus"], ["-x"], ["--headless", "--no-render"], ["--no-render", "--screenshot", "a.png"],
              ["--sandbox", "--track-view", "levels/short/level_01.json"], ["--track-range", "0.2:0.5"],
              ["--frames", "5", "--level"], ["levels/short/level_01.json"]]
    return lines


def check_cli(args):
    d = tempfile.mkdtemp(prefix="ridge-relcli-")
    try:
        code, out, seconds = run(args + ["--data-dir", d] if "--data-dir" not in args else args, timeout=20)
        lines = [l for l in out.splitlines() if l.strip() and not l.startswith("ALSA lib")]
        return "ok" if code == 2 and len(lines) == 1 else f"bad ({code}, {len(lines)} lines): {' '.join(args)}"
    finally:
        shutil.rmtree(d, ignore_errors=True)


def batch(name, fn, count, base):
    results = {}
    with cf.ThreadPoolExecutor(max_workers=JOBS) as pool:
        for r in pool.map(fn, range(base, base + count)):
            results[r] = results.get(r, 0) + 1
    print(f"{name}: {count} tried, " + ", ".join(f"{k} {v}" for k, v in sorted(results.items())), flush=True)
    return results


def main():
    what = sys.argv[1] if len(sys.argv) > 1 else "all"
    count = int(sys.argv[2]) if len(sys.argv) > 2 else None
    if not os.access(BINARY, os.X_OK):
        sys.exit(f"no game binary at {BINARY}: build first")
    bad = 0
    if what in ("saves", "all"):
        r = batch("mutated saves", check_save, count or 4000, 1)
        bad += sum(v for k, v in r.items() if k != "ok")
    if what in ("data", "all"):
        r = batch("mutated data files", check_data, count or 800, 100000)
        bad += sum(v for k, v in r.items() if k != "ok")
    if what in ("cli", "all"):
        lines = bad_command_lines()
        results = {}
        with cf.ThreadPoolExecutor(max_workers=JOBS) as pool:
            for r in pool.map(check_cli, lines):
                results[r] = results.get(r, 0) + 1
                if r != "ok":
                    print("  " + r)
        print(f"bad command lines: {len(lines)} tried, ok {results.get('ok', 0)}", flush=True)
        bad += len(lines) - results.get("ok", 0)
    if what in ("kills", "all"):
        r = batch("kill -9 runs", check_kill, count or 600, 200000)
        bad += sum(v for k, v in r.items() if k != "ok")
    sys.exit(1 if bad else 0)


if __name__ == "__main__":
    main()
