#!/usr/bin/env python3
"""Synthesises the game's sound effects and ambience loops into data/audio/.

Standard library only. Every sound is built from seeded noise, sines and simple filters, so a run
always writes the same files. Loops are synthesised on a circle (events wrap around the end, filters
run twice round) so they repeat without a seam; one-shots get short edge fades so they never click.

    python3 tools/sfxgen/sfxgen.py            # writes data/audio/*.wav
    python3 tools/sfxgen/sfxgen.py --out DIR  # somewhere else
    python3 tools/sfxgen/sfxgen.py --only Click,Splash
"""
import argparse
import math
import os
import random
import struct
import sys
import time
import wave

SR = 22050
TAU = 2.0 * math.pi


# ---------------------------------------------------------------- building blocks

def zeros(seconds):
    return [0.0] * int(round(seconds * SR))


def add_into(dst, src, at, gain=1.0, wrap=False):
    """Adds src into dst starting at sample `at`; with wrap the tail comes round to the start."""
    n = len(dst)
    for i, v in enumerate(src):
        j = at + i
        if wrap:
            j %= n
        elif j >= n:
            break
        dst[j] += v * gain


def mix(*layers):
    n = len(layers[0][0])
    out = [0.0] * n
    for sig, g in layers:
        for i in range(n):
            out[i] += sig[i] * g
    return out


def white(n, rng):
    return [rng.uniform(-1.0, 1.0) for _ in range(n)]


def lowpass(x, fc, circular=False, passes=1):
    """One-pole low-pass, `passes` times (6 dB/octave each)."""
    a = 1.0 - math.exp(-TAU * fc / SR)
    for _ in range(passes):
        y = [0.0] * len(x)
        s = 0.0
        rounds = 2 if circular else 1
        for r in range(rounds):
            for i, v in enumerate(x):
                s += a * (v - s)
                y[i] = s
        x = y
    return x


def highpass(x, fc, circular=False):
    lp = lowpass(x, fc, circular)
    return [a - b for a, b in zip(x, lp)]


def biquad_bp(x, fc_of, q, circular=False, block=32):
    """Band-pass (constant peak gain). fc_of is a number or a function of the sample index."""
    n = len(x)
    y = [0.0] * n
    x1 = x2 = y1 = y2 = 0.0
    fixed = not callable(fc_of)
    b0 = b2 = a1 = a2 = 0.0

    def coefs(fc):
        fc = min(max(fc, 20.0), SR * 0.45)
        w = TAU * fc / SR
        alpha = math.sin(w) / (2.0 * q)
        a0 = 1.0 + alpha
        return alpha / a0, -alpha / a0, -2.0 * math.cos(w) / a0, (1.0 - alpha) / a0

    if fixed:
        b0, b2, a1, a2 = coefs(fc_of)
    for r in range(2 if circular else 1):
        for i in range(n):
            if not fixed and i % block == 0:
                b0, b2, a1, a2 = coefs(fc_of(i))
            v = x[i]
            o = b0 * v + b2 * x2 - a1 * y1 - a2 * y2
            x2, x1 = x1, v
            y2, y1 = y1, o
            y[i] = o
    return y


def env_ad(n, attack, decay_tau, start=0):
    """Linear attack then exponential decay, in samples from `start`."""
    out = [0.0] * n
    a = max(1, int(attack * SR))
    k = 1.0 / (decay_tau * SR)
    for i in range(start, n):
        t = i - start
        out[i] = t / a if t < a else math.exp(-(t - a) * k)
    return out


def tone(seconds, freq, partials=((1.0, 1.0, 1.0),), attack=0.004, tau=0.3, vibrato=0.0, vib_rate=5.0):
    """Additive tone. partials: (ratio, amplitude, decay multiplier); higher partials die faster."""
    n = int(seconds * SR)
    out = [0.0] * n
    a = max(1, int(attack * SR))
    for ratio, amp, tmul in partials:
        f = freq * ratio
        if f >= SR * 0.45:
            continue
        k = 1.0 / (tau * tmul * SR)
        ph = 0.0
        for i in range(n):
            e = i / a if i < a else math.exp(-(i - a) * k)
            if e < 1e-5 and i > a:
                break
            fi = f * (1.0 + vibrato * math.sin(TAU * vib_rate * i / SR)) if vibrato else f
            ph += TAU * fi / SR
            out[i] += amp * e * math.sin(ph)
    return release(out)


def release(x, seconds=0.012):
    """Fades the last moments to zero so a sound cut at its buffer's end does not click."""
    k = min(len(x), int(seconds * SR))
    for i in range(k):
        x[-1 - i] *= i / k
    return x


BELL = ((1.0, 1.0, 1.0), (2.0, 0.35, 0.6), (3.01, 0.12, 0.4), (4.17, 0.08, 0.25))
SOFT = ((1.0, 1.0, 1.0), (2.0, 0.3, 0.7), (3.0, 0.12, 0.5))
METAL = ((1.0, 1.0, 1.0), (1.41, 0.6, 0.8), (2.23, 0.45, 0.6), (2.87, 0.3, 0.5), (3.91, 0.2, 0.35))


def chirp(seconds, f0, f1, tau=None, shape="exp"):
    """Sine glide f0 -> f1 under a sin^2 (or decaying) envelope."""
    n = max(1, int(seconds * SR))
    out = [0.0] * n
    ph = 0.0
    for i in range(n):
        u = i / n
        f = f0 * (f1 / f0) ** u if shape == "exp" else f0 + (f1 - f0) * u
        ph += TAU * f / SR
        e = math.sin(math.pi * u) ** 2 if tau is None else math.exp(-i / (tau * SR)) * min(1.0, i / 40.0)
        out[i] = e * math.sin(ph)
    return release(out, 0.005)


def burst(seconds, rng, tau, fc=None):
    n = max(1, int(seconds * SR))
    x = [rng.uniform(-1, 1) * math.exp(-i / (tau * SR)) for i in range(n)]
    return release(lowpass(x, fc) if fc else x, min(0.012, seconds / 4))


def periodic_lfo(n, rng, harmonics=(1, 2, 3), depth=0.4, base=0.6):
    """Smooth modulation whose period is the whole buffer (so loops stay seamless)."""
    comps = [(k, rng.uniform(0, TAU), rng.uniform(0.4, 1.0) / k) for k in harmonics]
    norm = sum(c[2] for c in comps)
    out = [0.0] * n
    for i in range(n):
        t = i / n
        s = sum(w * math.sin(TAU * k * t + p) for k, p, w in comps) / norm
        out[i] = base + depth * s
    return out


def scale(x, g):
    return [v * g for v in x]


def mul(x, e):
    return [a * b for a, b in zip(x, e)]


# ---------------------------------------------------------------- motor

def firing_pulse(p):
    """One combustion thump over a cycle phase p in [0, 1): a quick rounded rise, then a decay.
    The rounded rise keeps the pulse train from buzzing like a click track; the offset removes DC."""
    rise = 0.06
    if p < rise:
        return math.sin(0.5 * math.pi * p / rise) ** 2 - 0.16
    return math.exp(-7.0 * (p - rise)) - 0.16


def motor_loop(seconds, f0, rng, bright, rasp, lope=0.85):
    """Firing pulses at f0 (a whole number of cycles per loop), per-cycle jitter, low-passed."""
    n = int(seconds * SR)
    cycles = int(round(f0 * seconds))
    f0 = cycles / seconds
    amps = [rng.uniform(0.88, 1.12) * (lope if c % 2 else 1.0) for c in range(cycles)]
    noise = white(n, rng)
    out = [0.0] * n
    for i in range(n):
        ph = i * f0 / SR
        c = int(ph) % cycles
        p = ph - int(ph)
        out[i] = amps[c] * (firing_pulse(p) + rasp * noise[i] * math.exp(-4.0 * p))
    out = lowpass(out, bright, circular=True, passes=2)
    return highpass(out, 25.0, circular=True)


def motor_start(rng):
    n = int(1.7 * SR)
    out = [0.0] * n
    # Starter motor: a geared whine cranking the engine in uneven strokes.
    crank_end = int(0.55 * SR)
    ph = 0.0
    noise = white(n, rng)
    for i in range(crank_end):
        t = i / SR
        stroke = 0.55 + 0.45 * math.sin(TAU * 9.0 * t) ** 2
        ph += TAU * (210.0 + 30.0 * t) / SR
        whine = 0.25 * math.sin(ph) + 0.12 * math.sin(2 * ph)
        fade = min(1.0, t / 0.03)
        out[i] = fade * stroke * (whine + 0.35 * noise[i])
    head = lowpass(out[:crank_end], 1800.0, passes=2)
    out[:crank_end] = head
    # The engine catches: firing rate revs up, then settles towards idle.
    firing = [0.0] * n
    ph = 0.0
    for i in range(crank_end, n):
        t = (i - crank_end) / SR
        rev = 32.0 + 40.0 * math.exp(-((t - 0.28) / 0.2) ** 2) + 4.0 * math.exp(-t / 0.1)
        ph += rev / SR
        p = ph - int(ph)
        env = min(1.0, t / 0.02) * (0.6 + 0.4 * math.exp(-((t - 0.28) / 0.3) ** 2))
        env *= 1.0 if i < n - int(0.35 * SR) else (n - i) / (0.35 * SR)
        firing[i] = env * (firing_pulse(p) + 0.25 * noise[i] * math.exp(-4.0 * p))
    firing = lowpass(firing, 900.0, passes=2)
    return highpass([a + 0.6 * b for a, b in zip(firing, out)], 25.0)


def tire_on_rocks(rng):
    seconds = 1.5
    n = int(seconds * SR)
    grains = [0.0] * n
    # dense, evenly sized grains read as gravel; sparse loud ones would read as separate knocks
    for _ in range(int(260 * seconds)):
        at = rng.randrange(n)
        g = burst(rng.uniform(0.002, 0.008), rng, rng.uniform(0.0008, 0.003))
        add_into(grains, g, at, rng.lognormvariate(0.0, 0.4), wrap=True)
    crunch = biquad_bp(grains, 1600.0, 0.7, circular=True)
    roll = lowpass(white(n, rng), 180.0, circular=True, passes=2)
    body = lowpass(grains, 500.0, circular=True)
    out = mix((crunch, 1.0), (roll, 2.2), (body, 0.8))
    return highpass(out, 30.0, circular=True)


# ---------------------------------------------------------------- interface and pickups

def click(rng):
    n = int(0.09 * SR)
    out = [0.0] * n
    add_into(out, tone(0.09, 1450.0, ((1.0, 1.0, 1.0), (2.02, 0.25, 0.5)), attack=0.0015, tau=0.012), 0)
    add_into(out, lowpass(burst(0.004, rng, 0.001), 3500.0), 0, 0.35)
    return out


def pop_up(rng):
    out = zeros(0.4)
    for at, f0, f1, g in ((0.0, 320.0, 900.0, 1.0), (0.09, 600.0, 1400.0, 0.7)):
        n = int(0.22 * SR)
        s = [0.0] * n
        ph = 0.0
        for i in range(n):
            t = i / SR
            f = f1 + (f0 - f1) * math.exp(-t / 0.025)
            ph += TAU * f / SR
            e = min(1.0, t / 0.003) * math.exp(-t / 0.06)
            s[i] = e * (math.sin(ph) + 0.18 * math.sin(2 * ph))
        add_into(out, release(s, 0.03), int(at * SR), g)
    return out


def unlock_content(rng):
    out = zeros(1.5)
    for k, f in enumerate((523.25, 659.25, 783.99, 1046.5)):
        add_into(out, tone(1.2, f, BELL, tau=0.35 + 0.1 * k), int(k * 0.085 * SR), 0.55)
    for f in (523.25, 783.99, 1318.5):
        add_into(out, tone(1.1, f, SOFT, attack=0.04, tau=0.4), int(0.34 * SR), 0.22)
    for _ in range(14):
        at = int(rng.uniform(0.3, 1.1) * SR)
        add_into(out, tone(0.2, rng.uniform(2600, 5200), ((1.0, 1.0, 1.0),), attack=0.002, tau=0.04), at,
                 rng.uniform(0.04, 0.1))
    return out


def checkpoint(rng):
    out = zeros(0.9)
    add_into(out, tone(0.8, 783.99, BELL, tau=0.25), 0, 0.8)
    add_into(out, tone(0.75, 1174.7, BELL, tau=0.3), int(0.12 * SR), 0.7)
    return out


def diamond(rng):
    out = zeros(0.5)
    add_into(out, tone(0.5, 1567.98, BELL, attack=0.002, tau=0.11), 0, 0.8)
    add_into(out, tone(0.4, 2093.0, ((1.0, 1.0, 1.0),), attack=0.002, tau=0.08), int(0.035 * SR), 0.35)
    return out


def diamond_bonus(rng):
    out = zeros(0.9)
    for k, f in enumerate((1318.5, 1567.98, 1975.5, 2637.0)):
        add_into(out, tone(0.6, f, BELL, attack=0.002, tau=0.13 + 0.04 * k), int(k * 0.06 * SR), 0.55)
    return out


def coins(rng):
    out = zeros(0.9)
    for k in range(6):
        at = int((0.0 if k == 0 else rng.uniform(0.03, 0.4)) * SR)
        base = rng.uniform(2000, 2500)
        parts = ((1.0, 1.0, 1.0), (1.46, 0.55, 0.7), (2.31, 0.35, 0.5), (2.94, 0.2, 0.4))
        add_into(out, tone(0.45, base, parts, attack=0.002, tau=rng.uniform(0.07, 0.12)), at,
                 rng.uniform(0.3, 0.55))
    return lowpass(out, 7000.0)


# ---------------------------------------------------------------- race events

def jingle_note(seconds, f, bright=0.3, tau=0.5, attack=0.008, vibrato=0.0):
    parts = ((1.0, 1.0, 1.0), (2.0, bright, 0.7), (3.0, bright * 0.4, 0.5), (4.0, bright * 0.15, 0.4))
    return tone(seconds, f, parts, attack=attack, tau=tau, vibrato=vibrato, vib_rate=5.5)


def level_won(rng):
    out = zeros(2.6)
    melody = ((0.00, 392.0), (0.11, 523.25), (0.22, 659.25), (0.33, 783.99), (0.50, 659.25), (0.61, 783.99))
    for at, f in melody:
        add_into(out, jingle_note(0.5, f, tau=0.22), int(at * SR), 0.5)
    final = int(0.78 * SR)
    add_into(out, jingle_note(1.8, 1046.5, tau=0.9, vibrato=0.004), final, 0.5)
    for f in (523.25, 659.25, 783.99):
        add_into(out, jingle_note(1.8, f, bright=0.2, tau=0.8, attack=0.03), final, 0.25)
    for _ in range(10):
        add_into(out, tone(0.2, rng.uniform(3000, 5500), ((1.0, 1.0, 1.0),), attack=0.002, tau=0.05),
                 final + int(rng.uniform(0.0, 0.9) * SR), rng.uniform(0.03, 0.07))
    return out


def level_failed(rng):
    out = zeros(2.3)
    notes = ((0.0, 392.0, 0.28), (0.32, 369.99, 0.28), (0.64, 349.23, 0.28), (0.98, 329.63, 1.2))
    for idx, (at, f, dur) in enumerate(notes):
        n = int((dur + 0.15) * SR)
        s = [0.0] * n
        ph = 0.0
        last = idx == len(notes) - 1
        for i in range(n):
            t = i / SR
            u = min(1.0, t / dur)
            bright = 0.15 + 0.55 * math.sin(math.pi * min(1.0, u * 1.2)) ** 2  # the "wah"
            droop = (1.0 - 0.025 * u) if last else 1.0
            vib = 1.0 + (0.006 * math.sin(TAU * 5.0 * t) * u if last else 0.0)
            ph += TAU * f * droop * vib / SR
            env = min(1.0, t / 0.015) * (1.0 if t < dur else math.exp(-(t - dur) / 0.05))
            if last:
                env *= math.exp(-t / 0.9)
            v = 0.0
            for k in range(1, 7):
                v += (bright ** (k - 1)) / k * math.sin(k * ph)
            s[i] = env * v
        add_into(out, release(s, 0.04), int(at * SR), 0.5)
    return lowpass(out, 3000.0)


def whoosh(rng, seconds=0.7, f_lo=300.0, f_hi=2200.0):
    n = int(seconds * SR)

    def fc(i):
        u = i / n
        return f_lo + (f_hi - f_lo) * math.sin(math.pi * u) ** 1.5

    x = biquad_bp(white(n, rng), fc, 1.4)
    env = [math.sin(math.pi * (i / n)) ** 2 for i in range(n)]
    return mul(x, env)


def boost(rng):
    n = int(1.0 * SR)
    out = whoosh(rng, 1.0, 400.0, 3000.0)
    rise = chirp(0.8, 220.0, 880.0)
    rise = [v * 0.35 for v in rise]
    add_into(out, rise, int(0.05 * SR))
    return lowpass(out[:n], 6000.0)


def splash(rng):
    n = int(1.1 * SR)

    def fc(i):
        return 800.0 + 5200.0 * math.exp(-i / (0.12 * SR))

    noise = white(n, rng)
    hit = biquad_bp(noise, fc, 0.6)
    out = mul(hit, env_ad(n, 0.004, 0.17))
    for _ in range(16):
        at = int(rng.uniform(0.04, 0.8) * SR)
        f = rng.uniform(500, 1700)
        b = chirp(rng.uniform(0.03, 0.06), f, f * 1.35, tau=0.02)
        add_into(out, b, at, rng.uniform(0.08, 0.22) * math.exp(-at / (0.5 * SR)))
    return lowpass(out, 8000.0)


def wood_impact(rng):
    out = zeros(0.45)
    modes = ((190.0, 1.0, 0.11), (420.0, 0.6, 0.07), (680.0, 0.4, 0.05), (1150.0, 0.25, 0.03))
    for f, a, tau in modes:
        add_into(out, tone(0.45, f * rng.uniform(0.97, 1.03), attack=0.001, tau=tau), 0, a)
    add_into(out, biquad_bp(burst(0.006, rng, 0.0015), 2500.0, 0.8), 0, 0.8)
    return out


def rock_impact(rng):
    n = int(0.6 * SR)
    out = [0.0] * n
    ph = 0.0
    for i in range(n):
        t = i / SR
        ph += TAU * (48.0 + 30.0 * math.exp(-t / 0.05)) / SR
        out[i] = math.sin(ph) * min(1.0, t / 0.002) * math.exp(-t / 0.12)
    add_into(out, burst(0.3, rng, 0.05, fc=900.0), 0, 1.4)
    for _ in range(10):
        add_into(out, burst(0.01, rng, 0.002, fc=2500.0), int(rng.uniform(0.02, 0.25) * SR), rng.uniform(0.1, 0.3))
    return highpass(out, 30.0)


def car_crash(rng):
    out = zeros(1.1)
    for base in (313.0, 587.0, 911.0):
        f = base * rng.uniform(0.95, 1.05)
        add_into(out, tone(1.0, f, METAL, attack=0.001, tau=rng.uniform(0.18, 0.35)), int(rng.uniform(0, 0.03) * SR), 0.35)
    add_into(out, biquad_bp(burst(0.4, rng, 0.09), 2200.0, 0.7), 0, 1.2)
    add_into(out, rock_impact(rng), 0, 0.9)
    for _ in range(12):
        add_into(out, burst(0.015, rng, 0.004, fc=4000.0), int(rng.uniform(0.05, 0.5) * SR), rng.uniform(0.1, 0.3))
    return lowpass(out, 5500.0)


def bridge_break(rng):
    out = zeros(1.0)
    for _ in range(9):
        crack = highpass(burst(0.02, rng, 0.003), 1200.0)
        add_into(out, crack, int(rng.uniform(0.0, 0.22) * SR), rng.uniform(0.4, 0.9))
    n = int(0.5 * SR)
    creak = [0.0] * n
    ph = 0.0
    for i in range(n):
        t = i / SR
        ph += TAU * (320.0 - 140.0 * t / 0.5) / SR
        rough = 0.6 + 0.4 * math.sin(TAU * 38.0 * t)
        creak[i] = rough * math.sin(math.pi * i / n) * (math.sin(ph) + 0.3 * math.sin(3 * ph))
    add_into(out, lowpass(creak, 1500.0), int(0.08 * SR), 0.35)
    add_into(out, wood_impact(rng), int(0.5 * SR), 0.9)
    return out


# ---------------------------------------------------------------- ambience loops (circular)

LOOP = 6.0


def wind(n, rng, fc_lo, fc_hi, q=0.9, gusts=(1, 2, 3)):
    lfo = periodic_lfo(n, rng, gusts, depth=0.45, base=0.55)
    centre = periodic_lfo(n, rng, (1, 2), depth=0.5, base=0.5)
    x = biquad_bp(white(n, rng), lambda i: fc_lo + (fc_hi - fc_lo) * centre[i], q, circular=True)
    x = lowpass(x, fc_hi * 1.5, circular=True, passes=2)  # wind is dark; keep the hiss down
    body = lowpass(white(n, rng), fc_lo * 0.6, circular=True, passes=2)
    return [(a + 1.5 * b) * g for a, b, g in zip(x, body, lfo)]


def bird_call(rng, kind):
    out = []
    if kind == "tweet":
        for _ in range(rng.randint(2, 5)):
            f = rng.uniform(2800, 4800)
            out += chirp(rng.uniform(0.05, 0.09), f, f * rng.uniform(0.6, 1.4))
            out += [0.0] * int(rng.uniform(0.03, 0.08) * SR)
    elif kind == "trill":
        n = int(rng.uniform(0.4, 0.7) * SR)
        f = rng.uniform(3200, 4500)
        rate = rng.uniform(22, 32)
        ph = 0.0
        for i in range(n):
            t = i / SR
            ph += TAU * (f + 450.0 * math.sin(TAU * rate * t)) / SR
            out.append(math.sin(math.pi * i / n) ** 2 * (0.6 + 0.4 * math.sin(TAU * rate * t)) * math.sin(ph))
    else:  # "hoo": a soft two-note dove call
        for f, d in ((620.0, 0.22), (520.0, 0.35)):
            out += chirp(d, f, f * 0.96)
            out += [0.0] * int(0.1 * SR)
    return out


def birds(n, rng, count, kinds):
    out = [0.0] * n
    for _ in range(count):
        call = bird_call(rng, rng.choice(kinds))
        add_into(out, call, rng.randrange(n), rng.uniform(0.35, 1.0), wrap=True)
    return out


def waves(n, rng, count, roar_fc=450.0, crash=0.0):
    period = n // count
    swell = [0.0] * n
    for i in range(n):
        u = (i % period) / period
        # a slow surge up to the break, then a long wash
        swell[i] = (u / 0.35) ** 2 if u < 0.35 else math.exp(-(u - 0.35) / 0.25)
    roar = lowpass(white(n, rng), roar_fc, circular=True, passes=2)
    hiss = highpass(white(n, rng), 1800.0, circular=True)
    shift = int(0.08 * n / count)
    foam = [swell[(i - shift) % n] for i in range(n)]
    out = [2.5 * r * (0.25 + s) + 0.35 * h * f * f for r, h, s, f in zip(roar, hiss, swell, foam)]
    if crash:
        for k in range(count):
            b = lowpass(burst(0.6, rng, 0.18), 2500.0)
            add_into(out, b, k * period + int(0.35 * period), crash, wrap=True)
    return out


def rumble(n, rng, fc=110.0):
    x = lowpass(white(n, rng), fc, circular=True, passes=3)
    lfo = periodic_lfo(n, rng, (1, 3), depth=0.3, base=0.8)
    return [v * g * 6.0 for v, g in zip(x, lfo)]


def ambience_green(rng):
    n = int(LOOP * SR)
    return mix((wind(n, rng, 300.0, 700.0), 0.5), (birds(n, rng, 7, ("tweet", "tweet", "trill")), 0.16))


def ambience_beach(rng):
    n = int(LOOP * SR)
    return mix((waves(n, rng, 1), 0.7), (wind(n, rng, 500.0, 1000.0), 0.15))


def ambience_snow(rng):
    n = int(LOOP * SR)
    whistle = wind(n, rng, 650.0, 1150.0, q=7.0, gusts=(1, 2))
    return mix((wind(n, rng, 250.0, 900.0, gusts=(1, 2, 4)), 0.6), (whistle, 0.5))


def ambience_lava(rng):
    n = int(LOOP * SR)
    out = rumble(n, rng, 120.0)
    blorps = [0.0] * n
    for _ in range(9):
        f = rng.uniform(70, 140)
        add_into(blorps, chirp(rng.uniform(0.12, 0.22), f, f * 1.8, tau=0.06), rng.randrange(n), rng.uniform(0.5, 1.0),
                 wrap=True)
    crackle = [0.0] * n
    for _ in range(int(14 * LOOP)):
        add_into(crackle, burst(0.003, rng, 0.0007), rng.randrange(n), rng.lognormvariate(-1.0, 0.7), wrap=True)
    crackle = highpass(crackle, 1500.0, circular=True)
    return mix((out, 0.8), (blorps, 0.45), (crackle, 0.15))


def ambience_mars(rng):
    n = int(LOOP * SR)
    drone = [0.0] * n
    # whole cycles per loop: 330/6 = 55 Hz against 331/6 Hz beats once per loop
    for cyc, g in ((330, 0.5), (331, 0.5), (661, 0.18), (992, 0.06)):
        f = cyc / LOOP
        for i in range(n):
            drone[i] += g * math.sin(TAU * f * i / SR)
    thin = wind(n, rng, 1400.0, 3000.0, q=2.0, gusts=(1, 2))
    sand = mul(highpass(white(n, rng), 3000.0, circular=True), periodic_lfo(n, rng, (2, 3), 0.5, 0.5))
    return mix((drone, 0.25), (thin, 0.35), (sand, 0.05))


def ambience_rockysea(rng):
    n = int(LOOP * SR)
    return mix((waves(n, rng, 2, roar_fc=380.0, crash=0.9), 0.6), (wind(n, rng, 400.0, 1200.0), 0.3))


def ambience_forest(rng):
    n = int(LOOP * SR)
    leaves = mul(biquad_bp(white(n, rng), 4200.0, 0.8, circular=True),
                 [max(0.0, v) ** 2 for v in periodic_lfo(n, rng, (2, 3, 5, 7), 0.9, 0.2)])
    calls = birds(n, rng, 11, ("tweet", "trill", "tweet", "hoo"))
    return mix((wind(n, rng, 250.0, 600.0), 0.35), (leaves, 0.2), (calls, 0.2))


# ---------------------------------------------------------------- output

# name in the audio table -> (file stem, builder, peak, loop)
SOUNDS = [
    ("Click", "click", click, 0.7, False),
    ("Pop up", "pop_up", pop_up, 0.75, False),
    ("Unlock Content", "unlock_content", unlock_content, 0.8, False),
    ("Checkpoint", "checkpoint", checkpoint, 0.8, False),
    ("Diamond", "diamond", diamond, 0.75, False),
    ("Diamond Special", "diamond_bonus", diamond_bonus, 0.8, False),
    ("Coins", "coins", coins, 0.75, False),
    ("Motor Start", "motor_start", motor_start, 0.85, False),
    ("Motor Idle low", "motor_idle_low", lambda r: motor_loop(1.0, 36.0, r, 600.0, 0.35), 0.85, True),
    ("Motor Idle high 2", "motor_idle_high_2", lambda r: motor_loop(1.0, 72.0, r, 1700.0, 0.6, 0.9), 0.8, True),
    ("Tire on Rocks", "tire_on_rocks", tire_on_rocks, 0.8, True),
    ("Level Won", "level_won", level_won, 0.85, False),
    ("Level Failed", "level_failed", level_failed, 0.85, False),
    ("Whoosh", "whoosh", whoosh, 0.75, False),
    ("Boost", "boost", boost, 0.8, False),
    ("Splash", "splash", splash, 0.85, False),
    ("Wood Impact", "wood_impact", wood_impact, 0.85, False),
    ("Rock Impact", "rock_impact", rock_impact, 0.85, False),
    ("Car Crash", "car_crash", car_crash, 0.85, False),
    ("Bridge Break", "bridge_break", bridge_break, 0.85, False),
    ("Ambiance Green", "ambiance_green", ambience_green, 0.7, True),
    ("Ambiance Beach", "ambiance_beach", ambience_beach, 0.7, True),
    ("Ambiance Snow", "ambiance_snow", ambience_snow, 0.7, True),
    ("Ambiance Lava", "ambiance_lava", ambience_lava, 0.7, True),
    ("Ambiance Mars", "ambiance_mars", ambience_mars, 0.7, True),
    ("Ambiance RockySea", "ambiance_rockysea", ambience_rockysea, 0.7, True),
    ("Ambiance Forest", "ambiance_forest", ambience_forest, 0.7, True),
]


def finish(x, peak, loop):
    x = list(x)
    if not loop:
        fin = min(len(x), int(0.002 * SR))
        fout = min(len(x), int(0.015 * SR))
        for i in range(fin):
            x[i] *= i / fin
        for i in range(fout):
            x[-1 - i] *= i / fout
    top = max(1e-9, max(abs(v) for v in x))
    g = peak / top
    return [v * g for v in x]


def write_wav(path, x):
    data = struct.pack("<%dh" % len(x), *(max(-32767, min(32767, int(round(v * 32767)))) for v in x))
    with wave.open(path, "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(SR)
        w.writeframes(data)


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--out", default=os.path.normpath(os.path.join(here, "..", "..", "data", "audio")))
    ap.add_argument("--only", default="", help="comma-separated sound names")
    args = ap.parse_args()
    only = {s.strip() for s in args.only.split(",") if s.strip()}
    os.makedirs(args.out, exist_ok=True)
    start = time.time()
    total = 0
    for idx, (name, stem, build, peak, loop) in enumerate(SOUNDS):
        if only and name not in only:
            continue
        rng = random.Random(1000 + idx)
        x = finish(build(rng), peak, loop)
        path = os.path.join(args.out, stem + ".wav")
        write_wav(path, x)
        total += os.path.getsize(path)
        print("%-20s %-28s %5.2f s%s" % (name, stem + ".wav", len(x) / SR, "  loop" if loop else ""))
    print("%d bytes in %.1f s" % (total, time.time() - start))
    return 0


if __name__ == "__main__":
    sys.exit(main())
