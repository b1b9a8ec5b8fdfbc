"""Synthesises the game's sound clips with sox.

sox is always run with -R: it then seeds its noise generators and the Ogg stream serial
number the same way every time, which is what makes the clips byte-for-byte repeatable.
"""
import os
import shutil
import subprocess
import tempfile

RATE = "22050"
QUALITY = "3"  # Vorbis quality: plenty for synthesised tones, and keeps the files small

CLIPS = [
    ("background.ogg", "menu music: a gentle 24 s harp-and-bass tune in C major that loops seamlessly"),
    ("gameOver.ogg", "end-of-match jingle: rising arpeggio onto a held chord (about 2.4 s)"),
    ("buttonClick.ogg", "short soft click for every button (60 ms)"),
    ("distributeCard.ogg", "card swish for each card dealt, drawn, played or collected (0.2 s)"),
    ("timer.ogg", "turn warning: tick-tock lasting exactly 1 s, played looping"),
    ("cardPlay.ogg", "card laid on the table: a soft snap (0.15 s)"),
    ("win.ogg", "bright fanfare for a won match (about 1.9 s)"),
]


def _sox(*args):
    cmd = ["sox", "-R", "-V1"] + [str(a) for a in args]
    subprocess.run(cmd, check=True)


def _enc(path):
    """Output options for an Ogg Vorbis file."""
    return ["-C", QUALITY, "--comment", "", path]


class Tune:
    """Note lists rendered to one wav per track; identical notes are rendered once."""

    def __init__(self, tmp, beat):
        self.tmp, self.beat = tmp, beat
        self.cache = {}

    def note(self, name, beats, synth="pluck", gain=-6, tail=0.04):
        key = (name, beats, synth, gain)
        if key not in self.cache:
            path = os.path.join(self.tmp, f"n{len(self.cache)}.wav")
            dur = beats * self.beat
            if name is None:
                _sox("-n", "-r", RATE, "-c", "1", path, "trim", "0", f"{dur:.4f}")
            else:
                _sox("-n", "-r", RATE, "-c", "1", path, "synth", f"{dur:.4f}", synth, name,
                     "fade", "q", "0.005", f"{dur:.4f}", f"{min(tail, dur / 2):.4f}", "gain", gain)
            self.cache[key] = path
        return self.cache[key]

    def track(self, name, notes):
        """notes: (note name or None, beats, synth, gain); played one after the other."""
        files = [self.note(n, b, s, g) for n, b, s, g in notes]
        out = os.path.join(self.tmp, f"{name}.wav")
        _sox(*files, out)
        return out


CHORDS = {
    "C": ("C3", ["C4", "E4", "G4", "C5"]),
    "Am": ("A2", ["A3", "C4", "E4", "A4"]),
    "F": ("F2", ["F3", "A3", "C4", "F4"]),
    "G": ("G2", ["G3", "B3", "D4", "G4"]),
    "Em": ("E2", ["E3", "G3", "B3", "E4"]),
}

PROGRESSION = ["C", "Am", "F", "G", "C", "Em", "F", "G", "F", "G"]

# Melody, bar by bar (note, beats); four beats a bar, None is a rest.
MELODY = [
    [("E5", 1), ("G5", 1), ("A5", 1), ("G5", 1)],
    [("E5", 2), ("C5", 1), ("D5", 1)],
    [("C5", 1), ("A4", 1), ("C5", 1), ("F5", 1)],
    [("D5", 3), (None, 1)],
    [("E5", 1), ("G5", 1), ("C6", 1), ("G5", 1)],
    [("B5", 2), ("G5", 1), ("E5", 1)],
    [("F5", 1), ("A5", 1), ("G5", 1), ("F5", 1)],
    [("D5", 2), ("B4", 1), ("D5", 1)],
    [("C5", 1.5), ("A4", 0.5), ("C5", 1), ("F5", 1)],
    [("D5", 2), (None, 2)],
]


def background(tmp, out):
    beat = 0.6  # 100 beats a minute; ten bars of four give 24 s
    t = Tune(tmp, beat)
    bass, arp, mel = [], [], []
    for chord in PROGRESSION:
        root, tones = CHORDS[chord]
        bass += [(root, 2, "pluck", -4), (root, 2, "pluck", -6)]
        order = [0, 1, 2, 3, 2, 1, 2, 1]
        arp += [(tones[i], 0.5, "pluck", -13) for i in order]
    for bar in MELODY:
        mel += [(n, b, "pluck", -5) for n, b in bar]
    tracks = [t.track("bass", bass), t.track("arp", arp), t.track("mel", mel)]
    mix = os.path.join(tmp, "mix.wav")
    _sox("-m", "-v", "1", tracks[0], "-v", "1", tracks[1], "-v", "1", tracks[2], mix)
    # Reverb over two copies, keeping the second: the tail of the end of the tune then
    # rings into its own beginning, so the loop point cannot be heard.
    twice = os.path.join(tmp, "twice.wav")
    _sox(mix, mix, twice, "lowpass", "3200", "reverb", "40", "50", "80", "100", "0", "0",
         "gain", "-n", "-4", "trim", f"{len(PROGRESSION) * 4 * beat:.4f}",
         f"{len(PROGRESSION) * 4 * beat:.4f}", "remix", "1")
    _sox(twice, *_enc(out))


def jingle(tmp, out, notes, hold, name):
    """A short figure of (note, seconds) then a held chord, with a little room."""
    t = Tune(tmp, 1.0)
    seq = [(n, d, "pluck", -5) for n, d in notes]
    lead = t.track(name + "_lead", seq)
    total = sum(d for _, d in notes)
    chord = os.path.join(tmp, name + "_chord.wav")
    _sox("-r", "44100", "-c", "4", "-n", "-r", RATE, "-c", "1", chord, "synth", f"{hold:.3f}",
         *sum((["pluck", n] for n in ["C5", "E5", "G5", "C6"]), []),
         "remix", "-", "fade", "q", "0.005", f"{hold:.3f}", f"{hold * 0.6:.3f}", "gain", "-4",
         "pad", f"{total:.3f}")
    mix = os.path.join(tmp, name + "_mix.wav")
    _sox("-m", lead, chord, mix, "reverb", "30", "50", "60", "gain", "-n", "-3", "remix", "1")
    _sox(mix, *_enc(out))


def game_over(tmp, out):
    jingle(tmp, out, [("G4", 0.16), ("C5", 0.16), ("E5", 0.16), ("G5", 0.16)], 1.8, "go")


def win(tmp, out):
    jingle(tmp, out, [("C5", 0.11), ("E5", 0.11), ("G5", 0.11), ("C6", 0.22), ("G5", 0.11)],
           1.3, "win")


def button_click(tmp, out):
    _sox("-n", "-r", RATE, "-c", "1", *_enc(out), "synth", "0.06", "sine", "1500-700",
         "fade", "q", "0.002", "0.06", "0.05", "gain", "-8")


def distribute_card(tmp, out):
    _sox("-n", "-r", RATE, "-c", "1", *_enc(out), "synth", "0.2", "pinknoise",
         "highpass", "900", "lowpass", "6000", "fade", "t", "0.03", "0.2", "0.15", "gain", "-n", "-5")


def card_play(tmp, out):
    noise = os.path.join(tmp, "snap_noise.wav")
    thud = os.path.join(tmp, "snap_thud.wav")
    _sox("-n", "-r", RATE, "-c", "1", noise, "synth", "0.15", "whitenoise", "lowpass", "3000",
         "fade", "q", "0.001", "0.15", "0.13", "gain", "-10")
    _sox("-n", "-r", RATE, "-c", "1", thud, "synth", "0.15", "sine", "220-90",
         "fade", "q", "0.001", "0.15", "0.12", "gain", "-6")
    _sox("-m", noise, thud, *_enc(out), "gain", "-n", "-3")


def timer(tmp, out):
    tick = os.path.join(tmp, "tick.wav")
    tock = os.path.join(tmp, "tock.wav")
    _sox("-n", "-r", RATE, "-c", "1", tick, "synth", "0.5", "sine", "2000",
         "fade", "q", "0.001", "0.5", "0.46", "gain", "-4")
    _sox("-n", "-r", RATE, "-c", "1", tock, "synth", "0.5", "sine", "1400",
         "fade", "q", "0.001", "0.5", "0.47", "gain", "-9")
    # Exactly one second, so the looping channel keeps a steady beat.
    _sox(tick, tock, *_enc(out), "trim", "0", "1.0")


BUILDERS = {
    "background.ogg": background,
    "gameOver.ogg": game_over,
    "buttonClick.ogg": button_click,
    "distributeCard.ogg": distribute_card,
    "timer.ogg": timer,
    "cardPlay.ogg": card_play,
    "win.ogg": win,
}


def build(out_dir):
    if shutil.which("sox") is None:
        raise SystemExit("make_assets: sox is missing; install the Debian package sox")
    os.makedirs(out_dir, exist_ok=True)
    for name in os.listdir(out_dir):
        if name.endswith(".ogg") and name not in BUILDERS:
            # A clip that is no longer generated would otherwise linger in the build.
            os.remove(os.path.join(out_dir, name))
    with tempfile.TemporaryDirectory(prefix="tq-sounds-") as tmp:
        for name, _ in CLIPS:
            sub = os.path.join(tmp, name.split(".")[0])
            os.makedirs(sub)
            BUILDERS[name](sub, os.path.join(out_dir, name))
    return len(CLIPS)
