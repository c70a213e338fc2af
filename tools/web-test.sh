#!/usr/bin/env bash
# The browser build's tests: builds the page and the wasm tests (tools/web-build.sh --tests), runs the
# engine, physics, tween, math, config and catalog tests as WebAssembly under node, then plays the page
# in headless Chromium (web/check-page.cjs: load, race by touch, screenshot, save kept over a reload).
# tools/test.sh calls this after the desktop suite; RIDGE_SKIP_WEB=1 skips it.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
if [ "${RIDGE_SKIP_WEB:-0}" = 1 ]; then
  echo "Web tests skipped (RIDGE_SKIP_WEB=1)"
  exit 0
fi
t0=$SECONDS
tools/web-build.sh --tests
echo "Web build: $((SECONDS - t0)) s"

t1=$SECONDS
jobs=$(nproc 2>/dev/null || echo 2)
ctest --test-dir build-web/cmake --output-on-failure -j "$jobs" --timeout 600
echo "Wasm tests under node: $((SECONDS - t1)) s"

# The Chromium driver comes from npm, pinned with integrity hashes (web/driver/package-lock.json), into
# the cache beside the web dependencies; never a browser download.
cache=${RIDGE_WEB_CACHE:-$HOME/.cache/ridgerun-web}
lock_key=$(cat web/driver/package.json web/driver/package-lock.json | sha256sum | cut -c1-16)
driver="$cache/driver-$lock_key"
if [ ! -d "$driver/node_modules/puppeteer-core" ]; then
  rm -rf "$driver.tmp"
  mkdir -p "$driver.tmp"
  cp web/driver/package.json web/driver/package-lock.json "$driver.tmp/"
  (cd "$driver.tmp" && PUPPETEER_SKIP_DOWNLOAD=1 npm ci --no-audit --no-fund --silent --ignore-scripts)
  rm -rf "$driver"
  mv "$driver.tmp" "$driver"
fi
t2=$SECONDS
NODE_PATH="$driver/node_modules" node web/check-page.cjs build-web build-web/check
echo "Chromium check: $((SECONDS - t2)) s (screenshots in build-web/check/)"
echo "Web stage: $((SECONDS - t0)) s"
