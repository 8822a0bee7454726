#!/usr/bin/python3
"""Trains the octave choice and writes it as C++.

The choice: of a pitch the estimator found and the pitches an octave below
and above it, which one sounds (a weak fundamental makes a note look like
its own octave; an organ's or a SoundFont's octave ranks the other way). A
small network (octaveFeatureCount inputs, standardised, one hidden layer
of tanh units, three outputs for below, found, above, a softmax over the
sides the grid has), trained with numpy by Adam (full-batch or in minibatches) on the
cross-entropy against the sides that sound (shared equally where several
do). Every fifth piece's music is kept for validation. Writes
enhanced/OctaveChoiceModel.h and tests/enhanced/OctaveChoiceGolden.h. The
rows of several files (train/voice_data.py's, of other seeds or
--figures) are read as one, each file's pieces numbered apart.

    train/octave_choice.py ROWS.npz [ROWS.npz ...] [--hidden 16] [--seed 1] [--epochs 2000] [--batch 0]
"""
import argparse
import os
import subprocess

import numpy as np

from voice_verdict import adam, c_array, c_float

HERE = os.path.dirname(os.path.abspath(__file__))


def valid_sides(x):
    """Sides the grid has: the found pitch always, the octaves where their features are not all zero."""
    below = np.any(x[:, 0:4] != 0, axis=1)
    above = np.any(x[:, 8:12] != 0, axis=1)
    return np.stack([below, np.ones(len(x), bool), above], axis=1)


def forward(params, z, valid):
    w1, b1, w2, b2 = params
    # A side the grid lacks (the analysed range ends there) reads as a usual one.
    z = z.copy()
    z[~valid[:, 0], 0:4] = 0.0
    z[~valid[:, 2], 8:12] = 0.0
    h = np.tanh(z @ w1 + b1)
    logits = np.where(valid, h @ w2 + b2, -1e9)
    logits = logits - logits.max(1, keepdims=True)
    p = np.exp(logits)
    return h, p / p.sum(1, keepdims=True)


def train(z, target, valid, hidden, seed, epochs, batch):
    rng = np.random.default_rng(seed)
    params = [rng.normal(0, 1 / np.sqrt(z.shape[1]), (z.shape[1], hidden)), np.zeros(hidden),
              rng.normal(0, 1 / np.sqrt(hidden), (hidden, 3)), np.zeros(3)]

    def gradients(params, rows):
        h, p = forward(params, z[rows], valid[rows])
        d = (p - target[rows]) / len(rows)
        dh = (d @ params[2].T) * (1 - h * h)
        return [z[rows].T @ dh, dh.sum(0), h.T @ d, d.sum(0)]

    return adam(params, gradients, epochs, len(z), batch=batch, rng=rng)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("rows", nargs="+")
    parser.add_argument("--hidden", type=int, default=16)
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("--epochs", type=int, default=2000)
    parser.add_argument("--batch", type=int, default=0, help="rows a step (0: all)")
    args = parser.parse_args()
    parts = [np.load(path)["octave_rows"].astype(np.float64) for path in args.rows]
    # Each file numbers its pieces from 0: the next file's are 1000 on, and
    # every fifth piece of each file is still kept for validation.
    for index, part in enumerate(parts):
        part[:, 0] += 1000 * index
    rows = np.concatenate(parts)
    piece, label, x = rows[:, 0], rows[:, 2:5], rows[:, 5:]
    valid = valid_sides(x)
    target = label / label.sum(1, keepdims=True)
    held = piece % 5 == 4
    mean, spread = x[~held].mean(0), x[~held].std(0) + 1e-6
    z = (x - mean) / spread
    params = train(z[~held], target[~held], valid[~held], args.hidden, args.seed, args.epochs, args.batch)
    figures = []
    for part, chosen in (("training", ~held), ("validation", held)):
        _, p = forward(params, z[chosen], valid[chosen])
        picked = p.argmax(1)
        model_right = np.mean(label[chosen][np.arange(chosen.sum()), picked] > 0)
        found_right = np.mean(label[chosen][:, 1] > 0)
        figures.append(f"{part}: {chosen.sum()} choices; a sounding key chosen: model {model_right:.3f}, "
                       f"the pitch found as it is {found_right:.3f}")
        print(figures[-1])
    commit = subprocess.run(["git", "-C", HERE, "rev-parse", "--short", "HEAD"], capture_output=True, text=True).stdout.strip()
    with open(os.path.join(HERE, "..", "enhanced", "OctaveChoiceModel.h"), "w") as out:
        out.write(f"""#pragma once

#include <cstddef>

// The octave choice's weights, written by train/octave_choice.py (commit
// {commit}, seed {args.seed}, {args.epochs} epochs, {args.hidden} hidden units) from
// train/voice_data.py's rows; do not edit. Inputs are standardised by
// inputMean and inputSpread, then hidden = tanh(inputs x hiddenWeights +
// hiddenBias) (hiddenWeights input-major), and the side chosen has the
// largest hidden x outputWeights + outputBias (outputWeights hidden-major;
// below, found, above) among the sides the grid has.
""")
        for figure in figures:
            out.write(f"// {figure}\n")
        out.write(f"""namespace octave_model {{
inline constexpr std::size_t inputs = {x.shape[1]};
inline constexpr std::size_t hidden = {args.hidden};
inline constexpr float inputMean[inputs] = {{{c_array(mean)}}};
inline constexpr float inputSpread[inputs] = {{{c_array(spread)}}};
inline constexpr float hiddenWeights[inputs * hidden] = {{{c_array(params[0])}}};
inline constexpr float hiddenBias[hidden] = {{{c_array(params[1])}}};
inline constexpr float outputWeights[hidden * 3] = {{{c_array(params[2])}}};
inline constexpr float outputBias[3] = {{{c_array(params[3])}}};
}} // namespace octave_model
""")
    as_float = lambda a: np.asarray(a, dtype=np.float32).astype(np.float64)
    golden = x[np.linspace(0, len(x) - 1, 8).astype(int)]
    _, expected = forward([as_float(p) for p in params], (golden - as_float(mean)) / as_float(spread), valid_sides(golden))
    with open(os.path.join(HERE, "..", "tests", "enhanced", "OctaveChoiceGolden.h"), "w") as out:
        out.write(f"""#pragma once

// Inputs of the octave choice and the probabilities of below, found and
// above that train/octave_choice.py computed for them with the weights it wrote.
inline constexpr float goldenOctaveInputs[][{x.shape[1]}] = {{
""")
        for row in golden:
            out.write(f"    {{{c_array(row)}}},\n")
        out.write("};\ninline constexpr double goldenOctaveChoices[][3] = {\n")
        for row in expected:
            out.write(f"    {{{', '.join(f'{v:.9g}' for v in row)}}},\n")
        out.write("};\n")


if __name__ == "__main__":
    main()
