#!/usr/bin/python3
"""What kind of error each wrong note is, over a folder of transcriptions.

Reads every STEM.wav of a folder that note_figures.py --work filled (the
written notes STEM.ref.mid, or STEM.mid where the transcriptions lie in
another folder, --est), matches the notes as the note F1 does (onsets within
50 ms, the exact key) and sorts each note left over:

- a written note missed:
  onset-off      its key was found, but begun 50-150 ms away;
  joined         its key sounds in a found note begun earlier (a repeat
                 heard as one note);
  at+N / at-N    a note N keys above or below begins with it (an octave,
                 a twelfth or two octaves: a note taken for its partial, or
                 the other way round; a semitone: the key beside it);
  other          nothing of the kind (a note not heard at all);
- a note found that was not written:
  twin           a written note of its key begins there, matched to
                 another found note;
  restrike       it begins inside a written note of its key (an attack
                 heard in a held note: a bow change, vibrato, a room);
  interval+N/-N  it begins with a written note N keys below or above it
                 (N keys above the written note: its partial; one key: the
                 spread of a short note's spectrum);
  other          nothing of the kind.

It prints the counts by instrument family and kind of music (the last two
parts of the file name; for the corpus's pieces, the name's last word and
the name), the most common first, so that a change can be
aimed at the errors that cost most and measured by how their counts move.

    bench/note_errors.py FOLDER [--est FOLDER] [--family organ] [--top 20]

Needs Debian's python3-mido and python3-mir-eval.
"""
import argparse
import collections
import glob
import os

import note_figures as nf

# Onsets within this match (seconds), as the note F1 counts them.
ONSET_SECONDS = 0.05
# A missed note's key found this near is an onset placed wrong, not missed.
NEAR_SECONDS = 0.15
# Notes beginning this close begin together.
TOGETHER_SECONDS = 0.1
# The intervals at which a partial lies: octave, twelfth, two octaves.
PARTIAL_KEYS = (12, 19, 24)
# The instrument families the corpus's names mention.
FAMILIES = ("piano", "organ", "strings", "flute", "guitar")
# And a semitone: a short note's spectrum spreads to the keys beside it.
NEIGHBOUR_KEYS = (1,)


def matched(ref, est):
    """The indices of the written and of the found notes the note F1 pairs."""
    import mir_eval
    if not ref or not est:
        return set(), set()
    (ref_times, ref_hz), (est_times, est_hz) = nf.note_arrays(ref), nf.note_arrays(est)
    pairs = mir_eval.transcription.match_notes(ref_times, ref_hz, est_times, est_hz,
                                               onset_tolerance=ONSET_SECONDS, offset_ratio=None)
    return {r for r, _ in pairs}, {e for _, e in pairs}


def interval_near(start, key, others):
    """The signed keys from key to a note of others that begins with it at a partial's interval."""
    for other_start, _, other_key in others:
        apart = other_key - key
        if abs(other_start - start) <= TOGETHER_SECONDS and abs(apart) in PARTIAL_KEYS + NEIGHBOUR_KEYS:
            return apart
    return None


def missed_kind(note, est):
    start, _, key = note
    if any(k == key and abs(s - start) <= NEAR_SECONDS for s, _, k in est):
        return "missed onset-off"
    if any(k == key and s < start < e for s, e, k in est):
        return "missed joined"
    apart = interval_near(start, key, est)
    return "missed other" if apart is None else f"missed at{apart:+d}"


def extra_kind(note, ref):
    start, _, key = note
    if any(k == key and abs(s - start) <= ONSET_SECONDS for s, _, k in ref):
        return "extra twin"
    if any(k == key and s - ONSET_SECONDS <= start <= e for s, e, k in ref):
        return "extra restrike"
    apart = interval_near(start, key, ref)
    return "extra other" if apart is None else f"extra interval{-apart:+d}"


def family_and_kind(stem):
    """The instrument family and kind of music a file's name gives:
    note_figures.py's SOUNDFONT-ROOM-SEED-KIND-FAMILY, or the corpus's
    dNN_WHAT_FAMILIES_HOW (the families it names, the whole name its kind)."""
    parts = stem.split("-")
    if len(parts) >= 3:
        return parts[-1], parts[-2]
    words = stem.split("_")
    return "+".join(w for w in words if w in FAMILIES) or words[-1], stem


def errors(folder, est_folder, family):
    counts = collections.Counter()
    for wav in sorted(glob.glob(os.path.join(folder, "*.wav"))):
        stem = os.path.basename(wav)[:-4]
        where = family_and_kind(stem)
        if family and where[0] != family:
            continue
        ref_path = os.path.join(folder, stem + ".ref.mid")
        if not os.path.exists(ref_path):
            ref_path = os.path.join(folder, stem + ".mid")
        est_path = os.path.join(est_folder, stem + ".mid")
        if est_folder == folder and ref_path == est_path or not os.path.exists(ref_path):
            continue
        ref = nf.midi_notes(ref_path)
        est = nf.midi_notes(est_path) if os.path.exists(est_path) else []
        found_ref, found_est = matched(ref, est)
        counts[where + ("written",)] += len(ref)
        for i, note in enumerate(ref):
            if i not in found_ref:
                counts[where + (missed_kind(note, est),)] += 1
        for j, note in enumerate(est):
            if j not in found_est:
                counts[where + (extra_kind(note, ref),)] += 1
    return counts


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("folder")
    parser.add_argument("--est", help="the transcriptions' folder (default: beside the recordings)")
    parser.add_argument("--family", help="only this instrument family")
    parser.add_argument("--top", type=int, default=20, help="how many of the commonest errors to print")
    args = parser.parse_args()
    counts = errors(args.folder, args.est or args.folder, args.family)
    written = collections.Counter()
    for (family, kind, error), n in counts.items():
        if error == "written":
            written[(family, kind)] += n
    print(f"{'family':10} {'kind':16} {'error':22} {'notes':>6} {'of written':>10}")
    wrong = [(n, where) for where, n in counts.items() if where[2] != "written"]
    for n, (family, kind, error) in sorted(wrong, reverse=True)[:args.top]:
        print(f"{family:10} {kind:16} {error:22} {n:6} {n / written[(family, kind)]:10.3f}")


if __name__ == "__main__":
    main()
