"""A StatusNotifier watcher with a host, as a desktop with a tray runs one: it takes the
registrations of tray items on the session bus. Prints "ready" once it owns its name and
"registered <service>" for each item that registers."""

import sys

from gi.repository import Gio, GLib

XML = """
<node>
  <interface name="org.kde.StatusNotifierWatcher">
    <property name="ProtocolVersion" type="i" access="read"/>
    <property name="IsStatusNotifierHostRegistered" type="b" access="read"/>
    <property name="RegisteredStatusNotifierItems" type="as" access="read"/>
    <method name="RegisterStatusNotifierItem"><arg type="s" direction="in"/></method>
    <method name="RegisterStatusNotifierHost"><arg type="s" direction="in"/></method>
    <signal name="StatusNotifierItemRegistered"><arg type="s"/></signal>
    <signal name="StatusNotifierItemUnregistered"><arg type="s"/></signal>
    <signal name="StatusNotifierHostRegistered"/>
  </interface>
</node>
"""
PATH = "/StatusNotifierWatcher"
NAME = "org.kde.StatusNotifierWatcher"
items = []


def on_call(connection, sender, path, interface, method, params, invocation):
    if method == "RegisterStatusNotifierItem":
        (service,) = params.unpack()
        # An item may give its object path instead of its bus name; the sender is the name.
        name = sender if service.startswith("/") else service
        items.append(name)
        # The answer goes out before the line that tests wait for.
        invocation.return_value(None)
        connection.emit_signal(
            None, PATH, NAME, "StatusNotifierItemRegistered", GLib.Variant("(s)", (name,))
        )
        print("registered", name, flush=True)
        return
    invocation.return_value(None)


def on_get(connection, sender, path, interface, prop):
    if prop == "ProtocolVersion":
        return GLib.Variant("i", 0)
    if prop == "IsStatusNotifierHostRegistered":
        return GLib.Variant("b", True)
    return GLib.Variant("as", items)


def on_bus(connection, name):
    info = Gio.DBusNodeInfo.new_for_xml(XML).interfaces[0]
    connection.register_object(PATH, info, on_call, on_get, None)


def main():
    loop = GLib.MainLoop()
    Gio.bus_own_name(
        Gio.BusType.SESSION,
        NAME,
        Gio.BusNameOwnerFlags.NONE,
        on_bus,
        lambda c, n: print("ready", flush=True),
        lambda c, n: (print("name lost", file=sys.stderr, flush=True), loop.quit()),
    )
    loop.run()


if __name__ == "__main__":
    main()
