#!/usr/bin/env bash
# Sets up the machine, builds, starts the stand-in backend on loopback (with house bots,
# so one person can play online alone) and then the game; the backend stops when the game
# exits. Extra arguments go to the game (for example --practice or --window 720x1280).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
bash scripts/build.sh release

server_pid=""
cleanup() { [ -n "$server_pid" ] && kill "$server_pid" 2>/dev/null || true; }
trap cleanup EXIT INT TERM
if [ -f server/package.json ]; then
  mkdir -p server/data
  (cd server && TARQUELL_HOUSE_BOTS=1 HOST=127.0.0.1 PORT="${TARQUELL_PORT:-3000}" exec node src/index.js) \
    > server/data/server.log 2>&1 &
  server_pid=$!
  for _ in $(seq 1 50); do
    curl -fsS -o /dev/null "http://127.0.0.1:${TARQUELL_PORT:-3000}/api/v1/user/get-version" 2>/dev/null && break
    sleep 0.1
  done
fi
# The game talks to the backend started above, whatever port it was given.
build/release/tarquell --backend "http://127.0.0.1:${TARQUELL_PORT:-3000}/" "$@"
