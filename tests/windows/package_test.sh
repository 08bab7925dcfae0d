#!/usr/bin/env bash
# The Windows zip as a user meets it, under Wine on a virtual desktop: built by
# scripts/package-windows, unzipped, controller.exe started from the folder with the
# sample settings beside it; then the same folder with a user's existing Shift_JIS
# settings and message file, which are read as they stand and keep their encoding when
# the caption windows save their geometry.
#
#   tests/windows/package_test.sh BUILD_DIR     # BUILD_DIR: a Windows build with win_probe
#
# The zip of BUILD_DIR's architecture is tested (-win64.zip in build-win64/, -win32.zip in
# build-win32/), under the Wine of that architecture.
set -uo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
repo=$(dirname "$(dirname "$here")")
[ $# -eq 1 ] || { echo "usage: package_test.sh BUILD_DIR" >&2; exit 2; }
build=$(cd "$1" && pwd)
if [ -z "${ZENTALINE_DESKTOP_PIDS:-}" ]; then
  exec "$repo/scripts/desktop" --run "$0" "$build"
fi

prefix=$build/wineprefix-package_test
# shellcheck source=tests/windows/tray_desktop.sh
. "$here/tray_desktop.sh"
unset ZENTALINE_INI

arch=$(cat "$build/wine-arch")
zip=$("$repo/scripts/package-windows" 2>"$work/package.log" | grep -- "-$arch\.zip\$")
if [ -f "$zip" ]; then
  pass "scripts/package-windows wrote $(basename "$zip")"
else
  fail "no $arch zip; see the package build's output:"
  tail -20 "$work/package.log"
  exit 1
fi
unzip -q "$zip" -d "$work"
folder=$(echo "$work"/zentaline-*-"$arch")
listing=$(cd "$folder" && ls | tr '\n' ' ')
[ "$listing" = "LICENSE.txt README.txt controller.exe draw.exe messages.txt zentaline.ini " ] ||
  fail "the zip holds: $listing"
if [ "$(tr -d '\r' <"$folder/LICENSE.txt")" = "$(cat "$repo/LICENSE")" ] &&
   [ "$(grep -c $'\r$' "$folder/LICENSE.txt")" = "$(wc -l <"$repo/LICENSE")" ]; then
  pass "the zip carries the licence as LICENSE.txt, with Windows line ends"
else
  fail "LICENSE.txt is not the licence with CRLF line ends"
fi

# Runs the folder's controller.exe from the folder, waits for the windows numbered in $@
# and ends it by the tray menu's exit entry.
run_and_exit() {
  (cd "$folder" && exec "$repo/scripts/wine-run" --prefix "$prefix" ./controller.exe) &
  local controller=$! n
  for n in "$@"; do
    probe window "Zentaline Draw ($n)" >/dev/null || fail "no caption window $n"
  done
  wait_tray_icon || { fail "no tray icon"; return; }
  [ -z "${before_exit:-}" ] || "$before_exit"
  local menu_x menu_y menu_w menu_h
  read -r menu_x menu_y menu_w menu_h < <(open_menu)
  click_last_entry "$menu_x" "$menu_y" "$menu_w" "$menu_h"
  for n in "$@"; do
    probe gone "Zentaline Draw ($n)" || fail "caption window $n still open after the exit"
  done
  wait_for '! kill -0 "$controller" 2>/dev/null' || fail "the controller still runs after the exit"
  wait_for '[ -z "$(tray_icon)" ]' || fail "the tray icon stays"
}

# The sample names the faces of a Japanese Windows: the settings dialog's font chooser
# opens on window 0's face at its size, and OK in the chooser and in the dialog, with
# nothing changed, leave window 0's look as the sample has it.
look0() {
  tr -d '\r' <"$folder/zentaline.ini" | sed -n '/^\[WINDOW0\]/,/^$/p' |
    grep -E '^(backcolor|fontname|fontsize|fontstyle[a-z]+|fontcolor|transparent|stayontop)='
}
sample_look=$(look0)
untouched_chooser() {
  local title="ウィンドウ(0)の設定" fonts="フォントの指定"
  probe command ZentalineController 4000
  probe window "$title" >/dev/null || { fail "no dialog $title"; return; }
  probe click "$title" 1011
  chooser_face="$(probe text "$fonts" 1136) $(probe text "$fonts" 1138)"
  probe click "$fonts" 1
  probe gone "$fonts" || fail "the font chooser did not close on OK"
  probe click "$title" 1
  probe gone "$title" || fail "the dialog did not close on OK"
}
chooser_face=""
before_exit=untouched_chooser run_and_exit 0 1 2 3
pass "the sample settings open four caption windows, and the exit closes them"
[ "$chooser_face" = "Meiryo 20" ] && pass "the font chooser opens on the sample's face and size" ||
  fail "the font chooser opened on [$chooser_face]"
[ "$(look0)" = "$sample_look" ] && pass "OK, OK without a change keep window 0's look" ||
  fail "window 0's look after OK, OK: $(look0 | tr '\n' ' ')"

# A user's own files in Shift_JIS, as older Windows programs wrote them.
to_sjis() { iconv -f UTF-8 -t CP932 | sed 's/$/\r/'; }
to_sjis >"$folder/zentaline.ini" <<'INI'
[SYSTEM]
readinterval=500
childcount=2
exename=draw.exe

[WINDOW0]
filename=メッセージ.txt
top=100

[WINDOW1]
fontname=ＭＳ Ｐゴシック
fixedtext=固定のテロップです
top=300
INI
printf '本日は晴天なり。\n二行目です。\n' | to_sjis >"$folder/メッセージ.txt"
face_line=$(grep -a '^fontname=' "$folder/zentaline.ini")

# The settings dialog shows the Shift_JIS face as it is meant.
shown_face() {
  local menu_x menu_y menu_w menu_h
  read -r menu_x menu_y menu_w menu_h < <(open_menu)
  click_first_entry "$menu_x" "$menu_y" "$menu_w" "$menu_h"
  face=$(probe text "ウィンドウ(1)の設定" 1006)
  probe click "ウィンドウ(1)の設定" 2
  probe gone "ウィンドウ(1)の設定" || fail "the dialog did not close"
}
face=""
before_exit=shown_face run_and_exit 0 1
[ "$face" = "ＭＳ Ｐゴシック" ] && pass "the dialog shows the Shift_JIS face" ||
  fail "the dialog shows the face as [$face]"
if iconv -f CP932 -t UTF-8 "$folder/zentaline.ini" >/dev/null &&
   [ "$(grep -a '^fontname=' "$folder/zentaline.ini")" = "$face_line" ] &&
   [ "$(tr -d '\r' <"$folder/zentaline.ini" | grep -cE '^(left|top)=')" = 4 ] &&
   [ "$(tr -d '\r' <"$folder/zentaline.ini" | grep -cE '^(width|height)=')" = 0 ]; then
  pass "the windows saved their place into the Shift_JIS file, which stays Shift_JIS"
else
  fail "the settings file after the exit: $(iconv -f CP932 -t UTF-8 "$folder/zentaline.ini" | tr '\r\n' '  ')"
fi

# A relative filename is found beside the settings file, also when controller.exe starts
# from another folder (as a shortcut starts it): the window shows the same block of lines
# as when it starts from its own folder (its tick report gives the block's size).
to_sjis >"$folder/zentaline.ini" <<'INI'
[SYSTEM]
readinterval=500
childcount=1
exename=draw.exe

[WINDOW0]
filename=メッセージ.txt
scrolldir=2
height=200
INI
shown_block() {  # shown_block DIR: the size of the block window 0 shows, started from DIR
  rm -f "$work/ticks"
  (cd "$1" && ZENTALINE_TICK_REPORT=$(windows_path "$work/ticks") \
     exec "$repo/scripts/wine-run" --prefix "$prefix" "$folder/controller.exe") &
  local controller=$!
  wait_for '[ -n "$(tr -d "\r" <"$work/ticks" 2>/dev/null | grep "^image [1-9]")" ]' &&
    tr -d '\r' <"$work/ticks" | grep '^image '
  "$repo/scripts/wine-run" --prefix "$prefix" "$folder/controller.exe" --quit
  wait_for '! kill -0 "$controller" 2>/dev/null' || fail "the controller started from $1 still runs"
  probe gone "Zentaline Draw (0)" || fail "caption window 0 still open after --quit"
}
from_folder=$(shown_block "$folder")
from_elsewhere=$(shown_block "$work")
if [ -n "$from_folder" ] && [ "$from_elsewhere" = "$from_folder" ]; then
  pass "started from another folder, the window finds its message file beside the settings"
else
  fail "the block shown from the folder [$from_folder], from elsewhere [$from_elsewhere]"
fi

[ "$failures" = 0 ] && echo "package test: all passed"
exit $((failures > 0))
