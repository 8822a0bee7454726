#!/usr/bin/python3
"""Trains the note-end verdict and writes it as C++.

Each note found may end at its decoded end or at an onset of another note
after it (enhanced/NoteEnds.h). The verdict learns which place is the note's
end from renders kept by note_data.py --keep (music of its own seeds, which
neither the note model nor the figures' sets use): the script runs
build/note_end_features on each, matches each note to the written note of
its key that begins within 50 ms, and a place is an end where it lies
within the scoring's tolerance of that note's end (50 ms or a fifth of the
note, whichever is more). The network and its training are the voice
verdict's (train/voice_verdict.py); --members networks are trained on the
same rows from seeds --seed, --seed + 1, ..., and the verdict is the mean
of their probabilities (one network's choice among a note's places moves
with its seed). Every fifth seed's music is kept for validation, on which
the script prints the share of notes whose end is right before and after.
Writes enhanced/NoteEndModel.h and tests/enhanced/NoteEndGolden.h.

    train/note_ends.py RENDERS [--build build] [--hidden 8] [--seed 1] [--members 5] [--epochs 40] [--rows CACHE.npy]
"""
import argparse
import os
import subprocess
import sys

import numpy as np

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import voice_verdict  # noqa: E402
from renders import gather_rows, seed_of  # noqa: E402
sys.path.insert(0, os.path.join(HERE, "..", "bench"))
import note_figures as figures  # noqa: E402

FEATURES = 27  # noteEndFeatureCount (enhanced/NoteEnds.h)
ONSET_TOLERANCE_SECONDS = 0.05
END_TOLERANCE_SECONDS = 0.05
END_TOLERANCE_SHARE = 0.2


def rows_of(program, wav, note_base):
    """note id, seed, label, features of each place each matched note of a render may end at."""
    ref = figures.midi_notes(wav[:-4] + ".mid")
    seed = seed_of(wav)
    out = subprocess.run([program, wav], capture_output=True, text=True, check=True).stdout
    rows, notes = [], {}
    for line in out.splitlines():
        values = line.split()
        key, start, place = int(values[0]), float(values[1]), float(values[2])
        matches = [(abs(s - start), s, e) for s, e, k in ref if k == key and abs(s - start) <= ONSET_TOLERANCE_SECONDS]
        if not matches:
            continue
        _, s, e = min(matches)
        note = notes.setdefault((key, start), note_base + len(notes))
        right = abs(place - e) <= max(END_TOLERANCE_SECONDS, END_TOLERANCE_SHARE * (e - s))
        rows.append([note, seed, float(right)] + [float(v) for v in values[4:]])
    return rows


def read_rows(program, renders):
    return gather_rows(renders, lambda index, wav: rows_of(program, wav, index * 100000))


def right_share(notes, label, chosen):
    """The share of notes whose chosen place is right."""
    return np.mean([label[chosen[n]] for n in np.unique(notes)])


def best_share(notes, label):
    """The share of notes with a right place."""
    _, which = np.unique(notes, return_inverse=True)
    best = np.zeros(which.max() + 1)
    np.maximum.at(best, which, label)
    return best.mean()


def choose(notes, p):
    """Each note's row of the largest probability, by note id."""
    order = np.lexsort((-p, notes))
    first = np.r_[True, notes[order][1:] != notes[order][:-1]]
    return dict(zip(notes[order][first], order[first]))


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("renders")
    parser.add_argument("--build", default=os.path.join(HERE, "..", "build"))
    parser.add_argument("--hidden", type=int, default=8)
    parser.add_argument("--seed", type=int, default=1, help="the first member's seed")
    parser.add_argument("--members", type=int, default=5)
    parser.add_argument("--epochs", type=int, default=40)
    parser.add_argument("--batch", type=int, default=2048)
    parser.add_argument("--rows", help="read the rows from this file if it exists, else write them there")
    args = parser.parse_args()
    if args.rows and os.path.exists(args.rows):
        rows = np.load(args.rows)
    else:
        rows = read_rows(os.path.join(args.build, "note_end_features"), args.renders)
        if args.rows:
            np.save(args.rows, rows)
    notes, seed, label, x = rows[:, 0].astype(np.int64), rows[:, 1], rows[:, 2], rows[:, 3:]
    assert x.shape[1] == FEATURES
    valid = seed % 5 == 4
    mean, spread = x[~valid].mean(0), x[~valid].std(0) + 1e-6
    z = (x - mean) / spread
    members = [voice_verdict.train(z[~valid], label[~valid], args.hidden, args.seed + m, args.epochs, args.batch)
               for m in range(args.members)]
    p = np.mean([voice_verdict.forward(params, z)[1] for params in members], axis=0)
    decoded = x[:, 0] > 0.5
    figures_text = []
    for part, chosen in (("training", ~valid), ("validation", valid)):
        idx = np.flatnonzero(chosen)
        by_decoded = choose(notes[idx], decoded[idx].astype(float))
        by_verdict = choose(notes[idx], p[idx])
        figures_text.append(f"{part}: {len(by_decoded)} notes, {len(idx)} places; ends right at the decoded end "
                            f"{right_share(notes[idx], label[idx], by_decoded):.3f}, at the likeliest place "
                            f"{right_share(notes[idx], label[idx], by_verdict):.3f}, at the best place "
                            f"{best_share(notes[idx], label[idx]):.3f}")
        print(figures_text[-1], flush=True)
    idx = np.flatnonzero(valid)
    alone = [right_share(notes[idx], label[idx], choose(notes[idx], voice_verdict.forward(params, z[idx])[1]))
             for params in members]
    figures_text.append("validation, each member alone: right at the likeliest place " + ", ".join(f"{a:.3f}" for a in alone))
    print(figures_text[-1], flush=True)
    commit = subprocess.run(["git", "-C", HERE, "rev-parse", "--short", "HEAD"], capture_output=True, text=True).stdout.strip()
    write_members(os.path.join(HERE, "..", "enhanced", "NoteEndModel.h"), f"""\
// The note-end verdict's weights, written by train/note_ends.py (commit
// {commit}, {args.members} members from seeds {args.seed}-{args.seed + args.members - 1}, {args.epochs} epochs in batches of {args.batch},
// {args.hidden} hidden units) from {len(np.unique(notes // 100000))} renders of {len(np.unique(seed))} pieces; do not edit.""",
                  figures_text, mean, spread, members)
    as_float = lambda a: np.asarray(a, dtype=np.float32).astype(np.float64)
    mean_of_members = lambda _, inputs: np.mean(
        [voice_verdict.forward([as_float(w) for w in params], inputs)[1] for params in members], axis=0)
    voice_verdict.write_golden(os.path.join(HERE, "..", "tests", "enhanced", "NoteEndGolden.h"), "note_end_golden", """\
// Places where notes may end and the probabilities train/note_ends.py
// computed for them (in double precision, the mean of the members) with
// the weights it wrote.""",
                               x[np.linspace(0, len(x) - 1, 8).astype(int)], mean, spread, members[0], "inputs", "verdicts",
                               run=mean_of_members)


def write_members(path, heading, figures, mean, spread, members):
    """Writes the members' weights as a C++ header: the standardisation they
    share, then each member's layers."""
    rows = lambda values: ",\n    ".join("{" + voice_verdict.c_array(v) + "}" for v in values)
    with open(path, "w") as out:
        out.write(f"""#pragma once

#include <cstddef>

{heading} Inputs are standardised by
// inputMean and inputSpread, then for each member m hidden = tanh(inputs x
// hiddenWeights[m] + hiddenBias[m]) (hiddenWeights input-major), its verdict
// is logistic(hidden . outputWeights[m] + outputBias[m]), and the verdict is
// the mean of the members'.
""")
        for figure in figures:
            out.write(f"// {figure}\n")
        out.write(f"""namespace note_end_model {{
inline constexpr std::size_t members = {len(members)};
inline constexpr std::size_t inputs = {len(mean)};
inline constexpr std::size_t hidden = {len(members[0][1])};
inline constexpr float inputMean[inputs] = {{{voice_verdict.c_array(mean)}}};
inline constexpr float inputSpread[inputs] = {{{voice_verdict.c_array(spread)}}};
inline constexpr float hiddenWeights[members][inputs * hidden] = {{
    {rows(m[0] for m in members)}}};
inline constexpr float hiddenBias[members][hidden] = {{
    {rows(m[1] for m in members)}}};
inline constexpr float outputWeights[members][hidden] = {{
    {rows(m[2] for m in members)}}};
inline constexpr float outputBias[members] = {{{voice_verdict.c_array(np.array([float(m[3]) for m in members]))}}};
}} // namespace note_end_model
""")

if __name__ == "__main__":
    main()
