#!/usr/bin/env bash
# Builds the browser version (WebAssembly + WebGL 2) into build-web/:
#   ridgerun.html, ridgerun.js, ridgerun.wasm, ridgerun.data (the packed data/).
# Installs what is missing (Debian's emscripten and chromium), builds SDL2, Box2D, FreeType, SDL2_ttf
# and SDL2_mixer from their Debian source packages once into a cache keyed by their inputs
# (RIDGE_WEB_CACHE, default ~/.cache/ridgerun-web), then builds the game and the wasm tests.
#   tools/web-build.sh            the page
#   tools/web-build.sh --tests    the page and the wasm test executables
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
jobs=${RIDGE_WEB_JOBS:-$(nproc 2>/dev/null || echo 2)}
[ "$jobs" -gt 6 ] && jobs=6
with_tests=0
for a in "$@"; do
  case "$a" in
    --tests) with_tests=1 ;;
    *) echo "web-build.sh: unknown argument $a (use --tests)" >&2; exit 2 ;;
  esac
done

sudo_cmd=""
[ "$(id -u)" -ne 0 ] && sudo_cmd="sudo"
# ---- Packages -----------------------------------------------------------------------------------------
pkgs=(emscripten chromium dpkg-dev vorbis-tools python3-fonttools cmake ninja-build ccache gzip)
command -v node >/dev/null || pkgs+=(nodejs)  # any node 18 or later will do
missing=()
for p in "${pkgs[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  $sudo_cmd apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo_cmd apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# ---- Emscripten environment -----------------------------------------------------------------------------
cache=${RIDGE_WEB_CACHE:-$HOME/.cache/ridgerun-web}
mkdir -p "$cache"
export NODE_PATH=/usr/share/nodejs       # emcc's own JS tools use Debian's node modules
emver=$(dpkg-query -W -f='${Version}' emscripten)
# Debian freezes emcc's system-library cache, and wasm exceptions need a variant it does not hold:
# work on a writable copy ("0" still counts as frozen, the empty string does not).
export EM_CACHE="$cache/emcache-$emver"
export EM_FROZEN_CACHE=""
if [ ! -f "$EM_CACHE/.copied" ]; then
  echo "Copying emscripten's library cache to $EM_CACHE"
  rm -rf "$EM_CACHE"
  cp -a /usr/share/emscripten/cache "$EM_CACHE"
  rm -f "$EM_CACHE/cache.lock"
  touch "$EM_CACHE/.copied"
fi
export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$root}

# ---- Dependencies from Debian sources ---------------------------------------------------------------------
# The cache key covers everything that shapes the result: emscripten, the source versions, the flags below.
dep_pkgs=(libsdl2 box2d freetype libsdl2-ttf libsdl2-mixer)
dep_flags="-O2 -fwasm-exceptions"
dep_versions=""
have_src=1
for p in "${dep_pkgs[@]}"; do
  v=$(apt-cache showsrc "$p" 2>/dev/null | awk '/^Version:/{print $2; exit}')
  [ -z "$v" ] && have_src=0
  dep_versions+="$p=$v;"
done
if [ "$have_src" = 0 ] && [ ! -d "$cache/deps" ]; then
  # apt-get source needs a deb-src entry for the machine's own mirror.
  src_list=/etc/apt/sources.list.d/ridgerun-deb-src.sources
  if [ ! -f "$src_list" ]; then
    echo "Adding a deb-src entry ($src_list)"
    mirror=$(awk '/^URIs:/{print $2; exit}' /etc/apt/sources.list.d/debian.sources 2>/dev/null || true)
    mirror=${mirror:-http://deb.debian.org/debian}
    printf 'Types: deb-src\nURIs: %s\nSuites: bookworm bookworm-updates\nComponents: main\nSigned-By: /usr/share/keyrings/debian-archive-keyring.gpg\n' \
      "$mirror" | $sudo_cmd tee "$src_list" >/dev/null
  fi
  $sudo_cmd apt-get update -qq
  dep_versions=""
  for p in "${dep_pkgs[@]}"; do
    dep_versions+="$p=$(apt-cache showsrc "$p" | awk '/^Version:/{print $2; exit}');"
  done
fi
deps_script_hash=$(sed -n '/^build_deps()/,/^}/p' "$0" | sha256sum | cut -c1-16)
dep_key=$(printf '%s|%s|%s|%s' "$emver" "$dep_versions" "$dep_flags" "$deps_script_hash" | sha256sum | cut -c1-16)
deps="$cache/deps-$dep_key"

build_deps() {
  # Runs a step with its output in work/NAME.log; on failure shows the end of that log.
  logged() {
    local name=$1; shift
    "$@" >>"$work/$name.log" 2>&1 || { echo "web-build.sh: $name failed; the end of $work/$name.log:" >&2
      tail -30 "$work/$name.log" >&2; exit 1; }
  }
  local work="$cache/work-$dep_key" prefix="$deps.tmp"
  rm -rf "$work" "$prefix"
  mkdir -p "$work" "$prefix"
  (cd "$work" && apt-get source -qq "${dep_pkgs[@]}" >/dev/null 2>&1) || {
    echo "web-build.sh: apt-get source ${dep_pkgs[*]} failed" >&2; exit 1; }
  local cm=(emcmake cmake -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix"
            -DCMAKE_PREFIX_PATH="$prefix" -DCMAKE_FIND_ROOT_PATH="$prefix" -DBUILD_SHARED_LIBS=OFF
            -DCMAKE_C_FLAGS="$dep_flags" -DCMAKE_CXX_FLAGS="$dep_flags" -Wno-dev)
  local t
  t=$SECONDS
  logged sdl2 "${cm[@]}" -S "$work"/libsdl2-[0-9]*/ -B "$work/b-sdl2" -DSDL_SHARED=OFF -DSDL_STATIC=ON -DSDL_TEST=OFF \
    -DSDL_THREADS=OFF -DSDL_PTHREADS=OFF -DSDL2_DISABLE_SDL2MAIN=ON
  logged sdl2 cmake --build "$work/b-sdl2" -j"$jobs"
  logged sdl2 cmake --install "$work/b-sdl2"
  echo "  SDL2 $((SECONDS - t)) s"; t=$SECONDS
  logged box2d "${cm[@]}" -S "$work"/box2d-[0-9]*/ -B "$work/b-box2d" -DBOX2D_BUILD_UNIT_TESTS=OFF -DBOX2D_BUILD_TESTBED=OFF \
    -DBOX2D_BUILD_DOCS=OFF
  logged box2d cmake --build "$work/b-box2d" -j"$jobs"
  logged box2d cmake --install "$work/b-box2d"
  echo "  Box2D $((SECONDS - t)) s"; t=$SECONDS
  logged freetype "${cm[@]}" -S "$work"/freetype-[0-9]*/ -B "$work/b-freetype" -DFT_DISABLE_ZLIB=ON -DFT_DISABLE_BZIP2=ON \
    -DFT_DISABLE_PNG=ON -DFT_DISABLE_HARFBUZZ=ON -DFT_DISABLE_BROTLI=ON
  logged freetype cmake --build "$work/b-freetype" -j"$jobs"
  logged freetype cmake --install "$work/b-freetype"
  echo "  FreeType $((SECONDS - t)) s"; t=$SECONDS
  logged ttf "${cm[@]}" -S "$work"/libsdl2-ttf-[0-9]*/ -B "$work/b-ttf" -DSDL2_DIR="$prefix/lib/cmake/SDL2" \
    -DSDL2TTF_HARFBUZZ=OFF -DSDL2TTF_VENDORED=OFF -DSDL2TTF_SAMPLES=OFF
  logged ttf cmake --build "$work/b-ttf" -j"$jobs"
  logged ttf cmake --install "$work/b-ttf"
  echo "  SDL2_ttf $((SECONDS - t)) s"; t=$SECONDS
  # WAV and OGG (through the bundled stb_vorbis) are all the game plays.
  logged mixer "${cm[@]}" -S "$work"/libsdl2-mixer-[0-9]*/ -B "$work/b-mixer" -DSDL2_DIR="$prefix/lib/cmake/SDL2" \
    -DSDL2MIXER_VENDORED=OFF -DSDL2MIXER_SAMPLES=OFF -DSDL2MIXER_VORBIS=STB -DSDL2MIXER_FLAC=OFF \
    -DSDL2MIXER_MOD=OFF -DSDL2MIXER_MP3=OFF -DSDL2MIXER_MIDI=OFF -DSDL2MIXER_OPUS=OFF \
    -DSDL2MIXER_CMD=OFF
  logged mixer cmake --build "$work/b-mixer" -j"$jobs"
  logged mixer cmake --install "$work/b-mixer"
  echo "  SDL2_mixer $((SECONDS - t)) s"
  mv "$prefix" "$deps"
  rm -rf "$work"
}

if [ ! -d "$deps" ]; then
  echo "Building the web dependencies into $deps (once; about 4 minutes)"
  t0=$SECONDS
  build_deps
  echo "Dependencies built in $((SECONDS - t0)) s"
fi

# GoogleTest for the wasm tests, from the host's Debian sources (/usr/src/googletest), its own cache entry.
gtest_deps=""
if [ "$with_tests" = 1 ]; then
  gtest_ver=$(dpkg-query -W -f='${Version}' googletest)
  gtest_key=$(printf '%s|%s|%s' "$emver" "$gtest_ver" "$dep_flags" | sha256sum | cut -c1-16)
  gtest_deps="$cache/gtest-$gtest_key"
  if [ ! -d "$gtest_deps" ]; then
    echo "Building GoogleTest for WebAssembly into $gtest_deps (once)"
    t0=$SECONDS
    rm -rf "$gtest_deps.tmp" "$cache/work-gtest"
    emcmake cmake -S /usr/src/googletest -B "$cache/work-gtest" -G Ninja -DCMAKE_BUILD_TYPE=Release \
      -DCMAKE_INSTALL_PREFIX="$gtest_deps.tmp" -DCMAKE_C_FLAGS="$dep_flags" -DCMAKE_CXX_FLAGS="$dep_flags" \
      -Dgtest_disable_pthreads=ON >"$cache/gtest.log" 2>&1 &&
      cmake --build "$cache/work-gtest" -j"$jobs" >>"$cache/gtest.log" 2>&1 &&
      cmake --install "$cache/work-gtest" >>"$cache/gtest.log" 2>&1 || {
        tail -30 "$cache/gtest.log" >&2; exit 1; }
    mv "$gtest_deps.tmp" "$gtest_deps"
    rm -rf "$cache/work-gtest"
    echo "GoogleTest built in $((SECONDS - t0)) s"
  fi
fi

# ---- The shipped data, made smaller for the download ------------------------------------------------------
out="$root/build-web"
mkdir -p "$out"
t0=$SECONDS
src_dirs=()
for d in core race track ui garage tournament services sandbox app engine; do [ -d "$root/$d" ] && src_dirs+=("$root/$d"); done
/usr/bin/python3 "$root/web/pack_data.py" "$root/data" "$out/data" --cache "$cache/data" --sources "${src_dirs[@]}"
echo "Data prepared in $((SECONDS - t0)) s"

# ---- The game -------------------------------------------------------------------------------------------
t0=$SECONDS
tests_flag=OFF
[ "$with_tests" = 1 ] && tests_flag=ON
# Built for size: the page's download stays under its limit; the game logic of a race frame still
# runs well inside its millisecond (web-bench.sh measures it).
emcmake cmake -S "$root" -B "$out/cmake" -G Ninja -DCMAKE_BUILD_TYPE=MinSizeRel -DRIDGE_WEB_DEPS="$deps" -DRIDGE_WEB_GTEST="$gtest_deps" \
  -DRIDGE_WEB_DATA="$out/data" -DRIDGE_BUILD_TESTS=$tests_flag -DRIDGE_BUILD_BENCH=OFF >"$out/configure.log" 2>&1 || {
  tail -30 "$out/configure.log" >&2; exit 1; }
targets=(ridgerun)
[ "$with_tests" = 1 ] && targets+=(web_tests ridgerun_node)
cmake --build "$out/cmake" -j"$jobs" --target "${targets[@]}"
cp "$out/cmake/ridgerun.js" "$out/cmake/ridgerun.wasm" "$out/cmake/ridgerun.data" "$out/"
cp "$root/web/index.html" "$root/web/ridgerun-page.js" "$out/"
echo "Game built in $((SECONDS - t0)) s"

# ---- Sizes (limits: .wasm 3 MB, about 1.2 MB gzipped; data 2 MB gzipped) ------------------------------------
size_line() {
  local f=$1 raw gz
  raw=$(stat -c %s "$f")
  gz=$(gzip -9 -c "$f" | wc -c)
  printf '  %-16s %9d bytes  %9d gzipped\n' "$(basename "$f")" "$raw" "$gz"
}
echo "Download sizes:"
for f in index.html ridgerun-page.js ridgerun.js ridgerun.wasm ridgerun.data; do size_line "$out/$f"; done
wasm_raw=$(stat -c %s "$out/ridgerun.wasm")
data_gz=$(gzip -9 -c "$out/ridgerun.data" | wc -c)
status=0
[ "$wasm_raw" -gt $((3 * 1024 * 1024)) ] && { echo "web-build.sh: ridgerun.wasm is over 3 MB" >&2; status=1; }
[ "$data_gz" -gt $((2 * 1024 * 1024)) ] && { echo "web-build.sh: ridgerun.data is over 2 MB gzipped" >&2; status=1; }
# Browsers without WebAssembly tail calls must still run the page: no return_call may slip in.
if command -v wasm-dis >/dev/null && wasm-dis "$out/ridgerun.wasm" | grep -q "return_call"; then
  echo "web-build.sh: ridgerun.wasm uses tail calls (return_call), which not every browser has" >&2
  status=1
fi
echo "Open it: python3 -m http.server -b 127.0.0.1 -d build-web 8080, then http://127.0.0.1:8080/"
exit $status
