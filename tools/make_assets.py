#!/usr/bin/python3
"""Regenerates every picture and sound of the game under assets/.

Run from anywhere: `python3 tools/make_assets.py` (or `tools/make_assets.py`). The output
is deterministic: the same inputs give byte-identical files, so a regeneration shows up in
git only where a generator changed. Options: --only pictures|sounds, --out DIR.
"""
import argparse
import os
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)

try:
    import PIL  # noqa: F401
except ImportError:
    # A Python of its own (pyenv, venv) may lack Debian's python3-pil; the system one has it.
    if os.path.exists("/usr/bin/python3") and os.path.realpath(sys.executable) != os.path.realpath("/usr/bin/python3"):
        os.execv("/usr/bin/python3", ["/usr/bin/python3", os.path.abspath(__file__)] + sys.argv[1:])
    sys.exit("make_assets: Pillow is missing; install the Debian package python3-pil")

sys.dont_write_bytecode = True  # keep tools/ free of __pycache__ folders
sys.path.insert(0, HERE)
from assetgen import pictures, screens, sounds  # noqa: E402


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--only", choices=("pictures", "sounds"))
    ap.add_argument("--out", default=os.path.join(ROOT, "assets"),
                    help="assets folder to write (default: the repository's assets/)")
    args = ap.parse_args()
    started = time.time()
    if args.only in (None, "pictures"):
        n = pictures.build(os.path.join(args.out, "pictures"), os.path.join(ROOT, "assets", "GameLibrary.json"))
        n += screens.build(os.path.join(args.out, "pictures"))
        print(f"pictures: {n} files")
    if args.only in (None, "sounds"):
        n = sounds.build(os.path.join(args.out, "sounds"))
        print(f"sounds: {n} files")
    print(f"done in {time.time() - started:.1f} s")


if __name__ == "__main__":
    main()
