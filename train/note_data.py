#!/usr/bin/python3
"""Training rows of the note activation from music generated from a seed.

Renders pieces of bench/note_figures.py's kinds and a few more (the piano's
whole range, two voices, slow melodies, ringing arpeggios, chorales played
legato as hymns, voices in parallel thirds, sixths and tenths, melodies and
arpeggios on the guitar; seeds from 20000
on, apart from its tuning set at 0 and its held-out set at 10000) through every
SoundFont it finds - every other piece on another program of its family -
dry, in a room with noise, and in a room with chorus, noise and a random
level (and with --conditions hall in a hall), and (--additive N) N times as tones made of harmonic partials - runs
build/note_features on each and
labels every key and step it writes: whether a written note of that key
sounds then, and how near one begins and ends (1 at its onset or its end,
falling to 0 at ONSET_REACH_SECONDS either side). Rows where neither is so are kept at
random with negativeShare, weighted by its inverse.

    train/note_data.py BUILD_DIR OUT.npz [--pieces N] [--seed S] [--soundfonts A,B] [--keep DIR]
                       [--figures written|wider|bass|high|low]

With --figures, the pieces are those of one of bench/note_figures.py's
sets in place of the kinds above: its part writing and songs, its
counterpoint, brass and reeds, its fifths and octaves in the bass, or its
melodies in the top or bottom two octaves (from a seed of their own, apart
from the figures' own seeds).

With --keep, the renders are kept in DIR (and taken from there when they
are already made), each with its written notes as MIDI beside it, so that
new features need no new renders.
"""
import argparse
import os
import random
import subprocess
import sys
import tempfile

import numpy as np

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "bench"))
import note_figures as figures  # noqa: E402

ONSET_REACH_SECONDS = 0.03
# Other General MIDI programs of each family, so that the model learns the
# family rather than one instrument.
FAMILY_PROGRAMS = {"piano": [1, 2, 4, 6], "organ": [16, 17, 20], "strings": [40, 42, 44, 49], "flute": [68, 72, 74, 75]}


INSTRUMENTS = dict(figures.INSTRUMENTS, guitar=24)
FAMILY_PROGRAMS["guitar"] = [25, 26]
# With --wider: brass and reeds (a brass section, clarinet; trumpet,
# trombone, horn, tuba; saxophones and bassoon), which the kinds above never play.
INSTRUMENTS.update(brass=figures.PROGRAMS["brass"], reed=figures.PROGRAMS["reed"])
FAMILY_PROGRAMS.update(brass=[56, 57, 60, 58], reed=[64, 65, 66, 70])
# With --figures bass: the cello, and on odd seeds the double bass and the
# acoustic and fingered bass guitars.
INSTRUMENTS.update(cello=figures.PROGRAMS["cello"])
FAMILY_PROGRAMS.update(cello=[43, 32, 33])


def wide_range(rng):
    """Single notes and octaves anywhere on the piano's keys, held or detached."""
    beat = 60.0 / rng.uniform(70, 130)
    notes, t = [], 0.5
    for _ in range(rng.randrange(10, 18)):
        key = rng.randrange(21, 109)
        length = beat * rng.choice([1, 2, 4])
        held = length - rng.choice([0.0, 0.1, 0.3])
        notes.append((key, t, max(0.1, held), rng.randrange(60, 115)))
        if rng.random() < 0.3 and key + 12 <= 108:
            notes.append((key + 12, t, max(0.1, held), rng.randrange(60, 115)))
        t += length
    return notes, 60.0 / beat


def two_voices(rng):
    """A bass and a melody in their own rhythms, legato or detached."""
    beat = 60.0 / rng.uniform(60, 120)
    gap = rng.choice([0.0, 0.05, 0.3])
    tonic = rng.randrange(48, 60)
    notes = []
    for low, high, lengths in ((tonic - 12, tonic + 7, [1, 2, 2]), (tonic + 7, tonic + 26, [0.5, 1, 1, 2])):
        keys = figures.scale_keys(tonic, low, high)
        t, i = 0.5, len(keys) // 2
        while t < 0.5 + 16 * beat:
            length = beat * rng.choice(lengths)
            i = min(max(i + rng.choice([-2, -1, 0, 1, 2, 4, -4]), 0), len(keys) - 1)
            notes.append((keys[i], t, max(0.1, length - gap), rng.randrange(60, 110)))
            t += length
    return notes, 60.0 / beat


def slow_melody(rng):
    """Half and whole notes at a slow tempo, where vibrato and breath come between onsets."""
    notes, tempo = figures.melody(rng)
    stretch = rng.uniform(1.5, 3.0)
    return [(k, 0.5 + (t - 0.5) * stretch, held * stretch, v) for k, t, held, v in notes[:12]], tempo / stretch


def ringing_arpeggio(rng):
    """Broken chords whose notes ring on (a guitar's or a piano's with the pedal)."""
    notes, tempo = figures.broken_chords(rng)
    beat = 60.0 / tempo
    return [(k, t, max(held, 2 * beat) if k >= notes[0][0] + 12 else held, v) for k, t, held, v in notes], tempo


def legato_chorale(rng):
    """A chorale played as a hymn on the organ: no gap between chords, a voice that keeps its key struck again."""
    notes, tempo = figures.chorale(rng)
    starts = sorted({t for _, t, _, _ in notes})
    following = dict(zip(starts, starts[1:]))
    return [(k, t, following.get(t, t + held) - t, v) for k, t, held, v in notes], tempo


def parallel_voices(rng):
    """Two or three voices moving together in thirds, sixths or tenths, so that no voice doubles another at the octave."""
    tonic = rng.randrange(48, 60)
    keys = figures.scale_keys(tonic, tonic - 12, tonic + 31)
    spans = rng.choice([[2], [5], [9], [2, 5], [2, 9]])  # scale steps over the lowest voice
    beat = 60.0 / rng.uniform(60, 120)
    gap = rng.choice([0.0, 0.05, 0.3])
    notes, t, i = [], 0.5, len(keys) // 3
    for _ in range(rng.randrange(10, 18)):
        length = beat * rng.choice([0.5, 1, 1, 2])
        i = min(max(i + rng.choice([-2, -1, 0, 1, 2]), 0), len(keys) - 1 - max(spans))
        velocity = rng.randrange(60, 110)
        for span in [0] + spans:
            notes.append((keys[i + span], t, max(0.1, length - gap), velocity))
        t += length
    return notes, 60.0 / beat


EXTRA_KINDS = {"range": (wide_range, ["piano"]), "two_voices": (two_voices, ["piano", "organ", "strings"]),
               "slow": (slow_melody, ["flute", "strings", "organ"]), "ringing": (ringing_arpeggio, ["guitar", "piano"]),
               "legato_chorale": (legato_chorale, ["organ", "strings"]),
               "parallel": (parallel_voices, ["organ", "strings", "guitar"]),
               "plucked_melody": (figures.melody, ["guitar"]), "plucked_arpeggio": (figures.broken_chords, ["guitar"])}


# With --wider: part writing and counterpoint, and brass and reeds.
WIDER_KINDS = {"parts": (figures.part_writing, ["organ", "strings", "piano", "brass", "reed"]),
               "counterpoint": (figures.counterpoint, ["organ", "strings", "piano", "brass", "reed"]),
               "melody": (figures.melody, ["brass", "reed"]), "chorale": (figures.chorale, ["brass", "reed"])}


def training_pieces(first_seed, count, wider=False):
    """(name, family, notes) for count pieces from first_seed on: the figures' kinds and these."""
    combos = [(kind, family, figures.KINDS[kind]) for kind in figures.KINDS for family in figures.INSTRUMENTS
              if not (kind in ("arpeggio", "chorale") and family == "flute")]
    combos += [(kind, family, make) for kind, (make, families) in EXTRA_KINDS.items() for family in families]
    if wider:
        combos += [(kind, family, make) for kind, (make, families) in WIDER_KINDS.items() for family in families]
    return without_tempo(figures.seeded_pieces(first_seed, count, combos))


def without_tempo(pieces):
    return [(name, family, notes) for name, family, notes, _ in pieces]


def figures_pieces(kind):
    """(name, family, notes) of the figures' part writing and songs ("written"), their counterpoint, brass and reeds
    ("wider"), the bass fifths and octaves ("bass") or a register's melodies."""
    chosen = ({"written": figures.written_pieces, "wider": figures.wider_pieces, "bass": figures.bass_pieces}.get(kind)
              or figures.register_pieces(kind))
    return lambda first_seed, count: without_tempo(chosen(first_seed, count))


def render_additive(notes, wav_path, rng):
    """Tones made of harmonic partials with random strengths, attacks, decays and vibrato, as test tones and
    synthesisers make them; a random level, sometimes with noise."""
    import wave
    rate = 44100
    end = max(start + held for _, start, held, _ in notes) + 1.0
    signal = np.zeros(int(end * rate))
    slope, attack, decay = rng.uniform(0.3, 2.0), rng.choice([0.005, 0.02, 0.1, 0.4, 0.6]), rng.choice([0.0, 0.5, 2.0])
    partials = rng.choice([1, 2, 3, 4, 6, 12, 12])
    strengths = [h ** -slope * rng.uniform(0.3, 1.0) for h in range(1, partials + 1)]
    vibrato = rng.choice([0.0, 0.0, 0.004])
    for key, start, held, velocity in notes:
        f0 = 440.0 * 2 ** ((key - 69) / 12)
        release = rng.uniform(0.03, 0.2)
        t = np.arange(int((held + release) * rate)) / rate
        envelope = np.minimum(1.0, t / attack) * (np.exp(-decay * t) if decay else 1.0)
        envelope *= np.clip(1.0 - (t - held) / release, 0.0, 1.0)
        phase = 2 * np.pi * f0 * (t + vibrato / (2 * np.pi * 5.0) * np.sin(2 * np.pi * 5.0 * t))
        tone = sum(a * np.sin(h * phase) for h, a in enumerate(strengths, 1) if h * f0 < 0.45 * rate)
        first = int(start * rate)
        signal[first:first + len(t)] += (velocity / 127.0) * envelope * tone
    signal *= 10 ** (-rng.uniform(3, 30) / 20) / max(1e-9, np.abs(signal).max())
    if rng.random() < 0.5:
        signal += np.random.default_rng(rng.randrange(1 << 30)).normal(0, 10 ** (-rng.uniform(50, 70) / 20), len(signal))
    with wave.open(wav_path, "wb") as out:
        out.setnchannels(1)
        out.setsampwidth(2)
        out.setframerate(rate)
        out.writeframes(np.clip(np.round(signal * 32767), -32768, 32767).astype("<i2").tobytes())


def render_with_chorus(midi_path, wav_path, soundfont, rng):
    """A room with chorus, pink noise 40 to 60 dB under the music and a peak level of -6 to -30 dBFS."""
    dry = wav_path + ".dry.wav"
    subprocess.run(["fluidsynth", "-ni", "-g", "0.5", "-r", "44100", "-F", dry, soundfont, midi_path],
                   check=True, capture_output=True)
    seconds = float(subprocess.run(["soxi", "-D", dry], capture_output=True, text=True).stdout)
    wet = wav_path + ".wet.wav"
    subprocess.run(f"sox -R {dry} {wet} chorus 0.7 0.9 {rng.randrange(40, 60)} 0.4 0.25 2 -t "
                   f"reverb {rng.randrange(20, 90)} 50 {rng.randrange(40, 100)} gain -n -3",
                   shell=True, check=True, capture_output=True)
    figures.with_noise(wet, wav_path, seconds, rng.randrange(43, 63), rng.randrange(3, 27))
    os.remove(dry)
    os.remove(wet)
NEGATIVE_SHARE = 0.25


def key_labels(keys, seconds, ref_notes):
    """Of rows at keys and seconds: whether a written note of the key sounds, and how near one begins and
    ends (1 at the moment, falling to 0 at ONSET_REACH_SECONDS)."""
    sounding = np.zeros(len(keys))
    onset = np.zeros(len(keys))
    offset = np.zeros(len(keys))
    for start, end, key in ref_notes:
        same = keys == key
        sounding[same & (seconds >= start) & (seconds < end)] = 1.0
        near = np.clip(1.0 - np.abs(seconds - start) / ONSET_REACH_SECONDS, 0.0, 1.0)
        onset[same] = np.maximum(onset[same], near[same])
        near = np.clip(1.0 - np.abs(seconds - end) / ONSET_REACH_SECONDS, 0.0, 1.0)
        offset[same] = np.maximum(offset[same], near[same])
    return sounding, onset, offset


def rows_of(program, wav, ref_notes, seed, rng):
    """Labelled rows of one recording: the music's seed, key, step, sounding, onset, offset, weight, features."""
    raw = subprocess.run([program, wav], capture_output=True, check=True).stdout
    rows = np.frombuffer(raw, dtype="<f4").reshape(-1, 2 + FEATURES)
    step_seconds, rows = float(rows[0, 0]), rows[1:]
    keys, seconds = rows[:, 0].astype(int), rows[:, 1] * step_seconds
    sounding, onset, offset = key_labels(keys, seconds, ref_notes)
    written = sum(np.ceil((end - start) / step_seconds) for start, end, _ in ref_notes)
    print(f"  sounding steps weighed: {sounding.sum():.0f} of {written:.0f}", flush=True)
    negative = (sounding == 0) & (onset == 0) & (offset == 0)
    keep = ~negative | (rng.random(len(rows)) < NEGATIVE_SHARE)
    weight = np.where(negative, 1.0 / NEGATIVE_SHARE, 1.0)
    out = np.column_stack([np.full(len(rows), seed), rows[:, :2], sounding, onset, offset, weight, rows[:, 2:]])
    return out[keep].astype(np.float32)


FEATURES = 56  # activationFeatureCount (enhanced/NoteActivation.h)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("build")
    parser.add_argument("out")
    parser.add_argument("--pieces", type=int, default=20, help="pieces per SoundFont and condition")
    parser.add_argument("--seed", type=int, default=20000)
    parser.add_argument("--soundfonts", help="only these (names without extension), to share the work out")
    parser.add_argument("--keep", help="a folder to keep the renders in, and to take them from")
    parser.add_argument("--additive", type=int, default=0, help="add each piece this many times as tones made of harmonic partials")
    parser.add_argument("--figures", choices=["written", "wider", "bass", "high", "low"],
                        help="the pieces of this set of bench/note_figures.py in place of these kinds")
    parser.add_argument("--wider", action="store_true",
                        help="also part writing and counterpoint, and melodies, chorales and both on brass and reeds")
    parser.add_argument("--conditions", default="dry,room,chorus",
                        help="only these renderings (dry, room, chorus, and hall: bench/note_figures.py --hall's), "
                             "to share the work out")
    args = parser.parse_args()
    chosen_pieces = (figures_pieces(args.figures) if args.figures else
                     lambda first_seed, count: training_pieces(first_seed, count, args.wider))
    chosen = args.soundfonts.split(",") if args.soundfonts else None
    program = os.path.join(args.build, "note_features")
    rng = np.random.default_rng(args.seed)
    parts = []
    with tempfile.TemporaryDirectory() as scratch:
        work = args.keep or scratch
        os.makedirs(work, exist_ok=True)
        for soundfont in figures.SOUNDFONTS:
            if chosen and os.path.splitext(os.path.basename(soundfont))[0] not in chosen:
                continue
            for condition in args.conditions.split(","):
                for name, family, notes in chosen_pieces(args.seed, args.pieces):
                    sf_name = os.path.splitext(os.path.basename(soundfont))[0]
                    stem = os.path.join(work, f"{sf_name}-{condition}-{name}" if args.keep else "piece")
                    seed = int(name.split("-")[0])
                    choice = random.Random(name + soundfont + condition)
                    instrument = INSTRUMENTS[family] if seed % 2 == 0 else choice.choice(FAMILY_PROGRAMS[family])
                    if not (args.keep and os.path.exists(stem + ".wav")):
                        figures.write_midi(stem + ".mid", notes, instrument)
                        if condition == "chorus":
                            render_with_chorus(stem + ".mid", stem + ".wav", soundfont, choice)
                        elif condition == "hall":
                            figures.render(stem + ".mid", stem + ".wav", soundfont, False, choice)
                            figures.hall(stem + ".wav", choice)
                        else:
                            figures.render(stem + ".mid", stem + ".wav", soundfont, condition == "room", choice)
                    parts.append(rows_of(program, stem + ".wav", figures.midi_notes(stem + ".mid"), seed, rng))
                    print(f"{os.path.basename(soundfont)} {condition} {name} program {instrument}: {len(parts[-1])} rows", flush=True)
        for variant in range(args.additive):
            for name, family, notes in chosen_pieces(args.seed, args.pieces):
                stem = os.path.join(work, f"additive{variant}-{name}")
                seed = int(name.split("-")[0])
                if not (args.keep and os.path.exists(stem + ".wav")):
                    render_additive(notes, stem + ".wav", random.Random(f"{name} additive {variant}"))
                    if args.keep:  # the written notes beside it, as the other renders have them
                        figures.write_midi(stem + ".mid", notes, INSTRUMENTS[family])
                ref = [(start, start + held, key) for key, start, held, _ in notes]
                parts.append(rows_of(program, stem + ".wav", ref, seed, rng))
                print(f"additive {variant} {name}: {len(parts[-1])} rows", flush=True)
    np.savez_compressed(args.out, rows=np.concatenate(parts))


if __name__ == "__main__":
    main()
