#!/usr/bin/python3
# Baseline for the native host's start-to-reply benchmark: the same job as PondrelNativeHost, written
# the way a one-file Python host usually is.
import json
import struct
import sys


def read_request():
    prefix = sys.stdin.buffer.read(4)
    if len(prefix) < 4:
        return {}
    (length,) = struct.unpack("=I", prefix)
    if length == 0 or length > 999_999:
        return {}
    try:
        request = json.loads(sys.stdin.buffer.read(length).decode("utf-8"))
    except ValueError:
        return {}
    return request if isinstance(request, dict) else {}


def application_running():
    try:
        import dbus

        return bool(dbus.SessionBus().name_has_owner("com.quorrin.velmorith"))
    except Exception:
        return False


def main():
    request = read_request()
    kind = request.get("type")
    kind = kind if isinstance(kind, str) else ""
    reply = {"running": application_running(), "host": "com.quorrin.pondrel"}
    if kind != "desktopStatus":
        reply["unknownType"] = kind
    text = json.dumps(reply, separators=(",", ":")).encode("utf-8")
    sys.stdout.buffer.write(struct.pack("=I", len(text)))
    sys.stdout.buffer.write(text)
    sys.stdout.buffer.flush()


main()
