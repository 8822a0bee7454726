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


def copied(wav, target, condition):
    """A copy in target of a dry render and its written notes, named for
    condition in place of dry."""
    name = os.path.basename(wav)
    out = os.path.join(target, name.replace("-dry-", f"-{condition}-").replace("_dry-", f"_{condition}-"))
    for notes in (".mid", ".ref.mid"):
        if os.path.exists(wav[:-4] + notes):
            shutil.copy(wav[:-4] + notes, out[:-4] + notes)
    shutil.copy(wav, out)
    return out


def in_hall(wav, target):
    figures.hall(copied(wav, target, "hall"), random.Random(os.path.basename(wav)))


def dry_renders(source):
    """The dry renders of source that have their written notes beside them."""
    return [w for w in sorted(glob.glob(os.path.join(source, "*dry-*.wav")))
            if not w.endswith(".dry.wav") and (os.path.exists(w[:-4] + ".mid") or os.path.exists(w[:-4] + ".ref.mid"))]


def for_each_dry_render(source, target, make):
    """make(wav) for every dry render of source, on all cores, into target."""
    os.makedirs(target, exist_ok=True)
    with ThreadPoolExecutor(os.cpu_count()) as pool:
        list(pool.map(make, dry_renders(source)))


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("source")
    parser.add_argument("target")
    args = parser.parse_args()
    for_each_dry_render(args.source, args.target, lambda wav: in_hall(wav, args.target))


if __name__ == "__main__":
    main()
