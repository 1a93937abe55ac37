"""A hang-up, Ctrl-C, a kill or a crash signal gives the terminal back
(echo and canonical input on, the alternate screen left, the cursor shown)
and then ends the program by that signal.

Usage: signals_test.py --key-echo PATH
"""

import os
import signal

import tmux_harness
from key_echo_screen import start

STTY_DONE = "STTY-DONE"


def check_signal(key_echo, signal_number):
    with tmux_harness.Tmux() as tmux:
        # The shell waits for a line after stty, so that the terminal is
        # looked at while it still belongs to a live program.
        tmux.start([key_echo], term="tmux-256color", after=f"stty -a; echo {STTY_DONE}; read line")
        tmux.wait_until(lambda lines: any("COUNT 0000" in line for line in lines), what="the key-echo program")
        assert tmux.info("#{alternate_on}") == "1", "the program runs in the alternate screen"
        os.kill(tmux.program_pid(), signal_number)
        assert tmux.wait_exit() == 128 + signal_number, "the program must end by the signal itself"
        lines = tmux.wait_for_text(STTY_DONE)
        settings = " ".join(lines).split()
        for setting in ("echo", "icanon", "icrnl", "opost"):
            assert setting in settings and f"-{setting}" not in settings, f"{setting} not restored: {settings}"
        assert tmux.info("#{alternate_on}") == "0", "the alternate screen must be left"
        assert tmux.info("#{cursor_flag}") == "1", "the cursor must be visible"
        tmux.send("Enter")
        tmux.wait_shell_done()


def main():
    key_echo = tmux_harness.program_argument("key-echo")
    tests = []
    for signal_number in (signal.SIGHUP, signal.SIGTERM, signal.SIGINT, signal.SIGQUIT, signal.SIGSEGV):
        name = signal.Signals(signal_number).name
        tests.append((f"{name} leaves a sane terminal", lambda n=signal_number: check_signal(key_echo, n)))
    tmux_harness.run_tests(tests)


if __name__ == "__main__":
    main()
