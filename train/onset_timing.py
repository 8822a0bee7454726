#!/usr/bin/python3
"""Trains the onset timing and writes it as C++.

The decoder begins a note at a peak of the note model's onset probability;
a slow attack's peak may lie steps after (or before) where its note
begins. The onset timing (enhanced/OnsetTiming.h) estimates, from the key's
onset and sounding probabilities around the peak, how far. It learns from
renders kept by note_data.py --keep (music of its own seeds, which the note
model and the figures' sets do not use): the script runs
build/onset_timing_features on each and matches each decoded note to the
written note of its key that begins nearest it, within the largest shift
(0.1 s); the distance, in steps, is the target. The network is the voice
verdict's (train/voice_verdict.py) with a linear output, trained on the
Huber loss (one step), full-batch. The music of seeds 30300 on is kept for
validation, on which the script prints the share of notes that begin
within the scoring's 50 ms of the written onset, before and after, by
instrument family. Writes enhanced/OnsetTimingModel.h and
tests/enhanced/OnsetTimingGolden.h.

    train/onset_timing.py RENDERS [--build build] [--hidden 8] [--seed 1] [--epochs 3000] [--rows CACHE.npy]
"""
import argparse
import os
import subprocess
import sys

import numpy as np

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import voice_verdict  # noqa: E402
from renders import cached_rows, gather_rows, seed_of  # noqa: E402
sys.path.insert(0, os.path.join(HERE, "..", "bench"))
import note_figures as figures  # noqa: E402

FEATURES = 27  # onsetTimingFeatureCount (enhanced/OnsetTiming.h)
STEP_SECONDS = 0.02  # enhanced::hopSeconds
LARGEST_SHIFT_SECONDS = 0.1  # OnsetTimingSettings
ONSET_TOLERANCE_SECONDS = 0.05
FAMILIES = ["piano", "organ", "strings", "flute", "guitar"]
VALIDATION_SEEDS = 30300


def rows_of(program, wav):
    """seed, family, distance to the written onset in steps, features of each matched note."""
    ref = figures.midi_notes(wav[:-4] + ".mid")
    seed = seed_of(wav)
    family = FAMILIES.index(os.path.basename(wav)[:-4].split("-")[-1])
    out = subprocess.run([program, wav], capture_output=True, text=True, check=True).stdout
    rows = []
    for line in out.splitlines():
        values = line.split()
        key, start = int(values[0]), float(values[1])
        distances = [s - start for s, e, k in ref if k == key and abs(s - start) <= LARGEST_SHIFT_SECONDS]
        if distances:
            rows.append([seed, family, min(distances, key=abs) / STEP_SECONDS] + [float(v) for v in values[2:]])
    return rows


def read_rows(program, renders):
    return gather_rows(renders, lambda index, wav: rows_of(program, wav))


def in_tolerance(distance_steps):
    return np.abs(distance_steps * STEP_SECONDS) <= ONSET_TOLERANCE_SECONDS


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("renders")
    parser.add_argument("--build", default=os.path.join(HERE, "..", "build"))
    parser.add_argument("--hidden", type=int, default=8)
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("--epochs", type=int, default=3000)
    parser.add_argument("--rows", help="read the rows from this file if it exists, else write them there")
    args = parser.parse_args()
    rows = cached_rows(args.rows, lambda: read_rows(os.path.join(args.build, "onset_timing_features"), args.renders))
    seed, family, distance, x = rows[:, 0], rows[:, 1].astype(int), rows[:, 2], rows[:, 3:]
    assert x.shape[1] == FEATURES
    valid = seed >= VALIDATION_SEEDS
    mean, spread = x[~valid].mean(0), x[~valid].std(0) + 1e-6
    z = (x - mean) / spread
    params = voice_verdict.train(z[~valid], distance[~valid], args.hidden, args.seed, args.epochs, 0, linear=True)
    limit = LARGEST_SHIFT_SECONDS / STEP_SECONDS
    shift = np.clip(voice_verdict.forward(params, z, linear=True)[1], -limit, limit)
    figures_text = []
    for part, chosen in (("training", ~valid), ("validation", valid)):
        shares = []
        for name, where in [("all", chosen)] + [(f, chosen & (family == i)) for i, f in enumerate(FAMILIES)]:
            shares.append(f"{name} {in_tolerance(distance[where]).mean():.3f} -> "
                          f"{in_tolerance(distance[where] - shift[where]).mean():.3f}")
        figures_text.append(f"{part}, {chosen.sum()} notes within 50 ms: " + ", ".join(shares))
        print(figures_text[-1], flush=True)
    commit = subprocess.run(["git", "-C", HERE, "rev-parse", "--short", "HEAD"], capture_output=True, text=True).stdout.strip()
    voice_verdict.write_network(os.path.join(HERE, "..", "enhanced", "OnsetTimingModel.h"), "onset_timing_model", f"""\
// The onset timing's weights, written by train/onset_timing.py (commit
// {commit}, seed {args.seed}, {args.epochs} epochs, {args.hidden} hidden units) from the
// renders of {len(np.unique(seed))} pieces; do not edit.""", figures_text, mean, spread, params,
                               output="the note's start lies\n// hidden . outputWeights + outputBias steps from its onset peak")
    voice_verdict.write_golden(os.path.join(HERE, "..", "tests", "enhanced", "OnsetTimingGolden.h"), "onset_timing_golden", """\
// Notes' onset features and the shifts train/onset_timing.py computed for
// them (in double precision, before the largest shift) with the weights it wrote.""",
                               x[np.linspace(0, len(x) - 1, 8).astype(int)], mean, spread, params, "inputs", "shifts",
                               run=lambda params, x: voice_verdict.forward(params, x, linear=True)[1])


if __name__ == "__main__":
    main()
