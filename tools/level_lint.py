#!/usr/bin/env python3
"""Autoplays shipped levels and lists every race the autopilot could not finish.

Each level of the chosen lists is raced alone (no opponents) once per seed, from a scratch save:
a fair level is won by the autopilot, so every failure is a place where a car gets trapped. Each is
listed with its level, seed, x, share of the track, the pattern the car ended in and the cause
("stuck": on its back, "stalled": driven without progress, "timeout": the race never ended).
The exit code is 1 when a race ended for one of the --fail-on causes (or a game broke).

    tools/level_lint.py                        # short and long lists, 4 seeds, 24 generated levels
    tools/level_lint.py --quick --fail-on stalled,timeout   # the short form CI runs
    tools/level_lint.py --lists short --seeds 1-24 --only level_08
    tools/level_lint.py --campaign short --seeds 1-24 --races 14   # back-to-back races, summary only

Standard library only; at most --jobs games run at once.
"""
import argparse
import concurrent.futures
import json
import os
import re
import subprocess
import sys
import tempfile

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))


def parse_seeds(text):
    seeds = []
    for part in text.split(","):
        if "-" in part:
            a, b = part.split("-", 1)
            seeds.extend(range(int(a), int(b) + 1))
        elif part:
            seeds.append(int(part))
    return seeds


def level_files(assets, key):
    with open(os.path.join(assets, "catalog", "game_assets.json")) as f:
        catalog = json.load(f)
    return catalog[key]


def finished(assets):
    """The --level that means "campaign finished": generated levels follow."""
    return str(len(level_files(assets, "shortLevels")))


def game_command(args, extra, seed, races, assets, scratch):
    return [args.bin, "--fixed-dt", "--autoplay", "--races", str(races), "--seed", str(seed),
            "--data-dir", os.path.join(scratch, "save"), "--assets-dir", assets] + extra


def shoot(args, extra, seed, race, assets, name):
    """A picture of the car half a second before race `race` of this game ended."""
    with tempfile.TemporaryDirectory(prefix="lint-") as scratch:
        cmd = game_command(args, extra, seed, race, assets, scratch)
        done = subprocess.run(cmd + ["--no-render"], stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                              timeout=args.timeout)
        m = re.search(r"Quit after (\d+) frames", done.stdout.decode(errors="replace"))
        if not m:
            return None
    with tempfile.TemporaryDirectory(prefix="lint-") as scratch:
        path = os.path.join(args.shots, name + ".png")
        cmd = game_command(args, extra, seed, race, assets, scratch)
        subprocess.run(cmd + ["--headless", "--frames", str(max(1, int(m.group(1)) - 30)), "--screenshot", path],
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=args.timeout)
        return path if os.path.exists(path) else None


def run_game(args, extra, seed, races, assets):
    """Runs one autoplayed game; returns its race records (an empty list when it broke)."""
    with tempfile.TemporaryDirectory(prefix="lint-") as scratch:
        report = os.path.join(scratch, "races.json")
        cmd = game_command(args, extra, seed, races, assets, scratch) + ["--no-render", "--report", report]
        try:
            done = subprocess.run(cmd, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, timeout=args.timeout)
        except subprocess.TimeoutExpired:
            return None, "the game did not end within %d s" % args.timeout
        if not os.path.exists(report):
            return None, "no report (exit code %d): %s" % (done.returncode, done.stderr.decode()[-300:])
        with open(report) as f:
            return json.load(f)["races"], None


def lint_jobs(args, assets):
    """(label, extra arguments, seed, races) of every game to run."""
    jobs = []
    lists = [x for x in args.lists.split(",") if x]
    for name in lists:
        if name == "random":
            # Every race after the campaign is a new generated level; one game per seed plays several.
            extra = ["--remote", "FakeMulti=0", "--remote", "RandomLevels=1", "--level", finished(assets)]
            for seed in parse_seeds(args.seeds):
                jobs.append(("random", extra, seed, args.random_races))
            continue
        key = {"short": "shortLevels", "long": "LongLevels"}[name]
        for index, path in enumerate(level_files(assets, key)):
            if args.only and args.only not in path:
                continue
            extra = ["--remote", "FakeMulti=0", "--level", str(index)]
            if name == "long":
                extra += ["--remote", "HoursBeforeLongLevels=0"]
            label = "%s %s" % (name, os.path.splitext(os.path.basename(path))[0])
            for seed in parse_seeds(args.seeds):
                jobs.append((label, extra, seed, 1))
    return jobs


def describe(race):
    where = "x %.1f (%.2f)" % (race.get("x", 0.0), race.get("at", 0.0))
    if race.get("pattern"):
        where += " in %s +%.1f" % (race["pattern"], race.get("intoPattern", 0.0))
    return "%s at %s after %.1fs" % (race.get("cause", "?"), where, race.get("seconds", 0.0))


def lint(args, assets):
    jobs = lint_jobs(args, assets)
    failures, played, broken, counted = [], 0, 0, 0
    fail_on = set(x for x in args.fail_on.split(",") if x)
    extras = {(label, seed): extra for label, extra, seed, _ in jobs}
    shots = []
    with concurrent.futures.ThreadPoolExecutor(max_workers=args.jobs) as pool:
        futures = {pool.submit(run_game, args, extra, seed, races, assets): (label, seed) for label, extra, seed, races in jobs}
        results = []
        for fut in concurrent.futures.as_completed(futures):
            label, seed = futures[fut]
            races, error = fut.result()
            results.append((label, seed, races, error))
            if args.shots and races:
                for race in races:
                    if race["result"] != "won":
                        name = "%s_seed%d_race%d" % (label.replace(" ", "_"), seed, race["race"])
                        shots.append(pool.submit(shoot, args, extras[(label, seed)], seed, race["race"], assets, name))
    for label, seed, races, error in sorted(results, key=lambda r: (r[0], r[1])):
        if error:
            broken += 1
            failures.append("%s seed %d: %s" % (label, seed, error))
            continue
        for race in races:
            played += 1
            if race["result"] != "won":
                counted += race.get("cause") in fail_on
                tag = label if label != "random" else "random seed %d race %d" % (seed, race["race"])
                failures.append("%s seed %d: %s" % (tag, seed, describe(race)) if label != "random" else
                                "%s: %s" % (tag, describe(race)))
    for line in failures:
        print(line)
    for fut in shots:
        if fut.result():
            print("picture: " + fut.result())
    print("level lint: %d races, %d failed (%d by %s)%s" % (played, len(failures) - broken, counted, args.fail_on,
                                                          ", %d games broke" % broken if broken else ""))
    return 1 if counted or broken else 0


def campaign(args, assets):
    """Back-to-back races from a fresh save per seed, as a new player meets them."""
    extra = ["--remote", "FakeMulti=0"] if args.solo else []
    if args.campaign == "long":
        extra += ["--remote", "HoursBeforeLongLevels=0"]
    elif args.campaign == "random":
        extra += ["--remote", "RandomLevels=1", "--level", finished(assets)]
    extra += args.extra
    seeds = parse_seeds(args.seeds)
    with concurrent.futures.ThreadPoolExecutor(max_workers=args.jobs) as pool:
        runs = list(pool.map(lambda s: (s,) + run_game(args, extra, s, args.races, assets), seeds))
    causes, blocks, played, won, gaps = {}, {}, 0, 0, []
    first_lost = []
    for seed, races, error in runs:
        if error:
            print("seed %d: %s" % (seed, error))
            continue
        for race in races:
            played += 1
            won += race["result"] == "won"
            causes[race["cause"]] = causes.get(race["cause"], 0) + 1
            if "gap" in race:
                gaps.append(race["gap"])
            block = (race["race"] - 1) // 6
            w, n = blocks.get(block, (0, 0))
            blocks[block] = (w + (race["result"] == "won"), n + 1)
            if race["result"] != "won" and args.verbose:
                print("seed %d race %d level %d: %s" % (seed, race["race"], race["level"], describe(race)))
            if race["race"] == 1 and race["result"] != "won":
                first_lost.append(seed)
    print("campaign %s%s: %d races, %d won (%.0f %%)" % (args.campaign, " solo" if args.solo else "", played, won,
                                                       100.0 * won / max(played, 1)))
    print("causes: " + ", ".join("%s %d" % kv for kv in sorted(causes.items())))
    print("per block of six: " + ", ".join("%d/%d" % blocks[b] for b in sorted(blocks)))
    print("race 1 lost on seeds: %s" % (" ".join(map(str, first_lost)) or "none"))
    if gaps:
        gaps.sort()
        print("median lead at the end: %.0f units" % gaps[len(gaps) // 2])
    return 1 if causes.get("timeout") else 0


def main():
    p = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    p.add_argument("--bin", default=os.path.join(ROOT, "build", "bin", "ridgerun"))
    p.add_argument("--assets-dir", default=os.path.join(ROOT, "data"))
    p.add_argument("--lists", default="short,long,random", help="comma list of short, long, random")
    p.add_argument("--seeds", default="1-4")
    p.add_argument("--random-races", type=int, default=6, help="generated levels per seed")
    p.add_argument("--only", help="only levels whose file name contains this")
    p.add_argument("--quick", action="store_true", help="the short form: 2 seeds, 3 generated levels per seed")
    p.add_argument("--jobs", type=int, default=min(6, os.cpu_count() or 1))
    p.add_argument("--timeout", type=int, default=300, help="wall-clock seconds allowed per game")
    p.add_argument("--fail-on", default="stuck,stalled,timeout",
                   help="causes that make the exit code 1 (the others are only listed)")
    p.add_argument("--shots", help="write a picture of every failure into this folder")
    p.add_argument("--campaign", choices=["short", "long", "random"], help="play races back to back instead")
    p.add_argument("--races", type=int, default=14, help="with --campaign: races per seed")
    p.add_argument("--solo", action="store_true", help="with --campaign: no opponents")
    p.add_argument("--verbose", action="store_true", help="with --campaign: list every lost race")
    p.add_argument("extra", nargs="*", help="with --campaign: more game arguments (after --)")
    args = p.parse_args()
    if args.quick:
        args.seeds, args.random_races = "1-2", 3
    if not os.access(args.bin, os.X_OK):
        print("level lint: no game binary at %s (build first)" % args.bin)
        return 2
    assets = os.path.abspath(args.assets_dir)
    if args.shots:
        os.makedirs(args.shots, exist_ok=True)
    return campaign(args, assets) if args.campaign else lint(args, assets)


if __name__ == "__main__":
    sys.exit(main())
