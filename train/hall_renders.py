#!/usr/bin/python3
"""Each dry render of a folder played again in a hall, into another folder.

Takes every NAME-dry-REST.wav (or NAME_dry-REST.wav) of SOURCE that has its
written notes beside it (.mid, or .ref.mid as note_figures.py --work leaves
them), puts it through bench/note_figures.py's hall (a longer and later
ring than a room's, pink noise, a lower level; seeded by the render's
name, so the same folder gives the same renders) and writes it as
NAME-hall-REST.wav with its notes to TARGET.

    train/hall_renders.py SOURCE TARGET

Needs Debian's sox.
"""
import argparse
import glob
import os
import random
import shutil
import sys
from concurrent.futures import ThreadPoolExecutor

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "bench"))
import note_figures as figures  # noqa: E402


def in_hall(wav, target):
    name = os.path.basename(wav)
    out = os.path.join(target, name.replace("-dry-", "-hall-").replace("_dry-", "_hall-"))
    for notes in (".mid", ".ref.mid"):
        if os.path.exists(wav[:-4] + notes):
            shutil.copy(wav[:-4] + notes, out[:-4] + notes)
    shutil.copy(wav, out)
    figures.hall(out, random.Random(name))


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("source")
    parser.add_argument("target")
    args = parser.parse_args()
    os.makedirs(args.target, exist_ok=True)
    dry = [w for w in sorted(glob.glob(os.path.join(args.source, "*dry-*.wav")))
           if not w.endswith(".dry.wav") and (os.path.exists(w[:-4] + ".mid") or os.path.exists(w[:-4] + ".ref.mid"))]
    with ThreadPoolExecutor(os.cpu_count()) as pool:
        list(pool.map(lambda wav: in_hall(wav, args.target), dry))


if __name__ == "__main__":
    main()
