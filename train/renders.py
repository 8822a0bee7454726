"""What the training scripts share about the renders note_data.py --keep
leaves: each RENDER.wav with its written notes in RENDER.mid (the chorus
renders' RENDER.wav.dry.wav beside them are not renders of their own)."""
import glob
import os
from concurrent.futures import ThreadPoolExecutor

import numpy as np


def labelled_renders(directory):
    """The renders in directory that have their written notes, in order."""
    return [w for w in sorted(glob.glob(os.path.join(directory, "*.wav")))
            if not w.endswith(".dry.wav") and os.path.exists(w[:-4] + ".mid")]


def seed_of(wav):
    """The seed of the piece a render plays (the first number in its name)."""
    return next(int(part) for part in os.path.basename(wav).split("-") if part.isdigit())


def gather_rows(directory, rows_of):
    """rows_of(index, wav) of every labelled render, on all cores, as one array."""
    with ThreadPoolExecutor(os.cpu_count()) as pool:
        parts = list(pool.map(lambda iw: rows_of(*iw), enumerate(labelled_renders(directory))))
    return np.array([r for part in parts for r in part], dtype=np.float64)


def cached_rows(path, read):
    """The rows in path (a .npy file) if it exists, else read() saved there
    (path None: read() alone), so that a second training need not gather them."""
    if path and os.path.exists(path):
        return np.load(path)
    rows = read()
    if path:
        np.save(path, rows)
    return rows
