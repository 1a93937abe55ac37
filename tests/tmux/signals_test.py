"""A hang-up, Ctrl-C, a kill or a crash signal gives the terminal back
(echo and canonical input on, the alternate screen left, the cursor shown)
and then ends the program by that signal. Ctrl-Z gives it back the same
way and stops the program; fg takes the screen again, whole.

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


def check_suspend(key_echo):
    with tmux_harness.Tmux() as tmux:
        tmux.start(["bash", "--norc", "--noprofile", "-i"], term="tmux-256color", env={"PS1": "PROMPT$ "})
        tmux.wait_for_text("PROMPT$")
        tmux.send_literal(key_echo)
        tmux.send("Enter")
        tmux.wait_until(lambda lines: any("COUNT 0000" in line for line in lines), what="the key-echo program")
        assert tmux.info("#{alternate_on}") == "1", "the program runs in the alternate screen"
        tmux.send("C-z")
        tmux.wait_for_text("Stopped")
        assert tmux.info("#{alternate_on}") == "0", "Ctrl-Z must leave the alternate screen"
        tmux.send_literal(f"stty -a; echo {STTY_DONE}")
        tmux.send("Enter")
        settings = " ".join(tmux.wait_until(lambda lines: any(line.startswith(STTY_DONE) for line in lines),
                                            what="stty")).split()
        for setting in ("echo", "icanon", "icrnl", "opost"):
            assert setting in settings and f"-{setting}" not in settings, f"{setting} not restored: {settings}"
        tmux.send_literal("fg")
        tmux.send("Enter")
        tmux.wait_until(lambda lines: any("COUNT 0000" in line for line in lines), what="the screen drawn again")
        assert tmux.info("#{alternate_on}") == "1", "fg must take the alternate screen again"
        tmux.send("a")
        tmux.wait_until(lambda lines: any("COUNT 0001" in line for line in lines), what="a key after fg")


def main():
    key_echo = tmux_harness.program_argument("key-echo")
    tests = []
    for signal_number in (signal.SIGHUP, signal.SIGTERM, signal.SIGINT, signal.SIGQUIT, signal.SIGSEGV):
        name = signal.Signals(signal_number).name
        tests.append((f"{name} leaves a sane terminal", lambda n=signal_number: check_signal(key_echo, n)))
    tests.append(("Ctrl-Z leaves a sane terminal and fg takes it again", lambda: check_suspend(key_echo)))
    tmux_harness.run_tests(tests)


if __name__ == "__main__":
    main()
