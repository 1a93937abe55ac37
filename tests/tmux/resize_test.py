"""Resizing: a larger terminal keeps the screen at the top-left; a smaller
one shows a notice of the size needed and drops the keys typed meanwhile;
back at 80 x 25 the screen is whole again.

Usage: resize_test.py --key-echo PATH
"""

import tmux_harness
from key_echo_screen import count, start, words_of

NOTICE = "needs a terminal of at least 80 x 25"


def check_resizing(key_echo):
    with tmux_harness.Tmux() as tmux:
        start(tmux, key_echo, "tmux-256color")
        assert words_of(tmux, lambda: tmux.send("F1")) == [0x3B00]
        whole = tmux.lines()

        tmux.resize(100, 30)
        lines = tmux.wait_until(lambda lines: lines[:len(whole)] == whole, what="the screen at 100 x 30")
        assert all(line.strip() == "" for line in lines[len(whole):]), "rows below the screen must be blank"
        assert words_of(tmux, lambda: tmux.send("F2")) == [0x3C00]
        whole = tmux.lines()
        keys_before = count(whole)

        tmux.resize(60, 20)
        tmux.wait_for_text(NOTICE)
        tmux.send("q")
        tmux.send("F5")
        tmux.send_literal("typed while too small")
        tmux.resize(70, 22)  # the program reads what was typed before it sees this
        tmux.wait_for_text("70 x 22")

        tmux.resize(80, 25)
        tmux.wait_until(lambda lines: lines == whole, what="the whole screen back at 80 x 25")
        assert words_of(tmux, lambda: tmux.send("F3")) == [0x3D00], "keys typed while too small must be dropped"
        assert count(tmux.lines()) == keys_before + 2
        tmux.send("C-d")
        assert tmux.wait_exit() == 0


def main():
    key_echo = tmux_harness.program_argument("key-echo")
    tmux_harness.run_tests([("resize to 100x30, 60x20 and back", lambda: check_resizing(key_echo))])


if __name__ == "__main__":
    main()
