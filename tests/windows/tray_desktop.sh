# Helpers of the Wine desktop tests of controller.exe, sourced with $repo, $build (the
# Windows build directory) and $prefix (the test's own Wine prefix) set. They make $work,
# a temporary directory, start the prefix's wineserver, kept running for the whole test,
# and on exit end it with every Wine process of the prefix and remove $work.
# The X side finds and clicks the tray icon and the menu; win_probe reads what X cannot
# tell: which window is the menu, a dialog's client layout, its controls' texts.

work=$(mktemp -d)
export WINEPREFIX=$prefix
cleanup() {
  "$repo/scripts/wine-run" --prefix "$prefix" --server-stop
  rm -rf "$work"
}
trap cleanup EXIT
"$repo/scripts/wine-run" --prefix "$prefix" --server-start || exit 2

failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
pass() { echo "ok: $*"; }
wine() { "$repo/scripts/wine-run" --prefix "$prefix" "$@"; }
probe() { wine "$build/tests/win_probe.exe" "$@" | tr -d '\r'; }
windows_path() { echo "Z:${1//\//\\}"; }
# Waits up to 20 s for a shell condition.
wait_for() {
  local i
  for i in $(seq 200); do
    eval "$1" && return 0
    sleep 0.1
  done
  return 1
}

# The tray icon: Wine docks it in trayer's panel, inside a socket window of its own.
tray_icon() {
  local panel
  panel=$(xdotool search --classname panel 2>/dev/null | head -1)
  [ -n "$panel" ] || return 1
  xwininfo -children -id "$panel" | awk '$1 ~ /^0x/ && $0 !~ / 1x1\+/ { print $1; exit }'
}

# Sets $icon once the icon has docked; false after 20 s.
icon=""
wait_tray_icon() { wait_for 'icon=$(tray_icon) && [ -n "$icon" ]'; }

# Opens the menu with the right button on $icon and prints its rect (x y w h); the press
# alone must open nothing.
open_menu() {
  local info x y w h
  info=$(xwininfo -id "$icon")
  x=$(awk '/Absolute upper-left X/ { print $4 }' <<<"$info")
  y=$(awk '/Absolute upper-left Y/ { print $4 }' <<<"$info")
  w=$(awk '/Width:/ { print $2 }' <<<"$info")
  h=$(awk '/Height:/ { print $2 }' <<<"$info")
  xdotool mousemove $((x + w / 2)) $((y + h / 2)) mousedown 3
  if ! probe nomenu 600; then
    echo "the menu opened on the press" >&2
    xdotool mouseup 3
    return 1
  fi
  xdotool mouseup 3
  probe menu
}

# Clicks the first or the last entry of the menu at x y w h.
click_first_entry() { xdotool mousemove $(($1 + $3 / 2)) $(($2 + 10)) click 1; }
click_last_entry() { xdotool mousemove $(($1 + $3 / 2)) $(($2 + $4 - 10)) click 1; }
