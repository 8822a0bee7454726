#!/usr/bin/python3
"""Trains the voice verdict and writes it as C++.

The verdict: whether a pitch whose partials could all be those of a pitch
found before it in the frame (an octave, a twelfth, two octaves above) is
a voice of its own. A small network (voiceFeatureCount inputs, standardised,
one hidden layer of tanh units, a logistic output), trained with numpy by
Adam on cross-entropy, full-batch or in minibatches. Pieces are split, every fifth to the
validation part. Writes enhanced/VoiceVerdictModel.h (the weights) and
tests/enhanced/VoiceVerdictGolden.h (the model's outputs on fixed inputs,
which the C++ inference must give).

    train/voice_verdict.py ROWS.npz [--hidden 12] [--seed 1] [--epochs 3000] [--batch 0]
"""
import argparse
import os
import subprocess

import numpy as np

HERE = os.path.dirname(os.path.abspath(__file__))


def forward(params, x, linear=False):
    """The hidden units and the output: a probability, or the sum itself where linear."""
    w1, b1, w2, b2 = params
    h = np.tanh(x @ w1 + b1)
    out = h @ w2 + b2
    return h, out if linear else 1.0 / (1.0 + np.exp(-out))


def adam(params, gradients, epochs, count, rate=0.01, batch=0, rng=None, after_epoch=None):
    """Adam: params improved along gradients(params, rows), over all count
    rows at once each epoch (batch 0), or over them in shuffled minibatches
    of batch rows (rng shuffles), which hundreds of thousands of rows need;
    after_epoch(epoch), if given, is called after each."""
    moments = [np.zeros_like(p) for p in params]
    squares = [np.zeros_like(p) for p in params]
    t = 0
    for epoch in range(epochs):
        order = rng.permutation(count) if batch else np.arange(count)
        for first in range(0, count, batch or count):
            t += 1
            for i, g in enumerate(gradients(params, order[first:first + (batch or count)])):
                moments[i] = 0.9 * moments[i] + 0.1 * g
                squares[i] = 0.999 * squares[i] + 0.001 * g * g
                params[i] = params[i] - rate * (moments[i] / (1 - 0.9 ** t)) / (np.sqrt(squares[i] / (1 - 0.999 ** t)) + 1e-8)
        if after_epoch:
            after_epoch(epoch)
    return params


def initial_params(inputs, hidden, rng):
    """A network's first parameters, drawn from rng."""
    return [rng.normal(0, 1 / np.sqrt(inputs), (inputs, hidden)), np.zeros(hidden),
            rng.normal(0, 1 / np.sqrt(hidden), hidden), np.zeros(())]


def backward(params, x, h, d):
    """The parameters' gradients, given the inputs x, their hidden units h
    and the loss's gradient d with respect to each row's output."""
    dh = np.outer(d, params[2]) * (1 - h * h)
    return [x.T @ dh, dh.sum(0), h.T @ d, d.sum()]


def train(x, y, hidden, seed, epochs, batch, linear=False):
    """A verdict trained on cross-entropy, or (linear) an estimate on the
    Huber loss of one unit."""
    rng = np.random.default_rng(seed)
    params = initial_params(x.shape[1], hidden, rng)

    def gradients(params, rows):
        h, p = forward(params, x[rows], linear)
        d = (np.clip(p - y[rows], -1.0, 1.0) if linear else p - y[rows]) / len(rows)
        return backward(params, x[rows], h, d)

    return adam(params, gradients, epochs, len(x), batch=batch, rng=rng)


def c_float(value):
    text = f"{value:.9g}"
    return text + ("f" if any(c in text for c in ".en") else ".0f")


def c_array(values):
    return ", ".join(c_float(v) for v in np.asarray(values, dtype=np.float32).ravel())


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("rows")
    parser.add_argument("--hidden", type=int, default=12)
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("--epochs", type=int, default=3000)
    parser.add_argument("--batch", type=int, default=0, help="rows a step (0: all)")
    args = parser.parse_args()
    rows = np.load(args.rows)["rows"].astype(np.float64)
    piece, label, x = rows[:, 0], rows[:, 2], rows[:, 3:]
    valid = piece % 5 == 4
    mean, spread = x[~valid].mean(0), x[~valid].std(0) + 1e-6
    z = (x - mean) / spread
    params = train(z[~valid], label[~valid], args.hidden, args.seed, args.epochs, args.batch)
    rule = x[:, 0] >= np.log(0.4)
    figures = []
    for part, chosen in (("training", ~valid), ("validation", valid)):
        _, p = forward(params, z[chosen])
        model_right = np.mean((p >= 0.5) == (label[chosen] > 0.5))
        rule_right = np.mean(rule[chosen] == (label[chosen] > 0.5))
        figures.append(f"{part}: {chosen.sum()} verdicts, {label[chosen].mean():.2f} voices; "
                       f"right: model {model_right:.3f}, rule (salience >= 0.4 of the first) {rule_right:.3f}")
        print(figures[-1])
    commit = subprocess.run(["git", "-C", HERE, "rev-parse", "--short", "HEAD"], capture_output=True, text=True).stdout.strip()
    write_network(os.path.join(HERE, "..", "enhanced", "VoiceVerdictModel.h"), "voice_model", f"""\
// The voice verdict's weights, written by train/voice_verdict.py (commit
// {commit}, seed {args.seed}, {args.epochs} epochs, {args.hidden} hidden units) from
// train/voice_data.py's rows; do not edit.""", figures, mean, spread, params)
    write_golden(os.path.join(HERE, "..", "tests", "enhanced", "VoiceVerdictGolden.h"), None, """\
// Inputs of the voice verdict and the probabilities train/voice_verdict.py
// computed for them (in double precision) with the weights it wrote.""",
                 x[np.linspace(0, len(x) - 1, 8).astype(int)], mean, spread, params, "goldenInputs", "goldenVerdicts")


def write_network(path, namespace, heading, figures, mean, spread, params, output="the verdict is\n// logistic(hidden . outputWeights + outputBias)"):
    """Writes a one-layer network's weights as a C++ header: heading, then how
    to use them (output: what its output is), the figures and the weights in
    namespace."""
    with open(path, "w") as out:
        out.write(f"""#pragma once

#include <cstddef>

{heading} Inputs are standardised by
// inputMean and inputSpread, then hidden = tanh(inputs x hiddenWeights +
// hiddenBias) (hiddenWeights input-major), and {output}.
""")
        for figure in figures:
            out.write(f"// {figure}\n")
        out.write(f"""namespace {namespace} {{
inline constexpr std::size_t inputs = {len(mean)};
inline constexpr std::size_t hidden = {len(params[1])};
inline constexpr float inputMean[inputs] = {{{c_array(mean)}}};
inline constexpr float inputSpread[inputs] = {{{c_array(spread)}}};
inline constexpr float hiddenWeights[inputs * hidden] = {{{c_array(params[0])}}};
inline constexpr float hiddenBias[hidden] = {{{c_array(params[1])}}};
inline constexpr float outputWeights[hidden] = {{{c_array(params[2])}}};
inline constexpr float outputBias = {c_float(float(params[3]))};
}} // namespace {namespace}
""")


def write_golden(path, namespace, heading, golden, mean, spread, params, inputs_name, verdicts_name, run=None):
    """Writes fixed inputs and the network's outputs for them as a C++ header
    (in namespace, if given); run(params, inputs) gives the outputs (the
    verdict's forward by default). The C++ code reads the weights as floats:
    the golden outputs come from the same."""
    as_float = lambda a: np.asarray(a, dtype=np.float32).astype(np.float64)
    run = run or (lambda params, x: forward(params, x)[1])
    expected = run([as_float(p) for p in params], (golden - as_float(mean)) / as_float(spread))
    with open(path, "w") as out:
        out.write(f"#pragma once\n\n{heading}\n")
        if namespace:
            out.write(f"namespace {namespace} {{\n")
        out.write(f"inline constexpr float {inputs_name}[][{golden.shape[1]}] = {{\n")
        for row in golden:
            out.write(f"    {{{c_array(row)}}},\n")
        out.write(f"}};\ninline constexpr double {verdicts_name}[] = {{{', '.join(f'{v:.9g}' for v in expected)}}};\n")
        if namespace:
            out.write(f"}} // namespace {namespace}\n")

if __name__ == "__main__":
    main()
