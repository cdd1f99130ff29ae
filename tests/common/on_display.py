#!/usr/bin/env python3
"""Runs a command on an X server of its own. Usage: on_display.py WxHxD COMMAND [ARG...]

The server picks a free display itself and names it once it accepts connections
(-displayfd): tests started side by side never race for a number, and nothing waits on a
readiness signal that a loaded machine may deliver before anyone listens for it (the
common wrapper script then waits forever). The server never resets: by default it does
when its last client leaves, and a client that connects meanwhile (the program while a
poller's probe just left) is refused. Clients need the cookie written here. Exits
with the command's status; 125 when the server did not start."""
import os
import shutil
import struct
import subprocess
import sys
import tempfile


class XServer:
    """A running Xvfb; `env` holds DISPLAY and XAUTHORITY for its clients."""

    def __init__(self, screen="1280x800x24"):
        self.dir = tempfile.mkdtemp(prefix="zvx")
        auth = os.path.join(self.dir, "Xauthority")

        def field(b):
            return struct.pack(">H", len(b)) + b

        # One entry for any address and any display number (family 0xFFFF, number empty).
        with open(auth, "wb") as f:
            f.write(struct.pack(">H", 0xFFFF) + field(b"") + field(b"") + field(b"MIT-MAGIC-COOKIE-1")
                    + field(os.urandom(16)))
        self.log = log = open(os.path.join(self.dir, "server.log"), "w+")
        r, w = os.pipe()
        self.proc = subprocess.Popen(["Xvfb", "-displayfd", str(w), "-screen", "0", screen, "-nolisten", "tcp",
                                      "-noreset", "-auth", auth], pass_fds=[w], stdin=subprocess.DEVNULL,
                                     stdout=log, stderr=log, start_new_session=True)
        os.close(w)
        said = b""
        # The number comes once the server listens; the pipe ends without one if it failed.
        while not said.endswith(b"\n"):
            chunk = os.read(r, 64)
            if not chunk:
                break
            said += chunk
        os.close(r)
        if not said.strip().isdigit():
            self.proc.wait()
            log.seek(0)
            why = log.read()
            self.close()
            raise RuntimeError("the X server did not start:\n" + why[-2000:])
        self.display = ":" + said.strip().decode()
        self.env = {"DISPLAY": self.display, "XAUTHORITY": auth}

    def close(self):
        if self.proc.poll() is None:
            self.proc.terminate()
            self.proc.wait()
        self.log.close()
        shutil.rmtree(self.dir, ignore_errors=True)

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()


def main(argv):
    if len(argv) < 3:
        print(__doc__, file=sys.stderr)
        return 2
    try:
        server = XServer(argv[1])
    except RuntimeError as e:
        print(e, file=sys.stderr)
        return 125
    with server:
        env = dict(os.environ, **server.env)
        rc = subprocess.run(argv[2:], env=env, check=False).returncode
        return 128 - rc if rc < 0 else rc


if __name__ == "__main__":
    sys.exit(main(sys.argv))
