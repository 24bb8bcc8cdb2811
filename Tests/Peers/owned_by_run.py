#!/usr/bin/env python3
"""Runs a command whose peers belong to the CTest run that started it.

  owned_by_run.py PYTHON SCRIPT [ARG...]

KORVA_PEER_OWNER becomes this process's parent (the CTest run that runs a
fixture's start test), so the fixture's peers end with the run however it
ends, and the end-of-run check (check_no_peer_left.py) knows them as this
run's and leaves a second run's fixtures in the same build folder alone.
"""
import os
import sys

if len(sys.argv) < 2:
    print(__doc__, file=sys.stderr)
    sys.exit(2)
os.environ["KORVA_PEER_OWNER"] = str(os.getppid())
os.execv(sys.argv[1], sys.argv[1:])
