#!/usr/bin/env python3
"""Serves an echo line on a pseudo-terminal for the Windows serial tests.

Usage: echo_pty.py LINK [--vanish-on TEXT]. LINK (Wine's dosdevices/comN) is
pointed at the pty; every byte that comes in goes back. With --vanish-on,
the line goes away as a unit pulled out does when TEXT comes in: the pty is
closed and LINK removed. Ends on SIGTERM or when standard input closes.

The pty is made this helper's controlling terminal, as a device's line
belongs to its driver: otherwise it becomes the Wine server's (a session
leader without one opens it), and closing it would send the server SIGHUP.
"""
import fcntl
import os
import pty
import select
import signal
import sys
import termios
import tty


def serve(link, vanish_on=None):
    master, slave = pty.openpty()
    tty.setraw(slave)
    signal.signal(signal.SIGHUP, signal.SIG_IGN)
    try:
        os.setsid()
        fcntl.ioctl(slave, termios.TIOCSCTTY, 0)
    except OSError:
        pass  # already a session leader with a terminal: the server may get SIGHUP
    temporary = link + ".new"
    if os.path.lexists(temporary):
        os.unlink(temporary)
    os.symlink(os.ttyname(slave), temporary)
    os.replace(temporary, link)
    seen = b""
    try:
        while True:
            watched = [sys.stdin] if master is None else [master, sys.stdin]
            ready, _, _ = select.select(watched, [], [])
            if sys.stdin in ready and not sys.stdin.buffer.read1(64):
                return
            if master is not None and master in ready:
                data = os.read(master, 4096)
                if vanish_on is not None:
                    seen = (seen + data)[-len(vanish_on) - 4096:]
                    if vanish_on in seen:
                        os.close(master)
                        os.close(slave)
                        master = slave = None
                        os.unlink(link)
                        continue
                view = memoryview(data)
                while view:
                    view = view[os.write(master, view):]
    finally:
        if master is not None:
            os.close(master)
            os.close(slave)


if __name__ == "__main__":
    vanish = None
    if len(sys.argv) == 4 and sys.argv[2] == "--vanish-on":
        vanish = sys.argv[3].encode()
    serve(sys.argv[1], vanish)
