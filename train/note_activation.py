#!/usr/bin/python3
"""Trains the note activation and writes it as C++.

The activation: for a key at an analysis step, how likely a note of it
sounds there, begins there and ends there, from activationFeatureCount
features (enhanced/NoteActivation.cpp). A small network - inputs
standardised, two layers of tanh units, three logistic outputs - trained with
numpy by minibatch Adam on weighted cross-entropy. The music is split by its
seed, one in seven (in every rendering) to the validation part. The
analysis averages the probabilities of four such models: members 1 and 2
read every feature but the memory (--without-memory), 3 and 4 all of
them; each pair from seeds 1 and 2.
Writes enhanced/NoteActivationModelN.h (the weights of member N) and
tests/enhanced/NoteActivationGoldenN.h (its outputs on fixed inputs, which
the C++ inference must give).

    train/note_activation.py ROWS.npz [ROWS.npz ...] [--member 1] [--hidden 48] [--seed 1] [--epochs 16]
                             [--without-memory] [--start enhanced/NoteActivationModelN.h --rate 0.001]

With --start, training goes on from a member's weights (and keeps its
standardisation of the inputs), so that new kinds of music are learned
without forgetting what it knew.
"""
import argparse
import os
import re
import subprocess

import numpy as np

from voice_verdict import adam, c_array, c_float

HERE = os.path.dirname(os.path.abspath(__file__))
# Where the memory lies among the features: after the 48 of the key's
# context, before the recording's timbre (enhanced/NoteActivation.h).
MEMORY = slice(48, 50)
# Onsets and ends are rare (1 % of the rows each); onsets are what the score counts most.
LOSS_WEIGHTS = np.array([1.0, 4.0, 2.0])  # sounding, onset, offset


def forward(params, x):
    w1, b1, w2, b2, w3, b3 = params
    h1 = np.tanh(x @ w1 + b1)
    h2 = np.tanh(h1 @ w2 + b2)
    return h1, h2, 1.0 / (1.0 + np.exp(-(h2 @ w3 + b3)))


def gradients(params, x, targets, weights):
    """Gradients of the weighted cross-entropy of both outputs, and the loss."""
    h1, h2, p = forward(params, x)
    scale = LOSS_WEIGHTS
    d = (p - targets) * weights[:, None] * scale / weights.sum()
    dh2 = (d @ params[4].T) * (1 - h2 * h2)
    dh1 = (dh2 @ params[2].T) * (1 - h1 * h1)
    eps = 1e-7
    loss = -np.sum(weights[:, None] * scale * (targets * np.log(p + eps) + (1 - targets) * np.log(1 - p + eps))) / weights.sum()
    return [x.T @ dh1, dh1.sum(0), h1.T @ dh2, dh2.sum(0), h2.T @ d, d.sum(0)], loss


ARRAYS = ("inputMean", "inputSpread", "firstWeights", "firstBias", "secondWeights", "secondBias",
          "outputWeights", "outputBias")


def read_model(path):
    """A member's standardisation and weights, as written below: (mean, spread, params)."""
    text = open(path).read()
    hidden = int(re.search(r"hidden = (\d+);", text).group(1))
    values = {name: np.array([float(v.rstrip("f")) for v in
                              re.search(name + r"\[[^]]*\] = \{([^}]*)\}", text).group(1).split(",")])
              for name in ARRAYS}
    params = [values["firstWeights"].reshape(-1, hidden), values["firstBias"],
              values["secondWeights"].reshape(hidden, hidden), values["secondBias"],
              values["outputWeights"].reshape(hidden, 3), values["outputBias"]]
    return values["inputMean"], values["inputSpread"], params


def train(x, targets, weights, hidden, seed, epochs, batch=4096, rate=0.003, blurred=0, blur=0.0, start=None):
    """blurred: how many of the last features are the recording's own (the
    same on all its rows), blurred by noise of spread blur (in standard
    deviations) afresh for each row and epoch, so that they cannot tell one
    piece from another. start: weights to go on from."""
    rng = np.random.default_rng(seed)
    n = x.shape[1]
    params = start or [rng.normal(0, 1 / np.sqrt(n), (n, hidden)), np.zeros(hidden),
                       rng.normal(0, 1 / np.sqrt(hidden), (hidden, hidden)), np.zeros(hidden),
                       rng.normal(0, 1 / np.sqrt(hidden), (hidden, 3)), np.zeros(3)]
    losses = []

    def step(params, rows):
        inputs = x[rows]
        if blurred:
            inputs[:, -blurred:] += rng.normal(0, blur, (len(rows), blurred))
        grads, loss = gradients(params, inputs, targets[rows], weights[rows])
        losses.append(loss * len(rows))
        return grads

    def report(epoch):
        print(f"epoch {epoch + 1}: loss {sum(losses) / len(x):.4f}", flush=True)
        losses.clear()

    return adam(params, step, epochs, len(x), rate=rate, batch=batch, rng=rng, after_epoch=report)


def figures_of(params, x, targets, weights):
    """Weighted accuracy of the sounding output, and the onset output's
    precision and recall at 0.5 against onsets within 10 ms."""
    # In parts: the hidden layers of millions of rows at once would double the memory training takes.
    p = np.concatenate([forward(params, x[first:first + 100000])[2] for first in range(0, len(x), 100000)])
    sounding = np.sum(weights * ((p[:, 0] >= 0.5) == (targets[:, 0] > 0.5))) / weights.sum()
    onset, said = targets[:, 1] >= 0.66, p[:, 1] >= 0.5
    precision = np.sum(onset & said) / max(1, said.sum())
    recall = np.sum(onset & said) / max(1, onset.sum())
    end, said = targets[:, 2] >= 0.66, p[:, 2] >= 0.5
    end_precision = np.sum(end & said) / max(1, said.sum())
    end_recall = np.sum(end & said) / max(1, end.sum())
    return (f"sounding right {sounding:.3f}; at 0.5, onsets precision {precision:.3f}, recall {recall:.3f}; "
            f"ends precision {end_precision:.3f}, recall {end_recall:.3f}")


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("rows", nargs="+")
    parser.add_argument("--hidden", type=int, default=48)
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("--epochs", type=int, default=16)
    parser.add_argument("--member", type=int, default=1, help="which model of the average this is")
    parser.add_argument("--blurred", type=int, default=0, help="the last features that are the recording's own")
    parser.add_argument("--blur", type=float, default=0.0, help="their noise in training, in standard deviations")
    parser.add_argument("--without-memory", action="store_true", help="leave out what the key sounded the second before")
    parser.add_argument("--start", help="a member's weights (enhanced/NoteActivationModelN.h) to go on from")
    parser.add_argument("--rate", type=float, default=0.003, help="Adam's step")
    parser.add_argument("--single", action="store_true", help="hold the features in single precision (half the memory)")
    args = parser.parse_args()
    rows = np.concatenate([np.load(path)["rows"] for path in args.rows])
    seed, targets, weights = rows[:, 0].astype(int), rows[:, 3:6].astype(np.float64), rows[:, 6].astype(np.float64)
    x = rows[:, 7:].astype(np.float32 if args.single else np.float64)
    del rows
    if args.without_memory:
        x = np.delete(x, np.r_[MEMORY], axis=1)
    valid = seed % 7 == 3
    start = None
    if args.start:
        mean, spread, start = read_model(args.start)
        if len(mean) != x.shape[1] or start[0].shape[1] != args.hidden:
            raise SystemExit(f"{args.start}: {len(mean)} inputs and {start[0].shape[1]} hidden units, not "
                             f"{x.shape[1]} and {args.hidden}")
    else:
        mean, spread = x[~valid].mean(0, dtype=np.float64), x[~valid].std(0, dtype=np.float64) + 1e-6
    golden = x[np.linspace(0, len(x) - 1, 8).astype(int)].astype(np.float64)
    if args.single:  # in place: ten million rows of a copy would not fit beside another training
        z = x
        z -= mean.astype(np.float32)
        z /= spread.astype(np.float32)
    else:
        z = (x - mean) / spread
    params = train(z[~valid], targets[~valid], weights[~valid], args.hidden, args.seed, args.epochs,
                   rate=args.rate, blurred=args.blurred, blur=args.blur, start=start)
    figures = []
    for part, chosen in (("training", ~valid), ("validation", valid)):
        figures.append(f"{part}: {chosen.sum()} rows; " + figures_of(params, z[chosen], targets[chosen], weights[chosen]))
        print(figures[-1])
    commit = subprocess.run(["git", "-C", HERE, "rev-parse", "--short", "HEAD"], capture_output=True, text=True).stdout.strip()
    if subprocess.run(["git", "-C", HERE, "status", "--porcelain", "."], capture_output=True, text=True).stdout.strip():
        commit += " with uncommitted changes to train/"
    hidden, count, member = args.hidden, x.shape[1], args.member
    blurring = f", the last {args.blurred} features blurred by {args.blur}" if args.blurred else ""
    if args.start:
        blurring += f", going on from {os.path.basename(args.start)} at rate {args.rate}"
    with open(os.path.join(HERE, "..", "enhanced", f"NoteActivationModel{member}.h"), "w") as out:
        out.write(f"""#pragma once

#include <cstddef>

// The weights of the note activation's model {member}, written by train/note_activation.py
// (commit {commit}, seed {args.seed}, {args.epochs} epochs, {hidden} hidden units a layer{blurring})
// from train/note_data.py's rows; do not edit. Inputs are standardised by
// inputMean and inputSpread, then first = tanh(inputs x firstWeights +
// firstBias), second = tanh(first x secondWeights + secondBias) (weights
// input-major), and the sounding, onset and offset probabilities are
// logistic(second x outputWeights + outputBias), in that order.
""")
        for figure in figures:
            out.write(f"// {figure}\n")
        out.write(f"""namespace activation_model_{member} {{
inline constexpr std::size_t inputs = {count};
inline constexpr std::size_t hidden = {hidden};
inline constexpr std::size_t outputs = 3;
inline constexpr float inputMean[inputs] = {{{c_array(mean)}}};
inline constexpr float inputSpread[inputs] = {{{c_array(spread)}}};
inline constexpr float firstWeights[inputs * hidden] = {{{c_array(params[0])}}};
inline constexpr float firstBias[hidden] = {{{c_array(params[1])}}};
inline constexpr float secondWeights[hidden * hidden] = {{{c_array(params[2])}}};
inline constexpr float secondBias[hidden] = {{{c_array(params[3])}}};
inline constexpr float outputWeights[hidden * outputs] = {{{c_array(params[4])}}};
inline constexpr float outputBias[outputs] = {{{c_array(params[5])}}};
}} // namespace activation_model_{member}
""")
    as_float = lambda a: np.asarray(a, dtype=np.float32).astype(np.float64)
    _, _, expected = forward([as_float(p) for p in params], (golden - as_float(mean)) / as_float(spread))
    with open(os.path.join(HERE, "..", "tests", "enhanced", f"NoteActivationGolden{member}.h"), "w") as out:
        out.write(f"""#pragma once

// Inputs of the note activation and the probabilities (sounding, onset, offset)
// train/note_activation.py computed for them (in double precision) with the
// weights it wrote.
inline constexpr float goldenActivationInputs{member}[][{count}] = {{
""")
        for row in golden:
            out.write(f"    {{{c_array(row)}}},\n")
        out.write(f"}};\ninline constexpr double goldenActivations{member}[][3] = {{\n")
        for p in expected:
            out.write(f"    {{{p[0]:.9g}, {p[1]:.9g}, {p[2]:.9g}}},\n")
        out.write("};\n")


if __name__ == "__main__":
    main()
