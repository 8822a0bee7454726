#!/usr/bin/python3
"""Trains the hidden-note verdict and writes it as C++.

A hidden note is one the note model found on a key the pitch estimator did
not hear, on a partial of a lower note it heard (enhanced/HiddenNotes.h):
the octave of a chord's bass, or only the bass's partial. The verdict
learns which from renders kept by note_data.py --keep (music of its own
seeds, which neither the note model nor the figures' sets use): it runs
build/hidden_note_features on each, and a hidden note is a note where a
written note of its key begins within 50 ms. The network and its training
are the voice verdict's (train/voice_verdict.py); every fifth seed's music
is kept for validation. Writes enhanced/HiddenNoteModel.h and
tests/enhanced/HiddenNoteGolden.h.

    train/hidden_notes.py RENDERS [--build build] [--hidden 8] [--seed 1] [--epochs 2000]
"""
import argparse
import glob
import os
import subprocess
import sys

import numpy as np

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import voice_verdict  # noqa: E402
sys.path.insert(0, os.path.join(HERE, "..", "bench"))
import note_figures as figures  # noqa: E402

FEATURES = 15  # hiddenNoteFeatureCount (enhanced/HiddenNotes.h)


def rows_of(program, wav):
    """seed, label, features of each hidden note of a render."""
    ref = figures.midi_notes(wav[:-4] + ".mid")
    seed = next(int(part) for part in os.path.basename(wav).split("-") if part.isdigit())
    out = subprocess.run([program, wav], capture_output=True, text=True, check=True).stdout
    rows = []
    for line in out.splitlines():
        values = line.split()
        key, start = int(values[0]), float(values[1])
        written = any(k == key and abs(s - start) <= 0.05 for s, _, k in ref)
        rows.append([seed, float(written)] + [float(v) for v in values[3:]])
    return rows


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("renders")
    parser.add_argument("--build", default=os.path.join(HERE, "..", "build"))
    parser.add_argument("--hidden", type=int, default=8)
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("--epochs", type=int, default=2000)
    args = parser.parse_args()
    program = os.path.join(args.build, "hidden_note_features")
    rows = []
    for wav in sorted(glob.glob(os.path.join(args.renders, "*.wav"))):
        if not wav.endswith(".dry.wav") and os.path.exists(wav[:-4] + ".mid"):
            rows += rows_of(program, wav)
    rows = np.array(rows, dtype=np.float64)
    seed, label, x = rows[:, 0], rows[:, 1], rows[:, 2:]
    assert x.shape[1] == FEATURES
    valid = seed % 5 == 4
    mean, spread = x[~valid].mean(0), x[~valid].std(0) + 1e-6
    z = (x - mean) / spread
    params = voice_verdict.train(z[~valid], label[~valid], args.hidden, args.seed, args.epochs, 0)
    figures_text = []
    for part, chosen in (("training", ~valid), ("validation", valid)):
        _, p = voice_verdict.forward(params, z[chosen])
        kept = p >= 0.5
        notes = label[chosen] > 0.5
        figures_text.append(f"{part}: {chosen.sum()} hidden notes, {notes.mean():.2f} notes; kept {kept.mean():.2f}, "
                            f"of them notes {notes[kept].mean() if kept.any() else 0:.2f}; notes kept {kept[notes].mean():.2f}")
        print(figures_text[-1])
    commit = subprocess.run(["git", "-C", HERE, "rev-parse", "--short", "HEAD"], capture_output=True, text=True).stdout.strip()
    voice_verdict.write_network(os.path.join(HERE, "..", "enhanced", "HiddenNoteModel.h"), "hidden_note_model", f"""\
// The hidden-note verdict's weights, written by train/hidden_notes.py
// (commit {commit}, seed {args.seed}, {args.epochs} epochs, {args.hidden} hidden units) from
// the renders of {len(np.unique(seed))} pieces with hidden notes; do not edit.""", figures_text, mean, spread, params)
    voice_verdict.write_golden(os.path.join(HERE, "..", "tests", "enhanced", "HiddenNoteGolden.h"), "hidden_note_golden", """\
// Features of hidden notes and the probabilities train/hidden_notes.py
// computed for them (in double precision) with the weights it wrote.""",
                               x[np.linspace(0, len(x) - 1, 8).astype(int)], mean, spread, params, "inputs", "verdicts")

if __name__ == "__main__":
    main()
