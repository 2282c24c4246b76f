#!/usr/bin/env bash
# Checks what the built module shows the system's loader: its exports, the
# libraries and (Linux) the glibc versions it needs and, on Windows, the name
# in its export directory.
#   check_module.sh exports-elf   READELF MODULE SYMBOL...
#   check_module.sh needed-elf    READELF NM MODULE
#   check_module.sh exports-pe    OBJDUMP MODULE EXPORT-NAME SYMBOL...
#   check_module.sh imports-pe    OBJDUMP MODULE
#   check_module.sh no-fused      OBJDUMP MODULE [OBJDUMP-OPTION...]
set -u

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

# Two sorted, newline-separated lists must be equal.
same_set() {
  local what=$1 got=$2 want=$3
  if [ "$got" != "$want" ]; then
    echo "expected $what:" >&2
    echo "$want" | sed 's/^/  /' >&2
    echo "found:" >&2
    echo "$got" | sed 's/^/  /' >&2
    fail "$what differ"
  fi
}

sorted_args() { printf '%s\n' "$@" | sort; }

mode=$1
shift
case $mode in
  exports-elf)
    readelf=$1 module=$2
    shift 2
    [ -f "$module" ] || fail "no module at $module"
    # Defined dynamic symbols with global or weak binding and default
    # visibility are the ones a host can resolve.
    got=$("$readelf" --dyn-syms --wide "$module" |
      awk '$5 ~ /GLOBAL|WEAK/ && $6 == "DEFAULT" && $7 != "UND" { sub(/@.*/, "", $8); print $8 }' | sort)
    same_set "exported symbols" "$got" "$(sorted_args "$@")"
    ;;
  needed-elf)
    readelf=$1 nm=$2 module=$3
    [ -f "$module" ] || fail "no module at $module"
    needed=$("$readelf" -d "$module" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p' | sort)
    echo "$needed" | grep -qx libc.so.6 || fail "libc.so.6 is not among the needed libraries: $needed"
    # The loader's functions lie in libdl.so.2 before glibc 2.34: a module
    # that calls them names it, and no other module does.
    undefined=$("$nm" -D --undefined-only "$module")
    if echo "$undefined" | grep -qE '[[:space:]]dl(addr1?|open|mopen|close|sym|vsym|error|info)(@|$)'; then
      echo "$needed" | grep -qx libdl.so.2 || fail "calls the loader but does not name libdl.so.2: $needed"
      others=$(echo "$needed" | grep -vx -e libc.so.6 -e libm.so.6 -e libdl.so.2)
    else
      others=$(echo "$needed" | grep -vx -e libc.so.6 -e libm.so.6)
    fi
    [ -z "$others" ] || fail "needs libraries beyond libc, libm and the loader's: $others"
    # Loadable with glibc 2.17: no version newer than that asked of the C
    # library, and none that is not a release number (GLIBC_PRIVATE, ...).
    floor=2.17
    versions=$("$readelf" -V --wide "$module" | sed -n 's/.*Name: GLIBC_\([^ ]*\).*/\1/p' | sort -u)
    for v in $versions; do
      if ! [[ $v =~ ^[0-9]+(\.[0-9]+)+$ ]] || [ "$(printf '%s\n' "$v" "$floor" | sort -V | tail -n 1)" != "$floor" ]; then
        fail "asks glibc for GLIBC_$v, newer than $floor: $(echo "$undefined" | grep -E "@GLIBC_${v//./\\.}\$" | awk '{print $NF}' | tr '\n' ' ')"
      fi
    done
    # Symbols of the C++ runtime or of libgcc left for the loader to find
    # would need those libraries at run time.
    runtime=$(echo "$undefined" | grep -E '@(GLIBCXX|CXXABI|GCC)_')
    [ -z "$runtime" ] || fail "undefined runtime symbols: $runtime"
    ;;
  exports-pe)
    objdump=$1 module=$2 name=$3
    shift 3
    [ -f "$module" ] || fail "no module at $module"
    dump=$("$objdump" -p "$module")
    got_name=$(echo "$dump" | awk '/^Name[ \t]/ { print $3; exit }')
    [ "$got_name" = "$name" ] || fail "export directory names '$got_name', expected '$name'"
    got=$(echo "$dump" | sed -n '/\[Ordinal\/Name Pointer\] Table/,/^$/p; /\[Name Pointer\/Ordinal\] Table/,/^$/p' |
      sed -n 's/^[ \t]*\[ *[0-9]*\] \([A-Za-z_][A-Za-z0-9_@]*\)$/\1/p' | sort -u)
    same_set "exported names" "$got" "$(sorted_args "$@")"
    ;;
  imports-pe)
    objdump=$1 module=$2
    [ -f "$module" ] || fail "no module at $module"
    dlls=$("$objdump" -p "$module" | sed -n 's/^[ \t]*DLL Name: //p' | sort -u)
    echo "$dlls" | grep -qix kernel32.dll || fail "KERNEL32.dll is not imported: $dlls"
    # The system's own C runtimes are allowed, no compiler runtime DLL.
    others=$(echo "$dlls" | grep -vix -e kernel32.dll -e msvcrt.dll -e ucrtbase.dll | grep -vi '^api-ms-win-crt-')
    [ -z "$others" ] || fail "imports DLLs beyond the system's: $others"
    ;;
  no-fused)
    objdump=$1 module=$2
    shift 2
    [ -f "$module" ] || fail "no module at $module"
    # Each DSP operation is rounded on its own: no fused multiply-add of
    # x86-64 (vfmadd..., vfnmsub...) or arm64 (fmadd, fnmsub, fmla, fmls).
    fused=$("$objdump" -d "$@" "$module" |
      grep -E -i '[[:space:]](vf(n?m(add|sub)|maddsub|msubadd)[0-9]*[ps][sdh]|fn?m(add|sub)|fml[as])[[:space:]]')
    [ -z "$fused" ] || fail "fused multiply-add instructions: $(echo "$fused" | head -5)"
    ;;
  *)
    fail "unknown check '$mode'"
    ;;
esac
echo "ok: $mode $module"
