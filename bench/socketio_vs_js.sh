#!/usr/bin/env bash
# Side-by-side: the C++ Socket.IO client and the reference JavaScript client of the same
# generation (socket.io-client 2.x under Node) receive bursts of the same event, to a
# handler that reads the body, from two servers on loopback:
#   - "peer":   a socket.io 2.5 server (tests/peers/peer.js), which encodes every event
#               and is itself the bottleneck near 150k events/s;
#   - "resend": bench/resend_server.js, which resends one pre-encoded event frame as fast
#               as the socket takes it, so only the client is measured.
# The clients alternate round by round against both servers in one run; each round's
# ratio is the C++ rate over the JavaScript rate measured next to it.
#   bench/socketio_vs_js.sh BUILD_DIR [ROUNDS]
# Environment: PEER_COUNT (events per burst from the peer, 20000), RESEND_COUNT (from the
# resend server, 200000), GEN (socket.io generation of the peer, 2).
# BUILD_DIR must hold bench/socketio_bench (a Release build). Nothing is pinned: both
# clients and the servers go wherever the kernel puts them.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:?usage: socketio_vs_js.sh BUILD_DIR [ROUNDS]}" && pwd)
rounds=${2:-5}
peer_count=${PEER_COUNT:-20000}
resend_count=${RESEND_COUNT:-200000}
gen=${GEN:-2}
bench="$build/bench/socketio_bench"
peers="$root/tests/peers"
[ -x "$bench" ] || { echo "missing $bench (build the socketio_bench target)" >&2; exit 1; }
[ -d "$peers/node_modules/sio2-client" ] || { echo "run scripts/setup.sh first (tests/peers packages)" >&2; exit 1; }

work=$(mktemp -d)
pids=()
cleanup() {
  exec 3>&- 4>&- 2>/dev/null || true
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; wait "$pid" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT

mkfifo "$work/peer.in" "$work/resend.in"
node "$peers/peer.js" --gen "$gen" --quiet <"$work/peer.in" >"$work/peer.out" &
pids+=($!)
exec 3>"$work/peer.in"  # keeps the server's stdin open
node "$root/bench/resend_server.js" <"$work/resend.in" >"$work/resend.out" &
pids+=($!)
exec 4>"$work/resend.in"

port_of() {
  local port=""
  for _ in $(seq 100); do
    port=$(sed -n 's/.*"listening","port":\([0-9]*\).*/\1/p' "$1")
    [ -n "$port" ] && break
    sleep 0.05
  done
  [ -n "$port" ] || { echo "server did not start ($1)" >&2; exit 1; }
  echo "$port"
}
peer_port=$(port_of "$work/peer.out")
resend_port=$(port_of "$work/resend.out")

# One measurement: events/s of one client against one server (median of 3 bursts).
js_rate() {  # PORT COUNT
  (cd "$peers" && node js_burst_client.js "http://127.0.0.1:$1" "$2" 3) |
    node -e 'let s="";process.stdin.on("data",d=>s+=d).on("end",()=>console.log(JSON.parse(s).median.toFixed(0)))'
}
cpp_rate() {  # PORT COUNT
  SOCKETIO_BENCH_URL="ws://127.0.0.1:$1/socket.io/?EIO=3&transport=websocket" SOCKETIO_BENCH_COUNT="$2" \
    "$bench" --benchmark_filter='LoopbackBurst/external' --benchmark_format=json 2>/dev/null |
    node -e 'let s="";process.stdin.on("data",d=>s+=d).on("end",()=>{
      const b=JSON.parse(s).benchmarks[0]; if(b.error_occurred){console.error(b.error_message);process.exit(1)}
      console.log(b.items_per_second.toFixed(0))})'
}

echo "peer: socket.io $gen (peer.js), bursts of $peer_count; resend: bench/resend_server.js, bursts of $resend_count"
echo "round  server  js_events/s  cpp_events/s  ratio"
: >"$work/results"
for round in $(seq "$rounds"); do
  for server in peer resend; do
    if [ "$server" = peer ]; then port=$peer_port count=$peer_count; else port=$resend_port count=$resend_count; fi
    # Alternate which client goes first, so a drift of the machine's speed favours neither.
    if [ $((round % 2)) -eq 1 ]; then
      js=$(js_rate "$port" "$count"); cpp=$(cpp_rate "$port" "$count")
    else
      cpp=$(cpp_rate "$port" "$count"); js=$(js_rate "$port" "$count")
    fi
    ratio=$(node -e 'console.log((process.argv[1]/process.argv[2]).toFixed(2))' "$cpp" "$js")
    printf '%5d  %-6s  %11s  %12s  %5s\n' "$round" "$server" "$js" "$cpp" "$ratio"
    echo "$server $js $cpp $ratio" >>"$work/results"
  done
done

node -e '
  const lines = require("fs").readFileSync(process.argv[1], "utf8").trim().split("\n").map(l => l.split(" "));
  const median = a => { const s = [...a].sort((x, y) => x - y); return s[Math.floor(s.length / 2)]; };
  for (const server of ["peer", "resend"]) {
    const rows = lines.filter(l => l[0] === server);
    const js = rows.map(r => +r[1]), cpp = rows.map(r => +r[2]), ratio = rows.map(r => +r[3]);
    console.log(`${server}: socket.io-client 2.x ${median(js).toFixed(0)} events/s, C++ ${median(cpp).toFixed(0)} events/s;` +
                ` ratio C++/JS median ${median(ratio).toFixed(2)} (min ${Math.min(...ratio).toFixed(2)}, max ${Math.max(...ratio).toFixed(2)})`);
  }' "$work/results"
