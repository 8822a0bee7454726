#!/usr/bin/python3
"""Each dry render of a folder with mains hum under it, into another folder.

Takes every NAME-dry-REST.wav (or NAME_dry-REST.wav) of SOURCE that has its
written notes beside it, adds a hum of 50 or 60 Hz (alone, or with its
second and third harmonics 6 and 12 dB under it, at random phases), its
fundamental's peak as loud as the music's or up to 25 dB under it (seeded
by the render's name, so the same folder gives the same renders), and
writes it as NAME-hum-REST.wav with its notes to TARGET. A hum changes what the analysis takes for the
recording's timbre and level, which the verdicts trained on the renders
must not take for the music's.

    train/hum_renders.py SOURCE TARGET
"""
import argparse
import os
import random
import wave
import numpy as np

from hall_renders import copied, for_each_dry_render


def add_hum(path, rng):
    with wave.open(path, "rb") as source:
        params = source.getparams()
        samples = np.frombuffer(source.readframes(params.nframes), dtype="<i2").reshape(-1, params.nchannels)
    assert params.sampwidth == 2, "16-bit renders only"
    t = np.arange(len(samples)) / params.framerate
    mains = rng.choice([50.0, 60.0])
    peak = float(np.abs(samples).max()) * 10 ** (-rng.uniform(0.0, 25.0) / 20)
    harmonics = ((1, 0.0), (2, 6.0), (3, 12.0)) if rng.random() < 0.5 else ((1, 0.0),)
    hum = sum(peak * 10 ** (-drop / 20) * np.sin(2 * np.pi * mains * harmonic * t + rng.uniform(0, 2 * np.pi))
              for harmonic, drop in harmonics)
    mixed = np.clip(samples + hum[:, None], -32768, 32767).astype("<i2")
    with wave.open(path, "wb") as target:
        target.setparams(params)
        target.writeframes(mixed.tobytes())


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("source")
    parser.add_argument("target")
    args = parser.parse_args()
    for_each_dry_render(args.source, args.target,
                        lambda wav: add_hum(copied(wav, args.target, "hum"), random.Random(os.path.basename(wav))))


if __name__ == "__main__":
    main()
