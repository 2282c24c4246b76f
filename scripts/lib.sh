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

# gs_u32 FILE OFFSET, gs_u16 FILE OFFSET: the little-endian number there.
gs_u32() { od -An -tu4 -j"$2" -N4 "$1" | tr -d ' '; }
gs_u16() { od -An -tu2 -j"$2" -N2 "$1" | tr -d ' '; }

# gs_wav_complete FILE: FILE is a whole RIFF WAVE file, as a writer leaves it
# once it has closed it: the RIFF size and the chunks' sizes add up to the
# file's size, and it has a data chunk (whose frames agree with the fact
# chunk's count where there is one).  Says what is wrong otherwise.
gs_wav_complete() {
  local file=$1 size offset id length data="" frames="" block=""
  [ -f "$file" ] || { echo "$file: no such file"; return 1; }
  size=$(stat -c %s "$file")
  [ "$size" -ge 12 ] && [ "$(head -c 4 "$file")" = RIFF ] && [ "$(tail -c +9 "$file" | head -c 4)" = WAVE ] ||
    { echo "$file: not a RIFF WAVE file"; return 1; }
  [ "$(gs_u32 "$file" 4)" = $((size - 8)) ] || { echo "$file: its RIFF size $(gs_u32 "$file" 4) is not its size $size less 8"; return 1; }
  offset=12
  while [ $((offset + 8)) -le "$size" ]; do
    id=$(tail -c +$((offset + 1)) "$file" | head -c 4)
    length=$(gs_u32 "$file" $((offset + 4)))
    case $id in
      data) data=$length ;;
      fact) frames=$(gs_u32 "$file" $((offset + 8))) ;;
      "fmt ") block=$(gs_u16 "$file" $((offset + 20))) ;;
    esac
    offset=$((offset + 8 + length + length % 2))
  done
  [ "$offset" = "$size" ] || { echo "$file: its chunks do not end where the file ends"; return 1; }
  [ -n "$data" ] && [ -n "$block" ] && [ "$block" -gt 0 ] || { echo "$file: no format or no data chunk"; return 1; }
  [ -z "$frames" ] || [ $((frames * block)) = "$data" ] ||
    { echo "$file: its fact chunk states $frames frames, its data chunk holds $((data / block))"; return 1; }
}

# gs_aborted STATUS LOG: the run that ended with STATUS and wrote LOG was
# ended by a signal it raised itself or by the C library's heap checks (an
# abort, a crash), not by a plain failure and not by the timeout's kill.
gs_heap_message='double free or corruption|corrupted (size|double-linked)|(free|malloc|realloc|munmap_chunk|malloc_consolidate)\(\): '
gs_aborted() {
  case $1 in 134 | 135 | 136 | 139) return 0 ;; esac
  grep -q -E "$gs_heap_message" "$2"
}

# How many times an Ardour run that aborts is tried in all.  Ardour 7.3
# aborts about one run in four on this machine, dry sessions as well (6 of
# 24 exports of a session without the plug-in, 8 of 24 with it): four tries
# failed together in about one suite run in ten, eight in about one in a
# thousand.
gs_ardour_tries=8

# gs_ardour_keep FOLDER LOG, gs_ardour_restore FOLDER LOG: what a run of
# Ardour on the session FOLDER finds, kept beside LOG before the first try
# (nothing, if the folder is not there yet) and put back before each try, so
# that a try after a crash starts from the same files as the first, and
# nothing the crashed run left in the session (its saved state, its
# recovery files) reaches the next.
gs_ardour_keep() {
  rm -rf "$2.before"
  if [ -d "$1" ]; then cp -a "$1" "$2.before"; fi
}
gs_ardour_restore() {
  rm -rf "$1"
  if [ -d "$2.before" ]; then cp -a "$2.before" "$1"; fi
}

# gs_ardour_lua LOG FOLDER SCRIPT [ARGS...]: ardour7-lua SCRIPT ARGS, its
# output in LOG.  Ardour 7.3 now and then dies by a signal there too (a
# segmentation fault while it makes a session); such a run is Ardour's, not
# the script's, and is tried again, up to gs_ardour_tries runs in all,
# on FOLDER (the session the script makes or changes) as it was before the
# first try (gs_ardour_keep).  A plain failure is returned at once.
gs_ardour_lua() {
  local log=$1 folder=$2 try status
  shift 2
  gs_ardour_keep "$folder" "$log"
  for try in $(seq "$gs_ardour_tries"); do
    gs_ardour_restore "$folder" "$log"
    timeout 300 ardour7-lua "$@" >"$log" 2>&1
    status=$?
    if gs_aborted "$status" "$log"; then
      echo "ardour7-lua $(basename "$1") aborted (status $status), try $try of $gs_ardour_tries: run again"
      mv "$log" "$log.aborted-$try"
      continue
    fi
    rm -rf "$log.before"
    return $status
  done
  echo "ardour7-lua $(basename "$1") aborted $gs_ardour_tries times"
  return 1
}

# gs_ardour_export LOG OUT SESSION SNAPSHOT: ardour7-export of the session
# folder SESSION's snapshot SNAPSHOT into OUT (32-bit float WAV), its output
# in LOG.  Ardour 7.3's exporter now and then corrupts its own heap, dry
# sessions as well, and the C library aborts it ("double free or
# corruption", "free(): invalid next size", in its export channels'
# destructor); an export whose process went that way may have written wrong
# samples, so it is never used: the export runs again, up to
# gs_ardour_tries runs in all, on the session as it was before the first try.  Once in
# a few hundred runs it hangs instead, having
# written only a header; an export takes a few seconds here, so one that has
# not ended after 60 s is stopped and treated as an aborted one.
# What is returned is an export that exited cleanly: status 0, no abort
# message, and a whole file.  Any other failure is not run again.  What an
# aborted try wrote stays beside OUT and LOG, named .aborted-TRY.
gs_ardour_export() {
  local log=$1 out=$2 session=$3 snapshot=$4 try status why
  gs_ardour_keep "$session" "$log"
  for try in $(seq "$gs_ardour_tries"); do
    gs_ardour_restore "$session" "$log"
    rm -f "$out"
    timeout -k 10 60 ardour7-export -b float -o "$out" "$session" "$snapshot" >"$log" 2>&1
    status=$?
    if [ "$status" = 124 ] || [ "$status" = 137 ] || gs_aborted "$status" "$log"; then
      why=$(grep -o -E "($gs_heap_message).*" "$log" | head -1)
      [ "$status" = 124 ] || [ "$status" = 137 ] && why="no end after 60 s"
      echo "ardour7-export $snapshot aborted (status $status${why:+: $why}), try $try of $gs_ardour_tries: its export is not used"
      mv "$log" "$log.aborted-$try"
      [ ! -f "$out" ] || mv "$out" "$out.aborted-$try"
      continue
    fi
    [ "$status" = 0 ] || { cat "$log"; echo "ardour7-export $snapshot failed (status $status)"; return 1; }
    why=$(gs_wav_complete "$out") || { cat "$log"; echo "ardour7-export $snapshot exited cleanly, but $why"; return 1; }
    rm -rf "$log.before"
    return 0
  done
  echo "ardour7-export $snapshot aborted $gs_ardour_tries times"
  return 1
}
