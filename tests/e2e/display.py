"""A private Xvfb of a chosen size, for the tests that need a larger screen than the shared one
(a 200 % window is 1276 pixels wide). Standard library only."""

import os
import subprocess
import tempfile
import time
from contextlib import contextmanager


@contextmanager
def own_display(width, height):
    """Starts Xvfb (white root, as scripts/with-xvfb.sh does) and points $DISPLAY at it while the
    block runs; the display of the rest of the run comes back afterwards."""
    with tempfile.TemporaryFile() as fd_file:
        proc = subprocess.Popen(["Xvfb", "-displayfd", str(fd_file.fileno()), "-screen", "0", f"{width}x{height}x24",
                                 "-wr", "-nolisten", "tcp", "-noreset"], pass_fds=(fd_file.fileno(),),
                                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        try:
            number = ""
            for _ in range(100):
                fd_file.seek(0)
                number = fd_file.read().decode().strip()
                if number or proc.poll() is not None:
                    break
                time.sleep(0.1)
            if not number:
                raise RuntimeError("Xvfb gave no display number")
            before = os.environ.get("DISPLAY")
            os.environ["DISPLAY"] = f":{number}"
            try:
                yield os.environ["DISPLAY"]
            finally:
                if before is None:
                    os.environ.pop("DISPLAY", None)
                else:
                    os.environ["DISPLAY"] = before
        finally:
            proc.terminate()
            proc.wait(10)
