#!/usr/bin/python3
"""Trains the spurious-note verdict and writes it as C++.

Every note the analysis finds is weighed (enhanced/SpuriousNotes.h): is it
one, or a partial, a leftover or a flicker the stages before let through?
It learns from renders kept by note_data.py --keep (music of its own
seeds, which neither the note model nor the figures' sets use): the script
runs build/spurious_note_features on each, and a note is one where a
written note of its key begins within 50 ms of it. The networks and their
training are the voice verdict's (train/voice_verdict.py), in minibatches;
the verdict is the mean of --members such networks from seeds --seed,
--seed + 1, ..., sharing one standardisation. Every fifth seed's music is
kept for validation. Writes enhanced/SpuriousNoteModel.h and
tests/enhanced/SpuriousNoteGolden.h.

    train/spurious_notes.py RENDERS [--build build] [--hidden 8] [--seed 1] [--members 5] [--epochs 40]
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

FEATURES = 25  # spuriousNoteFeatureCount (enhanced/SpuriousNotes.h)
ONSET_TOLERANCE = 0.05  # seconds, as the scoring matches onsets


def rows_of(program, wav):
    """seed, label, features of each note of a render."""
    ref = figures.midi_notes(wav[:-4] + ".mid")
    seed = seed_of(wav)
    out = subprocess.run([program, wav], capture_output=True, text=True, check=True).stdout
    rows = []
    for line in out.splitlines():
        values = line.split()
        key, start = int(values[0]), float(values[1])
        written = any(k == key and abs(s - start) <= ONSET_TOLERANCE for s, _, k in ref)
        rows.append([seed, float(written)] + [float(v) for v in values[3:]])
    return rows


def main():
    args = verdict_arguments(__doc__).parse_args()
    program = os.path.join(args.build, "spurious_note_features")
    rows = cached_rows(args.rows, lambda: gather_rows(args.renders, lambda index, wav: rows_of(program, wav)))
    seed, label, x = rows[:, 0], rows[:, 1], rows[:, 2:]
    assert x.shape[1] == FEATURES
    valid = seed % 5 == 4
    members = train_members(x, label, valid, args)
    figures_text = []
    for part, chosen in (("training", ~valid), ("validation", valid)):
        p = mean_verdict(x[chosen], members)
        notes = label[chosen] == 1.0
        dropped = [(p < threshold, threshold) for threshold in (0.2, 0.3, 0.4)]
        text = f"{part}: {chosen.sum()} notes found, {notes.sum()} of them written; dropped " + ", ".join(
            f"under {t} {(d & ~notes).sum()} others and {(d & notes).sum()} written" for d, t in dropped)
        figures_text.append(text)
        print(text)
    commit = head_commit()
    write_members(os.path.join(HERE, "..", "enhanced", "SpuriousNoteModel.h"), f"""\
// The spurious-note verdict's weights, written by train/spurious_notes.py
// (commit {commit}, {args.epochs} epochs in batches of {args.batch}, {args.hidden} hidden units)
// from the renders of {len(np.unique(seed))} pieces, members from seeds
// {args.seed}-{args.seed + args.members - 1}; do not edit.""", figures_text, members, namespace="spurious_note_model")
    write_members_golden(os.path.join(HERE, "..", "tests", "enhanced", "SpuriousNoteGolden.h"), x, members,
                         namespace="spurious_note_golden", what="Signs of notes", script="train/spurious_notes.py")


if __name__ == "__main__":
    main()
