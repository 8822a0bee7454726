#!/usr/bin/python3
"""Trains the partial-note verdicts and writes them as C++.

A hidden note is one the note model found on a key the pitch estimator did
not hear, on a partial of a lower note it heard (enhanced/PartialNotes.h):
the octave of a chord's bass, or only the bass's partial. A doubled note is
a heard note that began with a heard note a partial above or below it: a
doubled voice, or the other's partial or an organ rank's. The verdicts
learn which from renders kept by note_data.py --keep (music of its own
seeds, which neither the note model nor the figures' sets use): the script
runs build/partial_note_features on each, and such a note is a note where
a written note of its key begins within 50 ms. The networks and their
training are the voice verdict's (train/voice_verdict.py); the verdict is
the mean of --members such networks from seeds --seed, --seed + 1, ...,
sharing one standardisation. Every fifth seed's music is kept for
validation. Writes enhanced/HiddenNoteModel.h or
enhanced/DoubledNoteModel.h, and tests/enhanced/HiddenNoteGolden.h or
DoubledNoteGolden.h.

    train/partial_notes.py RENDERS --kind hidden|doubled [--build build] [--hidden 4] [--seed 1] [--members 5]
                           [--epochs 500] [--rows CACHE.npy]
"""
import argparse
import os
import subprocess
import sys

import numpy as np

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import voice_verdict  # noqa: E402
from note_ends import mean_verdict, write_members, write_members_golden  # noqa: E402
from renders import cached_rows, gather_rows, seed_of  # noqa: E402
sys.path.insert(0, os.path.join(HERE, "..", "bench"))
import note_figures as figures  # noqa: E402

FEATURES = 15  # partialNoteFeatureCount (enhanced/PartialNotes.h)
KINDS = {"hidden": ("H", "HiddenNote", "hidden_note", "hidden notes"),
         "doubled": ("D", "DoubledNote", "doubled_note", "doubled notes")}


def rows_of(program, wav, tag):
    """seed, label, features of each note of the kind tagged so in a render."""
    ref = figures.midi_notes(wav[:-4] + ".mid")
    seed = seed_of(wav)
    out = subprocess.run([program, wav], capture_output=True, text=True, check=True).stdout
    rows = []
    for line in out.splitlines():
        values = line.split()
        if values[0] != tag:
            continue
        key, start = int(values[1]), float(values[2])
        written = any(k == key and abs(s - start) <= 0.05 for s, _, k in ref)
        rows.append([seed, float(written)] + [float(v) for v in values[4:]])
    return rows


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("renders")
    parser.add_argument("--kind", choices=sorted(KINDS), required=True)
    parser.add_argument("--build", default=os.path.join(HERE, "..", "build"))
    parser.add_argument("--hidden", type=int, default=4)
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("--members", type=int, default=5)
    parser.add_argument("--epochs", type=int, default=500)
    parser.add_argument("--rows", help="read the rows from this file if it exists, else write them there")
    args = parser.parse_args()
    tag, file_name, space, what = KINDS[args.kind]
    program = os.path.join(args.build, "partial_note_features")
    rows = cached_rows(args.rows, lambda: gather_rows(args.renders, lambda index, wav: rows_of(program, wav, tag)))
    seed, label, x = rows[:, 0], rows[:, 1], rows[:, 2:]
    assert x.shape[1] == FEATURES
    valid = seed % 5 == 4
    mean, spread = x[~valid].mean(0), x[~valid].std(0) + 1e-6
    z = (x - mean) / spread
    members = [(mean, spread, voice_verdict.train(z[~valid], label[~valid], args.hidden, args.seed + m, args.epochs, 0))
               for m in range(args.members)]
    figures_text = []
    for part, chosen in (("training", ~valid), ("validation", valid)):
        p = mean_verdict(x[chosen], members)
        kept = p >= 0.5
        notes = label[chosen] > 0.5
        figures_text.append(f"{part}: {chosen.sum()} {what}, {notes.mean():.2f} notes; kept {kept.mean():.2f}, "
                            f"of them notes {notes[kept].mean() if kept.any() else 0:.2f}; notes kept {kept[notes].mean():.2f}")
        print(figures_text[-1])
    commit = subprocess.run(["git", "-C", HERE, "rev-parse", "--short", "HEAD"], capture_output=True, text=True).stdout.strip()
    write_members(os.path.join(HERE, "..", "enhanced", f"{file_name}Model.h"), f"""\
// The {what[:-1]} verdict's weights, written by train/partial_notes.py
// --kind {args.kind} (commit {commit}, {args.epochs} epochs, {args.hidden} hidden units)
// from the renders of {len(np.unique(seed))} pieces with {what}, members from seeds
// {args.seed}-{args.seed + args.members - 1}; do not edit.""", figures_text, members, namespace=f"{space}_model")
    write_members_golden(os.path.join(HERE, "..", "tests", "enhanced", f"{file_name}Golden.h"), x, members, namespace=f"{space}_golden", what=f"Features of {what}", script="train/partial_notes.py")


if __name__ == "__main__":
    main()
