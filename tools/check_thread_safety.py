#!/usr/bin/env python3
"""Runs Clang's semantic analysis, with the thread-safety analysis its flags ask for, over the
program's sources: each file (or unity batch of files) as the build tree would compile it, but
without making code. The analysis needs no objects, and making them would cost most of the time.

Usage: check_thread_safety.py BUILD_TREE JOBS. The tree is one configured with Clang, whose
compile_commands.json names each file's command. Prints each file's warnings and errors and
exits 1 when a file fails, 2 when the tree names none of the program's files."""

import concurrent.futures
import json
import pathlib
import shlex
import subprocess
import sys

# The targets the program is built from: its layers and its entry.
PROGRAM_TARGETS = ["te_platform", "te_core", "te_remote", "te_gui", "te_app", "te"]


def program_commands(tree):
    """The compile commands of the program's targets, each as (file, arguments, folder)."""
    entries = json.loads((tree / "compile_commands.json").read_text())
    commands = []
    for entry in entries:
        arguments = shlex.split(entry["command"])
        output = arguments[arguments.index("-o") + 1]
        if pathlib.Path(output).parts[:2] in [("CMakeFiles", f"{t}.dir") for t in PROGRAM_TARGETS]:
            commands.append((entry["file"], analysis_only(arguments), entry["directory"]))
    return commands


def analysis_only(arguments):
    """The compile command without its object file, told to stop after the analysis."""
    at = arguments.index("-o")
    return arguments[:at] + arguments[at + 2 :] + ["-fsyntax-only"]


def analyse(command):
    source, arguments, folder = command
    result = subprocess.run(arguments, cwd=folder, capture_output=True, text=True)
    return source, result.returncode, result.stdout + result.stderr


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    tree = pathlib.Path(sys.argv[1])
    jobs = int(sys.argv[2])
    commands = program_commands(tree)
    if not commands:
        print(f"{tree}/compile_commands.json names none of the program's files")
        return 2
    failed = 0
    with concurrent.futures.ThreadPoolExecutor(max_workers=jobs) as pool:
        for source, returncode, output in pool.map(analyse, commands):
            sys.stdout.write(output)
            if returncode != 0:
                print(f"failed: {source}")
                failed += 1
    print(f"thread-safety analysis of {len(commands)} files: {failed} failed")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
