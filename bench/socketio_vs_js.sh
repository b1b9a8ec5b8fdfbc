#!/usr/bin/env bash
# Side-by-side: the C++ Socket.IO client and the reference JavaScript client of the same
# generation (socket.io-client 2.x under Node) receive the same bursts from one and the
# same socket.io 2.5 server on loopback, one after the other. Prints both rates (events
# per second, median of the rounds) and their ratio.
#   bench/socketio_vs_js.sh BUILD_DIR [GEN] [COUNT] [ROUNDS]
# BUILD_DIR must hold bench/socketio_bench (a Release build); GEN is 2 (default) or 4.
# Run it on a quiet machine: both clients share the cores with the server.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:?usage: socketio_vs_js.sh BUILD_DIR [GEN] [COUNT] [ROUNDS]}" && pwd)
gen=${2:-2}
count=${3:-20000}
rounds=${4:-5}
bench="$build/bench/socketio_bench"
peers="$root/tests/peers"
[ -x "$bench" ] || { echo "missing $bench (build the socketio_bench target)" >&2; exit 1; }
[ -d "$peers/node_modules/sio2-client" ] || { echo "run scripts/setup.sh first (tests/peers packages)" >&2; exit 1; }

work=$(mktemp -d)
mkfifo "$work/in"
node "$peers/peer.js" --gen "$gen" --quiet <"$work/in" >"$work/out" &
server=$!
exec 3>"$work/in"  # keeps the server's stdin open
cleanup() { exec 3>&-; kill "$server" 2>/dev/null || true; wait "$server" 2>/dev/null || true; rm -rf "$work"; }
trap cleanup EXIT

for _ in $(seq 100); do
  port=$(sed -n 's/.*"listening","port":\([0-9]*\).*/\1/p' "$work/out")
  [ -n "$port" ] && break
  sleep 0.05
done
[ -n "$port" ] || { echo "server did not start" >&2; exit 1; }

js=$(cd "$peers" && node js_burst_client.js "http://127.0.0.1:$port" "$count" "$rounds")
js_rate=$(node -e 'console.log(JSON.parse(process.argv[1]).median.toFixed(0))' "$js")

cpp=$(SOCKETIO_BENCH_URL="ws://127.0.0.1:$port/socket.io/?EIO=3&transport=websocket" \
      SOCKETIO_BENCH_COUNT="$count" \
      "$bench" --benchmark_filter='LoopbackBurst/external' --benchmark_repetitions="$rounds" \
      --benchmark_report_aggregates_only=true --benchmark_format=json 2>/dev/null)
cpp_rate=$(node -e '
  const r = JSON.parse(process.argv[1]).benchmarks.find(b => b.aggregate_name === "median");
  console.log(r.items_per_second.toFixed(0));' "$cpp")

ratio=$(node -e 'console.log((process.argv[1] / process.argv[2]).toFixed(2))' "$cpp_rate" "$js_rate")
echo "server: socket.io $gen (peer.js), bursts of $count events, median of $rounds rounds"
echo "socket.io-client 2.x (Node $(node --version)): $js_rate events/s"
echo "C++ SocketIoClient:                 $cpp_rate events/s"
echo "ratio C++ / JavaScript: $ratio"
