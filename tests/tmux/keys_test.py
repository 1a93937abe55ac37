"""Every key the editor compares reaches the key-echo program as its BIOS
key word, under several TERM values. Prints the coverage table (key x TERM).

Usage: keys_test.py --key-echo PATH [--term TERM]
With --term, only under that TERM (one of TERMS; ctest runs one entry per
TERM, the list read from this file).
"""

import tmux_harness
from key_echo_screen import start, words_of

TERMS = ["tmux-256color", "screen", "xterm-256color", "st-256color", "rxvt-unicode-256color"]

# tmux key name (or ("literal", text) / ("paste", text)), expected key words.
KEYS = [(f"F{n}", [0x3B00 + (n - 1) * 0x100]) for n in range(1, 11)] + [
    ("BTab", [0x0F00]),
    ("Tab", [0x0F09]),
    ("Home", [0x4700]),
    ("End", [0x4F00]),
    ("PPage", [0x4900]),
    ("NPage", [0x5100]),
    ("IC", [0x5200]),
    ("DC", [0x5300]),
    ("Up", [0x4800]),
    ("Down", [0x5000]),
    ("Right", [0x4D00]),
    ("Left", [0x4B00]),
    ("C-Home", [0x7700]),
    ("C-End", [0x7500]),
    ("C-Left", [0x7300]),
    ("C-Right", [0x7400]),
] + [(f"M-F{n}", [0x6800 + (n - 1) * 0x100]) for n in range(1, 11)] + [
    (f"M-{digit}", [0x7800 + ((digit - 1) if digit else 9) * 0x100]) for digit in list(range(1, 10)) + [0]
] + [
    ("M-x", [0x2D00]),
    # The keypad, in the application mode the program switches it to: its
    # own scan codes with the characters.
    ("KP1", [0x4F31]),
    ("KP0", [0x5230]),
    ("KP9", [0x4939]),
    ("KP.", [0x532E]),
    ("KP-", [0x4A2D]),
    ("KP+", [0x4E2B]),
    ("BSpace", [0x0E08]),
    ("C-h", [0x2308]),
    ("Enter", [0x1C0D]),
    ("C-j", [0x240A]),
    ("Escape", [0x011B]),
    # Undo and redo in the main loop, blanking a date in the date dialogs.
    ("C-u", [0x1615]),
    ("C-r", [0x1312]),
    (("literal", "a"), [0x1E61]),
    (("literal", "ж"), [0x27A6]),
    (("literal", "Ё"), [0x29F0]),
    # Not in code page 866: KeyOtherCharacter, for tables in other code pages.
    (("literal", "€"), [0xFE00]),
    (("paste", "ab\ncd\r"), [0x1E61, 0x3062, 0x2E63, 0x2064]),
]


def key_label(key):
    return key if isinstance(key, str) else f"{key[0]} {key[1]!r}"


def press(tmux, key):
    if isinstance(key, str):
        return lambda: tmux.send(key)
    kind, text = key
    if kind == "literal":
        return lambda: tmux.send_literal(text)
    return lambda: tmux.paste(text)


def main():
    key_echo = tmux_harness.program_argument("key-echo")
    results = {}
    tests = []

    def check_term(term):
        with tmux_harness.Tmux() as tmux:
            start(tmux, key_echo, term)
            wrong = []
            for key, expected in KEYS:
                got = words_of(tmux, press(tmux, key))
                results[(key_label(key), term)] = got == expected
                if got != expected:
                    wrong.append(f"{key_label(key)}: expected {[hex(w) for w in expected]}, got {[hex(w) for w in got]}")
            tmux.send("C-d")
            assert tmux.wait_exit() == 0, "the key-echo program did not end with 0"
            assert not wrong, "; ".join(wrong)

    only = tmux_harness.argument("term")
    if only is not None and only not in TERMS:
        print(f"FAIL: TERM {only!r} is not one of {TERMS}")
        raise SystemExit(1)
    for term in TERMS if only is None else [only]:
        tests.append((f"keys under TERM={term}", lambda term=term: check_term(term)))
    try:
        tmux_harness.run_tests(tests)
    finally:
        print_coverage(results)


def print_coverage(results):
    if not results:
        return
    print("\nkey coverage (ok = the expected BIOS word arrived):")
    terms = [term for term in TERMS if any((key_label(key), term) in results for key, _ in KEYS)]
    print(f"{'key':22}" + "".join(f"{term:>23}" for term in terms))
    for key, _ in KEYS:
        label = key_label(key)
        print(f"{label:22}" + "".join(f"{('ok' if results.get((label, t)) else '-' if (label, t) not in results else 'WRONG'):>23}" for t in terms))


if __name__ == "__main__":
    main()
