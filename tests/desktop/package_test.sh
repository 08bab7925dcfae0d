#!/usr/bin/env bash
# The Debian package as a user meets it: scripts/package builds it, lintian finds nothing
# to warn of in it, it is installed on this machine with its licence, changelog and a valid
# AppStream file, `zentaline` starts as an unprivileged user (uid 65534, a temporary home)
# on the virtual desktop, shows the installed default window, and a window moved there is
# saved in that user's ~/.config/zentaline/zentaline.ini. The package is removed again at
# the end.
#
#   scripts/desktop --run tests/desktop/package_test.sh
#
# Needs root (to install) and exits 77 (skipped) without it, or when a zentaline package is
# already installed, which it leaves alone.
set -uo pipefail
repo=$(cd "$(dirname "$0")/../.." && pwd)
uid=65534
passed=0
failed=0

check() {
  local what=$1; shift
  if "$@"; then echo "ok    $what"; passed=$((passed + 1)); else echo "FAIL  $what"; failed=$((failed + 1)); fi
}

wait_until() {
  local i
  for ((i = 0; i < 200; i++)); do "$@" && return 0; sleep 0.1; done
  return 1
}

[ "$(id -u)" = 0 ] || { echo "package test: needs root to install the package; skipped"; exit 77; }

# Two runs at once would install and remove the same package under each other.
exec 9>"${TMPDIR:-/tmp}/zentaline-package-test.lock"
flock 9

if dpkg-query -W -f='${Status}' zentaline 2>/dev/null | grep -q 'install ok installed'; then
  echo "package test: a zentaline package is installed here already; skipped"
  exit 77
fi

deb=$("$repo/scripts/package") || { echo "FAIL  scripts/package builds the package"; exit 1; }
work=$(mktemp -d)
chmod 755 "$work"
controller=""
cleanup() {
  [ -n "$controller" ] && kill -KILL "$controller" 2>/dev/null
  # Only its own: other tests' caption windows of the same uid run on.
  [ -n "${home:-}" ] && user_draws | xargs -r kill -KILL 2>/dev/null
  apt-get -o DPkg::Lock::Timeout=600 purge -y -qq zentaline >/dev/null 2>&1
  rm -rf "$work"
}
trap cleanup EXIT

# Debian's checks of a binary package: no error and no warning; no tag is suppressed.
# Informational tags are shown and pass.
lintian_log=$work/lintian.log
lintian --fail-on none --display-info --no-tag-display-limit "$deb" >"$lintian_log" 2>"$work/lintian.err"
status=$?
check "lintian runs and reports no error and no warning" \
  test "$status" = 0 -a -z "$(grep -E '^[EW]: ' "$lintian_log")"
[ "$status" = 0 ] || cat "$work/lintian.err"
grep -E '^[EWI]: ' "$lintian_log" | sed 's/^/      /'
keeps_symbols() { readelf -S "$(dirname "$deb")/bin/controller" | grep -q '\.symtab'; }
check "the build's own programs keep their symbols; only the package's are stripped" keeps_symbols
version=$(dpkg-deb -f "$deb" Version)

apt_get() { apt-get -o DPkg::Lock::Timeout=600 -y -qq "$@" >"$work/apt.log" 2>&1 || { cat "$work/apt.log"; return 1; }; }
check "the package installs" apt_get install --no-install-recommends "$deb"

doc=/usr/share/doc/zentaline
# The licence text of the copyright file's last paragraph, as LICENSE has it.
copyright_licence() { sed -n '/^ Permission/,$p' "$doc/copyright" | sed 's/^ //; s/^\.$//'; }
licence_as_in_repo() {
  [ -n "$(copyright_licence)" ] && diff <(copyright_licence) <(sed -n '/^Permission/,$p' "$repo/LICENSE") >&2
}
check "the copyright file carries the licence of LICENSE" licence_as_in_repo
zcat "$doc/changelog.gz" >"$work/changelog" 2>/dev/null
check "the changelog's newest entry is for the package's version $version" \
  test "$(dpkg-parsechangelog -l "$work/changelog" -S Version 2>/dev/null)" = "$version"
large_icons() {
  local size
  for size in 128 256; do
    file "/usr/share/icons/hicolor/${size}x$size/apps/zentaline.png" | grep -qF "PNG image data, $size x $size," || return 1
  done
}
check "the menu entry's icon comes at 128 and 256 pixels too" large_icons
metainfo=/usr/share/metainfo/invalid.zentaline.Zentaline.metainfo.xml
# --strict fails on hints too, but one: the component's ID is in the project's own domain,
# zentaline.invalid (that of its maintainers' address), a top-level domain reserved for
# names that resolve nowhere, so the validator cannot tell it is reverse-DNS.
check "appstreamcli finds the AppStream file valid" \
  appstreamcli validate --no-net --strict --override=cid-maybe-not-rdns=pedantic "$metainfo"
check "the AppStream file's newest release is $version" \
  test -n "$(grep -m1 '<release ' "$metainfo" | grep -F "version=\"$version\"")"

home=$work/home
mkdir -p "$home/runtime" && chmod 700 "$home" "$home/runtime" && chown -R "$uid:$uid" "$home"
# Runs a command as the user with a clean environment. It execs: call it only in a
# subshell ($(...) or &), so that the pid of a background call is the program's own.
as_user() {
  exec setpriv --reuid="$uid" --regid="$uid" --clear-groups -- env -i HOME="$home" PATH=/usr/bin:/bin \
    DISPLAY="$DISPLAY" XDG_RUNTIME_DIR="$home/runtime" DBUS_SESSION_BUS_ADDRESS="$DBUS_SESSION_BUS_ADDRESS" "$@"
}

# The caption windows of this test's user: other tests may run caption windows as the
# same uid at the same time, each with a home of its own.
user_draws() {
  local pid
  for pid in $(pgrep -U "$uid" -x draw); do
    tr '\0' '\n' <"/proc/$pid/environ" 2>/dev/null | grep -qxF "HOME=$home" && echo "$pid"
  done
  return 0
}

help=$(as_user zentaline --help); status=$?
check "zentaline --help exits 0 with the usage and the user's settings file" \
  test "$status" = 0 -a -n "$(grep -F "Usage: zentaline" <<<"$help")" \
       -a -n "$(grep -F "$home/.config/zentaline/zentaline.ini" <<<"$help")"
check "zentaline --version and controller --version print the version" \
  test "$(as_user zentaline --version)" = "zentaline 1.0.0" \
       -a "$(as_user /usr/lib/zentaline/controller --version)" = "zentaline 1.0.0"
check "neither started anything nor made a settings file" \
  test ! -e "$home/.config" -a -z "$(user_draws)"

as_user zentaline >"$work/zentaline.log" 2>&1 &
controller=$!
window=""
find_window() { window=$(xdotool search --onlyvisible --name '^Zentaline Draw \(0\)$' 2>/dev/null | head -n 1); [ -n "$window" ]; }
check "the installed default shows a caption window" wait_until find_window
ini=$home/.config/zentaline/zentaline.ini
check "the settings file is made from the installed default, owned by the user" \
  test "$(stat -c %u "$ini" 2>/dev/null)" = "$uid" -a -n "$(grep -F 'Zentaline runs.' "$ini")"
check "the caption window runs as the user" test "$(user_draws | wc -l)" = 1

# A second start as the same user hands over: one line, exit 0, no second window.
# Bounded, so that a second controller that stays is a failure and not a hang.
second=$(as_user timeout 30 zentaline 2>&1 >/dev/null); status=$?
check "a second zentaline says that one runs, exits 0 and starts no window" \
  test "$status" = 0 -a -n "$(grep -F "already runs" <<<"$second")" -a "$(wc -l <<<"$second")" = 1 \
       -a "$(user_draws | wc -l)" = 1
# Another user (root, whom the directory's mode does not stop) reaches the socket but is
# refused by its uid before anything is read: the answer is the refusal code, and a
# request sent after it is not acted on (the controller runs on). The answer is read
# before the request is sent: a request still unread when the controller closes the
# connection turns the answer into a reset.
refused() {
  python3 - "$home"/runtime/zentaline-*.socket <<'PY'
import socket, sys
s = socket.socket(socket.AF_UNIX, socket.SOCK_SEQPACKET)
s.connect(sys.argv[1])
s.settimeout(10)
answer = s.recv(1)
try:
    s.send(b"quit")
except OSError:
    pass
sys.exit(0 if answer == bytes([3]) else 1)
PY
}
check "a request from another user is refused" refused
check "the controller runs on after it" kill -0 "$controller"

# --sync returns once the X server has the window there, where the caption window reads
# its geometry from when it closes.
[ -z "$window" ] || xdotool windowmove --sync "$window" 210 330
kill -TERM "$controller"
wait "$controller"; status=$?
controller=""
check "the controller ends on SIGTERM" test "$status" = 0
no_caption_window() { [ -z "$(user_draws)" ]; }
check "the caption window closes" wait_until no_caption_window
section=$(sed -n '/^\[WINDOW0\]/,/^\[/p' "$ini")
check "the moved window's place is in the user's settings" \
  test -n "$(grep -x 'left=210' <<<"$section")" -a -n "$(grep -x 'top=330' <<<"$section")"
[ "$failed" = 0 ] || { echo "--- zentaline's output:"; cat "$work/zentaline.log"; echo "--- $ini:"; cat "$ini"; }

check "the package is removed" apt_get purge zentaline
check "nothing of it is left" test ! -e /usr/bin/zentaline -a ! -e /usr/lib/zentaline

echo "$passed passed, $failed failed"
[ "$failed" = 0 ]
