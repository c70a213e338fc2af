#!/usr/bin/python3
"""Copies the shipped data for the browser build, smaller: sounds as OGG Vorbis, fonts cut down to the
glyphs the game can show. Converted files are cached by the hash of their input, so a rebuild
converts only what changed. Writes OUT/.packed (a hash of the whole result) only when it changes,
so the page is relinked only then.

    pack_data.py DATA OUT --cache DIR [--sources FOLDER...]
"""
import argparse
import hashlib
import json
import os
import re
import shutil
import subprocess
import sys

OGG_QUALITY = "1"  # oggenc -q: about 80 kbit/s, plenty for short effects and ambiances
ALWAYS = "".join(chr(c) for c in range(0x20, 0x7F)) + "".join(chr(c) for c in range(0xA0, 0x180)) + "\u2026\u2013\u2014\u2018\u2019\u201c\u201d\u20ac\u00d7"


def digest(*parts):
    h = hashlib.sha256()
    for p in parts:
        h.update(p if isinstance(p, bytes) else p.encode())
    return h.hexdigest()[:24]


def shown_characters(data, sources):
    """Every character in the shipped texts and JSON, and in the game's own sources (labels written in
    code), plus ASCII and Latin-1."""
    chars = set(ALWAYS)
    for folder, _, files in [w for top in [data] + sources for w in os.walk(top)]:
        for name in files:
            if name.endswith((".json", ".txt", ".cpp", ".h")):
                with open(os.path.join(folder, name), encoding="utf-8", errors="replace") as f:
                    text = f.read()
                chars.update(text)
                if name.endswith((".cpp", ".h")):
                    # Symbols written as escapes in code ("\u2699" for the gear) are shown too.
                    for m in re.finditer(r"\\u([0-9A-Fa-f]{4})|\\U([0-9A-Fa-f]{8})", text):
                        chars.add(chr(int(m.group(1) or m.group(2), 16)))
    chars.discard("\n")
    chars.discard("\r")
    return "".join(sorted(chars))


def cached(cache, key, out_path, make):
    """Copies the cached result for `key` to out_path, running make(tmp_path) first if needed."""
    hit = os.path.join(cache, key)
    if not os.path.exists(hit):
        tmp = hit + ".tmp"
        make(tmp)
        os.replace(tmp, hit)
    shutil.copyfile(hit, out_path)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("data")
    ap.add_argument("out")
    ap.add_argument("--cache", required=True)
    ap.add_argument("--sources", nargs="*", default=[], help="source folders whose text may be shown")
    a = ap.parse_args()
    os.makedirs(a.cache, exist_ok=True)
    tmp_out = a.out + ".new"
    shutil.rmtree(tmp_out, ignore_errors=True)
    glyphs = shown_characters(a.data, a.sources)
    wavs = ogg = fonts_in = fonts_out = 0
    for folder, _, files in os.walk(a.data):
        rel = os.path.relpath(folder, a.data)
        dest = os.path.normpath(os.path.join(tmp_out, rel))
        os.makedirs(dest, exist_ok=True)
        for name in sorted(files):
            src = os.path.join(folder, name)
            if name == "README.md":
                continue
            with open(src, "rb") as f:
                raw = f.read()
            if name.endswith(".wav"):
                target = os.path.join(dest, name[:-4] + ".ogg")
                cached(a.cache, "ogg-" + digest(raw, OGG_QUALITY), target,
                       lambda tmp: subprocess.run(["oggenc", "-Q", "-q", OGG_QUALITY, "-o", tmp, src], check=True))
                wavs += len(raw)
                ogg += os.path.getsize(target)
            elif name.endswith(".ttf"):
                target = os.path.join(dest, name)

                def subset(tmp):
                    subprocess.run([sys.executable, "-m", "fontTools.subset", src, "--text=" + glyphs,
                                    "--layout-features=kern", "--no-hinting", "--desubroutinize",
                                    "--output-file=" + tmp], check=True)
                cached(a.cache, "ttf-" + digest(raw, glyphs), target, subset)
                fonts_in += len(raw)
                fonts_out += os.path.getsize(target)
            elif name == "sounds.json":
                # The sound list names the files: point it at the OGG copies.
                doc = json.loads(raw)
                for entry in doc.get("SfxList", []) + doc.get("MusicList", []):
                    f = entry.get("file", "")
                    if f.endswith(".wav"):
                        entry["file"] = f[:-4] + ".ogg"
                with open(os.path.join(dest, name), "w", encoding="utf-8") as f:
                    json.dump(doc, f, indent=1)
            else:
                shutil.copyfile(src, os.path.join(dest, name))
    h = hashlib.sha256()
    for folder, _, files in sorted(os.walk(tmp_out)):
        for name in sorted(files):
            p = os.path.join(folder, name)
            h.update(os.path.relpath(p, tmp_out).encode())
            with open(p, "rb") as f:
                h.update(f.read())
    stamp = h.hexdigest()
    old = ""
    try:
        with open(os.path.join(a.out, ".packed")) as f:
            old = f.read()
    except OSError:
        pass
    if old != stamp:
        with open(os.path.join(tmp_out, ".packed"), "w") as f:
            f.write(stamp)
        shutil.rmtree(a.out, ignore_errors=True)
        os.replace(tmp_out, a.out)
    else:
        shutil.rmtree(tmp_out)
    print(f"  sounds {wavs} bytes of WAV -> {ogg} bytes of OGG; fonts {fonts_in} -> {fonts_out} bytes ({len(glyphs)} characters)")


if __name__ == "__main__":
    main()
