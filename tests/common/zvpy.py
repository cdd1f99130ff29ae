"""Helpers shared by the script tests: where zvtool and the corpus are, and running zvtool."""
import atexit
import os
import shutil
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
ZVTOOL = os.environ.get("ZVTOOL", "")
CORPUS = os.environ.get("ZV_CORPUS", os.path.join(HERE, "..", "corpus"))
SANITIZED = os.environ.get("ZV_SANITIZED", "0") in ("1", "ON", "TRUE", "true")


def zvtool(*args, stdin=None, check=True):
    """Runs zvtool; returns (exit status, stdout bytes, stderr bytes)."""
    if not ZVTOOL:
        sys.exit("ZVTOOL is not set; run this test through ctest")
    code, out, err = run_served(args, stdin=stdin) if _server_wanted else _run_alone(args, stdin)
    if check and code != 0:
        raise AssertionError(f"zvtool {' '.join(map(str, args))} failed with {code}: {err.decode()}")
    return code, out, err


def record_large_paper(folder):
    """Records two long strokes over a 3000 x 3000 paper (36 MB a picture, so a picture and
    its encoding are what an address-space limit refuses first) into folder/rec.ze6 and
    returns its path: the recording the out-of-memory runs play."""
    script = os.path.join(folder, "s.script")
    with open(script, "w") as f:
        f.write("paper 3000 3000\n"
                "brush mode=1 diameter=11 opacity=100 hardness=1 color=0xFF2040C0\n"
                "stroke 5 5 1 2900 2900 0.8 100 2000 0\n"
                "stroke 5 50 1 2900 2950 0.8 100 2000 0\n")
    rec = os.path.join(folder, "rec.ze6")
    zvtool("doc", script, os.path.join(folder, "s.bmp"), "--record", rec)
    os.remove(os.path.join(folder, "s.bmp"))
    return rec


# `zvtool serve` runs each command in a process forked from one started zvtool (see its
# main.cpp): every command still starts from a fresh start's state and ends with its own
# exit and leak check, without paying the start itself. A test module opts in with
# serve_commands(); the working folder and the environment reach the commands as they were
# when the server started, so a change to either starts a new server.
_server_wanted = False
_server = None


def serve_commands():
    global _server_wanted
    _server_wanted = True


class _Server:
    def __init__(self):
        self.dir = tempfile.mkdtemp(prefix="zvserve")
        self.cwd = os.getcwd()
        self.env = dict(os.environ)
        self.proc = subprocess.Popen([ZVTOOL, "serve"], stdin=subprocess.PIPE, stdout=subprocess.PIPE)

    def current(self):
        return self.proc.poll() is None and self.cwd == os.getcwd() and self.env == os.environ

    def close(self):
        self.proc.stdin.close()
        self.proc.wait()
        shutil.rmtree(self.dir, ignore_errors=True)

    def run(self, args, stdin, timeout, as_limit):
        paths = [os.path.join(self.dir, n) for n in ("in", "out", "err")]
        if stdin is not None:
            with open(paths[0], "wb") as f:
                f.write(stdin)
        fields = [str(timeout or 0), str(as_limit or 0), paths[0] if stdin is not None else "", paths[1], paths[2],
                  *map(str, args)]
        # Encoded as subprocess encodes an argument, so a file name of undecodable bytes
        # reaches the command as those bytes.
        self.proc.stdin.write(b"\t".join(map(os.fsencode, fields)) + b"\n")
        self.proc.stdin.flush()
        answer = self.proc.stdout.readline()
        if not answer:
            raise AssertionError(f"zvtool serve ended (status {self.proc.wait()}) running {' '.join(map(str, args))}")
        with open(paths[1], "rb") as f:
            out = f.read()
        with open(paths[2], "rb") as f:
            err = f.read()
        return int(answer), out, err


def run_served(args, stdin=None, timeout=None, as_limit=None):
    """Runs one zvtool command line through the server (a fresh process per command when
    an argument holds a tab, a line break or a NUL, which a request cannot carry); returns
    (exit status, stdout bytes, stderr bytes). A timeout ends the command with SIGALRM."""
    global _server
    if any(c in str(a) for a in args for c in "\t\n\0"):
        return _run_alone(args, stdin, timeout, as_limit)
    if _server is None or not _server.current():
        if _server is not None:
            _server.close()
        _server = _Server()
    return _server.run(args, stdin, timeout, as_limit)


def _run_alone(args, stdin, timeout=None, as_limit=None):
    """One zvtool process of its own for one command line."""
    def cap():
        if as_limit:
            import resource
            resource.setrlimit(resource.RLIMIT_AS, (as_limit, as_limit))
    p = subprocess.run([ZVTOOL, *map(str, args)], input=stdin, capture_output=True,
                       preexec_fn=cap if as_limit else None, timeout=timeout)
    return p.returncode, p.stdout, p.stderr


def _stop_server():
    global _server
    if _server is not None:
        _server.close()
        _server = None


atexit.register(_stop_server)
