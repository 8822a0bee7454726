#!/usr/bin/python3
"""Training rows of the voice verdict from music generated from a seed.

Renders pieces of bench/note_figures.py's kinds (seeds from 20000 on, apart
from its tuning set at 0 and its held-out set at 10000) through every
SoundFont it finds, dry and in a room, runs build/voice_features on each
and labels every verdict: 1 where a written note of that key sounds then;
and every octave choice: which of the octave below, the pitch found and the
octave above sound then (choices where none does are left out).

    train/voice_data.py BUILD_DIR OUT.npz [--pieces N] [--seed S] [--figures low|wider]

With --figures, the pieces are those of one of bench/note_figures.py's
further sets (melodies in the bottom two octaves; counterpoint, brass and
reeds) from --seed on, which must lie apart from the figures' own seeds.
"""
import argparse
import os
import random
import subprocess
import sys
import tempfile

import numpy as np

HERE = os.path.dirname(os.path.abspath(__file__))
# The figures' generator and renderer, so that training and figures make the same music.
sys.path.insert(0, os.path.join(HERE, "..", "bench"))
import note_figures as figures  # noqa: E402


def rows_of(program, wav, ref_notes, piece):
    """Voice verdict rows and octave choice rows of one recording."""
    out = subprocess.run([program, wav], capture_output=True, text=True, check=True).stdout
    sounds = lambda key, seconds: any(k == key and start - 0.02 <= seconds <= end for start, end, k in ref_notes)
    voices, octaves = [], []
    for line in out.splitlines():
        values = line.split()
        if values[0] == "O":
            seconds, key = float(values[1]), int(values[2])
            # Which of the octave below, the key and the octave above sound.
            label = [float(sounds(key + shift, seconds)) for shift in (-12, 0, 12)]
            if any(label):
                octaves.append([piece, key] + label + [float(v) for v in values[3:]])
            continue
        seconds, key = float(values[0]), int(values[1])
        voices.append([piece, key, float(sounds(key, seconds))] + [float(v) for v in values[2:]])
    return voices, octaves


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("build")
    parser.add_argument("out")
    parser.add_argument("--pieces", type=int, default=20, help="pieces per SoundFont and condition")
    parser.add_argument("--seed", type=int, default=20000)
    parser.add_argument("--figures", choices=["low", "wider"], help="the pieces of this set of the figures")
    args = parser.parse_args()
    generated = {None: figures.pieces, "low": figures.register_pieces("low"), "wider": figures.wider_pieces}[args.figures]
    program = os.path.join(args.build, "voice_features")
    rows, octave_rows = [], []
    piece = 0
    with tempfile.TemporaryDirectory() as work:
        for soundfont in figures.SOUNDFONTS:
            for room in (False, True):
                for name, family, notes, _ in generated(args.seed, args.pieces):
                    stem = os.path.join(work, "piece")
                    figures.write_midi(stem + ".mid", notes, figures.PROGRAMS[family])
                    figures.render(stem + ".mid", stem + ".wav", soundfont, room, random.Random(name + soundfont))
                    ref = figures.midi_notes(stem + ".mid")
                    voices, octaves = rows_of(program, stem + ".wav", [(s, e, k) for s, e, k in ref], piece)
                    rows += voices
                    octave_rows += octaves
                    piece += 1
                    print(f"{os.path.basename(soundfont)} {'room' if room else 'dry'} {name}: {len(rows)} rows", flush=True)
    np.savez_compressed(args.out, rows=np.array(rows, dtype=np.float32), octave_rows=np.array(octave_rows, dtype=np.float32))


if __name__ == "__main__":
    main()
