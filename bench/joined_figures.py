#!/usr/bin/python3
"""Note figures of a long recording against those of its pieces alone.

A recording longer than ten and a half minutes is analysed in segments of
ten minutes with a margin either side. This joins the tuning set's pieces
of one instrument family (see note_figures.py; one SoundFont, dry) end to
end into a recording of about the minutes asked for, transcribes it whole
and each piece alone, and prints the note F1 (and with ends) of both: the
joined recording should read as its pieces do, the notes at each cut
included.

    bench/joined_figures.py WAV2MIDI [--family piano] [--minutes 18] [--soundfont FILE] [--work DIR]

Needs what note_figures.py needs. No audio is kept unless --work names a
folder.
"""
import argparse
import os
import random
import subprocess
import sys
import tempfile

import note_figures as nf


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("program")
    parser.add_argument("--family", choices=sorted(nf.INSTRUMENTS), default="piano")
    parser.add_argument("--minutes", type=float, default=18.0)
    parser.add_argument("--soundfont", default=nf.SOUNDFONTS[0] if nf.SOUNDFONTS else None)
    parser.add_argument("--work", help="keep the recordings and transcriptions here")
    args = parser.parse_args()
    if not args.soundfont:
        sys.exit("joined_figures: no SoundFont found (install fluid-soundfont-gm)")
    work = args.work or tempfile.mkdtemp(prefix="joined_figures-")
    os.makedirs(work, exist_ok=True)
    # The written notes and those of each piece alone, on the joined time line.
    joined_notes, alone_notes, parts, seconds, first_seed = [], [], [], 0.0, 0
    while seconds < args.minutes * 60:
        for name, family, notes, _ in nf.pieces(first_seed, 24):
            if family != args.family or seconds >= args.minutes * 60:
                continue
            stem = os.path.join(work, name)
            nf.write_midi(stem + ".ref.mid", notes, nf.INSTRUMENTS[family])
            nf.render(stem + ".ref.mid", stem + ".wav", args.soundfont, False, random.Random(name))
            subprocess.run([args.program, "-q", "-o", stem + ".mid", stem + ".wav"], capture_output=True)
            ref = nf.midi_notes(stem + ".ref.mid")
            est = nf.midi_notes(stem + ".mid") if os.path.exists(stem + ".mid") else []
            alone_notes += [(start + seconds, end + seconds, key) for start, end, key in est]
            joined_notes += [(start + seconds, end + seconds, key) for start, end, key in ref]
            seconds += float(subprocess.run(["soxi", "-D", stem + ".wav"], capture_output=True, text=True).stdout)
            parts.append(stem + ".wav")
        first_seed += 24
    joined = os.path.join(work, "joined")
    subprocess.run(["sox", *parts, joined + ".wav"], check=True, capture_output=True)
    subprocess.run([args.program, "-q", "-o", joined + ".mid", joined + ".wav"], capture_output=True)
    est = nf.midi_notes(joined + ".mid") if os.path.exists(joined + ".mid") else []
    print(f"{len(parts)} pieces of {args.family}, {seconds / 60:.1f} minutes, {len(joined_notes)} notes")
    print(f"{'':24} {'F1':>6} {'F1 ends':>8}")
    print(f"{'pieces alone':24} {nf.f1(joined_notes, alone_notes, False):6.4f} {nf.f1(joined_notes, alone_notes, True):8.4f}")
    print(f"{'joined':24} {nf.f1(joined_notes, est, False):6.4f} {nf.f1(joined_notes, est, True):8.4f}")
    if not args.work:
        subprocess.run(["rm", "-rf", work])


if __name__ == "__main__":
    main()
