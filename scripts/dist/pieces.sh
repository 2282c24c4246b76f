# Sourced by scripts/dist.sh and scripts/dist-check.sh.
# What a piece is, in a musician's words ("the VST 3 plug-in for Linux
# (x86-64)"); the archive's README.txt names folders and missing pieces so.
piece_system() {
  case $1 in
  *-linux-x86_64) echo "Linux (x86-64)" ;;
  *-linux-aarch64) echo "Linux (64-bit ARM)" ;;
  *-windows-x86_64) echo "Windows (64-bit)" ;;
  *-macos) echo "macOS (Intel and Apple silicon)" ;;
  esac
}
piece_for_people() {
  case $1 in
  vst3-resources) echo "the VST 3 bundle's description (Contents/Resources)" ;;
  presets) echo "the factory presets" ;;
  manual) echo "the manual" ;;
  vst3-*) echo "the VST 3 plug-in for $(piece_system "$1")" ;;
  clap-*) echo "the CLAP plug-in for $(piece_system "$1")" ;;
  lv2-*) echo "the LV2 plug-in for $(piece_system "$1")" ;;
  au-*) echo "the Audio Unit for $(piece_system "$1")" ;;
  esac
}
