#!/usr/bin/env python3
"""Writes the short feedback tones under resources/sounds/ as MP3.

Run once by hand (python3 tools/sounds/make_sounds.py); the results are committed. Encodes with
the system's libmp3lame (Debian libmp3lame0) through ctypes, so no encoder program is needed.
"""
import ctypes
import ctypes.util
import math
import os
import struct

RATE = 44100


def tone(freqs, ms, shape="sine", volume=0.45, fade_ms=8):
    """A tone whose frequency slides linearly from freqs[0] to freqs[1]."""
    n = int(RATE * ms / 1000)
    f0, f1 = freqs
    out, phase = [], 0.0
    fade = int(RATE * fade_ms / 1000)
    for i in range(n):
        f = f0 + (f1 - f0) * i / max(n - 1, 1)
        phase += 2 * math.pi * f / RATE
        s = math.sin(phase)
        if shape == "square":
            s = 0.6 * (1.0 if s >= 0 else -1.0) + 0.4 * s
        env = min(1.0, i / fade if fade else 1.0, (n - 1 - i) / fade if fade else 1.0)
        out.append(s * volume * env)
    return out


def silence(ms):
    return [0.0] * int(RATE * ms / 1000)


def encode(samples, path):
    lame = ctypes.CDLL(ctypes.util.find_library("mp3lame") or "libmp3lame.so.0")
    lame.lame_init.restype = ctypes.c_void_p
    g = ctypes.c_void_p(lame.lame_init())
    lame.lame_set_in_samplerate(g, RATE)
    lame.lame_set_num_channels(g, 1)
    lame.lame_set_mode(g, 3)  # mono
    lame.lame_set_brate(g, 64)
    if lame.lame_init_params(g) < 0:
        raise RuntimeError("lame_init_params failed")
    pcm = (ctypes.c_short * len(samples))(*[int(max(-1, min(1, s)) * 32767) for s in samples])
    size = int(1.25 * len(samples) + 7200)
    buf = (ctypes.c_ubyte * size)()
    n = lame.lame_encode_buffer(g, pcm, pcm, len(samples), buf, size)
    data = bytes(buf[:n])
    n = lame.lame_encode_flush(g, buf, size)
    data += bytes(buf[:n])
    lame.lame_close(g)
    with open(path, "wb") as f:
        f.write(data)


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    target = os.path.join(here, "..", "..", "resources", "sounds")
    os.makedirs(target, exist_ok=True)
    sounds = {
        # Two quick rising notes: a good scan.
        "success.mp3": tone((880, 880), 110) + silence(30) + tone((1320, 1320), 160),
        # A falling slide: nothing found, or the wrong stage.
        "failed_air.mp3": tone((620, 260), 420, volume=0.5),
        # Three short high beeps: a blocked step.
        "erroralert.mp3": sum(([*tone((1050, 1050), 90), *silence(60)] for _ in range(3)), []),
        # A low buzz: case-assembly scan and validation errors.
        "errorbuzz.mp3": tone((160, 160), 380, shape="square", volume=0.4),
    }
    for name, samples in sounds.items():
        encode(samples, os.path.join(target, name))


if __name__ == "__main__":
    main()
