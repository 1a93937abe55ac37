"""make test's package step (.ci/install-packages, the list in
.ci/packages.txt): with dpkg-query and apt-get replaced by stubs, nothing
happens when every package is there; as root the missing ones, and only
they, go to apt-get; as another user it stops at once with the one command
that installs them; without dpkg it says so and goes on. make test runs it
before building, and .ci/run uses it too.

Usage: packages_test.py --source DIR
"""

import os
import shutil
import stat
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tmux"))

import tmux_harness  # noqa: E402

DPKG_QUERY = """#!/bin/sh
# dpkg-query -W -f=... PACKAGE: installed unless named in $STUB_MISSING.
for package; do :; done
case " $STUB_MISSING " in *" $package "*) exit 1 ;; esac
printf 'install ok installed'
"""
APT_GET = """#!/bin/sh
echo "$*" >> "$STUB_LOG"
"""
NEEDED_BY_TESTS = ["tmux", "python3-dbfread", "python3-dbf", "shapelib", "gdal-bin", "ncurses-term", "man-db",
                   "groff-base", "strace", "dpkg-dev", "file", "libgtest-dev", "cmake"]


class Stubs:
    def __enter__(self):
        self.directory = tempfile.mkdtemp(prefix="dorvex-packages-")
        os.chmod(self.directory, 0o755)
        self.bin = os.path.join(self.directory, "bin")
        os.mkdir(self.bin)
        for name, text in (("dpkg-query", DPKG_QUERY), ("apt-get", APT_GET)):
            path = os.path.join(self.bin, name)
            with open(path, "w") as file:
                file.write(text)
            os.chmod(path, 0o755)
        self.log = os.path.join(self.directory, "apt.log")
        open(self.log, "w").close()
        os.chmod(self.log, 0o666)
        return self

    def __exit__(self, *exc):
        shutil.rmtree(self.directory, ignore_errors=True)
        return False

    def run(self, source, missing, as_other_user=False, path=None):
        settings = {"PATH": path or f"{self.bin}:/usr/bin:/bin", "STUB_MISSING": " ".join(missing),
                    "STUB_LOG": self.log}
        command = [os.path.join(source, ".ci/install-packages")]
        if as_other_user and os.geteuid() == 0:
            command = ["setpriv", "--reuid=65534", "--regid=65534", "--clear-groups", *command]
        result = subprocess.run(command, capture_output=True, text=True, env=settings, timeout=30)
        with open(self.log) as file:
            calls = file.read().splitlines()
        return result, calls


def listed(source):
    with open(os.path.join(source, ".ci/packages.txt")) as file:
        return [line.split("#")[0].strip() for line in file if line.split("#")[0].strip()]


def check_list(source):
    packages = listed(source)
    for package in NEEDED_BY_TESTS:
        assert package in packages, f"{package} is not in .ci/packages.txt"
    with open(os.path.join(source, ".ci/run")) as file:
        ci = file.read()
    assert ".ci/install-packages" in ci and "apt-get" not in ci, ".ci/run keeps a package list of its own"
    settings = dict(os.environ)
    for name in ("MAKEFLAGS", "MFLAGS", "MAKELEVEL"):
        settings.pop(name, None)
    dry = subprocess.run(["make", "-n", "--no-print-directory", "-C", source, "test", "BUILD_DIR=/nonexistent-dorvex-build"],
                         capture_output=True, text=True, env=settings, timeout=60)
    lines = dry.stdout.splitlines()
    assert lines and ".ci/install-packages" in lines[0], "make test does not install the packages first:\n" + dry.stdout


def check_nothing_missing(source):
    with Stubs() as stubs:
        result, calls = stubs.run(source, [])
        assert result.returncode == 0 and result.stdout == "" and result.stderr == "", result
        assert calls == [], calls


def check_root_installs_the_missing(source):
    if os.geteuid() != 0:
        print("  (not root: the apt-get path is not taken)")
        return
    with Stubs() as stubs:
        result, calls = stubs.run(source, ["python3-dbfread", "gdal-bin"])
        assert result.returncode == 0, result.stderr
        assert calls == ["update", "install -y --no-install-recommends python3-dbfread gdal-bin"], calls


def check_user_gets_the_command(source):
    if os.geteuid() == 0 and shutil.which("setpriv") is None:
        print("  (root without setpriv: the other user's path is not taken)")
        return
    with Stubs() as stubs:
        result, calls = stubs.run(source, ["python3-dbfread", "gdal-bin"], as_other_user=True)
        assert result.returncode == 1, result
        assert "sudo apt-get install -y --no-install-recommends python3-dbfread gdal-bin" in result.stderr, \
            result.stderr
        assert calls == [], "apt-get ran as another user"


def check_without_dpkg(source):
    with Stubs() as stubs:
        bare = os.path.join(stubs.directory, "bare")
        os.mkdir(bare)
        for tool in ("bash", "sed", "dirname", "env"):
            os.symlink(shutil.which(tool), os.path.join(bare, tool))
        result, calls = stubs.run(source, ["cmake"], path=bare)
        assert result.returncode == 0 and "no dpkg here" in result.stderr, result
        assert calls == []


def main():
    source = tmux_harness.argument("source")
    tmux_harness.run_tests([
        ("one package list, used by make test first and by .ci/run", lambda: check_list(source)),
        ("nothing missing: nothing done", lambda: check_nothing_missing(source)),
        ("as root: apt-get installs the missing packages", lambda: check_root_installs_the_missing(source)),
        ("as another user: the one command that installs them", lambda: check_user_gets_the_command(source)),
        ("without dpkg: a note, no failure", lambda: check_without_dpkg(source)),
    ])


if __name__ == "__main__":
    main()
