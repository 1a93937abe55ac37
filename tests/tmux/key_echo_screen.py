"""Reading the key-echo program's screen: its count of keys and the log of
key words ("0001 3B00" lines)."""

import re

import tmux_harness

_COUNT = re.compile(r"COUNT (\d{4}) LAST")
_LOG_LINE = re.compile(r"^(\d{4}) ([0-9A-F]{4})$")
SENTINEL_KEY = "z"
SENTINEL_WORD = 0x2C7A


def count(lines):
    for line in lines:
        match = _COUNT.search(line)
        if match:
            return int(match.group(1))
    return None


def log(lines):
    """{key number: key word} of the words shown."""
    entries = {}
    for line in lines:
        match = _LOG_LINE.match(line.strip())
        if match:
            entries[int(match.group(1))] = int(match.group(2), 16)
    return entries


def start(tmux, key_echo, term, *options):
    tmux.start([key_echo, *options], term=term)
    return tmux.wait_until(lambda lines: count(lines) == 0, what="the key-echo program")


def words_of(tmux, send):
    """Calls send() to press a key, then presses the sentinel key, and returns
    the key words that arrived between them."""
    before = count(tmux.lines())
    send()
    tmux.send(SENTINEL_KEY)

    def sentinel_arrived(lines):
        entries = log(lines)
        return any(number > before and word == SENTINEL_WORD for number, word in entries.items())

    lines = tmux.wait_until(sentinel_arrived, what="the sentinel key")
    entries = log(lines)
    sentinel = min(number for number, word in entries.items() if number > before and word == SENTINEL_WORD)
    return [entries[number] for number in range(before + 1, sentinel)]
