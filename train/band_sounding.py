#!/usr/bin/python3
"""Trains the sounding's second reading (enhanced/BandSounding.h) and writes it as C++.

The note model reads what the pitch estimator made of the spectrum; this
network reads the note model's features, its ensemble's onset and sounding
and the spectrum's bands around the key (ActivationFeatures::bandPatch),
and gives the sounding again. The script runs build/band_sounding_features
on a random --share of the renders in a folder and on all of those in each
--whole folder (note_data.py --keep renders, with their written notes
beside them), labels the rows with note_data.py's key_labels (sounding
where a written note of the key sounds; onset 1 at a written start,
falling to 0 at its ONSET_REACH_SECONDS), keeps --most of
them at random and trains, with every fifth seed's music kept for
validation, a network of two tanh layers of --hidden units with two
logistic outputs: the sounding and, as a second task that shows it where
notes begin, the onset (which the analysis does not read). It prints the
validation rows' area under the ROC curve of the sounding and the onset,
by family, for the ensemble and for the network (with --compare also for
the same network without the bands), and writes
enhanced/BandSoundingModel.h and tests/enhanced/BandSoundingGolden.h.

    train/band_sounding.py RENDERS [--share 0.15] [--whole FOLDER] [--keep-share 1] [--whole-keep-share S] [--most 2500000] [--seed 1] [--epochs 6] [--hidden 64]
                           [--rows CACHE.npy] [--compare] [--build build]
"""
import argparse
import os
import random
import subprocess
import sys
import zlib
from concurrent.futures import ThreadPoolExecutor

import numpy as np
import torch

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(HERE, "..", "bench"))
import note_figures as figures  # noqa: E402
from note_data import key_labels  # noqa: E402
from renders import labelled_renders, seed_of  # noqa: E402
from voice_verdict import c_array  # noqa: E402

FEATURES = 56  # activationFeatureCount (enhanced/NoteActivation.h)
PATCH = 183  # bandPatchSize
FAMILIES = ["piano", "organ", "strings", "flute", "brass", "reed", "cello", "guitar"]
THREADS = 8


def rows_of(program, wav, keep_share):
    """seed, family, sounding, onset, weight, features, ensemble (onset, sounding, offset), patch of a render
    (keep_share of its rows, drawn from the render's name)."""
    raw = subprocess.run([program, wav], capture_output=True, check=True).stdout
    rows = np.frombuffer(raw, dtype="<f4").reshape(-1, 3 + FEATURES + 3 + PATCH)
    step_seconds, rows = float(rows[0, 0]), rows[1:]
    if keep_share < 1.0:
        rng = np.random.default_rng(zlib.crc32(os.path.basename(wav).encode()))
        rows = rows[rng.random(len(rows)) < keep_share]
    keys, seconds = rows[:, 0].astype(int), rows[:, 1] * step_seconds
    sounding, onset, _ = key_labels(keys, seconds, figures.midi_notes(wav[:-4] + ".mid"))
    family = next((i for i, f in enumerate(FAMILIES) if wav.endswith(f + ".wav")), -1)
    meta = np.column_stack([np.full(len(rows), seed_of(wav)), np.full(len(rows), family), sounding, onset])
    return np.hstack([meta, rows[:, 2:]]).astype(np.float32)


def gather(args):
    wavs = labelled_renders(args.renders)
    random.Random(args.seed).shuffle(wavs)
    whole_keep_share = args.keep_share if args.whole_keep_share is None else args.whole_keep_share
    chosen = [(w, args.keep_share) for w in wavs[:int(len(wavs) * args.share)]]
    chosen += [(w, whole_keep_share) for folder in args.whole for w in labelled_renders(folder)]
    program = os.path.join(args.build, "band_sounding_features")
    with ThreadPoolExecutor(os.cpu_count()) as pool:
        return np.vstack(list(pool.map(lambda pair: rows_of(program, *pair), chosen)))


def inputs_of(features, ensemble, patch):
    """The network's inputs, as enhanced/BandSounding.cpp forms them (float32)."""
    p = np.clip(ensemble[:, :2], 1e-4, 1 - 1e-4)
    return np.hstack([features, np.log(p / (1 - p)), patch]).astype(np.float32)


def auc(p, label, weight):
    order = np.argsort(p, kind="stable")
    label, weight = label[order], weight[order]
    pos, neg = weight * label, weight * (1 - label)
    return float((np.cumsum(neg) * pos).sum() / (pos.sum() * neg.sum()))


def train(x, y, w, epochs, seed, hidden):
    torch.manual_seed(seed)
    net = torch.nn.Sequential(torch.nn.Linear(x.shape[1], hidden), torch.nn.Tanh(), torch.nn.Linear(hidden, hidden),
                              torch.nn.Tanh(), torch.nn.Linear(hidden, 2))
    opt = torch.optim.Adam(net.parameters(), 1e-3)
    xt, yt, wt = torch.from_numpy(x), torch.from_numpy(y), torch.from_numpy(w)
    losses = []
    for epoch in range(epochs):
        order = torch.randperm(len(xt))
        total = 0.0
        for i in range(0, len(order), 1024):
            b = order[i:i + 1024]
            loss = (torch.nn.functional.binary_cross_entropy_with_logits(net(xt[b]), yt[b], reduction="none").sum(1) * wt[b]).mean()
            opt.zero_grad()
            loss.backward()
            opt.step()
            total += float(loss) * len(b)
        losses.append(total / len(order))
        print(f"  epoch {epoch + 1}: loss {losses[-1]:.4f}", flush=True)
    return net, losses


def figures_of(name, p, sounding, onset, weight, family):
    lines = []
    for target, column, label in (("sounding", 0, sounding > 0.5), ("onset", 1, onset > 0.5)):
        parts = [f"all {auc(p[:, column], label, weight):.4f}"]
        for i, f in enumerate(FAMILIES):
            chosen = family == i
            if chosen.sum() > 1000 and label[chosen].any() and not label[chosen].all():
                parts.append(f"{f} {auc(p[chosen, column], label[chosen], weight[chosen]):.4f}")
        lines.append(f"{target} AUC, {name}: " + " ".join(parts))
        print(lines[-1], flush=True)
    return lines


def write_model(path, heading, net, mean, spread):
    layers = [m for m in net if isinstance(m, torch.nn.Linear)]
    w = [l.weight.detach().numpy().T for l in layers]  # input-major
    b = [l.bias.detach().numpy() for l in layers]
    inputs, hidden = w[0].shape
    with open(path, "w") as out:
        out.write(f"""#pragma once

#include <cstddef>

{heading}
namespace band_sounding_model {{
inline constexpr std::size_t inputs = {inputs};
inline constexpr std::size_t hidden = {hidden};
inline constexpr float inputMean[inputs] = {{{c_array(mean)}}};
inline constexpr float inputSpread[inputs] = {{{c_array(spread)}}};
inline constexpr float firstWeights[inputs * hidden] = {{{c_array(w[0])}}};
inline constexpr float firstBias[hidden] = {{{c_array(b[0])}}};
inline constexpr float secondWeights[hidden * hidden] = {{{c_array(w[1])}}};
inline constexpr float secondBias[hidden] = {{{c_array(b[1])}}};
inline constexpr float soundingWeights[hidden] = {{{c_array(w[2][:, 0])}}};
inline constexpr float soundingBias = {c_array(b[2][:1])};
}} // namespace band_sounding_model
""")


def write_golden(path, features, ensemble, patch, sounding):
    def rows(values):
        return ",\n".join("    {" + c_array(r) + "}" for r in values)
    with open(path, "w") as out:
        out.write(f"""#pragma once

// Rows of the sounding's second reading (the note model's features, the
// ensemble's onset and sounding, the band patch) and the sounding
// train/band_sounding.py computed for them with the weights it wrote.
namespace band_sounding_golden {{
inline constexpr float features[][{features.shape[1]}] = {{
{rows(features)}}};
inline constexpr float ensemble[][2] = {{
{rows(ensemble)}}};
inline constexpr float patches[][{patch.shape[1]}] = {{
{rows(patch)}}};
inline constexpr float soundings[] = {{{c_array(sounding)}}};
}} // namespace band_sounding_golden
""")


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("renders")
    parser.add_argument("--share", type=float, default=0.15, help="of the renders, drawn at random")
    parser.add_argument("--whole", action="append", default=[], help="a folder whose renders are all taken")
    parser.add_argument("--keep-share", type=float, default=1.0, help="of each render's rows, drawn at random")
    parser.add_argument("--whole-keep-share", type=float, help="of each --whole render's rows (default --keep-share)")
    parser.add_argument("--most", type=int, default=2500000, help="rows at most, drawn at random")
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("--epochs", type=int, default=6)
    parser.add_argument("--hidden", type=int, default=64)
    parser.add_argument("--rows", help="read the rows from this file if it exists, else write them there")
    parser.add_argument("--compare", action="store_true", help="also train the network without the bands")
    parser.add_argument("--build", default=os.path.join(HERE, "..", "build"))
    args = parser.parse_args()
    torch.set_num_threads(THREADS)
    if args.rows and os.path.exists(args.rows):
        rows = np.load(args.rows)
    else:
        rows = gather(args)
        if args.rows:
            np.save(args.rows, rows)
    pieces = len(np.unique(rows[:, 0]))
    if len(rows) > args.most:
        rows = rows[np.sort(np.random.default_rng(args.seed).choice(len(rows), args.most, replace=False))]
    seed, family, sounding, onset, weight = (rows[:, i] for i in range(5))
    features, ensemble, patch = rows[:, 5:5 + FEATURES], rows[:, 5 + FEATURES:8 + FEATURES], rows[:, 8 + FEATURES:]
    assert patch.shape[1] == PATCH
    valid = seed % 5 == 4
    print(f"{len(rows)} rows of {pieces} pieces, {valid.sum()} for validation", flush=True)
    y = np.column_stack([sounding, onset]).astype(np.float32)
    v = (sounding[valid], onset[valid], weight[valid], family[valid])
    lines = figures_of("ensemble", ensemble[valid][:, [1, 0]], *v)
    chosen = [("without the bands", False)] if args.compare else []
    for name, with_bands in chosen + [("with the bands", True)]:
        x = inputs_of(features, ensemble, patch if with_bands else patch[:, :0])
        mean, spread = x[~valid].mean(0), x[~valid].std(0) + 1e-6
        x -= mean
        x /= spread
        print(name, flush=True)
        net, losses = train(x[~valid], y[~valid], weight[~valid].astype(np.float32), args.epochs, args.seed, args.hidden)
        with torch.no_grad():
            p = torch.sigmoid(net(torch.from_numpy(x[valid]))).numpy()
        lines += figures_of(name, p, *v)
        del x
    # Golden rows across the range of the second sounding.
    order = np.argsort(p[:, 0])
    picked = np.flatnonzero(valid)[order[np.linspace(0, len(order) - 1, 24).astype(int)]]
    golden_in = (inputs_of(features[picked], ensemble[picked], patch[picked]) - mean) / spread
    with torch.no_grad():
        golden = torch.sigmoid(net(torch.from_numpy(golden_in.astype(np.float32)))).numpy()[:, 0]
    commit = subprocess.run(["git", "-C", HERE, "rev-parse", "--short", "HEAD"], capture_output=True, text=True).stdout.strip()
    heading = "\n".join(f"// {line}" for line in [
        "The sounding's second reading's weights, written by train/band_sounding.py",
        f"(commit {commit}, seed {args.seed}, {args.epochs} epochs, {args.hidden} hidden units, {THREADS} threads)",
        f"from {len(rows)} rows of the renders of {pieces} pieces; do not edit. Inputs are",
        "standardised by inputMean and inputSpread, two tanh layers, the sounding",
        "logistic(second . soundingWeights + soundingBias). Training loss by epoch:",
        " ".join(f"{l:.4f}" for l in losses) + ". Validation (every fifth seed):"] + lines)
    write_model(os.path.join(HERE, "..", "enhanced", "BandSoundingModel.h"), heading, net, mean, spread)
    write_golden(os.path.join(HERE, "..", "tests", "enhanced", "BandSoundingGolden.h"), features[picked],
                 ensemble[picked][:, :2], patch[picked], golden)


if __name__ == "__main__":
    main()
