"""make install and make deb in a scratch folder: the program and its
manual page where PREFIX and DESTDIR put them, and nothing else; the Debian
package's version from the build, its dependencies from the binary, and
dpkg installing it into a scratch root (its own database), the program
running from there, and dpkg removing every file again. The package part
skips with a message where dpkg or dpkg-shlibdeps is missing.

Usage: install_test.py --source DIR --build DIR
"""

import os
import re
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tmux"))

import tmux_harness  # noqa: E402
from dbf_file import write_dbf  # noqa: E402

INSTALLED = ["bin/dorvex", "share/man/man1/dorvex.1"]


def environment():
    """Without the calling make's job server, which the make run here
    cannot reach."""
    settings = dict(os.environ)
    for name in ("MAKEFLAGS", "MFLAGS", "MAKELEVEL"):
        settings.pop(name, None)
    return settings


def make(source, build, *arguments):
    result = subprocess.run(["make", "-C", source, f"BUILD_DIR={build}", "JOBS=2", *arguments],
                            capture_output=True, text=True, env=environment(), timeout=300)
    assert result.returncode == 0, f"make {' '.join(arguments)} failed:\n{result.stdout}\n{result.stderr}"


def files_under(root):
    found = []
    for folder, _, names in os.walk(root):
        found += [os.path.relpath(os.path.join(folder, name), root) for name in names]
    return sorted(found)


def version_of(program):
    return subprocess.run([program, "--version"], capture_output=True, text=True, timeout=30).stdout.strip()


def check_install(source, build):
    for prefix in ("", "/opt/dorvex"):
        with tempfile.TemporaryDirectory(prefix="dorvex-install-") as scratch:
            make(source, build, "install", f"DESTDIR={scratch}", *([f"PREFIX={prefix}"] if prefix else []))
            # As make install left the build: it builds the program first.
            built = version_of(os.path.join(build, "dorvex"))
            root = os.path.join(scratch, (prefix or "/usr/local").lstrip("/"))
            assert files_under(scratch) == sorted(os.path.relpath(os.path.join(root, path), scratch)
                                                  for path in INSTALLED), files_under(scratch)
            program = os.path.join(root, "bin/dorvex")
            assert os.access(program, os.X_OK), "the program is not executable"
            assert version_of(program) == built, f"installed {version_of(program)!r}, built {built!r}"
            with open(os.path.join(root, "share/man/man1/dorvex.1"), "rb") as installed, \
                    open(os.path.join(source, "doc/dorvex.1"), "rb") as page:
                assert installed.read() == page.read(), "the installed manual page differs from doc/dorvex.1"


def dpkg(root, *arguments):
    """dpkg on a scratch root with its own database: the machine's own
    packages are not touched."""
    command = ["dpkg", f"--instdir={root}", f"--admindir={root}/var/lib/dpkg", f"--log={root}/dpkg.log",
               "--force-not-root", "--force-depends", "--force-script-chrootless", *arguments]
    return subprocess.run(command, capture_output=True, text=True, timeout=120)


def check_deb(source, build):
    with tempfile.TemporaryDirectory(prefix="dorvex-deb-") as scratch:
        packages = os.path.join(scratch, "packages")
        make(source, build, "deb", f"DEB_DIR={packages}")
        built = version_of(os.path.join(build, "dorvex"))
        match = re.fullmatch(r"dorvex (\S+)(?: \(git ([0-9a-f]+)(-dirty)?\))?", built)
        assert match, built
        expected = (match.group(1) + (f"+git.{match.group(2)}" if match.group(2) else "") +
                    (".dirty" if match.group(3) else ""))
        debs = [name for name in os.listdir(packages) if name.endswith(".deb")]
        assert len(debs) == 1, os.listdir(packages)
        deb = os.path.join(packages, debs[0])

        def field(name):
            return subprocess.run(["dpkg-deb", "-f", deb, name], capture_output=True, text=True).stdout.strip()

        assert field("Package") == "dorvex"
        assert field("Version") == expected, f"package version {field('Version')!r}, build {built!r}"
        depends = [item.split()[0] for item in field("Depends").split(", ") if item]
        for library in ("libc6", "libncursesw6", "libtinfo6"):
            assert library in depends, f"{library} missing from Depends: {field('Depends')}"
        for package in depends:
            status = subprocess.run(["dpkg-query", "-W", "-f=${Status}", package], capture_output=True, text=True)
            assert status.stdout == "install ok installed", f"dependency {package} is not installed here"
        listing = subprocess.run(["dpkg-deb", "-c", deb], capture_output=True, text=True).stdout
        shipped = sorted(line.split()[-1].lstrip("./") for line in listing.splitlines() if not line.endswith("/"))
        assert shipped == ["usr/" + path for path in INSTALLED], shipped

        root = os.path.join(scratch, "root")
        for folder in ("var/lib/dpkg/info", "var/lib/dpkg/updates", "var/lib/dpkg/triggers"):
            os.makedirs(os.path.join(root, folder))
        for name in ("status", "available"):
            open(os.path.join(root, "var/lib/dpkg", name), "w").close()
        result = dpkg(root, "-i", deb)
        assert result.returncode == 0, "dpkg -i: " + result.stdout + result.stderr
        program = os.path.join(root, "usr/bin/dorvex")
        assert version_of(program) == built, "the packaged program is not the one built"
        table = os.path.join(scratch, "T.DBF")
        write_dbf(table, [("NAME", 10)], [[b"Alpha"]])
        checked = subprocess.run([program, "--check", table], capture_output=True, text=True, timeout=30)
        assert checked.returncode == 0 and checked.stdout.endswith(f"{table}: clean\n"), checked.stdout
        assert os.path.isfile(os.path.join(root, "usr/share/man/man1/dorvex.1"))
        result = dpkg(root, "-r", "dorvex")
        assert result.returncode == 0, "dpkg -r: " + result.stdout + result.stderr
        left = [path for path in files_under(root) if path.startswith("usr/")]
        assert left == [], f"left behind after dpkg -r: {left}"
        status = dpkg(root, "-s", "dorvex")
        assert status.returncode != 0 or "not-installed" in status.stdout, status.stdout


def main():
    source = tmux_harness.argument("source")
    build = tmux_harness.argument("build")
    tests = [("make install under DESTDIR and PREFIX", lambda: check_install(source, build))]
    missing = [tool for tool in ("dpkg", "dpkg-deb", "dpkg-shlibdeps", "cpack") if shutil.which(tool) is None]
    if missing:
        print(f"SKIP make deb and dpkg: {', '.join(missing)} not installed")
    else:
        tests.append(("make deb, dpkg -i into a scratch root, the program runs, dpkg -r", lambda: check_deb(source, build)))
    tmux_harness.run_tests(tests)


if __name__ == "__main__":
    main()
