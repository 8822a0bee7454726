"""What the scripts that train a verdict as a mean of small networks share:
their command line, the members' training and the commit they name."""
import argparse
import os
import subprocess

import voice_verdict

HERE = os.path.dirname(os.path.abspath(__file__))


def verdict_arguments(doc):
    """The command line of such a script (RENDERS, --build, --hidden, --seed,
    --members, --epochs, --batch, --rows), its description the first line of doc."""
    parser = argparse.ArgumentParser(description=doc.split("\n")[0])
    parser.add_argument("renders")
    parser.add_argument("--build", default=os.path.join(HERE, "..", "build"))
    parser.add_argument("--hidden", type=int, default=8)
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("--members", type=int, default=5)
    parser.add_argument("--epochs", type=int, default=40)
    parser.add_argument("--batch", type=int, default=2048)
    parser.add_argument("--rows", help="read the rows from this file if it exists, else write them there")
    return parser


def train_members(x, label, valid, args):
    """args.members networks of the voice verdict's kind from seeds args.seed
    on, trained on the rows not in valid, sharing their standardisation:
    a list of (mean, spread, parameters)."""
    mean, spread = x[~valid].mean(0), x[~valid].std(0) + 1e-6
    z = (x[~valid] - mean) / spread
    return [(mean, spread, voice_verdict.train(z, label[~valid], args.hidden, args.seed + m, args.epochs, args.batch))
            for m in range(args.members)]


def head_commit():
    """The short name of the commit the scripts are at."""
    return subprocess.run(["git", "-C", HERE, "rev-parse", "--short", "HEAD"], capture_output=True,
                          text=True).stdout.strip()
