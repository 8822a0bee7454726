#!/usr/bin/python3
"""Trains the note-end verdict and writes it as C++.

Each note found may end at its decoded end or at an onset of another note
after it (enhanced/NoteEnds.h). The verdict learns which place is the note's
end from renders kept by note_data.py --keep (music of its own seeds, which
neither the note model nor the figures' sets use): the script runs
build/note_end_features on each, matches each note to the written note of
its key that begins within 50 ms, and a place is an end where it lies
within the scoring's tolerance of that note's end (50 ms or a fifth of the
note, whichever is more). The network is the voice verdict's
(train/voice_verdict.py), but it learns what the stage asks of it, to
choose among a note's places: the loss of a note is the cross-entropy of
the softmax of its places' scores against its right places taken together
(notes with no right place are left out), plus --pointwise times each
place's own cross-entropy, which keeps the scores probabilities the
members' mean can pool. The verdict is the mean of several such networks
(one network's choice among a note's places moves with its seed):
--members of them learn from the renders that are not in a hall, from
seeds --seed, --seed + 1, ..., and --hall-members more from all the
renders, hall versions (train/hall_renders.py, NAME-hall-...) among them,
from the same seeds. Each member keeps its own standardisation. Every
fifth seed's music is kept for validation, on which the script prints the
share of notes whose end is right before and after. Writes
enhanced/NoteEndModel.h and tests/enhanced/NoteEndGolden.h.

    train/note_ends.py RENDERS [--build build] [--hidden 8] [--seed 1] [--members 5] [--hall-members 5]
                       [--epochs 60] [--batch 256] [--pointwise 0.3] [--rows CACHE.npy]
"""
import argparse
import os
import subprocess
import sys

import numpy as np

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import voice_verdict  # noqa: E402
from members import head_commit  # noqa: E402
from renders import cached_rows, gather_rows, labelled_renders, seed_of  # noqa: E402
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


def train_choice(x, label, notes, hidden, seed, epochs, batch, pointwise):
    """A network trained to choose each note's right place among its places
    (rows of a note together), batch notes at a time."""
    starts = np.flatnonzero(np.r_[True, notes[1:] != notes[:-1]])
    lengths = np.diff(np.r_[starts, len(notes)])
    known = np.add.reduceat(label, starts) > 0
    starts, lengths = starts[known], lengths[known]
    rng = np.random.default_rng(seed)
    params = voice_verdict.initial_params(x.shape[1], hidden, rng)

    def gradients(params, chosen):
        counts = lengths[chosen]
        note = np.repeat(np.arange(len(chosen)), counts)
        rows = np.repeat(starts[chosen] - np.r_[0, np.cumsum(counts)[:-1]], counts) + np.arange(counts.sum())
        h, score = voice_verdict.forward(params, x[rows], linear=True)
        top = np.full(len(chosen), -np.inf)
        np.maximum.at(top, note, score)
        weight = np.exp(score - top[note])
        total = np.bincount(note, weight, len(chosen))
        right = np.bincount(note, weight * label[rows], len(chosen))
        d = weight / total[note] - label[rows] * weight / right[note]
        d = (d + pointwise * (1.0 / (1.0 + np.exp(-score)) - label[rows])) / len(chosen)
        return voice_verdict.backward(params, x[rows], h, d)

    return voice_verdict.adam(params, gradients, epochs, len(starts), batch=batch, rng=rng)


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
    parser.add_argument("--seed", type=int, default=1, help="the first member's seed in each group")
    parser.add_argument("--members", type=int, default=5, help="members trained on the renders not in a hall")
    parser.add_argument("--hall-members", type=int, default=5, help="members trained on all the renders")
    parser.add_argument("--epochs", type=int, default=60)
    parser.add_argument("--batch", type=int, default=256, help="notes a batch")
    parser.add_argument("--pointwise", type=float, default=0.3, help="the weight of each place's own cross-entropy")
    parser.add_argument("--rows", help="read the rows from this file if it exists, else write them there")
    args = parser.parse_args()
    rows = cached_rows(args.rows, lambda: read_rows(os.path.join(args.build, "note_end_features"), args.renders))
    notes, seed, label, x = rows[:, 0].astype(np.int64), rows[:, 1], rows[:, 2], rows[:, 3:]
    assert x.shape[1] == FEATURES
    in_hall = np.array(["-hall-" in os.path.basename(w) for w in labelled_renders(args.renders)])[notes // 100000]
    valid = seed % 5 == 4
    groups = [(~in_hall, args.members), (np.ones(len(x), bool), args.hall_members)]
    members = []  # (mean, spread, params)
    for rows_of_group, count in groups:
        training = rows_of_group & ~valid
        mean, spread = x[training].mean(0), x[training].std(0) + 1e-6
        z = (x[training] - mean) / spread
        members += [(mean, spread, train_choice(z, label[training], notes[training], args.hidden, args.seed + m,
                                                args.epochs, args.batch, args.pointwise))
                    for m in range(count)]
    p = mean_verdict(x, members)
    decoded = x[:, 0] > 0.5
    figures_text = []
    for part, chosen in (("training", ~valid & ~in_hall), ("validation", valid & ~in_hall), ("validation in a hall", valid & in_hall)):
        idx = np.flatnonzero(chosen)
        if len(idx) == 0:
            continue
        by_decoded = choose(notes[idx], decoded[idx].astype(float))
        by_verdict = choose(notes[idx], p[idx])
        figures_text.append(f"{part}: {len(by_decoded)} notes, {len(idx)} places; ends right at the decoded end "
                            f"{right_share(notes[idx], label[idx], by_decoded):.3f}, at the likeliest place "
                            f"{right_share(notes[idx], label[idx], by_verdict):.3f}, at the best place "
                            f"{best_share(notes[idx], label[idx]):.3f}")
        print(figures_text[-1], flush=True)
    idx = np.flatnonzero(valid & ~in_hall)
    alone = [right_share(notes[idx], label[idx], choose(notes[idx], mean_verdict(x[idx], [member]))) for member in members]
    figures_text.append("validation, each member alone: right at the likeliest place " + ", ".join(f"{a:.3f}" for a in alone))
    print(figures_text[-1], flush=True)
    commit = head_commit()
    renders = len(np.unique(notes // 100000))
    write_members(os.path.join(HERE, "..", "enhanced", "NoteEndModel.h"), f"""\
// The note-end verdict's weights, written by train/note_ends.py (commit
// {commit}, {args.epochs} epochs in batches of {args.batch} notes, {args.hidden} hidden units, the places'
// own cross-entropy weighing {args.pointwise}) from
// {renders} renders of {len(np.unique(seed))} pieces ({len(np.unique(notes[in_hall] // 100000))} of them in a hall); do not edit. Members
// 1-{args.members} learnt from the renders not in a hall, members {args.members + 1}-{len(members)} from all, each
// group from seeds {args.seed}-{args.seed + max(args.members, args.hall_members) - 1}.""", figures_text, members)
    write_members_golden(os.path.join(HERE, "..", "tests", "enhanced", "NoteEndGolden.h"), x, members)


def mean_verdict(inputs, members):
    """The members' mean probability for each row of inputs (members: (mean,
    spread, params) each, as voice_verdict.train gives params)."""
    return np.mean([voice_verdict.forward(params, (inputs - mean) / spread)[1] for mean, spread, params in members],
                   axis=0)


def write_members_golden(path, x, members, **golden):
    """write_golden for eight rows spread through x, with the verdict of the
    members as their header holds them (in single precision)."""
    as_float = lambda a: np.asarray(a, dtype=np.float32).astype(np.float64)  # noqa: E731
    written = [(as_float(mean), as_float(spread), [as_float(w) for w in params]) for mean, spread, params in members]
    inputs = x[np.linspace(0, len(x) - 1, 8).astype(int)]
    write_golden(path, inputs, mean_verdict(inputs, written), **golden)


def write_members(path, heading, figures, members, namespace="note_end_model"):
    """Writes the members' weights as a C++ header: each member's
    standardisation and layers."""
    rows = lambda values: ",\n    ".join("{" + voice_verdict.c_array(v) + "}" for v in values)
    with open(path, "w") as out:
        out.write(f"""#pragma once

#include <cstddef>

{heading} For each
// member m, the inputs are standardised by inputMean[m] and inputSpread[m],
// then hidden = tanh(inputs x hiddenWeights[m] + hiddenBias[m])
// (hiddenWeights input-major) and its verdict is logistic(hidden .
// outputWeights[m] + outputBias[m]); the verdict is the mean of the members'.
""")
        for figure in figures:
            out.write(f"// {figure}\n")
        out.write(f"""namespace {namespace} {{
inline constexpr std::size_t members = {len(members)};
inline constexpr std::size_t inputs = {len(members[0][0])};
inline constexpr std::size_t hidden = {len(members[0][2][1])};
inline constexpr float inputMean[members][inputs] = {{
    {rows(m[0] for m in members)}}};
inline constexpr float inputSpread[members][inputs] = {{
    {rows(m[1] for m in members)}}};
inline constexpr float hiddenWeights[members][inputs * hidden] = {{
    {rows(m[2][0] for m in members)}}};
inline constexpr float hiddenBias[members][hidden] = {{
    {rows(m[2][1] for m in members)}}};
inline constexpr float outputWeights[members][hidden] = {{
    {rows(m[2][2] for m in members)}}};
inline constexpr float outputBias[members] = {{{voice_verdict.c_array(np.array([float(m[2][3]) for m in members]))}}};
}} // namespace {namespace}
""")


def write_golden(path, inputs, verdicts, namespace="note_end_golden", what="Places where notes may end",
                 script="train/note_ends.py"):
    """Writes fixed places' features and the verdict the script computed for
    them (in double precision, from the weights as floats)."""
    with open(path, "w") as out:
        out.write(f"""#pragma once

// {what} and the probabilities {script}
// computed for them (in double precision, the mean of the members) with
// the weights it wrote.
namespace {namespace} {{
""")
        out.write(f"inline constexpr float inputs[][{inputs.shape[1]}] = {{\n")
        for row in inputs:
            out.write(f"    {{{voice_verdict.c_array(row)}}},\n")
        out.write(f"}};\ninline constexpr double verdicts[] = {{{', '.join(f'{v:.9g}' for v in verdicts)}}};\n")
        out.write(f"}} // namespace {namespace}\n")

if __name__ == "__main__":
    main()
