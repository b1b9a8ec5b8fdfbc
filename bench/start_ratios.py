#!/usr/bin/env python3
"""Start-up ratios, each measured pair by pair in one run (the machine is shared, so only
figures taken side by side mean anything):

  headless / --help   the headless program's whole run to the Welcome screen and out
                      (offline, `advance 0.1`, `quit`) against `tarquell-headless --help`
                      (the same binary loaded and relocated, nothing done);
  window / headless   the desktop program under a virtual display, from exec to its first
                      drawn frame, against the headless start above.

Figures are processor time (user + system, every thread): wall time on a loaded machine
mostly measures the other work. The window's figure is read by the program itself at its
first frame (`firstFrameCpuMs` of the synthetic input's `stats`), so the frames after it
and the exit do not count; its wall time from exec is printed beside it.

  bench/start_ratios.py BUILD_DIR [PAIRS] [--peer OTHER_BUILD_DIR]

With --peer, the other build's programs run in the same pairs (A B A B ...), and the
ratios of each figure against the peer's are printed too. Needs Xvfb for the window
figures (skipped without it, or with --no-window).
"""
import json
import os
import resource
import shutil
import statistics
import subprocess
import sys
import tempfile
import time


def run(cmd, env, stdin=None):
    """Runs cmd; returns (cpu_ms, wall_ms) of the child, from wait4's usage."""
    start = time.perf_counter()
    with subprocess.Popen(cmd, env=env, stdin=subprocess.PIPE if stdin else subprocess.DEVNULL,
                          stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL) as p:
        if stdin:
            p.stdin.write(stdin)
            p.stdin.close()
        _, status, usage = os.wait4(p.pid, 0)
        p.returncode = os.waitstatus_to_exitcode(status)
    wall = (time.perf_counter() - start) * 1e3
    if p.returncode != 0:
        raise SystemExit(f"{cmd[0]} ended with {p.returncode}")
    return (usage.ru_utime + usage.ru_stime) * 1e3, wall


class Build:
    def __init__(self, folder, work, display):
        self.headless = os.path.join(folder, "tarquell-headless")
        self.window = os.path.join(folder, "tarquell")
        self.work = work
        self.display = display
        for b in (self.headless, self.window):
            if not os.access(b, os.X_OK):
                raise SystemExit(f"missing {b} (a release build)")

    def fresh_data(self):
        data = os.path.join(self.work, "data")
        shutil.rmtree(data, ignore_errors=True)
        os.mkdir(data)
        return data

    def help(self):
        return run([self.headless, "--help"], dict(os.environ))[0]

    def start(self):
        env = dict(os.environ, TARQUELL_OFFLINE="1")
        script = b'{"cmd":"advance","seconds":0.1}\n{"cmd":"quit"}\n'
        return run([self.headless, "--drive", "--data-dir", self.fresh_data()], env, script)[0]

    def window_first_frame(self):
        stats = os.path.join(self.work, "stats.json")
        script = os.path.join(self.work, "script")
        with open(script, "w") as f:
            f.write(f"frames 1\nstats {stats}\nquit\n")
        if os.path.exists(stats):
            os.remove(stats)
        env = dict(os.environ, DISPLAY=self.display, SDL_AUDIODRIVER="dummy", TARQUELL_OFFLINE="1",
                   TARQUELL_SYNTHETIC_INPUT=script)
        exec_us = time.time_ns() // 1000
        run([self.window, "--data-dir", self.fresh_data()], env)
        with open(stats) as f:
            s = json.load(f)
        return s["firstFrameCpuMs"], (s["firstFrameUnixUs"] - exec_us) / 1e3


def median(v):
    return statistics.median(v) if v else float("nan")


def main():
    args = sys.argv[1:]
    window = "--no-window" not in args
    args = [a for a in args if a != "--no-window"]
    peer = None
    if "--peer" in args:
        i = args.index("--peer")
        peer = args[i + 1]
        del args[i:i + 2]
    if not args:
        raise SystemExit(__doc__)
    pairs = int(args[1]) if len(args) > 1 else 20
    work = tempfile.mkdtemp(prefix="start_ratios_")
    xvfb = None
    display = os.environ.get("DISPLAY", "")
    if window and not display:
        if not shutil.which("Xvfb"):
            print("no Xvfb: window figures skipped", file=sys.stderr)
            window = False
        else:
            display = f":{200 + os.getpid() % 500}"
            xvfb = subprocess.Popen(["Xvfb", display, "-screen", "0", "600x1000x24", "-nolisten", "tcp"],
                                    stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            time.sleep(1)
    try:
        builds = [Build(args[0], work, display)] + ([Build(peer, work, display)] if peer else [])
        for b in builds:  # file cache
            b.help(), b.start()
            if window:
                b.window_first_frame()
        rows = {k: [[] for _ in builds] for k in ("help", "start", "frame", "frame_wall")}
        for i in range(pairs):
            order = list(range(len(builds)))
            if i % 2:
                order.reverse()
            for j in order:
                b = builds[j]
                rows["help"][j].append(b.help())
                rows["start"][j].append(b.start())
                if window:
                    cpu, wall = b.window_first_frame()
                    rows["frame"][j].append(cpu)
                    rows["frame_wall"][j].append(wall)
        names = ["build"] + (["peer"] if peer else [])
        for j, name in enumerate(names):
            h, s = rows["help"][j], rows["start"][j]
            print(f"{name}: --help {median(h):.1f} ms cpu, headless start {median(s):.1f} ms cpu, "
                  f"start/--help {median([a / b for a, b in zip(s, h)]):.2f} (median of {pairs} pairs)")
            if window:
                f, w = rows["frame"][j], rows["frame_wall"][j]
                print(f"{name}: window exec to first frame {median(f):.1f} ms cpu ({median(w):.1f} ms wall), "
                      f"window/headless start {median([a / b for a, b in zip(f, s)]):.2f}")
        if peer:
            for k, label in (("start", "headless start"), ("frame", "window first frame")):
                if rows[k][0]:
                    print(f"{label} build/peer {median([a / b for a, b in zip(rows[k][0], rows[k][1])]):.2f}")
    finally:
        if xvfb:
            xvfb.terminate()
            xvfb.wait()
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
