#!/usr/bin/env python3
"""Runs one of this folder's programs by importing it and calling its main():

  launch.py SCRIPT [ARG...]

Python keeps the compiled code of an imported module (in PYTHONPYCACHEPREFIX
where the test command sets it) but compiles a script run as the main
module anew at every start: the game server's and world.py's compile was a
tenth of their start, paid by every world and fixture a test run starts.
The script's path stays on the command line, where a peer's stop finds it
before it signals the pid. SCRIPT is a program of this folder alone.
"""
import importlib
import os
import sys

HERE = os.path.dirname(os.path.realpath(__file__))


def main(argv):
    if not argv or os.path.dirname(os.path.realpath(argv[0])) != HERE or not argv[0].endswith(".py"):
        print("launch: the first argument is a program of %s" % HERE, file=sys.stderr)
        return 2
    sys.argv = argv
    module = importlib.import_module(os.path.basename(argv[0])[:-len(".py")])
    return module.main(argv[1:])


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
