#!/usr/bin/python3
"""What a screen reader finds of the launcher on the accessibility bus, through pyatspi.

    atspi_walk.py walk APP              the application's tree, one JSON object a line
    atspi_walk.py click APP NAME        does the action "click" of the push button NAME
    atspi_walk.py events APP SECONDS    prints the focus, pressed and window activation events
                                        for SECONDS, after a line "ready"
    atspi_walk.py application APP       how many applications APP the registry lists, and the
                                        application interface's Properties.GetAll, as JSON

Run by the system's python3, which has pyatspi, whatever python runs the harness.
"""

import json
import os
import re
import subprocess
import sys

import pyatspi
from gi.repository import Gio, GLib

ROOT = "/org/a11y/atspi/accessible/root"
PROPERTIES = "org.freedesktop.DBus.Properties"


def application(name):
    for app in pyatspi.Registry.getDesktop(0):
        if app is not None and app.name == name:
            return app
    sys.exit(f"no application {name!r} on the accessibility bus")


def node(accessible, depth):
    entry = {"depth": depth, "name": accessible.name, "description": accessible.description,
             "role": accessible.getRoleName(), "children": accessible.childCount,
             "states": sorted(pyatspi.stateToString(s) for s in accessible.getState().getStates())}
    if "Component" in pyatspi.listInterfaces(accessible):
        entry["extents"] = list(accessible.queryComponent().getExtents(pyatspi.DESKTOP_COORDS))
    if "Action" in pyatspi.listInterfaces(accessible):
        action = accessible.queryAction()
        entry["actions"] = [action.getName(i) for i in range(action.nActions)]
    return entry


def walk(accessible, depth=0):
    print(json.dumps(node(accessible, depth)))
    for child in accessible:
        walk(child, depth + 1)


def click(app, name):
    for frame in app:
        for child in frame:
            if child.name == name:
                action = child.queryAction()
                names = [action.getName(i) for i in range(action.nActions)]
                done = action.doAction(names.index("click"))
                print(f"click {name!r}: {done}")
                return
    sys.exit(f"no push button {name!r}")


def events(app, seconds):
    def report(event):
        print(f"{event.type} {event.source.name!r} {event.detail1}", flush=True)

    pyatspi.Registry.registerEventListener(report, "object:state-changed:pressed",
                                           "object:state-changed:focused", "focus:",
                                           "window:activate")
    # A call to the application after the registration: it has heard of the listener by the time
    # it answers, so the events that follow "ready" reach it.
    app.name
    print("ready", flush=True)
    GLib.timeout_add_seconds(seconds, pyatspi.Registry.stop)
    pyatspi.Registry.start()


def application_interface(name):
    """What a browser of the tree asks of the applications on the bus, in D-Bus terms."""
    address = os.environ.get("AT_SPI_BUS_ADDRESS") or re.search(
        r'"(.*)"', subprocess.run(["xprop", "-root", "AT_SPI_BUS"], capture_output=True,
                                  text=True).stdout).group(1)
    flags = (Gio.DBusConnectionFlags.AUTHENTICATION_CLIENT
             | Gio.DBusConnectionFlags.MESSAGE_BUS_CONNECTION)
    bus = Gio.DBusConnection.new_for_address_sync(address, flags, None, None)

    def call(destination, interface, method, args, reply):
        return bus.call_sync(destination, ROOT, interface, method, args,
                             GLib.VariantType(reply), Gio.DBusCallFlags.NONE, 5000,
                             None).unpack()[0]

    children = call("org.a11y.atspi.Registry", "org.a11y.atspi.Accessible", "GetChildren",
                    None, "(a(so))")
    listed = [bus_name for bus_name, _ in children
              if call(bus_name, PROPERTIES, "Get",
                      GLib.Variant("(ss)", ("org.a11y.atspi.Accessible", "Name")), "(v)") == name]
    properties = call(listed[0], PROPERTIES, "GetAll",
                      GLib.Variant("(s)", ("org.a11y.atspi.Application",)), "(a{sv})")
    print(json.dumps({"listed": len(listed), "properties": properties}))


if __name__ == "__main__":
    what, app = sys.argv[1], application(sys.argv[2])
    if what == "walk":
        walk(app)
    elif what == "click":
        click(app, sys.argv[3])
    elif what == "events":
        events(app, int(sys.argv[3]))
    elif what == "application":
        application_interface(sys.argv[2])
