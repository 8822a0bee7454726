#!/usr/bin/python3
"""Trains the octave verdict and writes it as C++.

The pitch estimator decides a frame's octave before the note model sees it,
and a note may be found an octave above or below its key
(enhanced/OctaveNotes.h). The verdict weighs, for every note the
partial-note verdicts leave and each of its octaves where no note sounds,
whether the note belongs there. It learns from renders kept by
note_data.py --keep (music of its own seeds, which neither the note model
nor the figures' sets use): the script runs build/octave_note_features on
each, and a note belongs at its octave where a written note of that key
begins within 50 ms of it and none of its own key does. The networks and
their training are the voice verdict's (train/voice_verdict.py), in
minibatches; the verdict is the mean of --members such networks from seeds
--seed, --seed + 1, ..., sharing one standardisation. Every fifth seed's
music is kept for validation. Writes enhanced/OctaveNoteModel.h and
tests/enhanced/OctaveNoteGolden.h.

    train/octave_notes.py RENDERS [--build build] [--hidden 8] [--seed 1] [--members 5] [--epochs 40]
                          [--batch 2048] [--rows CACHE.npy]
"""
import os
import subprocess
import sys

import numpy as np

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
from members import head_commit, train_members, verdict_arguments  # noqa: E402
from note_ends import mean_verdict, write_members, write_members_golden  # noqa: E402
from renders import cached_rows, gather_rows, seed_of  # noqa: E402
sys.path.insert(0, os.path.join(HERE, "..", "bench"))
import note_figures as figures  # noqa: E402

FEATURES = 27  # octaveNoteFeatureCount (enhanced/OctaveNotes.h)
ONSET_TOLERANCE = 0.05  # seconds, as the scoring matches onsets
NEITHER = 2.0  # the label of a note whose key and octave both begin no written note


def rows_of(program, wav):
    """seed, label, features of each note and octave of a render."""
    ref = figures.midi_notes(wav[:-4] + ".mid")
    seed = seed_of(wav)
    out = subprocess.run([program, wav], capture_output=True, text=True, check=True).stdout
    rows = []
    for line in out.splitlines():
        values = line.split()
        key, shift, start = int(values[0]), int(values[1]), float(values[2])
        begins = lambda k: any(kk == k and abs(s - start) <= ONSET_TOLERANCE for s, _, kk in ref)  # noqa: E731
        own, there = begins(key), begins(key + shift)
        rows.append([seed, 0.0 if own else 1.0 if there else NEITHER] + [float(v) for v in values[4:]])
    return rows


def main():
    args = verdict_arguments(__doc__).parse_args()
    program = os.path.join(args.build, "octave_note_features")
    rows = cached_rows(args.rows, lambda: gather_rows(args.renders, lambda index, wav: rows_of(program, wav)))
    seed, label, x = rows[:, 0], rows[:, 1], rows[:, 2:]
    assert x.shape[1] == FEATURES
    belongs = (label == 1.0).astype(np.float64)
    valid = seed % 5 == 4
    members = train_members(x, belongs, valid, args)
    figures_text = []
    for part, chosen in (("training", ~valid), ("validation", valid)):
        moved = mean_verdict(x[chosen], members) >= 0.5
        kinds = [(label[chosen] == value).sum() for value in (1.0, 0.0, NEITHER)]
        right = [(label[chosen][moved] == value).sum() for value in (1.0, 0.0, NEITHER)]
        figures_text.append(f"{part}: {chosen.sum()} octaves of notes: the note belongs there {kinds[0]}, at its key "
                            f"{kinds[1]}, at neither {kinds[2]}; moved at 0.5 {right[0]}, {right[1]}, {right[2]}")
        print(figures_text[-1])
    commit = head_commit()
    write_members(os.path.join(HERE, "..", "enhanced", "OctaveNoteModel.h"), f"""\
// The octave verdict's weights, written by train/octave_notes.py
// (commit {commit}, {args.epochs} epochs in batches of {args.batch}, {args.hidden} hidden units)
// from the renders of {len(np.unique(seed))} pieces, members from seeds
// {args.seed}-{args.seed + args.members - 1}; do not edit.""", figures_text, members, namespace="octave_note_model")
    write_members_golden(os.path.join(HERE, "..", "tests", "enhanced", "OctaveNoteGolden.h"), x, members,
                         namespace="octave_note_golden", what="Features of notes' octaves", script="train/octave_notes.py")


if __name__ == "__main__":
    main()
