# Shared by build.sh, test.sh and the suites: paths, package checks, CMake.
GS_ROOT=${GS_ROOT:-$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)}
GS_OUT=${GS_OUT:-$GS_ROOT/out}
GS_JOBS=${GS_JOBS:-$(nproc)}
export GS_ROOT GS_OUT GS_JOBS

gs_packages() { grep -v -E '^\s*(#|$)' "$GS_ROOT/scripts/packages.txt"; }

gs_missing_packages() {
  local p missing=() provided
  # Also what installed packages provide (npm comes inside some nodejs builds).
  provided=$(dpkg-query -W -f='${Status}\t${Provides}\n' 2>/dev/null | sed -n 's/^install ok installed\t//p' |
    tr ',' '\n' | sed 's/^ *//; s/ .*//')
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" ||
      grep -qx -- "$p" <<<"$provided" || missing+=("$p")
  done
  echo "${missing[@]}"
}

# Installs what this machine lacks when run as root; otherwise prints the one
# apt-get line that would.  Returns non-zero if something is still missing.
gs_install_packages() {
  local missing
  missing=$(gs_missing_packages $(gs_packages))
  [ -z "$missing" ] && return 0
  if [ "$(id -u)" = 0 ]; then
    echo "installing: $missing"
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -qq && apt-get install -y -qq --no-install-recommends $missing >/dev/null || {
      echo "apt-get failed for: $missing" >&2
      return 1
    }
    return 0
  fi
  echo "missing Debian packages; install them with:"
  echo "  sudo apt-get install -y $missing"
  return 1
}

# gs_need_packages pkg...: for a suite; exits 77 (skipped) naming what is missing.
gs_need_packages() {
  local missing
  missing=$(gs_missing_packages "$@")
  if [ -n "$missing" ]; then
    echo "skipped: needs $missing (sudo apt-get install -y $missing)"
    exit 77
  fi
}

# gs_configure_preset SOURCE_DIR NAME [cmake args...]: the build tree
# $GS_OUT/NAME configured from the preset NAME of SOURCE_DIR's
# CMakePresets.json (the tree that `cmake --preset NAME` makes in out/), with
# what only the caller knows (a path under $GS_OUT) added as cmake args.
# The presets ask for Ninja; where it is not installed, CMake's default
# generator.
gs_configure_preset() {
  local source=$1 name=$2 generator=()
  shift 2
  command -v ninja >/dev/null || generator=(-G "Unix Makefiles")
  mkdir -p "$GS_OUT"
  cmake -S "$source" --preset "$name" -B "$GS_OUT/$name" "${generator[@]}" "$@" >"$GS_OUT/$name.configure.log" 2>&1 || {
    cat "$GS_OUT/$name.configure.log"
    return 1
  }
}

# gs_configure NAME [cmake args...]: the project's build tree $GS_OUT/NAME
# from its preset NAME (CMakePresets.json at the root).
gs_configure() { gs_configure_preset "$GS_ROOT" "$@"; }

gs_build() { cmake --build "$GS_OUT/$1" -j "$GS_JOBS" "${@:2}"; }

gs_ctest() { ctest --test-dir "$GS_OUT/$1" -j "$GS_JOBS" --output-on-failure "${@:2}"; }

# Waits until fewer than GS_JOBS background jobs of this shell are running.
gs_wait_for_slot() {
  while [ "$(jobs -rp | wc -l)" -ge "$GS_JOBS" ]; do sleep 1; done
}

# gs_wine_prefix DIR: makes the wine prefix DIR, if it is not made yet,
# without wine's start-up chatter ("created the configuration directory",
# "failed to open ... rundll32.exe"), which a fresh prefix prints even when
# all is well; if making it fails, what wine said is shown.  No .NET or HTML
# engine, as in the builds' emulator line, so that nothing offers to install.
gs_wine_prefix() {
  local prefix=$1 server=/usr/lib/wine/wineserver64 log status=0
  [ -x "$server" ] || server=/usr/lib/wine/wineserver
  [ -f "$prefix/system.reg" ] && return 0
  echo "making the wine prefix $prefix"
  log=$(mktemp) || return 1
  { mkdir -p "$(dirname "$prefix")" &&
    WINEPREFIX=$prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" /usr/lib/wine/wine64 wineboot --init &&
    WINEPREFIX=$prefix "$server" -w && [ -f "$prefix/system.reg" ]; } </dev/null >"$log" 2>&1 || status=1
  if [ $status != 0 ]; then
    echo "could not make the wine prefix $prefix:" >&2
    cat "$log" >&2
  fi
  rm -f "$log"
  return $status
}

# gs_wine_session: a quiet wine prefix of our own ($GS_OUT/wineprefix, made
# before anything runs in it) and one server with wine's own services for
# the caller's run, started here with no pipe of ours (services started by a
# test program would hold its output pipe open after it ends), stopped when
# the caller exits.  Sets gs_wine to the loader.
gs_wine_session() {
  export WINEPREFIX="$GS_OUT/wineprefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
  gs_wine=/usr/lib/wine/wine64
  gs_wineserver=/usr/lib/wine/wineserver64
  [ -x "$gs_wineserver" ] || gs_wineserver=/usr/lib/wine/wineserver
  gs_wine_prefix "$WINEPREFIX" || return 1
  "$gs_wineserver" -p
  trap '"$gs_wineserver" -k 2>/dev/null' EXIT
  "$gs_wine" wineboot </dev/null >/dev/null 2>&1
}
