#!/usr/bin/python3
"""Note figures of the enhanced analysis on music generated from a seed.

Writes pieces of the kinds users transcribe - four-voice chorales (block
chords moving by step, the octave and fifth doubled as in real harmony),
melodies (steps and leaps, repeated notes, legato and detached), broken
chords - for piano, organ, strings and flute, renders them with fluidsynth
through every General MIDI SoundFont it finds, dry and in a room (sox
reverb, pink noise 40 dB under the music, 12 dB quieter), transcribes them
with the program and prints the note F1 per piece, per instrument family
and overall: onsets within 50 ms with the exact key, and the same with the
ends (within 20 % of the note or 50 ms), as mir_eval scores them; and the
share of pieces whose tempo (the median of the MIDI tempo map) is within 4 %
of the written one. With --cents C every render is played C cents sharp
(negative: flat; resampled with sox, so that it is also that much faster,
and the written notes' times scaled alike): music tuned away from A = 440 Hz.
With --hall every piece is rendered once, in a hall: a longer and later
ring than the room's, more noise and a level from -3 to -20 dBFS. With
--bare every piece is rendered once with fluidsynth's own reverb and chorus
off, as the eval corpus is rendered (the dry renders keep fluidsynth's).

    bench/note_figures.py WAV2MIDI [--set tuning|held-out|high|low|written|written-held-out|wider|wider-held-out|bass|scores]
                          [--pieces N]
                          [--work DIR] [--options "..."] [--cents C] [--hall | --bare]

The tuning set (seeds from 0) is the one settings may be chosen on, with
the high and low sets (seeds from 40000 and 50000: melodies in the top and
bottom two octaves, which the other sets hardly reach) and the written set
(seeds from 60000: part writing whose voices move on their own, doubling
each other at the octave in every register, and songs of dotted rhythms,
short notes and rests, as people write music rather than as the other sets make
it) and the wider set (seeds from 80000: counterpoint, voices each in
its own rhythm, on organ, strings, piano, brass and reeds, and part
writing, chorales and melodies on brass and reeds, which the other sets
never play) and the bass set (seeds from 85000: open fifths and octaves
between A1 and B2, alone or under a triad two or three octaves up, on
piano, strings, organ and cello); the held-out set (seeds from 10000)
and the written held-out set (seeds from 70000) are only measured, and so
are the wider held-out set (seeds from 90000: the wider set's kinds) and
the scores set: the
example scores MuseScore ships (Debian's musescore3: a string fugue,
strings, brass, piano), as written and with all their voices on piano and
on organ (--pieces does not apply). No audio is kept unless
--work names a folder.
Needs Debian's fluidsynth, sox, python3-mido, python3-mir-eval and a
SoundFont (fluid-soundfont-gm; timgm6mb-soundfont and musescore3's add more).
"""
import argparse
import glob
import os
import random
import subprocess
import sys
import tempfile

import mido
import numpy as np

INSTRUMENTS = {"piano": 0, "organ": 19, "strings": 48, "flute": 73}
# The General MIDI program of every family a set plays: those above, and a
# brass section, a clarinet and a cello.
PROGRAMS = dict(INSTRUMENTS, brass=61, reed=71, cello=42)
SOUNDFONTS = sorted({os.path.realpath(f) for f in glob.glob("/usr/share/sounds/sf2/*.sf2") +
                     glob.glob("/usr/share/sounds/sf3/*.sf3")})
MAJOR = [0, 2, 4, 5, 7, 9, 11]


def scale_keys(tonic, low, high, scale=MAJOR):
    return [k for k in range(low, high + 1) if (k - tonic) % 12 in scale]


def chorale(rng):
    """Four voices on the chords of a major key, each chord held a half or a quarter note."""
    tonic = rng.randrange(55, 67)
    degrees = [0, 3, 4, 0, 5, 1, 4, 0]
    rng.shuffle(degrees[1:-2])
    beat = 60.0 / rng.uniform(60, 100)
    notes, t = [], 0.5
    ranges = [(36, 55), (48, 64), (55, 69), (60, 79)]
    previous = None
    for bar in range(rng.randrange(6, 10)):
        degree = degrees[bar % len(degrees)]
        root = tonic + MAJOR[degree]
        chord_pcs = {root % 12, (root + (4 if degree in (0, 3, 4) else 3)) % 12, (root + 7) % 12}
        length = beat * rng.choice([1, 2, 2])
        voices = []
        for v, (low, high) in enumerate(ranges):
            candidates = [k for k in range(low, high + 1) if k % 12 in chord_pcs]
            if v == 0:
                candidates = [k for k in candidates if k % 12 == root % 12] or candidates
            target = previous[v] if previous else (low + high) // 2
            voices.append(min(candidates, key=lambda k: (abs(k - target), k)))
        for k in sorted(set(voices)):
            notes.append((k, t, length * rng.uniform(0.85, 1.0), rng.randrange(70, 110)))
        previous = voices
        t += length
    return notes, 60.0 / beat


def melody(rng):
    """One voice by steps and leaps, with repeated notes, legato or detached."""
    tonic = rng.randrange(57, 72)
    keys = scale_keys(tonic, tonic - 5, tonic + 19)
    beat = 60.0 / rng.uniform(70, 130)
    legato = rng.random() < 0.5
    notes, t, i = [], 0.5, len(keys) // 3
    for _ in range(rng.randrange(16, 28)):
        length = beat * rng.choice([0.5, 1, 1, 1, 2])
        move = rng.choice([-2, -1, -1, 0, 1, 1, 2, 3, -3])
        i = min(max(i + move, 0), len(keys) - 1)
        held = length * (rng.uniform(0.92, 1.0) if legato else rng.uniform(0.5, 0.8))
        notes.append((keys[i], t, held, rng.randrange(60, 115)))
        t += length
    return notes, 60.0 / beat


def broken_chords(rng):
    """Arpeggios over a bass: the notes of each chord one after another, the bass held."""
    tonic = rng.randrange(48, 60)
    beat = 60.0 / rng.uniform(80, 120)
    notes, t = [], 0.5
    for bar in range(rng.randrange(4, 7)):
        root = tonic + MAJOR[rng.choice([0, 3, 4, 5])]
        notes.append((root - 12, t, beat * 4 * 0.95, 90))
        for n, step in enumerate([0, 4, 7, 12, 7, 4, 0, 4]):
            notes.append((root + 12 + step, t + n * beat / 2, beat / 2 * 0.9, rng.randrange(70, 100)))
        t += beat * 4
    return notes, 60.0 / beat


# Which degree may follow which in the part writing, as functional harmony
# moves (I to anything, ii to V, V home or deceptively to vi...).
DEGREE_MOVES = {0: [3, 4, 5, 1, 4], 1: [4, 4, 6], 2: [5, 3], 3: [4, 0, 1, 4], 4: [0, 0, 5, 3],
                5: [1, 3, 4], 6: [0, 0]}
HARMONIC_MINOR = [0, 2, 3, 5, 7, 8, 11]
# Soprano, alto, tenor and bass, lowest and highest key.
PART_RANGES = [(60, 79), (55, 74), (48, 67), (36, 60)]


def chord_keys(scale, tonic, degree):
    """The pitch classes of a degree's triad in a scale."""
    return {(tonic + scale[(degree + third) % 7]) % 12 for third in (0, 2, 4)}


def scale_step(scale, tonic, key, upward):
    """The next key of the scale above (or below) key."""
    candidate = key + (1 if upward else -1)
    while (candidate - tonic) % 12 not in scale:
        candidate += 1 if upward else -1
    return candidate


def part_writing(rng):
    """Four voices that move on their own, as a hymn or chorale is written.

    Chords change every beat along functional harmony, each phrase ending on
    a cadence held two beats; the bass takes the root (or the third), the
    upper voices the nearest chord tone to where they were. A voice fills a
    third with a passing note (two eighths), holds a common tone across the
    beat or strikes it again, so that voices begin at different times and
    repeated keys follow closely, as in real part writing.
    """
    minor = rng.random() < 0.35
    scale = HARMONIC_MINOR if minor else MAJOR
    tonic = rng.randrange(55, 67)
    beat = 60.0 / rng.uniform(60, 100)
    beats = []  # (degree, length in beats)
    for _ in range(rng.randrange(3, 5)):
        degree = 0
        for _ in range(rng.randrange(5, 8)):
            beats.append((degree, 1))
            degree = rng.choice(DEGREE_MOVES[degree])
        cadence = [(4, 1), (0, 2)] if rng.random() < 0.7 else [(1, 1), (4, 2)]
        beats.extend(cadence)
    voicings, previous = [], None
    for degree, _ in beats:
        classes = chord_keys(scale, tonic, degree)
        root = (tonic + scale[degree]) % 12
        voices = [0] * 4
        bass_classes = {root} if rng.random() < 0.75 else classes
        for v in (3, 0, 1, 2):
            low, high = PART_RANGES[v]
            wanted = bass_classes if v == 3 else classes
            taken = [voices[u] for u in range(4) if voices[u]]
            candidates = [k for k in range(low, high + 1) if k % 12 in wanted and k not in taken
                          and (v == 0 or k < (voices[v - 1] or 128)) and (v == 3 or k > voices[3])]
            target = previous[v] if previous else (low + high) // 2
            # The nearest chord tone; of two as near, either.
            voices[v] = min(candidates or [target], key=lambda k: (abs(k - target), rng.random()))
        voicings.append(voices)
        previous = voices
    legato = rng.uniform(0.88, 0.99)
    notes = []
    for v in range(4):
        velocity = rng.randrange(75, 105) if v == 0 else rng.randrange(60, 95)
        t, held_from = 0.5, None
        for i, (_, length) in enumerate(beats):
            key, seconds = voicings[i][v], length * beat
            following = voicings[i + 1][v] if i + 1 < len(beats) else None
            start = held_from if held_from is not None else t
            if following == key and length == 1 and rng.random() < 0.3:
                held_from = start  # held across into the next beat
            elif following is not None and 3 <= abs(following - key) <= 4 and length == 1 and rng.random() < 0.35:
                passing = scale_step(scale, tonic, key, following > key)
                notes.append((key, start, (t + seconds / 2 - start) * legato, velocity))
                notes.append((passing, t + seconds / 2, seconds / 2 * legato, velocity))
                held_from = None
            else:
                notes.append((key, start, (t + seconds - start) * legato, velocity))
                held_from = None
            t += seconds
    return sorted(notes, key=lambda n: (n[1], n[0])), 60.0 / beat


def counterpoint(rng):
    """Three or four voices, each in its own rhythm, as in a fugue or an
    invention: one runs in quick notes while the others move slower or
    hold, the voices entering one after another. On the beat a voice takes
    a tone of the bar's chord, between beats it moves by step, legato or a
    little detached; no two voices sound the same key at once."""
    minor = rng.random() < 0.35
    scale = HARMONIC_MINOR if minor else MAJOR
    tonic = rng.randrange(55, 67)
    beat = 60.0 / rng.uniform(60, 110)
    ranges = PART_RANGES if rng.random() < 0.5 else [PART_RANGES[v] for v in (0, 2, 3)]
    bars, degree, degrees = rng.randrange(6, 9), 0, []
    for _ in range(bars):
        degrees.append(degree)
        degree = rng.choice(DEGREE_MOVES[degree])
    gap = rng.choice([0.0, 0.0, 0.03, 0.1])
    fast = rng.randrange(len(ranges))
    notes = []
    for v, (low, high) in enumerate(ranges):
        lengths = [0.25, 0.25, 0.5] if v == fast else rng.choice([[0.5, 1], [1, 1, 2], [0.5, 0.5, 1, 2]])
        velocity = rng.randrange(60, 105)
        keys = scale_keys(tonic, low, high, scale)
        i, t = len(keys) // 2, 0.5 + beat * 2 * rng.randrange(0, 2) * v
        end = 0.5 + bars * 2 * beat
        while t < end - 0.1:
            length = min(beat * rng.choice(lengths), end - t)
            if rng.random() < 0.06:
                t += beat  # a rest
                continue
            on_beat = abs((t - 0.5) / beat - round((t - 0.5) / beat)) < 1e-6
            if on_beat:
                chord = chord_keys(scale, tonic, degrees[min(int((t - 0.5) / (2 * beat)), bars - 1)])
                tones = [j for j in range(len(keys)) if keys[j] % 12 in chord and abs(j - i) <= 4] or [i]
                i = rng.choice(tones)
            else:
                i = min(max(i + rng.choice([-1, 1, -1, 1, 2, -2]), 0), len(keys) - 1)
            held = max(0.08, length - gap)
            if not any(k == keys[i] and s < t + held and t < s + h for k, s, h, _ in notes):
                notes.append((keys[i], t, held, max(30, min(127, velocity + rng.randrange(-8, 9)))))
            t += length
    return sorted(notes, key=lambda n: (n[1], n[0])), 60.0 / beat


def song(rng):
    """One voice as songs go: phrases of dotted rhythms and short notes, each ended by a rest."""
    minor = rng.random() < 0.3
    scale = HARMONIC_MINOR if minor else MAJOR
    tonic = rng.randrange(60, 72)
    keys = scale_keys(tonic, tonic - 7, tonic + 16, scale)
    beat = 60.0 / rng.uniform(70, 130)
    rhythms = [[1], [1], [0.5, 0.5], [1.5, 0.5], [0.75, 0.25], [2], [0.5, 0.5]]
    legato = rng.uniform(0.6, 0.98)
    notes, t, i = [], 0.5, keys.index(tonic) if tonic in keys else len(keys) // 3
    for _ in range(rng.randrange(3, 5)):
        beats = 0.0
        while beats < 7:
            for length in rng.choice(rhythms):
                i = min(max(i + rng.choice([-2, -1, -1, 0, 1, 1, 2, 4, -3]), 0), len(keys) - 1)
                notes.append((keys[i], t, length * beat * legato, rng.randrange(65, 110)))
                t += length * beat
                beats += length
        notes.append((keys[i], t, beat * legato, rng.randrange(65, 110)))
        t += 2 * beat  # the phrase's last note, then a rest
    return notes, 60.0 / beat


KINDS = {"chorale": chorale, "melody": melody, "arpeggio": broken_chords}
# Music written as people write it, on the families it is played on.
WRITTEN_KINDS = {"parts": (part_writing, ["piano", "organ", "strings"]), "song": (song, ["piano", "organ", "flute"])}
# Counterpoint on the four-voice families, and brass and reeds.
WIDER_KINDS = {"counterpoint": (counterpoint, ["organ", "strings", "piano", "brass", "reed"]),
               "parts": (part_writing, ["brass", "reed"]), "melody": (melody, ["brass", "reed"]),
               "chorale": (chorale, ["brass", "reed"])}


def bass_chords(rng):
    """Open fifths and octaves in the bass (A1 to B2), each alone or under a triad two or three octaves up."""
    beat = 60.0 / rng.uniform(60, 100)
    notes, t = [], 0.5
    for _ in range(8):
        root = rng.randrange(33, 48)
        length = beat * rng.choice([2, 3, 4])
        notes.append((root, t, length * 0.95, rng.randrange(80, 100)))
        notes.append((root + rng.choice([7, 7, 12]), t, length * 0.95, rng.randrange(75, 95)))
        if rng.random() < 0.6:
            top = root + rng.choice([24, 36])
            for interval in rng.choice([(0, 4, 7), (0, 3, 7), (4, 7, 12)]):
                notes.append((top + interval, t, length * 0.95, rng.randrange(60, 80)))
        t += length
    return notes, 60.0 / beat


# The families of the bass set.
BASS_FAMILIES = ["piano", "strings", "organ", "cello"]


def seeded_pieces(first_seed, count, combos):
    """(name, family, notes, beats per minute) for count pieces from first_seed on, the combos (kind, family,
    make: a piece from a random generator) in turn, each piece made from its own seed."""
    result = []
    for n in range(count):
        seed = first_seed + n
        kind, family, make = combos[n % len(combos)]
        notes, tempo = make(random.Random(seed))
        result.append((f"{seed}-{kind}-{family}", family, notes, tempo))
    return result


def written_pieces(first_seed, count):
    """Like pieces, for part writing and songs, each on its families in turn."""
    return seeded_pieces(first_seed, count, [(kind, family, make) for kind, (make, families) in WRITTEN_KINDS.items()
                                             for family in families])


def wider_pieces(first_seed, count):
    """(name, family, notes, beats per minute) for count pieces from first_seed on, the wider kinds in turn."""
    return seeded_pieces(first_seed, count, [(kind, family, make) for kind, (make, families) in WIDER_KINDS.items()
                                             for family in families])


def bass_pieces(first_seed, count):
    """(name, family, notes, beats per minute) for count pieces from first_seed on, bass chords on each family in turn."""
    return seeded_pieces(first_seed, count, [("bass", family, bass_chords) for family in BASS_FAMILIES])


def pieces(first_seed, count):
    """(name, family, notes, beats per minute) for count pieces from first_seed on, every kind on every instrument."""
    return seeded_pieces(first_seed, count, [(kind, family, KINDS[kind]) for kind in KINDS for family in INSTRUMENTS
                                             if not (kind in ("arpeggio", "chorale") and family == "flute")])


# The keys of the melodies in the top and bottom two octaves, by family.
REGISTERS = {"high": {"piano": (84, 106), "flute": (79, 98), "strings": (79, 98)},
             "low": {"piano": (21, 45), "organ": (28, 50), "strings": (28, 50)}}
REGISTER_FAMILIES = {"high": ["piano", "flute", "piano", "strings"], "low": ["piano", "organ", "piano", "strings"]}


def register_melody(rng, keys):
    """A melody within keys (lowest, highest), leaps of up to an octave included."""
    low, high = keys
    beat = 60.0 / rng.uniform(70, 130)
    notes, t, key = [], 0.5, rng.randrange(low, high)
    for _ in range(rng.randrange(14, 22)):
        length = beat * rng.choice([0.5, 1, 1, 2])
        notes.append((key, t, length * rng.uniform(0.6, 0.95), rng.randrange(60, 110)))
        t += length
        key = min(high, max(low, key + rng.choice([-5, -3, -2, -1, 1, 2, 3, 4, 7, 12, -12])))
    return notes, 60.0 / beat


def register_pieces(register):
    """Like pieces, for the melodies of a register ("high" or "low"), the register's families in turn."""
    combos = [(register, family, lambda rng, keys=REGISTERS[register][family]: register_melody(rng, keys))
              for family in REGISTER_FAMILIES[register]]
    return lambda first_seed, count: seeded_pieces(first_seed, count, combos)


# The scores MuseScore ships as examples (Debian's musescore3-common): music
# written by people for the instruments it names, a fugue among them.
SCORE_FILES = "/usr/share/mscore3-*/demos/*.msc[xz]"
# Each is played as written and with all its voices on these.
SCORE_PROGRAMS = {"piano": 0, "organ": 19}
# General MIDI's families of eight programs, by their first.
PROGRAM_FAMILIES = {0: "piano", 16: "organ", 24: "guitar", 40: "strings", 48: "strings", 56: "brass", 64: "reed",
                    72: "flute"}


def merged_notes(path):
    """A MIDI file's notes of all channels, (key, start, length, velocity): a key struck in several voices at once
    (within 50 ms) is one note, as a recording has it."""
    merged = []
    for start, end, key in sorted(midi_notes(path)):
        same = [n for n in merged if n[0] == key and abs(n[1] - start) <= 0.05]
        if same:
            same[-1][2] = max(same[-1][2], end - same[-1][1])
        else:
            merged.append([key, start, end - start, 100])
    return [tuple(n) for n in merged]


def score_pieces(work):
    """(name, family, notes, beats per minute, MIDI file to play) for every score MuseScore ships, as written and
    on each of SCORE_PROGRAMS."""
    scores = sorted(glob.glob(SCORE_FILES))
    if not scores:
        sys.exit("note_figures: no MuseScore example scores (install musescore3)")
    result = []
    for score in scores:
        name = os.path.basename(score).rsplit(".", 1)[0].replace("-", "_")
        written = os.path.join(work, name + ".score.mid")
        subprocess.run(["mscore3", "-o", written, score], env=dict(os.environ, QT_QPA_PLATFORM="offscreen"),
                       check=True, capture_output=True)
        midi = mido.MidiFile(written)
        programs = [m.program for track in midi.tracks for m in track if m.type == "program_change"]
        family = PROGRAM_FAMILIES.get((programs[0] if programs else 0) // 8 * 8, "other")
        for variant, program in {family: None, **SCORE_PROGRAMS}.items():
            play = os.path.join(work, f"{name}-{variant}.play.mid")
            played = mido.MidiFile(written)
            if program is not None:
                for track in played.tracks:
                    for i, message in enumerate(track):
                        if message.type == "program_change":
                            track[i] = message.copy(program=program)
            played.save(play)
            result.append((f"{name}-{variant}", variant, merged_notes(play), tempo_of(play), play))
    return result


def write_midi(path, notes, program):
    midi = mido.MidiFile(ticks_per_beat=480)
    track = mido.MidiTrack()
    midi.tracks.append(track)
    track.append(mido.MetaMessage("set_tempo", tempo=500000, time=0))
    track.append(mido.Message("program_change", program=program, time=0))
    events = []
    for key, start, length, velocity in notes:
        events.append((start + length, 0, key, 0))
        events.append((start, 1, key, velocity))
    now = 0
    for seconds, is_on, key, velocity in sorted(events):
        tick = int(round(seconds * 960))
        track.append(mido.Message("note_on" if is_on else "note_off", note=key, velocity=velocity, time=tick - now))
        now = tick
    midi.save(path)


def render(midi_path, wav_path, soundfont, room, rng, bare=False):
    """fluidsynth's render (with its own reverb and chorus unless bare),
    in a room with noise where room is set."""
    dry = wav_path + ".dry.wav"
    effects = ["-R", "0", "-C", "0"] if bare else []
    subprocess.run(["fluidsynth", "-ni", *effects, "-g", "0.5", "-r", "44100", "-F", dry, soundfont, midi_path],
                   check=True, capture_output=True)
    if not room:
        os.replace(dry, wav_path)
        return
    seconds = float(subprocess.run(["soxi", "-D", dry], capture_output=True, text=True).stdout)
    reverb = str(rng.randrange(30, 80))
    # -R: the noise is the same at every run.
    subprocess.run(f"sox -R {dry} -p reverb {reverb} 50 {rng.randrange(50, 100)} gain -12 | "
                   f"sox -R -m - '|sox -R -n -r 44100 -c 2 -p synth {seconds} pinknoise gain -64' -b 16 {wav_path}",
                   shell=True, check=True, capture_output=True)
    os.remove(dry)


def with_noise(wet_path, wav_path, seconds, noise_decibels, gain_decibels):
    """wet_path (peaking at -3 dBFS) with pink noise noise_decibels under it
    over seconds, gain_decibels quieter, as 16-bit wav_path."""
    subprocess.run(f"sox -R -m {wet_path} '|sox -R -n -r 44100 -c 2 -p synth {seconds} pinknoise gain -{noise_decibels}' "
                   f"-b 16 {wav_path} gain -{gain_decibels}", shell=True, check=True, capture_output=True)


def hall(wav_path, rng):
    """The render in a hall: a longer, later ring than render's room (sox
    reverb 50-95 % with a pre-delay of up to 40 ms), pink noise 45 to 65 dB
    under the music and a peak of -3 to -20 dBFS."""
    seconds = float(subprocess.run(["soxi", "-D", wav_path], capture_output=True, text=True).stdout)
    wet = wav_path + ".wet.wav"
    subprocess.run(f"sox -R {wav_path} {wet} reverb {rng.randrange(50, 96)} {rng.randrange(20, 80)} {rng.randrange(60, 101)} "
                   f"100 {rng.randrange(0, 41)} 0 gain -n -3", shell=True, check=True, capture_output=True)
    with_noise(wet, wav_path, seconds, rng.randrange(45, 66), rng.randrange(3, 21))
    os.remove(wet)


def retune(wav_path, speed):
    """Plays a recording speed times as fast, and so that much higher."""
    played = wav_path + ".played.wav"
    subprocess.run(["sox", wav_path, played, "speed", f"{speed:.9f}", "rate", "44100"], check=True, capture_output=True)
    os.replace(played, wav_path)


def midi_notes(path):
    notes, sounding, now = [], {}, 0.0
    for msg in mido.MidiFile(path):
        now += msg.time
        if msg.type == "note_on" and msg.velocity > 0:
            sounding.setdefault(msg.note, []).append(now)
        elif msg.type in ("note_off", "note_on") and sounding.get(msg.note):
            notes.append((sounding[msg.note].pop(0), now, msg.note))
    return notes


def tempo_of(path):
    """The median of a MIDI file's tempo map, beats per minute (0 without one)."""
    tempi = [mido.tempo2bpm(m.tempo) for track in mido.MidiFile(path).tracks for m in track if m.type == "set_tempo"]
    return float(np.median(tempi)) if tempi else 0.0


def note_arrays(notes):
    """Notes (start, end, key) as mir_eval takes them: intervals (each at least 1 ms) and frequencies."""
    return (np.array([[s, max(e, s + 1e-3)] for s, e, _ in notes]),
            np.array([440.0 * 2 ** ((k - 69) / 12) for _, _, k in notes]))


def f1(ref, est, offsets):
    import mir_eval
    if not ref or not est:
        return 0.0
    (ref_times, ref_hz), (est_times, est_hz) = note_arrays(ref), note_arrays(est)
    return mir_eval.transcription.precision_recall_f1_overlap(
        ref_times, ref_hz, est_times, est_hz, onset_tolerance=0.05, pitch_tolerance=50.0,
        offset_ratio=0.2 if offsets else None)[2]


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("program")
    parser.add_argument("--set", choices=["tuning", "held-out", "high", "low", "written", "written-held-out", "scores",
                                          "wider", "wider-held-out", "bass"],
                        default="held-out",
                        help="high, low: melodies in the top or bottom two octaves, more sets to choose settings on; "
                             "written: part writing and songs to choose on, written-held-out: the same to report; "
                             "scores: the example scores MuseScore ships, to report; "
                             "wider: counterpoint, and brass and reeds, to choose on; wider-held-out: the same to report; "
                             "bass: open fifths and octaves in the bass, to choose on")
    parser.add_argument("--pieces", type=int, default=10, help="pieces per SoundFont and condition")
    parser.add_argument("--work", help="keep the recordings and transcriptions here")
    parser.add_argument("--options", default="", help="options for the program, as one string")
    parser.add_argument("--cents", type=float, default=0.0, help="play every render this many cents sharp")
    parser.add_argument("--hall", action="store_true", help="render every piece in a hall only (in place of dry and a room)")
    parser.add_argument("--bare", action="store_true",
                        help="render every piece once with fluidsynth's reverb and chorus off (in place of dry and a room)")
    parser.add_argument("--soundfont", action="append", default=[],
                        help="render through this SoundFont in place of those installed (repeatable): "
                             "one the training never heard")
    args = parser.parse_args()
    if args.hall and args.bare:
        parser.error("--hall and --bare are two renderings of their own: give one")
    soundfonts = args.soundfont or SOUNDFONTS
    speed = 2 ** (args.cents / 1200)
    if not soundfonts:
        sys.exit("note_figures: no SoundFont found (install fluid-soundfont-gm)")
    work = args.work or tempfile.mkdtemp(prefix="note_figures-")
    os.makedirs(work, exist_ok=True)
    first_seed = {"tuning": 0, "held-out": 10000, "high": 40000, "low": 50000, "written": 60000,
                  "written-held-out": 70000, "scores": 0, "wider": 80000, "wider-held-out": 90000, "bass": 85000}[args.set]
    if args.set == "scores":
        made = score_pieces(work)
        chosen = lambda first_seed, count: made  # noqa: E731
    else:
        generated = (register_pieces(args.set) if args.set in REGISTERS else
                     written_pieces if args.set.startswith("written") else
                     wider_pieces if args.set.startswith("wider") else
                     bass_pieces if args.set == "bass" else pieces)
        chosen = lambda first_seed, count: [piece + (None,) for piece in generated(first_seed, count)]  # noqa: E731
    rows = []
    for soundfont in soundfonts:
        for room in (False,) if args.hall or args.bare else (False, True):
            font = os.path.basename(soundfont).rsplit(".", 1)[0]
            condition = font + (" hall" if args.hall else " bare" if args.bare else " room" if room else " dry")
            for name, family, notes, tempo, play in chosen(first_seed, args.pieces):
                stem = os.path.join(work, f"{condition.replace(' ', '_')}-{name}")
                write_midi(stem + ".ref.mid", notes, PROGRAMS.get(family, 0))
                render(play or stem + ".ref.mid", stem + ".wav", soundfont, room, random.Random(name), args.bare)
                if args.hall:
                    hall(stem + ".wav", random.Random(f"{font}_dry-{name}.wav"))
                if args.cents:
                    retune(stem + ".wav", speed)
                subprocess.run([args.program, "-q", *args.options.split(), "-o", stem + ".mid", stem + ".wav"],
                               capture_output=True)
                ref = [(start / speed, end / speed, key) for start, end, key in midi_notes(stem + ".ref.mid")]
                est = midi_notes(stem + ".mid") if os.path.exists(stem + ".mid") else []
                found = tempo_of(stem + ".mid") / speed if est else 0.0
                rows.append((condition, name, family, f1(ref, est, False), f1(ref, est, True), abs(found / tempo - 1) <= 0.04))
                print(f"{condition:32} {name:28} {rows[-1][3]:.2f} {rows[-1][4]:.2f}  tempo {tempo:5.1f} found {found:5.1f}",
                      flush=True)
    print()
    print(f"{'set':32} {'family':10} {'pieces':>6} {'F1':>6} {'F1 ends':>8} {'tempo':>6}")
    for condition in sorted({r[0] for r in rows}) + ["all"]:
        for family in sorted({r[2] for r in rows}) + ["all"]:
            chosen = [r for r in rows if condition in (r[0], "all") and family in (r[2], "all")]
            if chosen:
                print(f"{condition:32} {family:10} {len(chosen):6} {np.mean([r[3] for r in chosen]):6.2f} "
                      f"{np.mean([r[4] for r in chosen]):8.2f} {np.mean([r[5] for r in chosen]):6.2f}")
    if not args.work:
        subprocess.run(["rm", "-rf", work])


if __name__ == "__main__":
    main()
