#!/usr/bin/python3
"""Note F1 after each stage of the enhanced analysis, on a folder of renders.

Runs build/stage_notes on every STEM.wav of a folder that
bench/note_figures.py --work left (its written notes in STEM.ref.mid) and
prints, for each stage in order, the mean note F1 of the notes it hands
on (onsets within 50 ms, ends not scored): where a stage gains or loses,
set by set.

    train/stage_figures.py FOLDER [--build build]
"""
import argparse
import glob
import os
import subprocess
import sys
from concurrent.futures import ThreadPoolExecutor

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "bench"))
import note_figures as figures  # noqa: E402

STAGES = ["decoded", "unstruckAdded", "humRemoved", "partialsJudged", "octavesMoved", "oneVoiceGhostsDropped",
          "repeatsParted", "endsChosen", "spuriousDropped"]


def stage_notes(program, wav, stage):
    out = subprocess.run([program, wav, stage], capture_output=True, text=True, check=True).stdout
    return [(float(onset), float(end), int(key)) for key, onset, end in (line.split() for line in out.splitlines())]


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("folder")
    parser.add_argument("--build", default=os.path.join(HERE, "..", "build"))
    args = parser.parse_args()
    program = os.path.join(args.build, "stage_notes")
    renders = [wav for wav in sorted(glob.glob(os.path.join(args.folder, "*.wav")))
               if os.path.exists(wav[:-4] + ".ref.mid")]
    written = {wav: figures.midi_notes(wav[:-4] + ".ref.mid") for wav in renders}
    with ThreadPoolExecutor(os.cpu_count()) as pool:
        for stage in STAGES:
            scores = list(pool.map(lambda wav: figures.f1(written[wav], stage_notes(program, wav, stage), False), renders))
            print(f"{stage:22s} {sum(scores) / max(1, len(scores)):.4f}", flush=True)


if __name__ == "__main__":
    main()
