"""The manual page: groff and man render it without a warning, it names the
build's version, and it lists the same options, keys and exit codes as
--help and the README.

Usage: manual_test.py --dorvex PATH --page doc/dorvex.1 --readme README.md --version PROJECT_VERSION
"""

import os
import re
import shutil
import subprocess
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tmux"))

import tmux_harness  # noqa: E402


def rendered(page):
    """The page as man shows it, 200 columns wide so that no entry wraps,
    and what man and groff wrote on standard error."""
    environment = dict(os.environ, MANWIDTH="200", MAN_KEEP_FORMATTING="", LANG="C.UTF-8")
    result = subprocess.run(["man", "--warnings", "-l", page], capture_output=True, text=True,
                            env=environment, timeout=30)
    assert result.returncode == 0, result.stderr
    return re.sub(r".\x08", "", result.stdout), result.stderr


def section(lines, heading):
    """The lines under a heading of the rendered page, up to the next one."""
    start = lines.index(heading) + 1
    end = next((i for i in range(start, len(lines)) if lines[i] and not lines[i][0].isspace()), len(lines))
    return [line.strip() for line in lines[start:end] if line.strip()]


def pairs(lines):
    """Lines of a name, two blanks or more, and what it does; a line indented
    deeper than the names goes on with the one before it."""
    result = []
    for line in lines:
        if line.startswith(" " * 8) and result:
            result[-1] = (result[-1][0], result[-1][1] + " " + line.strip())
            continue
        parts = re.split(r"\s{2,}", line.strip(), maxsplit=1)
        if len(parts) == 2:
            result.append((parts[0], parts[1]))
    return result


def help_section(text, heading):
    lines = text.split("\n")
    start = lines.index(heading) + 1
    end = next(i for i in range(start, len(lines)) if not lines[i].strip())
    return lines[start:end]


def check_renders_cleanly(page):
    result = subprocess.run(["groff", "-ww", "-z", "-man", page], capture_output=True, text=True, timeout=30)
    assert result.returncode == 0 and result.stderr == "", "groff -ww -z: " + result.stderr
    _, warnings = rendered(page)
    assert warnings == "", "man -l --warnings: " + warnings


def check_version(page, version):
    with open(page, encoding="utf-8") as file:
        title = next(line for line in file if line.startswith(".TH "))
    assert f'"dorvex {version}"' in title, f"the page's title line does not name version {version}: {title}"


def check_same_as_help(dorvex, page):
    help_text = subprocess.run([dorvex, "--help"], capture_output=True, text=True, timeout=30).stdout
    lines = rendered(page)[0].split("\n")

    help_keys = pairs(help_section(help_text, "Keys in the editor:"))
    page_keys = pairs(section(lines, "KEYS"))
    assert help_keys == page_keys, f"keys differ:\n--help {help_keys}\npage   {page_keys}"

    help_options = [re.split(r"\s{2,}", line.strip())[0] for line in help_section(help_text, "Options (before the file name; \"--\" ends them):")
                    if line.strip().startswith("-")]
    page_options = [line for line in section(lines, "OPTIONS") if line.startswith("-")]
    assert help_options == page_options, f"options differ:\n--help {help_options}\npage   {page_options}"

    help_codes = [code for code, _ in pairs(help_section(help_text, "Exit codes:"))]
    page_codes = [line.split()[0] for line in section(lines, "EXIT STATUS") if re.match(r"\d+\s", line)]
    assert help_codes == page_codes, f"exit codes differ:\n--help {help_codes}\npage   {page_codes}"


def check_same_as_readme(dorvex, readme):
    help_text = subprocess.run([dorvex, "--help"], capture_output=True, text=True, timeout=30).stdout
    with open(readme, encoding="utf-8") as file:
        rows = [[cell.strip() for cell in line.strip().strip("|").split("|")] for line in file if line.startswith("| ")]
    readme_keys = [tuple(row) for row in rows if len(row) == 2 and row[0] not in ("Key", "Option", "Code", "Folder")
                   and not row[0].startswith("`") and not row[0].isdigit()]
    help_keys = pairs(help_section(help_text, "Keys in the editor:"))
    assert help_keys == readme_keys, f"keys differ:\n--help {help_keys}\nREADME {readme_keys}"
    readme_options = [row[0].replace("`", "") for row in rows if row[0].startswith("`-")]
    help_options = [re.split(r"\s{2,}", line.strip())[0] for line in help_section(help_text, "Options (before the file name; \"--\" ends them):")
                    if line.strip().startswith("-")]
    assert help_options == readme_options, f"options differ:\n--help {help_options}\nREADME {readme_options}"
    readme_codes = [row[0] for row in rows if row[0].isdigit()]
    help_codes = [code for code, _ in pairs(help_section(help_text, "Exit codes:"))]
    assert help_codes == readme_codes, f"exit codes differ:\n--help {help_codes}\nREADME {readme_codes}"


def main():
    for tool in ("man", "groff"):
        if shutil.which(tool) is None:
            tmux_harness.skip(f"{tool} is not installed")
    dorvex = tmux_harness.argument("dorvex")
    page = tmux_harness.argument("page")
    readme = tmux_harness.argument("readme")
    version = tmux_harness.argument("version")
    tmux_harness.require_file(dorvex, "the dorvex program")
    tmux_harness.run_tests([
        ("groff -ww -z and man -l --warnings are silent", lambda: check_renders_cleanly(page)),
        ("the page names the build's version", lambda: check_version(page, version)),
        ("the page lists the keys, options and exit codes of --help", lambda: check_same_as_help(dorvex, page)),
        ("the README lists the keys, options and exit codes of --help", lambda: check_same_as_readme(dorvex, readme)),
    ])


if __name__ == "__main__":
    main()
