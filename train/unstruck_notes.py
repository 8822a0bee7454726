#!/usr/bin/python3
"""Trains the unstruck-note verdict and writes it as C++.

The decoder begins a note only at an onset, and a voice that enters legato
as the other voices change chord is often heard sound without one
(enhanced/UnstruckNotes.h). The verdict weighs every stretch where a key
sounds outside its notes, begun at another note's onset nearby, and
decides whether it is a note. It learns from renders kept by
note_data.py --keep (music of its own seeds, which neither the note model
nor the figures' sets use): the script runs build/unstruck_note_features on
each, and a stretch is a note where a written note of its key begins within
50 ms of the onset it borrows and no note the decoder found begins that
near already. The networks and their training are the voice verdict's
(train/voice_verdict.py), in minibatches; the verdict is the mean of
--members such networks from seeds --seed, --seed + 1, ..., sharing one
standardisation. Every fifth seed's music is kept for validation. Writes
enhanced/UnstruckNoteModel.h and tests/enhanced/UnstruckNoteGolden.h.

    train/unstruck_notes.py RENDERS [--build build] [--hidden 8] [--seed 1] [--members 5] [--epochs 40]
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

FEATURES = 29  # unstruckNoteFeatureCount (enhanced/UnstruckNotes.h)
ONSET_TOLERANCE = 0.05  # seconds, as the scoring matches onsets


def rows_of(program, wav):
    """seed, label, whether the hand rule took it, features of each stretch of a render."""
    ref = figures.midi_notes(wav[:-4] + ".mid")
    seed = seed_of(wav)
    out = subprocess.run([program, wav], capture_output=True, text=True, check=True).stdout
    rows = []
    for line in out.splitlines():
        values = line.split()
        key, start, twice, rule = int(values[0]), float(values[1]), values[3] == "1", float(values[4])
        written = any(k == key and abs(s - start) <= ONSET_TOLERANCE for s, _, k in ref)
        rows.append([seed, float(written and not twice), rule] + [float(v) for v in values[5:]])
    return rows


def main():
    args = verdict_arguments(__doc__).parse_args()
    program = os.path.join(args.build, "unstruck_note_features")
    rows = cached_rows(args.rows, lambda: gather_rows(args.renders, lambda index, wav: rows_of(program, wav)))
    seed, label, rule, x = rows[:, 0], rows[:, 1], rows[:, 2] == 1.0, rows[:, 3:]
    assert x.shape[1] == FEATURES
    valid = seed % 5 == 4
    members = train_members(x, label, valid, args)
    figures_text = []
    for part, chosen in (("training", ~valid), ("validation", valid)):
        added = mean_verdict(x[chosen], members) >= 0.5
        notes = label[chosen] == 1.0
        figures_text.append(f"{part}: {chosen.sum()} stretches, {notes.sum()} of them notes; added at 0.5 "
                            f"{(added & notes).sum()} notes and {(added & ~notes).sum()} others (the hand rule "
                            f"{(rule[chosen] & notes).sum()} and {(rule[chosen] & ~notes).sum()})")
        print(figures_text[-1])
    commit = head_commit()
    write_members(os.path.join(HERE, "..", "enhanced", "UnstruckNoteModel.h"), f"""\
// The unstruck-note verdict's weights, written by train/unstruck_notes.py
// (commit {commit}, {args.epochs} epochs in batches of {args.batch}, {args.hidden} hidden units)
// from the renders of {len(np.unique(seed))} pieces, members from seeds
// {args.seed}-{args.seed + args.members - 1}; do not edit.""", figures_text, members, namespace="unstruck_note_model")
    write_members_golden(os.path.join(HERE, "..", "tests", "enhanced", "UnstruckNoteGolden.h"), x, members,
                         namespace="unstruck_note_golden", what="Features of stretches", script="train/unstruck_notes.py")


if __name__ == "__main__":
    main()
