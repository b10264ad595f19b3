#!/usr/bin/env python3
"""Writes engine/console/recordings.cpp: the two typing recordings that the
console replays (someone at a terminal the night before the show, then the
same person typing over the video).

Run by hand from anywhere; the output is committed:

    python3 engine/console/make_recordings.py

Each line below is what was typed, keystroke by keystroke: '^' is a
backspace, '`' a hesitation (a long pause before the next key, no key of its
own), every other character a printable key, and the end of a line is an
enter unless the recording ends there without one. Key times come from a
small typing model (thinking pauses before lines, a moment to notice a typo,
slower shifted keys) with a fixed seed, then are scaled so that each
recording spans exactly its fixed length.

The console draws at a fixed size and neither wraps nor scrolls, and its
lines are only emptied when the scene changes. So that everything typed stays
on screen in a 640 x 360 window, no line is ever longer than MAX_LINE
characters while it is typed, and a recording enters at most MAX_ROWS - 1
lines (the input line takes the row after them). With the 40-pixel term font
(advance 21.6 px, line step 40 px, first baseline 40 px below the top) such a
window holds 29 characters per line and 8 rows whose descenders stay inside;
MAX_LINE keeps one character spare. tests/gl/console_fit.cpp checks the
result with the real fonts and layout.
"""

import os
import random
import sys

BACKSPACE = 8
ENTER = 13
HESITATE = "`"
MAX_LINE = 28  # characters on a line at any moment
MAX_ROWS = 8   # rows of text, the input line's included

# Late at night in the empty hall, hours before the doors open.
FIRST = {
    "name": "keyrec",
    "times": "keymillis",
    "seed": 1604,
    "lines": [
        "cd ~/vornka^^ak/tonihg^^ght",
        "rm -rf renders/*`^^^^^^^^^^^^^^^^ls rendres^^^ers | wc -l",
        "./snuo^^^oundcheck --hlal^^^all -6db`^^^^-9db",
        "# 3:40 am. the hlal^^^all is cold`^^^^emtpy^^^pty",
        "# left speaker crackels^^^les`^^^^^^^^^^^^^^^^^^^^^^^# fixed: loose cable. agian^^^ain",
        "# i am not ready`^^^^^^^^^^^^^^^^`# the show is perfect`^^^^^^^ready. amlost^^^^^lmost",
        "# doors at nine. go sleep.`^^^^^^^^^^^^^^^^^^^^^^^^^^sync; lgo^^ogout",
    ],
    "last_entered": True,
    "span": 95256,
    "last_gap": 0,      # the last letter and the enter land in the same tick
    "pause": (1800, 7000),
    "min_gap": 1,
    "expect": (418, 283, 7, 128),
}

# Typed over the video, during the show; the last line is never entered.
SECOND = {
    "name": "keyrec2",
    "times": "keymillis2",
    "seed": 2207,
    "lines": [
        "# teh^^he tape is rolnig^^^ling",
        "# that is us, ten yaer^^^ears ago`^^^^^^^^^^^^^a lifetime ago",
        "# same hall, same cold air`^^^hadn^^nds",
        "# if you can raed^^^ead this, hi`^^^^",
        "# who is writing`^^^^^^^typnig^^^ing this",
    ],
    "last_entered": False,
    "span": 35315,
    "last_gap": 84,
    "pause": (700, 1600),
    "min_gap": 19,
    "expect": (209, 162, 4, 43),
    "cut_after": 35200,  # the scene's length: keys due from then on never come
}


def keys_of(recording):
    """The key codes of a recording, and the indices of the keys that come
    after a hesitation."""
    keys = []
    hesitations = set()
    lines = recording["lines"]
    assert len(lines) - (0 if recording["last_entered"] else 1) <= MAX_ROWS - 1, \
        f"{recording['name']}: more lines than the window has rows"
    for n, line in enumerate(lines):
        length = 0
        for ch in line:
            if ch == HESITATE:
                hesitations.add(len(keys))
            elif ch == "^":
                assert length > 0, f"backspace at the start of {line!r}"
                keys.append(BACKSPACE)
                length -= 1
            else:
                assert 32 <= ord(ch) <= 126, f"not printable ASCII: {ch!r}"
                keys.append(ord(ch))
                length += 1
            assert length <= MAX_LINE, f"over {MAX_LINE} characters: {line!r}"
        if n < len(lines) - 1 or recording["last_entered"]:
            keys.append(ENTER)
    return keys, hesitations


def raw_gaps(keys, hesitations, rng, pause):
    """Milliseconds before each key, from a simple model of a typist."""
    gaps = []
    previous = ENTER
    for i, key in enumerate(keys):
        if previous == ENTER:
            gap = rng.uniform(*pause)                  # reading, thinking
        elif i in hesitations:
            gap = rng.uniform(1200, 3200)              # second thoughts
        elif key == BACKSPACE and previous != BACKSPACE:
            gap = rng.uniform(300, 700)                # noticing the typo
        elif key == BACKSPACE:
            gap = rng.uniform(80, 140)                 # holding it down
        elif previous == BACKSPACE:
            gap = rng.uniform(160, 320)                # finding the place again
        elif key == ENTER:
            gap = rng.uniform(250, 700)                # looking the line over
        else:
            gap = 75 + rng.expovariate(1 / 70.0)       # ordinary keystroke
            if chr(key) in "~/#:-.;_,'\"!|*?":        # shifted or far keys
                gap += rng.uniform(40, 120)
            if previous == ord(" "):
                gap += rng.uniform(20, 90)             # start of a word
            gap = min(gap, 600)
        gaps.append(gap)
        previous = key
    gaps[0] = 0.0
    return gaps


def times_of(recording, keys, hesitations):
    rng = random.Random(recording["seed"])
    gaps = raw_gaps(keys, hesitations, rng, recording["pause"])
    # Every gap but the last is scaled so the key before the last lands at
    # span - last_gap; the last gap is fixed.
    body = recording["span"] - recording["last_gap"]
    scale = body / sum(gaps[:-1])
    times = []
    total = 0.0
    for gap in gaps[:-1]:
        total += gap
        times.append(round(total * scale))
    times.append(times[-1] + recording["last_gap"])
    assert times[0] == 0 and times[-1] == recording["span"]
    for a, b in zip(times[:-2], times[1:-1]):
        assert b - a >= recording["min_gap"], (a, b)
    cut = recording.get("cut_after")
    if cut is not None:
        # The scene ends between the third-last key and the last two.
        assert times[-3] < cut <= times[-2], (times[-3:], cut)
    return times


def check_form(recording, keys):
    got = (len(keys), sum(32 <= k <= 126 for k in keys), keys.count(ENTER), keys.count(BACKSPACE))
    assert got == recording["expect"], f"{recording['name']}: {got} != {recording['expect']}"


def final_text(line):
    text = []
    for ch in line:
        if ch == "^":
            text.pop()
        elif ch != HESITATE:
            text.append(ch)
    return "".join(text)


def c_array(ctype, name, values, width):
    rows = []
    for i in range(0, len(values), width):
        rows.append("    " + ", ".join(str(v) for v in values[i:i + width]) + ",")
    return f"const {ctype} {name}[{len(values)}] = {{\n" + "\n".join(rows) + "\n};\n"


def emit(recording, keys, times):
    text = "\n".join(f"//   {final_text(line)}" for line in recording["lines"])
    ending = "ends with an enter" if recording["last_entered"] else "ends without an enter"
    if "cut_after" in recording:
        cut = sum(t >= recording["cut_after"] for t in times)
        ending += f";\n// its scene ends at {recording['cut_after']} ms, so the last {cut} keys never come"
    return (
        f"// {len(keys)} keys over 0 ... {times[-1]} ms; {ending}. The text, as it ends up:\n"
        f"{text}\n"
        + c_array("unsigned char", recording["name"], keys, 16)
        + c_array("int", recording["times"], times, 10)
    )


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    out = os.path.join(here, "recordings.cpp")
    parts = [
        "// Generated by engine/console/make_recordings.py: edit the script and run it\n"
        "// again rather than editing this file.\n"
        "//\n"
        "// The two typing recordings replayed into the console. Key codes are\n"
        "// printable ASCII, 13 (enter) and 8 (backspace); times are milliseconds from\n"
        "// the start of the recording.\n"
        '#include "engine/console/typing.h"\n'
    ]
    for recording in (FIRST, SECOND):
        keys, hesitations = keys_of(recording)
        check_form(recording, keys)
        times = times_of(recording, keys, hesitations)
        parts.append("\n" + emit(recording, keys, times))
        print(f"{recording['name']}: {len(keys)} keys, 0 ... {times[-1]} ms")
    with open(out, "w") as f:
        f.write("".join(parts))
    print(f"wrote {out}")


if __name__ == "__main__":
    sys.exit(main())
