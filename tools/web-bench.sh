#!/usr/bin/env bash
# Speed and memory of the browser build, printed (not a pass/fail test):
#  - game logic and physics of a race frame in WebAssembly: the game under node, no rendering, ten
#    autoplayed races alone and against opponents, against the same runs of the desktop binary;
#  - WebAssembly memory after ten races (it starts at 64 MB and grows only if the game needs more);
#  - page load to the main scene in headless Chromium: printed by tools/web-test.sh;
#  - with --browser, also the page's memory over ten autoplayed races in Chromium (about 4 minutes:
#    the races run in real time).
# Needs tools/web-build.sh --tests, the desktop build in build/ and, for --browser, tools/web-test.sh
# once (it installs the Chromium driver).
set -euo pipefail
cd "$(dirname "$0")/.."
node_game=build-web/cmake/bin/ridgerun_node.js
[ -f "$node_game" ] || tools/web-build.sh --tests
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
run() {  # label, command...
  local label=$1; shift
  rm -rf "$scratch/save"
  local start end frames mem
  start=$(date +%s.%N)
  "$@" --no-render --fixed-dt --autoplay --races 10 --data-dir "$scratch/save" >"$scratch/out.txt" 2>&1
  end=$(date +%s.%N)
  frames=$(sed -n 's/.*Quit after \([0-9]*\) frames.*/\1/p' "$scratch/out.txt" | tail -1)
  mem=$(sed -n 's/.*WebAssembly memory: \([0-9]*\) MB.*/\1 MB/p' "$scratch/out.txt" | tail -1)
  awk -v l="$label" -v s="$start" -v e="$end" -v f="$frames" -v m="${mem:--}" \
    'BEGIN { printf "  %-34s %6d frames  %6.3f ms a frame  memory %s\n", l, f, (e - s) * 1000 / f, m }'
}
echo "Ten autoplayed races, game logic and physics only (the first frames include loading):"
run "wasm under node, alone" node --no-experimental-fetch "$node_game" --remote FakeMulti=0
run "wasm under node, three opponents" node --no-experimental-fetch "$node_game"
if [ -x build/bin/ridgerun ]; then
  run "desktop, alone" build/bin/ridgerun --remote FakeMulti=0
  run "desktop, three opponents" build/bin/ridgerun
fi
if [ "${1:-}" = --browser ]; then
  echo "Ten autoplayed races in headless Chromium:"
  driver=$(ls -d "${RIDGE_WEB_CACHE:-$HOME/.cache/ridgerun-web}"/driver-* | head -1)
  NODE_PATH="$driver/node_modules" node web/bench-page.cjs build-web 10
fi
