#!/usr/bin/env bash
# scripts/dist/check-windows-note.sh NOTE FOLDER: the Windows install note
# NOTE, as the archive holds it, read against the archive's unpacked folder
# FOLDER.  PowerShell does not run here, so its commands are read, not run:
#
# - "$archive = PATH" names the folder two deep in one of its own name, as
#   Explorer's "Extract All..." leaves it, and as an absolute path;
# - every path a command takes is absolute, from $archive, or $presets: the
#   administrator's PowerShell starts in C:\Windows\system32, where a
#   relative path finds nothing;
# - every "$archive\..." path is in FOLDER (a * matches as in PowerShell);
# - every folder a command copies into is made (New-Item -Force) before it,
#   since Copy-Item -Recurse into a folder that is not there copies the
#   bundle's contents as that folder;
# - every Windows module of FOLDER is copied by some command, and what the
#   note says to delete is what it copied.
set -u
note=${1:?usage: check-windows-note.sh NOTE FOLDER}
top=${2:?usage: check-windows-note.sh NOTE FOLDER}
folder=$(basename "$top")
status=0
bad() { echo "FAIL: INSTALL-Windows.txt: $*"; status=1; }

# The commands, one a line, their words split by tabs (double quotes kept
# together and dropped).
commands=$(awk '
  { line = $0; sub(/^ +/, "", line) }
  line ~ /^(Copy-Item|New-Item|Test-Path|\$archive =|\$presets =) / {
    out = ""; word = ""; quoted = 0; has = 0
    for (i = 1; i <= length(line); i++) {
      c = substr(line, i, 1)
      if (c == "\"") { quoted = !quoted; has = 1; continue }
      if (c == " " && !quoted) { if (has) out = out (out == "" ? "" : "\t") word; word = ""; has = 0; continue }
      word = word c; has = 1
    }
    if (has) out = out (out == "" ? "" : "\t") word
    print out
  }' "$note")
[ -n "$commands" ] || bad "no commands in it"

archive=$(awk -F'\t' '$1 == "$archive" && $2 == "=" { print $3 }' <<<"$commands")
if [ -z "$archive" ]; then
  bad "it does not set \$archive to the archive's folder"
else
  [[ $archive =~ ^[A-Za-z]:\\ ]] || bad "\$archive = $archive is no absolute path"
  [[ $archive == *"\\$folder\\$folder" ]] || bad "\$archive = $archive is not the folder $folder inside one of its name"
fi

made=() copied=()
# is_made DEST: a New-Item before the command made DEST.
is_made() { local m; for m in "${made[@]}"; do [ "${m%\\}" = "${1%\\}" ] && return 0; done; return 1; }
while IFS=$'\t' read -r -a words; do
  [ "${words[0]}" = '$archive' ] && continue
  args=()
  for word in "${words[@]:1}"; do
    [[ $word == -* || $word == "=" ]] && continue
    [[ $word == "Directory" ]] && continue # New-Item -ItemType's value
    args+=("$word")
  done
  for path in "${args[@]}"; do
    case $path in
    '$archive\'*)
      local_path=$top/$(sed 's/^\$archive\\//; s/\\/\//g' <<<"$path")
      # shellcheck disable=SC2086  # a * in the path matches as PowerShell's does
      compgen -G "$local_path" >/dev/null || bad "$path is not in the archive (${words[0]})"
      ;;
    '$presets' | '$presets\'* | [A-Za-z]:\\*) ;;
    Join-Path* | '(['*) ;; # $presets = Join-Path ([Environment]::...) "...": a path of its own
    *) [ "${words[0]}" = '$presets' ] || bad "${words[0]} takes $path, a path that is neither absolute nor from \$archive" ;;
    esac
  done
  case ${words[0]} in
  New-Item) made+=("${args[-1]}") ;;
  Copy-Item)
    [ ${#args[@]} = 2 ] || { bad "Copy-Item takes ${#args[@]} paths, not a source and a destination"; continue; }
    is_made "${args[1]}" || bad "Copy-Item copies into ${args[1]}, which no New-Item before it makes"
    copied+=("${args[1]%\\}\\${args[0]##*\\}")
    ;;
  esac
done <<<"$commands"

# Every Windows module of the archive is copied.
for module in gs_example_fx_cab.vst3 CLAP/x86_64-win/gs_example_fx_cab.clap; do
  [ -e "$top/$module" ] || continue
  windows_path='$archive\'${module//\//\\}
  grep -q -F -- "\"$windows_path\"" "$note" || bad "no command copies $module"
done
# What Uninstall deletes is what was copied (the presets aside: a folder of Documents).
uninstall=$(sed -n '/^Uninstall:/,$p' "$note" | grep -E '^ +[A-Za-z]:\\' | sed 's/^ *//; s/ *$//')
while read -r path; do
  [ -n "$path" ] || continue
  [[ " ${copied[*]} " == *" $path "* ]] || bad "Uninstall deletes $path, which no command copies there"
done <<<"$uninstall"
for path in "${copied[@]}"; do
  [[ $path == '$presets'* ]] && continue
  grep -q -x -F -- "$path" <<<"$uninstall" || bad "Uninstall does not delete $path"
done
[ $status = 0 ] && echo "INSTALL-Windows.txt: every path in it is absolute or in the archive, every folder made before it is copied into"
exit $status
