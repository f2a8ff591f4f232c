#!/usr/bin/env bash
# Takes the README's pictures of the desktop program on a virtual display:
# the main window at 2x with the demo, the Options menu with its Window
# Scale submenu, and the Video Settings and Register Filetypes dialogs.
#
#   xvfb-run -a -s "-screen 0 1600x1000x24" docs/screenshots.sh [build dir]
#
# Needs xdotool and imagemagick (import); the program and the demo must be
# built (scripts/run.sh builds both).
set -euo pipefail
cd "$(dirname "$0")/.."
program=${1:-build}/app/morvan
out=docs
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

# A settings record and data directory of their own: the defaults, 2x.
export MORVAN_CONFIG_HOME=$scratch/config XDG_DATA_HOME=$scratch/data SDL_AUDIODRIVER=dummy
"$program" "${1:-build}/roms/demo.z64" &
pid=$!
trap 'kill $pid 2>/dev/null; rm -rf "$scratch"' EXIT

window=""
for _ in $(seq 50); do
  window=$(xdotool search --name '^\[ demo' 2>/dev/null | head -1) && [ -n "$window" ] && break
  sleep 0.2
done
[ -n "$window" ] || { echo "the program's window did not show" >&2; exit 1; }
sleep 2  # let the demo move on from its first frames
xdotool windowfocus --sync "$window"

import -window "$window" "$out/main-window-2x.png"

# The pointer belongs to the game until Alt lets it go; then the menu.
xdotool key alt
sleep 0.3
xdotool key alt+o
sleep 0.5
xdotool key s
sleep 0.5
import -window root -crop 420x260+0+0 +repage "$out/options-menu.png"
xdotool key Escape Escape
sleep 0.3

dialog() {  # menu key, window title, file
  xdotool key alt
  sleep 0.3
  xdotool key alt+o
  sleep 0.5
  xdotool key "$1"
  local id=""
  for _ in $(seq 25); do
    id=$(xdotool search --name "^$2\$" 2>/dev/null | head -1) && [ -n "$id" ] && break
    sleep 0.2
  done
  [ -n "$id" ] || { echo "no $2 dialog" >&2; exit 1; }
  sleep 0.5
  import -window "$id" "$out/$3"
  xdotool key Escape
  sleep 0.5
}
dialog v "Video Settings" video-settings.png
dialog r "Register Filetypes" register-filetypes.png
echo "pictures in $out/"
