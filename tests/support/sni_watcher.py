#!/usr/bin/python3
"""A StatusNotifierWatcher with one host registered, on the session bus.

It does what the watcher of a desktop's status tray does for the items (tray icons) of
programs: it owns org.kde.StatusNotifierWatcher, accepts their registration, forgets those
whose bus name goes away, and says that a host is there (IsStatusNotifierHostRegistered),
which is what makes Qt serve its tray icon over D-Bus instead of looking for an XEmbed
tray. The tests act as the host: they read the items and call them themselves.

  sni_watcher.py            takes the name, and gives it up to a watcher that replaces it;
                            it takes it back (with no items, as a new watcher would start)
                            when that one ends
  sni_watcher.py --replace  takes the name from the running watcher: a restart of the tray
"""

import os
import sys

import dbus
import dbus.mainloop.glib
import dbus.service
from gi.repository import GLib

WATCHER = "org.kde.StatusNotifierWatcher"


class Watcher(dbus.service.Object):
    def __init__(self, bus):
        super().__init__(bus, "/StatusNotifierWatcher")
        self.bus = bus
        self.items = []
        bus.add_signal_receiver(self.name_owner_changed, "NameOwnerChanged",
                                "org.freedesktop.DBus")
        bus.add_signal_receiver(self.name_lost, "NameLost", "org.freedesktop.DBus")

    def name_lost(self, name):
        if name == WATCHER:
            self.items = []

    def name_owner_changed(self, name, old_owner, new_owner):
        if new_owner:
            return
        for item in list(self.items):
            service = item.split("/", 1)[0]
            if service in (name, old_owner):
                self.items.remove(item)
                self.StatusNotifierItemUnregistered(item)

    @dbus.service.method(WATCHER, in_signature="s", sender_keyword="sender")
    def RegisterStatusNotifierItem(self, service, sender=None):
        # An item names its bus name, or only its object path on the sender's connection.
        item = sender + service if service.startswith("/") else service + "/StatusNotifierItem"
        if item not in self.items:
            self.items.append(item)
            self.StatusNotifierItemRegistered(item)

    @dbus.service.method(WATCHER, in_signature="s")
    def RegisterStatusNotifierHost(self, service):
        pass

    @dbus.service.signal(WATCHER, signature="s")
    def StatusNotifierItemRegistered(self, item):
        pass

    @dbus.service.signal(WATCHER, signature="s")
    def StatusNotifierItemUnregistered(self, item):
        pass

    def properties(self):
        return {
            "RegisteredStatusNotifierItems": dbus.Array(self.items, signature="s"),
            "IsStatusNotifierHostRegistered": dbus.Boolean(True),
            "ProtocolVersion": dbus.Int32(0),
        }

    @dbus.service.method(dbus.PROPERTIES_IFACE, in_signature="ss", out_signature="v")
    def Get(self, interface, name):
        if interface != WATCHER or name not in self.properties():
            raise dbus.exceptions.DBusException(
                "no property %s.%s" % (interface, name),
                name="org.freedesktop.DBus.Error.UnknownProperty")
        return self.properties()[name]

    @dbus.service.method(dbus.PROPERTIES_IFACE, in_signature="s", out_signature="a{sv}")
    def GetAll(self, interface):
        return self.properties() if interface == WATCHER else {}

    # dbus-python leaves properties out of the introspection data; Qt reads a property
    # only when the data lists it.
    @dbus.service.method(dbus.INTROSPECTABLE_IFACE, out_signature="s",
                         path_keyword="object_path", connection_keyword="connection")
    def Introspect(self, object_path, connection):
        xml = super().Introspect(object_path, connection)
        listed = ('<property name="RegisteredStatusNotifierItems" type="as" access="read"/>'
                  '<property name="IsStatusNotifierHostRegistered" type="b" access="read"/>'
                  '<property name="ProtocolVersion" type="i" access="read"/>')
        marker = '<interface name="%s">' % WATCHER
        return xml.replace(marker, marker + listed, 1)


def main():
    dbus.mainloop.glib.DBusGMainLoop(set_as_default=True)
    bus = dbus.SessionBus()
    watcher = Watcher(bus)
    # The host's name is taken before the watcher's, so that whoever sees the watcher
    # also sees a host.
    host = dbus.service.BusName("org.kde.StatusNotifierHost-%d" % os.getpid(), bus)
    replace = "--replace" in sys.argv[1:]
    name = dbus.service.BusName(WATCHER, bus, allow_replacement=True, replace_existing=replace)
    GLib.MainLoop().run()
    del watcher, host, name


if __name__ == "__main__":
    main()
