"""A bus that speaks just enough D-Bus to answer the launcher's first Hello and then goes silent.

Every connection is authenticated (EXTERNAL, and file descriptors agreed if asked). The first
connection's Hello is answered as told: "welcome" with a name, "refuse" with an error, "flood"
with a name after 10 MB of the smallest signals (16 bytes, no header fields). Every later
connection (the accessibility bridge's own) is authenticated and then hears nothing more: its Hello
waits for an answer that never comes."""

import socket
import struct
import threading

GUID = b"0123456789abcdef0123456789abcdef"


def _pad(data, to):
    return data + b"\0" * (-len(data) % to)


def _string(value):
    return struct.pack("<I", len(value)) + value + b"\0"


def _signature(value):
    return bytes([len(value)]) + value + b"\0"


def reply(kind, serial, body_string):
    """A little-endian method return (kind 2) or error (kind 3) to serial, with one string."""
    fields = _pad(bytes([5]) + _signature(b"u") + struct.pack("<I", serial), 8)
    if kind == 3:
        fields += _pad(bytes([4]) + _signature(b"s") + _string(b"org.freedesktop.DBus.Error.AccessDenied"), 8)
    fields += bytes([8]) + _signature(b"g") + _signature(b"s")
    body = _string(body_string)
    header = b"l" + bytes([kind, 0, 1]) + struct.pack("<III", len(body), 1, len(fields))
    return _pad(header + fields, 8) + body


SMALL_SIGNAL = b"l\x04\x01\x01" + struct.pack("<III", 0, 1, 0)


class FakeBus:
    """Listens on path; hello is "welcome" or "refuse". bridge_waiting is set once a later
    connection has sent its Hello, which is left unanswered."""

    def __init__(self, path, hello):
        self.hello = hello
        self.connections = 0
        self.bridge_waiting = threading.Event()
        self.flooding = threading.Event()
        self.flooded = threading.Event()
        self._held = []
        self._listener = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        self._listener.bind(path)
        self._listener.listen(16)
        threading.Thread(target=self._serve, daemon=True).start()

    def close(self):
        self._listener.close()
        for peer in self._held:
            peer.close()

    def _serve(self):
        while True:
            try:
                peer, _ = self._listener.accept()
            except OSError:
                return
            self.connections += 1
            self._held.append(peer)
            threading.Thread(target=self._talk, args=(peer, self.connections == 1),
                             daemon=True).start()

    def _talk(self, peer, first):
        data = b""
        try:
            # The authentication: lines up to BEGIN, after the credentials' nul byte.
            while True:
                if b"\r\n" not in data:
                    chunk = peer.recv(4096)
                    if not chunk:
                        return
                    data += chunk
                    continue
                line, data = data.split(b"\r\n", 1)
                line = line.lstrip(b"\0")
                if line == b"BEGIN":
                    break
                if line.startswith(b"AUTH"):
                    peer.sendall(b"OK " + GUID + b"\r\n")
                elif line.startswith(b"NEGOTIATE_UNIX_FD"):
                    peer.sendall(b"AGREE_UNIX_FD\r\n")
                else:
                    peer.sendall(b"ERROR\r\n")
            # The Hello is the first message; its serial is at offset 8.
            while len(data) < 16:
                chunk = peer.recv(4096)
                if not chunk:
                    return
                data += chunk
            serial = struct.unpack_from("<I" if data[:1] == b"l" else ">I", data, 8)[0]
            if not first:
                self.bridge_waiting.set()
                while peer.recv(4096):
                    pass
                return
            if self.hello == "flood":
                self.flooding.set()
                peer.sendall(SMALL_SIGNAL * ((10 << 20) // len(SMALL_SIGNAL)))
                self.flooded.set()
            if self.hello in ("welcome", "flood"):
                peer.sendall(reply(2, serial, b":1.1"))
            else:
                peer.sendall(reply(3, serial, b"Not for you"))
            while peer.recv(4096):
                pass
        except OSError:
            return
