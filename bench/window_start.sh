#!/usr/bin/env bash
# Windowed start-up as a player sees it: from exec to the first drawn frame of the desktop
# program under a virtual display, on this machine's sound setup ("system": whatever SDL
# finds, here no sound device) against the same start with SDL's dummy audio driver. The
# two alternate run by run; each run has a fresh data folder.
#   bench/window_start.sh BUILD_DIR [RUNS]
# Prints both medians (ms from exec, and ms from the program's own start), and the
# ratio system/dummy of the exec figures, pair by pair and as the median of the pairs.
# Needs xvfb-run (the xvfb package) when DISPLAY is not set.
set -euo pipefail
build=$(cd "${1:?usage: window_start.sh BUILD_DIR [RUNS]}" && pwd)
runs=${2:-15}
bin="$build/tarquell"
[ -x "$bin" ] || { echo "missing $bin (a Release build of the desktop program)" >&2; exit 1; }

if [ -z "${DISPLAY:-}" ]; then
  command -v xvfb-run >/dev/null || { echo "needs xvfb-run or a DISPLAY" >&2; exit 1; }
  exec xvfb-run -a -s "-screen 0 600x1000x24 -nolisten tcp" bash "$0" "$@"
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
printf 'frames 1\nstats %s/stats.json\nquit\n' "$work" >"$work/script"

# One start: prints "exec_ms own_ms".
start() {  # AUDIO_DRIVER (empty: the system's)
  rm -rf "$work/data" "$work/stats.json"
  mkdir "$work/data"
  (
    if [ -n "$1" ]; then export SDL_AUDIODRIVER="$1"; else unset SDL_AUDIODRIVER; fi
    export TARQUELL_SYNTHETIC_INPUT="$work/script"
    echo "$EPOCHREALTIME" >"$work/exec"
    exec "$bin" --data-dir "$work/data" >/dev/null 2>&1
  )
  node -e '
    const fs = require("fs");
    const s = JSON.parse(fs.readFileSync(process.argv[1], "utf8"));
    const exec = Number(fs.readFileSync(process.argv[2], "utf8").trim()) * 1e6;
    console.log(((s.firstFrameUnixUs - exec) / 1000).toFixed(1), s.firstFrameMs.toFixed(1));
  ' "$work/stats.json" "$work/exec"
}

start "" >/dev/null  # warm the file cache
echo "run  system_exec_ms  dummy_exec_ms  ratio"
: >"$work/results"
for run in $(seq "$runs"); do
  if [ $((run % 2)) -eq 1 ]; then
    sys=$(start ""); dum=$(start dummy)
  else
    dum=$(start dummy); sys=$(start "")
  fi
  read -r sys_exec sys_own <<<"$sys"
  read -r dum_exec dum_own <<<"$dum"
  ratio=$(node -e 'console.log((process.argv[1] / process.argv[2]).toFixed(2))' "$sys_exec" "$dum_exec")
  printf '%3d  %14s  %13s  %5s\n' "$run" "$sys_exec" "$dum_exec" "$ratio"
  echo "$sys_exec $sys_own $dum_exec $dum_own $ratio" >>"$work/results"
done
node -e '
  const rows = require("fs").readFileSync(process.argv[1], "utf8").trim().split("\n").map(l => l.split(" ").map(Number));
  const median = a => { const s = [...a].sort((x, y) => x - y); return s[Math.floor(s.length / 2)]; };
  const col = i => rows.map(r => r[i]);
  console.log(`first frame, system audio: ${median(col(0)).toFixed(1)} ms from exec (${median(col(1)).toFixed(1)} ms from the program start)`);
  console.log(`first frame, dummy audio:  ${median(col(2)).toFixed(1)} ms from exec (${median(col(3)).toFixed(1)} ms from the program start)`);
  console.log(`ratio system/dummy: median of pairs ${median(col(4)).toFixed(2)} (min ${Math.min(...col(4)).toFixed(2)}, max ${Math.max(...col(4)).toFixed(2)})`);
' "$work/results"
