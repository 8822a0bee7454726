#!/usr/bin/python3
"""Trains the repeat verdict and writes it as C++.

A note found may hide a repeat of its key that the decoder ran together
with it (enhanced/RepeatedKeys.h). The verdict learns where one begins from
renders kept by note_data.py --keep (music of its own seeds, which neither
the note model nor the figures' sets use): the script runs
build/repeat_features on each, and a place inside a note is a repeat where
a written note of its key begins within 50 ms of it, more than 50 ms after
the note found begins. The network and its training are the voice
verdict's (train/voice_verdict.py); the verdict is the mean of --members
such networks from seeds --seed, --seed + 1, ..., sharing one
standardisation, trained on all the renders (hall versions among them).
Every fifth seed's music is kept for validation, on which the script prints
how many repeats the verdict finds and how many of those are repeats.
Writes enhanced/RepeatModel.h and tests/enhanced/RepeatGolden.h.

    train/repeats.py RENDERS [--build build] [--hidden 8] [--seed 1] [--members 5]
                     [--epochs 40] [--rows CACHE.npy]
"""
import os
import subprocess
import sys

import numpy as np

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
from members import head_commit, train_members, verdict_arguments  # noqa: E402
from note_ends import mean_verdict, write_members, write_members_golden  # noqa: E402
from renders import cached_rows, gather_rows, labelled_renders, seed_of  # noqa: E402

sys.path.insert(0, os.path.join(HERE, "..", "bench"))
import note_figures as figures  # noqa: E402

FEATURES = 35  # repeatFeatureCount (enhanced/RepeatedKeys.h)
ONSET_TOLERANCE_SECONDS = 0.05


def rows_of(program, wav, render):
    """render, seed, label, features of each place inside each note of a render."""
    ref = figures.midi_notes(wav[:-4] + ".mid")
    seed = seed_of(wav)
    out = subprocess.run([program, wav], capture_output=True, text=True, check=True).stdout
    rows = []
    for line in out.splitlines():
        values = line.split()
        key, start, place = int(values[0]), float(values[1]), float(values[2])
        repeat = any(k == key and abs(s - place) <= ONSET_TOLERANCE_SECONDS and s > start + ONSET_TOLERANCE_SECONDS
                     for s, e, k in ref)
        rows.append([render, seed, float(repeat)] + [float(v) for v in values[4:]])
    return rows


def found_share(label, p, threshold):
    """Repeats found at threshold, their share of all, and the share of right ones among them."""
    chosen = p >= threshold
    return chosen.sum(), label[chosen].sum() / max(1, label.sum()), label[chosen].mean() if chosen.any() else 0.0


def main():
    args = verdict_arguments(__doc__).parse_args()
    program = os.path.join(args.build, "repeat_features")
    rows = cached_rows(args.rows, lambda: gather_rows(args.renders, lambda index, wav: rows_of(program, wav, index)))
    render, seed, label, x = rows[:, 0].astype(np.int64), rows[:, 1], rows[:, 2], rows[:, 3:]
    assert x.shape[1] == FEATURES
    valid = seed % 5 == 4
    members = train_members(x, label, valid, args)
    p = mean_verdict(x, members)
    figures_text = []
    for part, chosen in (("training", ~valid), ("validation", valid)):
        found = ", ".join("at %.1f %d found, %.2f of the repeats, %.2f right" % ((t,) + found_share(label[chosen], p[chosen], t))
                          for t in (0.3, 0.5, 0.7))
        figures_text.append(f"{part}: {chosen.sum()} places, {int(label[chosen].sum())} repeats; {found}")
        print(figures_text[-1], flush=True)
    commit = head_commit()
    in_hall = sum("-hall-" in os.path.basename(w) for w in np.array(labelled_renders(args.renders))[np.unique(render)])
    write_members(os.path.join(HERE, "..", "enhanced", "RepeatModel.h"), f"""\
// The repeat verdict's weights, written by train/repeats.py (commit
// {commit}, {args.epochs} epochs in batches of {args.batch}, {args.hidden} hidden units) from
// {len(np.unique(render))} renders of {len(np.unique(seed))} pieces ({in_hall} of them in a hall), members from
// seeds {args.seed}-{args.seed + args.members - 1}; do not edit.""", figures_text, members, namespace="repeat_model")
    write_members_golden(os.path.join(HERE, "..", "tests", "enhanced", "RepeatGolden.h"), x, members, namespace="repeat_golden", what="Places inside notes where a repeat may begin", script="train/repeats.py")


if __name__ == "__main__":
    main()
