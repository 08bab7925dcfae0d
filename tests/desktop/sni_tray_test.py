#!/usr/bin/python3
"""The tray program on a StatusNotifier tray (scripts/desktop --sni), driven as a host does.

The icon registers with the watcher under the product's name; its menu is exported over
com.canonical.dbusmenu with the entries of the XEmbed tray's menu; choosing the about box
opens it, choosing the exit closes every caption window, each saving its geometry.

  scripts/desktop --run --sni tests/desktop/sni_tray_test.py BIN_DIR
"""

import os
import subprocess
import sys
import tempfile
import time

import dbus

WATCHER = "org.kde.StatusNotifierWatcher"
ITEM = "org.kde.StatusNotifierItem"
MENU = "com.canonical.dbusmenu"

failures = []


def check(condition, what):
    print(("ok    " if condition else "FAIL  ") + what, flush=True)
    if not condition:
        failures.append(what)
    return condition


def wait_until(condition, seconds=20.0):
    """Waits until condition() holds, which is the very state the caller checks next (say,
    the number of windows it expects, not merely some window); True when it came."""
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        if condition():
            return True
        time.sleep(0.1)
    return bool(condition())


def windows_named(name):
    found = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", name],
                           capture_output=True, text=True)
    return [int(w) for w in found.stdout.split()]


def ini_values(path, section):
    values, current = {}, None
    with open(path, encoding="utf-8", errors="replace") as f:
        for line in f.read().splitlines():
            line = line.strip()
            if line.startswith("["):
                current = line[1:line.find("]")]
            elif "=" in line and current == section:
                key, value = line.split("=", 1)
                values[key.strip()] = value.strip()
    return values


def layout_entries(bus, item):
    """The menu's entries top to bottom: the caption with its access key as '&', or '-'."""
    service, path = item.split("/", 1)
    properties = dbus.Interface(bus.get_object(service, "/" + path), dbus.PROPERTIES_IFACE)
    menu_path = properties.Get(ITEM, "Menu")
    menu = dbus.Interface(bus.get_object(service, menu_path), MENU)
    menu.AboutToShow(0)
    _, (_, _, children) = menu.GetLayout(0, -1, [])
    entries = []
    for child in children:
        child_id, props, _ = child
        if not props.get("visible", True):
            continue
        if props.get("type") == "separator":
            entries.append(("-", child_id))
        else:
            label = str(props.get("label", ""))
            # dbusmenu writes the access key as '_' and a literal '_' as '__'.
            label = label.replace("__", "\0").replace("_", "&").replace("\0", "_")
            entries.append((label, child_id))
    return menu, entries


def choose(menu, entry_id):
    menu.Event(entry_id, "clicked", dbus.Int32(0, variant_level=1), dbus.UInt32(0),
               ignore_reply=True)


def main():
    bin_dir = sys.argv[1]
    bus = dbus.SessionBus()
    watcher = dbus.Interface(bus.get_object(WATCHER, "/StatusNotifierWatcher"),
                             dbus.PROPERTIES_IFACE)

    with tempfile.TemporaryDirectory() as work:
        ini = os.path.join(work, "zentaline.ini")
        with open(ini, "w", encoding="utf-8") as f:
            f.write("[SYSTEM]\nchildcount=2\nexename=draw\nreadinterval=0\n")
            for n in range(2):
                f.write("[WINDOW%d]\nfixedtext=window %d\nleft=%d\ntop=%d\nwidth=300\nheight=40\n"
                        % (n, n, 40 + 400 * n, 100))
        env = dict(os.environ, ZENTALINE_INI=ini)
        controller = subprocess.Popen([os.path.join(bin_dir, "controller")], env=env)
        try:
            run(bus, watcher, controller, ini)
        finally:
            if controller.poll() is None:
                controller.kill()
                controller.wait()

    print("%d passed, %d failed" % (1 if not failures else 0, 1 if failures else 0))
    return 1 if failures else 0


def run(bus, watcher, controller, ini):
    def registered():
        return list(watcher.Get(WATCHER, "RegisteredStatusNotifierItems"))

    wait_until(lambda: len(registered()) == 1)
    items = registered()
    if not check(len(items) == 1, "the icon registers one item with the watcher: %s" % items):
        return
    item = str(items[0])
    service, path = item.split("/", 1)
    properties = dbus.Interface(bus.get_object(service, "/" + path), dbus.PROPERTIES_IFACE)
    check(properties.Get(ITEM, "Id") == "Zentaline", "the item's id names the product")
    check(properties.Get(ITEM, "Title") == "Zentaline", "the item's title names the product")
    if not check(properties.Get(ITEM, "Menu") != "/NO_DBUSMENU", "the item exports a menu"):
        return

    if not check(wait_until(lambda: len(windows_named("^Zentaline Draw")) == 2),
                 "both caption windows are shown: %s" % windows_named("^Zentaline Draw")):
        return

    menu, entries = layout_entries(bus, item)
    labels = [label for label, _ in entries if label != "-"]
    check(labels == ["ウィンドウ(&1)の設定", "ウィンドウ(&0)の設定", "バージョン情報(&A)", "終了(&X)"],
          "the exported menu has the tray menu's entries in its order: %s" % labels)
    check(sum(1 for label, _ in entries if label == "-") >= 2,
          "separators set the about box and the exit apart")
    ids = dict(entries)

    choose(menu, ids["バージョン情報(&A)"])
    wait_until(lambda: len(windows_named("^バージョン情報$")) == 1)
    about = windows_named("^バージョン情報$")
    if check(len(about) == 1, "choosing the about entry opens the about box: %s" % about):
        subprocess.run(["xdotool", "windowactivate", "--sync", str(about[0]), "key", "Return"],
                       check=True)
        check(wait_until(lambda: not windows_named("^バージョン情報$")),
              "its OK button (the default, Return) closes it")

    # Both windows are moved (--sync: xdotool returns once the X server has them there,
    # which is where a caption window reads its geometry from when it closes); the exit
    # must save where they are.
    moved = {}
    for n in range(2):
        window = windows_named(r"^Zentaline Draw \(%d\)$" % n)[0]
        target = (100 + 300 * n, 300 + 50 * n)
        subprocess.run(["xdotool", "windowmove", "--sync", str(window), *map(str, target)],
                       check=True)
        moved[n] = target

    choose(menu, ids["終了(&X)"])
    check(wait_until(lambda: controller.poll() is not None), "choosing 終了(&X) ends the controller")
    check(wait_until(lambda: not windows_named("^Zentaline Draw")), "every caption window closed")
    for n, (x, y) in moved.items():
        values = ini_values(ini, "WINDOW%d" % n)
        check((values.get("left"), values.get("top")) == (str(x), str(y)),
              "window %d saved its position %s: %s" % (n, (x, y), values))
    check(wait_until(lambda: not list(watcher.Get(WATCHER, "RegisteredStatusNotifierItems"))),
          "the item is gone from the watcher")


if __name__ == "__main__":
    sys.exit(main())
