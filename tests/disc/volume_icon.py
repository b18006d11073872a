#!/usr/bin/python3 -B
"""What the Linux file managers make of a disc's name and icon, read as they read them:

    volume_icon.py ROOT    prints, as JSON, what each reader finds at the disc's root ROOT

- "gnome_autorun": GNOME's file layer (gvfs) on autorun.inf: the first "icon=" line anywhere
  in it, up to a comma; backslashes as slashes; a name ending in ".exe" refused; the file found
  without regard to case.
- "gnome_volume_info": the same layer on .xdg-volume-info, a key file: the group "Volume Info",
  its Name and its IconFile, a path from the disc's root.
- "kde_directory": KDE's file items on the disc folder's .directory, a desktop entry: the group
  "Desktop Entry", its Icon, where "./" begins a path from the folder.

Each names the icon's file and the size of the image GdkPixbuf (GNOME's image loader) reads from
it, or the error. The system's python, for GLib's key files and GdkPixbuf (python3-gi,
gir1.2-gdkpixbuf-2.0).
"""

import json
import os
import re
import sys

import gi

gi.require_version("GdkPixbuf", "2.0")
from gi.repository import GdkPixbuf, GLib  # noqa: E402


def find_insensitive(root, relative):
    """The path under root whose parts match relative's without regard to case, or None."""
    path = root
    for part in [p for p in relative.split("/") if p]:
        names = [n for n in os.listdir(path) if n.lower() == part.lower()]
        if not names:
            return None
        path = os.path.join(path, names[0])
    return path


def image(path):
    if path is None or not os.path.isfile(path):
        return {"error": f"no file {path}"}
    try:
        pixbuf = GdkPixbuf.Pixbuf.new_from_file(path)
    except GLib.Error as e:
        return {"file": path, "error": e.message}
    return {"file": path, "size": [pixbuf.get_width(), pixbuf.get_height()]}


def gnome_autorun(root):
    autorun = find_insensitive(root, "autorun.inf")
    if autorun is None:
        return {"error": "no autorun.inf"}
    with open(autorun, "rb") as f:
        content = f.read().decode("utf-8", "replace")
    match = re.search(r"icon\s*=\s*([^,\r\n]+)", content, re.I)
    if not match:
        return {"error": "no icon= line"}
    name = match.group(1).replace("\\", "/")
    if name.endswith(".exe"):
        return {"error": "the icon is an .exe file"}
    return image(find_insensitive(root, name))


def key_file(path):
    keys = GLib.KeyFile()
    with open(path, "rb") as f:
        data = f.read().decode("utf-8")
    keys.load_from_data(data, len(data.encode()), GLib.KeyFileFlags.NONE)
    return keys


def gnome_volume_info(root):
    path = os.path.join(root, ".xdg-volume-info")
    if not os.path.isfile(path):
        return {"error": "no .xdg-volume-info"}
    keys = key_file(path)
    found = image(os.path.join(root, keys.get_string("Volume Info", "IconFile")))
    found["name"] = keys.get_locale_string("Volume Info", "Name", None)
    return found


def kde_directory(root):
    path = os.path.join(root, ".directory")
    if not os.path.isfile(path):
        return {"error": "no .directory"}
    icon = key_file(path).get_string("Desktop Entry", "Icon")
    if not icon.startswith("./"):
        return {"error": f"a themed icon {icon!r}, not a file on the disc"}
    return image(root + icon[1:])


if __name__ == "__main__":
    root = sys.argv[1]
    print(json.dumps({"gnome_autorun": gnome_autorun(root),
                      "gnome_volume_info": gnome_volume_info(root),
                      "kde_directory": kde_directory(root)}))
