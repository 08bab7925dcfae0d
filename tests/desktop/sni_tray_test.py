#!/usr/bin/python3
"""The tray program on a StatusNotifier tray (scripts/desktop --sni), driven as a host does.

The icon registers with the watcher under the product's name, again after the watcher
restarts; its menu is exported over com.canonical.dbusmenu with the entries of the tray
menu, for hosts that draw it; for hosts that do not, ContextMenu(x, y) opens the tray menu
at that position (kept on the screen), wherever the pointer is; Activate opens nothing, as
a left click does on any tray. The about entry chosen in the opened menu opens the about
box; the exit chosen through the exported menu closes every caption window, each saving
its geometry.

  scripts/desktop --run --sni tests/desktop/sni_tray_test.py BIN_DIR
"""

import os
import re
import subprocess
import sys
import tempfile
import time

import dbus

WATCHER = "org.kde.StatusNotifierWatcher"
ITEM = "org.kde.StatusNotifierItem"
MENU = "com.canonical.dbusmenu"
WATCHER_SCRIPT = os.path.join(os.path.dirname(os.path.abspath(__file__)), os.pardir, "support",
                              "sni_watcher.py")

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


def layout_entries(bus, service, menu_path):
    """The exported menu's entries top to bottom: the caption with its access key as '&',
    or '-'."""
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


def window_info(window):
    """(x, y, width, height, override_redirect) of an X window, from xwininfo."""
    text = subprocess.run(["xwininfo", "-id", str(window)], capture_output=True,
                          text=True).stdout

    def number(label):
        found = re.search(r"%s:\s*(-?\d+)" % label, text)
        return int(found.group(1)) if found else None

    override = re.search(r"Override Redirect State:\s*yes", text) is not None
    return (number("Absolute upper-left X"), number("Absolute upper-left Y"), number("Width"),
            number("Height"), override)


def shown_windows(pid):
    """The mapped X windows of process pid, with their window_info."""
    found = subprocess.run(["xdotool", "search", "--onlyvisible", "--pid", str(pid)],
                           capture_output=True, text=True)
    return {int(w): window_info(int(w)) for w in found.stdout.split()}


def menus(pid):
    """The popups (override-redirect windows) that process pid shows: {window: (x, y, w, h)}."""
    return {w: info[:4] for w, info in shown_windows(pid).items() if info[4]}


def screen_size():
    text = subprocess.run(["xdotool", "getdisplaygeometry"], capture_output=True,
                          text=True).stdout.split()
    return int(text[0]), int(text[1])


def main():
    bin_dir = sys.argv[1]
    bus = dbus.SessionBus()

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
            run(bus, controller, ini)
        finally:
            if controller.poll() is None:
                controller.kill()
                controller.wait()

    print("%d passed, %d failed" % (1 if not failures else 0, 1 if failures else 0))
    return 1 if failures else 0


def registered(bus):
    """The items of whichever watcher owns the name now."""
    watcher = dbus.Interface(bus.get_object(WATCHER, "/StatusNotifierWatcher"),
                             dbus.PROPERTIES_IFACE)
    return [str(item) for item in watcher.Get(WATCHER, "RegisteredStatusNotifierItems")]


def run(bus, controller, ini):
    wait_until(lambda: len(registered(bus)) == 1)
    items = registered(bus)
    if not check(len(items) == 1, "the icon registers one item with the watcher: %s" % items):
        return
    item = items[0]
    service, path = item.split("/", 1)
    item_object = bus.get_object(service, "/" + path)
    properties = dbus.Interface(item_object, dbus.PROPERTIES_IFACE)
    host = dbus.Interface(item_object, ITEM)
    check(properties.Get(ITEM, "Id") == "Zentaline", "the item's id names the product")
    check(properties.Get(ITEM, "Title") == "Zentaline", "the item's title names the product")
    check((properties.Get(ITEM, "Category"), properties.Get(ITEM, "Status"))
          == ("ApplicationStatus", "Active"), "the item is an application's, and active")
    # Each picture is ARGB32 in network byte order: above the band, the tile's opaque blue.
    pixmaps = properties.Get(ITEM, "IconPixmap")

    def tile_pixel(w, h, data):
        at = 4 * ((h * 8 // 64) * w + w // 2)
        return tuple(int(b) for b in data[at:at + 4])

    check(len(pixmaps) > 0 and all(w > 0 and len(data) == 4 * w * h
                                   and tile_pixel(w, h, data) == (0xff, 0x20, 0x40, 0xc0)
                                   for w, h, data in pixmaps),
          "the icon's pictures are ARGB32, alpha first: %s"
          % [(int(w), int(h), len(data), tile_pixel(w, h, data)) for w, h, data in pixmaps])
    check(str(properties.Get(ITEM, "ToolTip")[2]) == "Zentaline", "the tool tip names the product")

    if not check(wait_until(lambda: len(windows_named("^Zentaline Draw")) == 2),
                 "both caption windows are shown: %s" % windows_named("^Zentaline Draw")):
        return

    menu_path = properties.Get(ITEM, "Menu")
    if not check(menu_path not in ("", "/", "/NO_DBUSMENU"), "the item exports a menu"):
        return
    menu, entries = layout_entries(bus, service, menu_path)
    labels = [label for label, _ in entries if label != "-"]
    check(labels == ["ウィンドウ(&1)の設定", "ウィンドウ(&0)の設定", "バージョン情報(&A)", "終了(&X)"],
          "the exported menu has the tray menu's entries in its order: %s" % labels)
    check(sum(1 for label, _ in entries if label == "-") >= 2,
          "separators set the about box and the exit apart")
    ids = dict(entries)
    exit_id = ids.get("終了(&X)")
    asked = menu.GetGroupProperties([exit_id], ["label"])
    check([(int(i), str(p.get("label"))) for i, p in asked] == [(exit_id, "終了(_X)")],
          "hosts read an entry's properties by its id")
    check([int(i) for i in menu.EventGroup([(9999, "clicked", dbus.Int32(0, variant_level=1),
                                               dbus.UInt32(0))])] == [9999],
          "a click on an entry that does not exist is refused")

    # The pointer stays in a corner, away from where the host asks for the menu.
    subprocess.run(["xdotool", "mousemove", "5", "5"], check=True)
    width, height = screen_size()

    # Activate is the left button: nothing opens. A later ContextMenu's menu reaches the X
    # server after anything the activation asked for.
    host.Activate(dbus.Int32(300), dbus.Int32(500))
    host.SecondaryActivate(dbus.Int32(300), dbus.Int32(500))
    host.Scroll(dbus.Int32(120), "vertical")

    # Where the host asks: the menu's corner at that point, or the menu moved back onto the
    # screen near a corner, as a menu opened there would be.
    for x, y, near_corner in ((600, 400, False), (width - 2, height - 2, True)):
        host.ContextMenu(dbus.Int32(x), dbus.Int32(y))

        def at_place():
            shown = list(menus(controller.pid).values())
            if len(shown) != 1:
                return False
            mx, my, mw, mh = shown[0]
            if not near_corner:
                return (mx, my) == (x, y)
            return (0 <= mx and 0 <= my and mx + mw <= width and my + mh <= height
                    and abs(mx + mw - x) <= 3 and abs(my + mh - y) <= 3)

        check(wait_until(at_place), "ContextMenu(%d, %d) opens the menu there%s: %s"
              % (x, y, " within the screen" if near_corner else "", menus(controller.pid)))
        others = [w for w, info in shown_windows(controller.pid).items() if not info[4]]
        check(not others, "nothing else of the controller is shown: %s" % others)
        subprocess.run(["xdotool", "key", "Escape"], check=True)
        check(wait_until(lambda: not menus(controller.pid)), "Escape closes the menu")

    # A restart of the tray: a new watcher takes the name, knowing no item; when it ends the
    # first one takes the name back, also knowing none. The item registers with each.
    first_owner = bus.get_name_owner(WATCHER)
    second = subprocess.Popen(["/usr/bin/python3", WATCHER_SCRIPT, "--replace"])
    try:
        check(wait_until(lambda: bus.get_name_owner(WATCHER) != first_owner
                         and registered(bus) == [item]),
              "the item registers with a watcher that replaced the first: %s" % registered(bus))
    finally:
        second.terminate()
        second.wait()
    check(wait_until(lambda: bus.get_name_owner(WATCHER) == first_owner
                     and registered(bus) == [item]),
          "and again with the first when it takes the name back: %s" % registered(bus))

    host.ContextMenu(dbus.Int32(600), dbus.Int32(400))
    if not check(wait_until(lambda: len(menus(controller.pid)) == 1), "the menu opens again"):
        return
    # Its access key A opens the about box; its OK button (the default, Return) closes it.
    subprocess.run(["xdotool", "key", "a"], check=True)
    wait_until(lambda: len(windows_named("^バージョン情報$")) == 1)
    about = windows_named("^バージョン情報$")
    if check(len(about) == 1, "the about entry opens the about box: %s" % about):
        subprocess.run(["xdotool", "windowactivate", "--sync", str(about[0]), "key", "Return"],
                       check=True)
        check(wait_until(lambda: not windows_named("^バージョン情報$")),
              "its OK button closes it")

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
    check(wait_until(lambda: controller.poll() is not None),
          "choosing 終了(&X) in the exported menu ends the controller")
    check(wait_until(lambda: not windows_named("^Zentaline Draw")), "every caption window closed")
    for n, (x, y) in moved.items():
        values = ini_values(ini, "WINDOW%d" % n)
        check((values.get("left"), values.get("top")) == (str(x), str(y)),
              "window %d saved its position %s: %s" % (n, (x, y), values))
    check(wait_until(lambda: not registered(bus)), "the item is gone from the watcher")


if __name__ == "__main__":
    sys.exit(main())
