#!/usr/bin/env python3
"""Serves an echo line on a pseudo-terminal for the Windows serial tests.

Usage: echo_pty.py LINK. LINK (Wine's dosdevices/comN) is pointed at the
pty; every byte that comes in goes back. Ends on SIGTERM or when standard
input closes.
"""
import os
import pty
import select
import sys
import tty


def serve(link):
    master, slave = pty.openpty()
    tty.setraw(slave)
    temporary = link + ".new"
    if os.path.lexists(temporary):
        os.unlink(temporary)
    os.symlink(os.ttyname(slave), temporary)
    os.replace(temporary, link)
    try:
        while True:
            ready, _, _ = select.select([master, sys.stdin], [], [])
            if sys.stdin in ready and not sys.stdin.buffer.read1(64):
                return
            if master in ready:
                view = memoryview(os.read(master, 4096))
                while view:
                    view = view[os.write(master, view):]
    finally:
        os.close(master)
        os.close(slave)


if __name__ == "__main__":
    serve(sys.argv[1])
