#!/usr/bin/env bash
# controller.exe under Wine on a virtual desktop (openbox and trayer), used as a user
# uses it: its icon docks in the tray, the right button's release opens its menu, the
# settings dialog writes a window's look and tells the caption windows, and the exit
# entry closes every caption window. The caption windows are control_recorder.exe, which
# records each control code it receives, one line per broadcast; the exit is then also
# run with draw.exe windows, which save their geometry. Last, one controller per settings
# file: a second start hands over, and the command line steers the running one.
#
#   tests/windows/controller_desktop_test.sh BUILD_DIR
#
# With ZENTALINE_SCREENSHOT_DIR set it also leaves pictures there (scripts/windows-screenshots):
# the tray menu, the settings dialog, its font and colour choosers and the about box.
#
# Runs on its own desktop (scripts/desktop) with a Wine prefix of its own.
set -uo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
repo=$(dirname "$(dirname "$here")")
[ $# -eq 1 ] || { echo "usage: controller_desktop_test.sh BUILD_DIR" >&2; exit 2; }
build=$(cd "$1" && pwd)
if [ -z "${ZENTALINE_DESKTOP_PIDS:-}" ]; then
  exec "$repo/scripts/desktop" --run "$0" "$build"
fi

prefix=$build/wineprefix-controller_desktop_test
# shellcheck source=tests/windows/tray_desktop.sh
. "$here/tray_desktop.sh"
log() { cat "$work/recorder-$1.log" 2>/dev/null | tr -d '\r'; }
codes() { log "$1" | grep -c "^$2\$"; }

# Two caption windows; the watcher polls every 300 ms.
cat >"$work/zentaline.ini" <<INI
[SYSTEM]
readinterval=300
childcount=2
exename="$(windows_path "$build/tests/control_recorder.exe")"

[WINDOW0]
fontname=IPAPGothic
fontsize=20
fontstylebold=1
fontcolor=zz
transparent=1
left=40

[WINDOW1]
backcolor=00112233
fontname=IPA Pゴシック
fontsize=14
fontstylebold=1
movepix=3
INI
export ZENTALINE_INI
ZENTALINE_INI=$(windows_path "$work/zentaline.ini")

wine "$build/bin/controller.exe" &
controller=$!

if wait_for '[ "$(log 0; log 1)" = "$(printf "started\nstarted")" ]'; then
  pass "both caption windows started"
else
  fail "caption windows: $(log 0 | tr '\n' ' ') / $(log 1 | tr '\n' ' ')"
fi

if wait_tray_icon; then
  pass "the icon docks in the tray"
else
  fail "no tray icon in trayer's panel"
  exit 1
fi
# A restarting taskbar loses every icon and then broadcasts TaskbarCreated: the icon comes
# back. Here the icon is taken away from outside and the broadcast sent by hand.
probe untray ZentalineController 1
if wait_for '[ -z "$(tray_icon)" ]'; then
  probe broadcast TaskbarCreated
  if wait_tray_icon; then
    pass "the icon is added again when TaskbarCreated arrives"
  else
    fail "the icon did not come back after TaskbarCreated"
    exit 1
  fi
else
  fail "the icon could not be taken away"
fi

if read -r menu_x menu_y menu_w menu_h < <(open_menu); then
  pass "the menu opens on the right button's release at the icon ($menu_x,$menu_y ${menu_w}x$menu_h)"
else
  fail "the menu did not open on the release"
  exit 1
fi
if [ -n "${ZENTALINE_SCREENSHOT_DIR:-}" ]; then
  import -window root -crop "${menu_w}x${menu_h}+${menu_x}+${menu_y}" "$ZENTALINE_SCREENSHOT_DIR/win32-tray-menu.png"
  mogrify +repage "$ZENTALINE_SCREENSHOT_DIR/win32-tray-menu.png"
fi

# A click elsewhere closes the menu, and the icon opens it again.
xdotool mousemove 300 300 click 1
if wait_for 'probe nomenu 200' && read -r menu_x menu_y menu_w menu_h < <(open_menu); then
  pass "a click elsewhere closes the menu, and it opens again"
else
  fail "the menu did not close on a click elsewhere, or did not open again"
  exit 1
fi

# The first entry is the highest window's: ウィンドウ(&1)の設定.
click_first_entry "$menu_x" "$menu_y" "$menu_w" "$menu_h"
title="ウィンドウ(1)の設定"
if probe window "$title" >/dev/null; then
  pass "the menu's first entry opens $title"
else
  fail "no dialog $title"
  exit 1
fi

# The controller's dialogs are in the topmost band, where caption windows kept on top are:
# shown later, each stands above them. The dialog comes first; its chooser, an error box
# and the about box below.
topmost() { wait_for "[ \"\$(probe topmost '$1' | tr -d '\\r')\" = 1 ]"; }
topmost "$title" && pass "the settings dialog is topmost" || fail "the settings dialog is not topmost"

# The layout at 96 dpi: client area and every control's place; labels are sized to their
# text, so only their origin is fixed.
layout=$(probe layout "$title")
expected_layout="client 591 95
1001 8 8 153 49
1002 20 24 49 21
1003 82 22 67 25
1004 168 8 417 49
1006 236 24 101 20
1008 388 24 33 20
1010 452 24 49 21
1011 506 21 67 25
1 347 64 75 25
2 427 64 75 25
1014 508 64 75 25
1012 8 68 116 17
1013 148 68 125 17"
missing=$(grep -vxF -f <(echo "$layout") <<<"$expected_layout")
labels=$(awk '$1 == 1005 || $1 == 1007 || $1 == 1009 { print $1, $2, $3 }' <<<"$layout")
if [ -z "$missing" ] && [ "$labels" = "$(printf '1005 176 28\n1007 348 28\n1009 432 28')" ]; then
  pass "the dialog has its 96-dpi layout"
else
  fail "dialog layout: missing [$missing], labels [$labels]"
fi

shown="$(probe text "$title" 1006) $(probe text "$title" 1008) $(probe checked "$title" 1012)$(probe checked "$title" 1013)"
if [ "$shown" = "IPA Pゴシック 14 00" ]; then
  pass "the dialog shows window 1's face, size and flags"
else
  fail "dialog shows [$shown]"
fi

# The system's font chooser, opened on the window's face and size, with the effects:
# colour, underline, strikeout (cmb4, chx2, chx1). Cancelled, it changes nothing. The
# chooser lists the IPA faces by their Japanese names and selects a face only by the name
# it lists, so window 1 names its face so.
shot() {  # shot TITLE NAME: a picture of the window, when pictures are asked for
  [ -n "${ZENTALINE_SCREENSHOT_DIR:-}" ] || return 0
  local x y w h
  read -r x y w h < <(probe window "$1")
  [ -n "$h" ] || { fail "no window $1 to take a picture of"; return; }
  import -window root -crop "${w}x${h}+${x}+${y}" "$ZENTALINE_SCREENSHOT_DIR/$2.png" &&
    mogrify +repage "$ZENTALINE_SCREENSHOT_DIR/$2.png"
}
shot "$title" win32-settings-dialog
fonts="フォントの指定"
probe click "$title" 1011
chooser=$(probe layout "$fonts")
effects=$(awk '$1 == 1040 || $1 == 1041 || $1 == 1139 { print $1 }' <<<"$chooser" | sort | tr '\n' ' ')
face="$(probe text "$fonts" 1136) $(probe text "$fonts" 1138)"
if [ "$effects" = "1040 1041 1139 " ] && [ "$face" = "IPA Pゴシック 14" ]; then
  pass "the font chooser opens on the face, with colour, underline and strikeout"
else
  fail "font chooser: effects [$effects], face [$face]"
fi
shot "$fonts" win32-font-chooser
probe click "$fonts" 2
probe gone "$fonts" || fail "the font chooser did not close"
# The colour chooser opens at the window's colour (00112233: red 51, green 34, blue 17).
probe click "$title" 1003
rgb=$(for id in 706 707 708; do probe text "色" "$id"; done | tr -d '\r' | tr '\n' ' ')
if [ "$rgb" = "51 34 17 " ]; then
  pass "the colour chooser opens at the window's colour"
else
  fail "the colour chooser opened at red, green, blue [$rgb]"
fi
# The settings dialog's title bar shows the program's icon, not the generic one a dialog
# without an icon of its own (the colour chooser) shows: Wine hands the window's icon to
# the window manager as _NET_WM_ICON.
x_icon() {  # x_icon TITLE: the X side's icon property of the window with that title
  local id
  id=$(xdotool search --name "^$(sed 's/[][()\\.^$*+?{}|]/\\&/g' <<<"$1")\$" | head -1)
  [ -n "$id" ] && xprop -id "$id" -notype 32c _NET_WM_ICON
}
dialog_icon=$(x_icon "$title")
chooser_icon=$(x_icon "色")
if [[ "$dialog_icon" == "_NET_WM_ICON = "* ]] && [ "$dialog_icon" != "$chooser_icon" ]; then
  pass "the settings dialog has the program's icon"
else
  fail "the settings dialog's icon: [${dialog_icon:0:80}], the chooser's: [${chooser_icon:0:80}]"
fi
topmost "色" && pass "the colour chooser is topmost" || fail "the colour chooser is not topmost"
shot "色" win32-color-chooser
probe click "色" 2
probe gone "色" || fail "the colour chooser did not close"
[ "$(probe text "$title" 1006) $(probe text "$title" 1008)" = "IPA Pゴシック 14" ] ||
  fail "a cancelled chooser changed the dialog"

# Apply with stay-on-top ticked: only that key goes into [WINDOW1], and every caption
# window gets code 0 once; no code 2 follows for this write.
before0=$(sed -n '/^\[WINDOW0\]/,/^$/p' "$work/zentaline.ini")
probe click "$title" 1013
wait_for '[ "$(probe checked "$title" 1013)" = 1 ]'
probe click "$title" 1014
if wait_for '[ "$(codes 0 0)" = 1 ] && [ "$(codes 1 0)" = 1 ]'; then
  pass "apply broadcasts code 0 once to each window"
else
  fail "after apply: $(log 0 | tr '\n' ' ') / $(log 1 | tr '\n' ' ')"
fi
window1=$(tr -d '\r' <"$work/zentaline.ini" | sed -n '/^\[WINDOW1\]/,/^\[/p' | grep -v '^\[' | grep -v '^$' | sort)
expected1=$(printf '%s\n' backcolor=00112233 'fontname=IPA Pゴシック' fontsize=14 fontstylebold=1 \
  stayontop=1 movepix=3 | sort)
if [ "$window1" = "$expected1" ]; then
  pass "apply writes the key the user changed and keeps the rest of the section"
else
  fail "[WINDOW1] after apply: $(echo $window1)"
fi
if [ "$(sed -n '/^\[WINDOW0\]/,/^$/p' "$work/zentaline.ini")" = "$before0" ]; then
  pass "apply leaves [WINDOW0] alone"
else
  fail "[WINDOW0] changed"
fi
sleep 1.2  # four poll periods
if [ "$(codes 0 2)$(codes 1 2)" = 00 ]; then
  pass "no code 2 for the dialog's own write"
else
  fail "code 2 after apply: $(log 0 | tr '\n' ' ')"
fi

# Window 0's entry while the dialog is open: the same dialog shows window 0, and back.
# The entries' commands are posted to the controller's hidden window: entries below the
# first one have no place in the menu that does not depend on the menu font.
# Window 0's font colour is malformed: the error box says so and where it stands, and the
# dialog names window 0 with the face and size read before the colour.
probe command ZentalineController 4000
topmost "Zentaline Controller" && pass "the error box is topmost" || fail "the error box is not topmost"
box=$(probe text "Zentaline Controller" 65535)
if [ "$box" = "'zz' は整数ではありません。
セクション [WINDOW0]、キー fontcolor、設定ファイル $ZENTALINE_INI" ]; then
  pass "a malformed colour is shown in the error box, naming where it stands"
else
  fail "error box [$box]"
fi
probe click "Zentaline Controller" 1
probe gone "Zentaline Controller" || fail "the error box did not close"
if probe window "ウィンドウ(0)の設定" >/dev/null && probe gone "$title" &&
   [ "$(probe text "ウィンドウ(0)の設定" 1006) $(probe text "ウィンドウ(0)の設定" 1008)" = "IPAPGothic 20" ]; then
  pass "window 0's entry reloads the open dialog for window 0"
else
  fail "window 0's entry did not reload the dialog"
fi
probe command ZentalineController 4001
probe window "$title" >/dev/null || fail "window 1's entry did not reload the dialog"

# OK applies again and closes the dialog.
probe click "$title" 1
if probe gone "$title" && wait_for '[ "$(codes 0 0)" = 2 ]'; then
  pass "OK applies and closes the dialog"
else
  fail "after OK: $(log 0 | tr '\n' ' ')"
fi

# Window 0 once more, in a new dialog: the malformed font colour shows its error, every
# other value loads. The font chooser opens on window 0's face, which it lists under its
# Japanese name, at window 0's size; OK in the chooser and then in the dialog, with nothing
# changed, leave window 0's section exactly as it was.
title0="ウィンドウ(0)の設定"
section0() { tr -d '\r' <"$work/zentaline.ini" | sed -n '/^\[WINDOW0\]/,/^$/p'; }
before0=$(section0)
probe command ZentalineController 4000
box=$(probe text "Zentaline Controller" 65535)
[[ "$box" == "'zz' は整数ではありません。"* ]] || fail "error box on the second opening [$box]"
probe click "Zentaline Controller" 1
probe gone "Zentaline Controller" || fail "the error box did not close"
shown="$(probe text "$title0" 1006) $(probe text "$title0" 1008) $(probe checked "$title0" 1012)$(probe checked "$title0" 1013)"
if [ "$shown" = "IPAPGothic 20 10" ]; then
  pass "after the malformed colour's error the dialog shows window 0's other values"
else
  fail "window 0's dialog shows [$shown]"
fi
probe click "$title0" 1011
face="$(probe text "$fonts" 1136) $(probe text "$fonts" 1138)"
if [ "$face" = "IPA Pゴシック 20" ]; then
  pass "the font chooser opens on the face it lists under another name, at the window's size"
else
  fail "font chooser for window 0 opens on [$face]"
fi
probe click "$fonts" 1
probe gone "$fonts" || fail "the font chooser did not close on OK"
probe click "$title0" 1
if probe gone "$title0" && wait_for '[ "$(codes 0 0)" = 3 ]' && [ "$(section0)" = "$before0" ]; then
  pass "OK after an untouched font chooser and a malformed colour leaves the section as it was"
else
  fail "window 0's section after OK: $(section0 | tr '\n' ' ')"
fi

# The about box, opened by the about entry's command, since the entry's place in the menu
# depends on the menu font: its title and texts in one language, only the product's name
# in Latin letters.
probe command ZentalineController 3001
about_texts=$(for id in 2004 2005 2006; do probe text "バージョン情報" "$id"; done | tr -d '\r')
if [ "$(probe text "バージョン情報" 2003 | tr -d '\r')" = Zentaline ] &&
   [ "$(wc -l <<<"$about_texts")" = 3 ] && ! grep -q '^[ -~]*[A-Za-z][ -~]*$' <<<"$about_texts"; then
  pass "the about box speaks Japanese"
else
  fail "the about box's texts: [$about_texts]"
fi
topmost "バージョン情報" && pass "the about box is topmost" || fail "the about box is not topmost"
shot "バージョン情報" win32-about-box
probe click "バージョン情報" 1
probe gone "バージョン情報" || fail "the about box did not close"

# A hand edit: the watcher broadcasts code 2 within a poll period or two.
printf '[WINDOW0]\r\nmovepix=5\r\n' >>"$work/zentaline.ini"
if wait_for '[ "$(codes 0 2)" = 1 ] && [ "$(codes 1 2)" = 1 ]'; then
  pass "a hand edit is broadcast as code 2 once"
else
  fail "after a hand edit: $(log 0 | tr '\n' ' ')"
fi

# 終了(&X), the menu's last entry: code 1 to every window, and the controller ends.
read -r menu_x menu_y menu_w menu_h < <(open_menu)
click_last_entry "$menu_x" "$menu_y" "$menu_w" "$menu_h"
if wait_for '! kill -0 "$controller" 2>/dev/null'; then
  pass "the exit entry ends the controller"
else
  fail "the controller still runs after 終了(&X)"
fi
wait "$controller"
status=$?
[ "$status" = 0 ] || fail "controller exit code $status"
if wait_for '[ "$(log 0 | tail -2)" = "$(printf "1\nclosed")" ] && [ "$(log 1 | tail -2)" = "$(printf "1\nclosed")" ]' &&
   [ "$(codes 0 1)$(codes 1 1)" = 11 ]; then
  pass "every caption window got code 1 once and closed"
else
  fail "after exit: $(log 0 | tr '\n' ' ') / $(log 1 | tr '\n' ' ')"
fi
if wait_for '[ -z "$(tray_icon)" ]'; then
  pass "the tray icon is gone"
else
  fail "the tray icon stays after the exit"
fi

# The same exit with real caption windows: both draw.exe windows close and save their
# geometry, which their sections did not hold before.
if [ -x "$build/bin/draw.exe" ]; then
  cat >"$work/zentaline.ini" <<INI
[SYSTEM]
readinterval=300
childcount=2
exename="$(windows_path "$build/bin/draw.exe")"

[WINDOW0]
fixedtext=Zentaline 0
top=100

[WINDOW1]
fixedtext=Zentaline 1
top=200
INI
  wine "$build/bin/controller.exe" &
  controller=$!
  if probe window "Zentaline Draw (0)" >/dev/null && probe window "Zentaline Draw (1)" >/dev/null &&
     wait_tray_icon; then
    read -r menu_x menu_y menu_w menu_h < <(open_menu)
    click_last_entry "$menu_x" "$menu_y" "$menu_w" "$menu_h"
    if probe gone "Zentaline Draw (0)" && probe gone "Zentaline Draw (1)" &&
       wait_for '! kill -0 "$controller" 2>/dev/null'; then
      pass "the exit entry closes both draw.exe windows and the controller"
    else
      fail "draw.exe windows or the controller still there after 終了(&X)"
    fi
    # The place is saved; the size, which nobody changed, stays as the file leaves it.
    saved=$(tr -d '\r' <"$work/zentaline.ini" | grep -cE '^(left|top)=')
    sizes=$(tr -d '\r' <"$work/zentaline.ini" | grep -cE '^(width|height)=')
    if [ "$saved" = 4 ] && [ "$sizes" = 0 ] && tr -d '\r' <"$work/zentaline.ini" | grep -qx 'top=200'; then
      pass "each draw.exe window saved its place on the way out"
    else
      fail "geometry after exit: $(tr -d '\r' <"$work/zentaline.ini" | tr '\n' ' ')"
    fi
  else
    fail "draw.exe windows or the tray icon did not show"
  fi
  kill "$controller" 2>/dev/null
fi

# One controller per settings file. A start, or a steering option, that hangs is ended
# after 30 s and fails.
steer() {  # steer INI ARGS...: runs controller.exe for INI, its errors in $work/steer.err
  local ini=$1
  shift
  ZENTALINE_INI=$(windows_path "$ini") timeout 30 "$repo/scripts/wine-run" --prefix "$prefix" \
    "$build/bin/controller.exe" "$@" 2>"$work/steer.err" >/dev/null
}
said() { tr -d '\r' <"$work/steer.err" | grep -c "$1"; }

# Two settings files, a controller and a draw.exe window each: --quit of the first closes
# only its own window; the second file's window has had the close (its tick report counts
# it as another file's) and stays. A bare code 1, as a peer without keys sends it, closes
# every window.
if [ -x "$build/bin/draw.exe" ]; then
  mkdir -p "$work/first" "$work/second"
  for name in first second; do
    printf '[SYSTEM]\r\nreadinterval=0\r\nchildcount=1\r\nexename="%s"\r\n[WINDOW0]\r\nfixedtext=%s\r\ntop=100\r\n' \
      "$(windows_path "$build/bin/draw.exe")" "$name" >"$work/$name/zentaline.ini"
  done
  report() { tr -d '\r' 2>/dev/null <"$work/second/ticks"; }
  ZENTALINE_INI=$(windows_path "$work/first/zentaline.ini") wine "$build/bin/controller.exe" &
  first=$!
  ZENTALINE_INI=$(windows_path "$work/second/zentaline.ini") \
    ZENTALINE_TICK_REPORT=$(windows_path "$work/second/ticks") wine "$build/bin/controller.exe" &
  second=$!
  if wait_for 'report | grep -q "^handled "' && probe window "Zentaline Draw (0)" >/dev/null; then
    steer "$work/first/zentaline.ini" --quit
    status=$?
    if [ "$status" = 0 ] && wait_for '! kill -0 "$first" 2>/dev/null' &&
       wait_for 'tr -d "\r" <"$work/first/zentaline.ini" | grep -q "^left="'; then
      pass "--quit of the first controller closes its own draw.exe window"
    else
      fail "--quit of the first: exit $status, [$(cat "$work/steer.err")]"
    fi
    if wait_for 'report | grep -qx "foreign 1"' && probe window "Zentaline Draw (0)" >/dev/null &&
       kill -0 "$second" 2>/dev/null; then
      pass "the second file's draw.exe window has had the first one's close and stays"
    else
      fail "the second file's window after the first one's --quit: $(report | tr '\n' ' ')"
    fi
    wine "$build/tests/control_send.exe" 1
    if probe gone "Zentaline Draw (0)" && report | grep -qx "control 2"; then
      pass "a bare code 1 closes the window of any settings file"
    else
      fail "a bare code 1 left the window: $(report | tr '\n' ' ')"
    fi
  else
    fail "two controllers with a draw.exe window each did not come up: $(report | tr '\n' ' ')"
  fi
  steer "$work/second/zentaline.ini" --quit
  wait_for '! kill -0 "$second" 2>/dev/null' || fail "the second controller did not end on --quit"
  kill "$first" "$second" 2>/dev/null
fi
cat >"$work/zentaline.ini" <<INI
[SYSTEM]
readinterval=0
childcount=2
exename="$(windows_path "$build/tests/control_recorder.exe")"
INI
rm -f "$work"/recorder-*.log
wine "$build/bin/controller.exe" &
controller=$!
if wait_for '[ "$(log 0; log 1)" = "$(printf "started\nstarted")" ]'; then
  steer "$work/zentaline.ini"
  status=$?
  if [ "$status" = 0 ] && [ "$(said "already runs")" = 1 ] && [ "$(wc -l <"$work/steer.err")" = 1 ] &&
     [ "$(log 0; log 1)" = "$(printf "started\nstarted")" ]; then
    pass "a second start says so, exits 0 and starts no caption window"
  else
    fail "second start: exit $status, [$(cat "$work/steer.err")], logs $(log 0; log 1)"
  fi
  steer "$work/zentaline.ini" --settings 1
  status=$?
  if [ "$status" = 0 ] && probe window "ウィンドウ(1)の設定" >/dev/null; then
    pass "--settings 1 opens window 1's dialog in the running controller"
    probe click "ウィンドウ(1)の設定" 2
    probe gone "ウィンドウ(1)の設定" || fail "the dialog did not close"
  else
    fail "--settings 1: exit $status, [$(cat "$work/steer.err")]"
  fi
  # Many steering starts at once: the running controller answers every one.
  flood=()
  for i in $(seq 20); do
    ZENTALINE_INI=$(windows_path "$work/zentaline.ini") timeout 60 "$repo/scripts/wine-run" \
      --prefix "$prefix" "$build/bin/controller.exe" --settings 1 2>"$work/flood-$i.err" >/dev/null &
    flood+=($!)
  done
  answered=0
  for pid in "${flood[@]}"; do wait "$pid" && answered=$((answered + 1)); done
  if [ "$answered" = 20 ] && probe window "ウィンドウ(1)の設定" >/dev/null; then
    pass "20 steering starts at once are each answered"
    probe click "ウィンドウ(1)の設定" 2
    probe gone "ウィンドウ(1)の設定" || fail "the dialog did not close"
  else
    fail "20 steering starts at once: $answered answered, [$(cat "$work"/flood-*.err | tr -d '\r' | sort | uniq -c)]"
  fi
  steer "$work/zentaline.ini" --settings 5
  status=$?
  if [ "$status" = 1 ] && [ "$(said "no window 5")" = 1 ]; then
    pass "--settings 5 is refused: no such window"
  else
    fail "--settings 5: exit $status, [$(cat "$work/steer.err")]"
  fi
  steer "$work/zentaline.ini" --about
  status=$?
  if [ "$status" = 0 ] && probe window "バージョン情報" >/dev/null; then
    pass "--about shows the about box"
    probe click "バージョン情報" 1
    probe gone "バージョン情報" || fail "the about box did not close"
  else
    fail "--about: exit $status, [$(cat "$work/steer.err")]"
  fi

  # Another settings file: a controller of its own, which the first one's --quit leaves.
  mkdir "$work/other"
  printf '[SYSTEM]\r\nreadinterval=0\r\nchildcount=1\r\nexename="%s"\r\n' \
    "$(windows_path "$build/tests/control_recorder.exe")" >"$work/other/zentaline.ini"
  ZENTALINE_INI=$(windows_path "$work/other/zentaline.ini") wine "$build/bin/controller.exe" &
  other=$!
  if wait_for '[ "$(tr -d "\r" 2>/dev/null <"$work/other/recorder-0.log")" = started ]'; then
    pass "another settings file gets a controller of its own"
  else
    fail "no controller for another settings file"
  fi
  steer "$work/zentaline.ini" --quit
  status=$?
  if [ "$status" = 0 ] && wait_for '! kill -0 "$controller" 2>/dev/null' &&
     wait_for '[ "$(log 0 | tail -2)" = "$(printf "1\nclosed")" ] && [ "$(log 1 | tail -2)" = "$(printf "1\nclosed")" ]'; then
    pass "--quit ends the running controller and closes its caption windows"
  else
    fail "--quit: exit $status, [$(cat "$work/steer.err")], logs $(log 0; log 1)"
  fi
  kill -0 "$other" 2>/dev/null || fail "--quit for one file ended the other file's controller"
  steer "$work/zentaline.ini" --quit
  status=$?
  if [ "$status" = 1 ] && [ "$(said "no controller runs")" = 1 ]; then
    pass "--quit without a running controller says so and exits 1"
  else
    fail "--quit without a controller: exit $status, [$(cat "$work/steer.err")]"
  fi
  steer "$work/other/zentaline.ini" --quit
  wait_for '! kill -0 "$other" 2>/dev/null' || fail "the other controller did not end on --quit"
else
  fail "caption windows for the single-instance part: $(log 0; log 1)"
fi
kill "$controller" "${other:-}" 2>/dev/null

steer "$work/zentaline.ini" --bogus
status=$?
if [ "$status" = 2 ] && [ "$(said "^controller: unknown option '--bogus'$")" = 1 ] &&
   [ "$(said "^Usage: controller ")" = 1 ]; then
  pass "an unknown option prints the usage under the program's own name and exits 2"
else
  fail "--bogus: exit $status, [$(cat "$work/steer.err")]"
fi

# A settings file the controller cannot take windows from is told in one box, naming the
# file and the cause, and --help says it cannot be read: a directory, an empty file. (A file
# the user may not read needs a second Unix user, which Wine's one user is not; the Linux
# suite runs that case.)
mkdir "$work/a directory"
: >"$work/empty.ini"
for unreadable in "a directory|はディレクトリです|it is a directory" "empty.ini|は空です|it is empty"; do
  IFS='|' read -r name cause note <<<"$unreadable"
  path=$(windows_path "$work/$name")
  ZENTALINE_INI=$path timeout 30 "$repo/scripts/wine-run" --prefix "$prefix" \
    "$build/bin/controller.exe" --help >"$work/help.out" 2>/dev/null
  if tr -d '\r' <"$work/help.out" | grep -qxF "Settings file: $path (cannot be read: $note)"; then
    pass "--help says $name cannot be read"
  else
    fail "--help for $name: [$(cat "$work/help.out")]"
  fi
  ZENTALINE_INI=$path wine "$build/bin/controller.exe" &
  controller=$!
  box=$(probe text "Zentaline Controller" 65535)
  if [ "$box" = "設定ファイル $path ${cause}。キャプションウィンドウは開きません。" ]; then
    pass "$name is told in an error box"
  else
    fail "error box for $name [$box]"
  fi
  probe click "Zentaline Controller" 1
  probe gone "Zentaline Controller" || fail "the error box for $name did not close"
  steer "$work/$name" --quit
  wait_for '! kill -0 "$controller" 2>/dev/null' || fail "the controller of $name did not end on --quit"
done

# -h and -V answer as --help and --version; the usage ends saying how the file was chosen.
answer() {  # answer OPTION: controller.exe's standard output for OPTION
  ZENTALINE_INI=$(windows_path "$work/zentaline.ini") timeout 30 "$repo/scripts/wine-run" \
    --prefix "$prefix" "$build/bin/controller.exe" "$1" 2>/dev/null | tr -d '\r'
}
help=$(answer --help)
version=$(answer --version)
if [ "$(answer -h)" = "$help" ] && [ "$(answer -V)" = "$version" ] &&
   [[ "$version" == "zentaline "* ]] && [[ "$help" == "Usage: controller "* ]] &&
   [ "$(tail -1 <<<"$help")" = "(the one the environment variable ZENTALINE_INI names)" ]; then
  pass "-h and -V answer as --help and --version"
else
  fail "-h, -V: [$help] [$version] [$(answer -h)] [$(answer -V)]"
fi

[ "$failures" = 0 ] && echo "controller desktop test: all passed"
exit $((failures > 0))
