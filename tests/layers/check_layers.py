#!/usr/bin/env python3
"""Fails when an include in the program's code runs up the layers.

The build refuses an upward include of the program's own headers already
(each layer's library sees only the headers of the layers below it); this
check also covers what the build cannot see: system headers that belong to
platform/ alone, and the terminal back end, reached only from platform/ and
app/main.cpp.

The layers, bottom to top, and what each folder may include of the program's
own headers:
  platform/  platform/
  text/      text/, platform/
  screen/    screen/, text/, platform/
  input/     input/, screen/, text/, platform/
  table/     table/, text/, platform/
  app/       everything
Only platform/ includes the terminal library or POSIX headers; app/main.cpp
may include the terminal back end to install it.

Usage: check_layers.py SOURCE_DIR. Prints each offending include as
FILE:LINE: message and exits 1 when there is one.
"""
import pathlib
import re
import sys

ALLOWED = {
    "platform": {"platform"},
    "text": {"text", "platform"},
    "screen": {"screen", "text", "platform"},
    "input": {"input", "screen", "text", "platform"},
    "table": {"table", "text", "platform"},
    "app": {"app", "table", "input", "screen", "text", "platform"},
}
# System headers that belong to the platform layer alone.
PLATFORM_ONLY = re.compile(
    r"^(n?curses[^/]*\.h|term\.h|unistd\.h|fcntl\.h|termios\.h|signal\.h|"
    r"poll\.h|dirent\.h|fnmatch\.h|sys/.*|linux/.*)$")
INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]')


def check(root):
    faults = []
    for layer, allowed in ALLOWED.items():
        for path in sorted((root / layer).rglob("*")):
            if path.suffix not in (".h", ".cpp"):
                continue
            rel = path.relative_to(root).as_posix()
            for number, line in enumerate(path.read_text(errors="replace").splitlines(), 1):
                match = INCLUDE.match(line)
                if not match:
                    continue
                kind, name = match.groups()
                if kind == '"':
                    target = name.split("/", 1)[0]
                    if target in ALLOWED and target not in allowed:
                        faults.append(f"{rel}:{number}: {layer}/ includes {name} of {target}/, a layer above it")
                    if (layer != "platform" and name.startswith("platform/terminal/")
                            and rel != "app/main.cpp"):
                        faults.append(f"{rel}:{number}: only platform/ and app/main.cpp reach the terminal back end")
                elif layer != "platform" and PLATFORM_ONLY.match(name):
                    faults.append(f"{rel}:{number}: <{name}> belongs to platform/ alone")
    return faults


def main():
    root = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else ".")
    faults = check(root)
    for fault in faults:
        print(fault)
    print(f"{len(faults)} upward include(s)")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
