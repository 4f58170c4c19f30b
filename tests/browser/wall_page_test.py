#!/usr/bin/env python3
"""The wall's web page, made from a hostile wall, as headless Chromium shows it.

A door folder is written with a wall of hostile postings and a log that
gives most of them a time; the page is made from it and loaded from its
file. What a browser shows must be exactly the postings' text, the code
page 437 glyph of each byte, with nothing run, no element a posting made,
and the page's own style allowed by its policy. The control cases load
copies of the page with markup put in raw, to show that the harness sees a
script that runs, an element, a policy violation and a style refused: each
check above would fail if the page let any of them through.

    wall_page_test.py --door PATH        the page from `scrivlet --web`

Exit code 77 (a skip) when chromium is not installed.
"""

import argparse
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import browser  # noqa: E402

# What a DOS console draws for the code page 437 bytes outside printable
# ASCII that the postings below hold.
GLYPHS = {
    0x01: "\u263a",  # white smiling face
    0x02: "\u263b",  # black smiling face
    0x07: "\u2022",  # bullet
    0x08: "\u25d8",  # inverse bullet
    0x1B: "\u2190",  # leftwards arrow
    0x7F: "\u2302",  # house
    0x81: "\u00fc",  # u diaeresis
    0x82: "\u00e9",  # e acute
    0xB0: "\u2591",  # light shade
    0xB1: "\u2592",  # medium shade
    0xB2: "\u2593",  # dark shade
    0xB3: "\u2502",  # box drawings light vertical
    0xBF: "\u2510",  # box drawings light down and left
    0xC4: "\u2500",  # box drawings light horizontal
    0xDA: "\u250c",  # box drawings light down and right
    0xDB: "\u2588",  # full block
    0xFE: "\u25a0",  # black square
}


def shown(data):
    """The text a browser must show for the code page 437 bytes `data`."""
    out = []
    for byte in data:
        if byte in GLYPHS:
            out.append(GLYPHS[byte])
        elif 0x20 <= byte < 0x7F:
            out.append(chr(byte))
        else:
            raise ValueError("no glyph written down for byte %02x" % byte)
    return "".join(out)


# The wall, oldest first: the entry's author and message as the wall file
# holds them, and the log's poster and typed line for it (None: the log has
# no record of it, as after a hand edit of the wall). The poster of another
# board's posting is "NAME@BOARD (ADDRESS)"; it shows as NAME@BOARD.
WALL = [
    (b"Mallory", b"<script>alert(1)</script>", b"Mallory"),
    (b'"><img src=x onerror=alert(1)>', b'"><img src=x onerror=alert(1)>',
     b'"><img src=x onerror=alert(1)>'),
    (b"&amp; & &#60;", b"&amp; & &#60; &lt;/p&gt; &", b"&amp; & &#60;"),
    (b"O'Brien \"Q\"", b"It's a \"quote\" 'here' and \"there\"", b"O'Brien \"Q\""),
    (b"Ctl\x01\x07", b"\x01\x07\x08\x1b[31m red?\x7f", None),
    (b"Artist", b"\xda\xc4\xc4\xbf \xb3\xdb\xb0\xb1\xb2\xb3 caf\x82 \x81ber \x01\x02", None),
    (b"Neon Ghost@Far Board", b"Greetings from the far board", b"Neon Ghost@Far Board (1:234/5)"),
    (b"[\xfeAnonymous\xfe]", b"Guess who wrote this", b"Night Owl"),
    (b"Zero Cool", b"</p></li></ol><h1>fake</h1><!-- ", b"Zero Cool"),
    # One unbroken word of 60 bytes: it must wrap on a phone.
    (b"Sysop", b"Welcome_to_the_wall._Be_nice,_or_be_censored._No_spaces_here", b"Sysop"),
]

# The colours of the examples' Scrivlet.cfg: yellow names, green messages.
AUTHOR_COLOUR, MESSAGE_COLOUR = 14, 10
AUTHOR_CSS, MESSAGE_CSS = "rgb(255, 255, 85)", "rgb(85, 255, 85)"
# The title `scrivlet --web` is given in Webwall.cfg (UTF-8).
CONFIGURED_TITLE = "The Night Owl's <Wall> & Caf\u00e9"


def record_time(index):
    """The logged time of the entry at `index`: (month, day, year, hour, minute, second)."""
    return (12, 24, 2026, 21, 5 * index, 7)


def write_folder(folder):
    with open(os.path.join(folder, "Scrivlet.idx"), "wb") as wall:
        for author, message, _ in WALL:
            wall.write(author + b"\r\n" + message + b"\r\n")
    with open(os.path.join(folder, "Scrivlet.Log"), "wb") as log:
        for index, (_, message, poster) in enumerate(WALL):
            if poster is None:
                continue
            month, day, year, hour, minute, second = record_time(index)
            log.write(poster + b" on %02d/%02d/%04d at %02d:%02d:%02d entered:\r\n" %
                      (month, day, year, hour, minute, second) + message + b"\r\n")
    with open(os.path.join(folder, "Scrivlet.cfg"), "wb") as cfg:
        cfg.write(b"\r\n%d\r\n%d\r\n" % (AUTHOR_COLOUR, MESSAGE_COLOUR))


def expected_items():
    """Each item's author line (name, board, time) and message, as text."""
    items = []
    for index, (author, message, poster) in enumerate(WALL):
        line = shown(author)
        if poster is not None:
            month, day, year, hour, minute, _ = record_time(index)
            line += " %02d/%02d/%04d %02d:%02d" % (month, day, year, hour, minute)
        items.append((line, shown(message)))
    return items


def make_page(folder, options):
    """Writes the page of the wall in `folder`; its path and expected title."""
    page = os.path.join(folder, "wall.html")
    with open(os.path.join(folder, "Webwall.cfg"), "wb") as cfg:
        cfg.write(("page %s\njson %s\ntitle %s\n" % (
            page, os.path.join(folder, "wall.json"), CONFIGURED_TITLE)).encode("utf-8"))
    command, title = [options.door, "--web"], CONFIGURED_TITLE
    made = subprocess.run(command, cwd=folder, stdin=subprocess.DEVNULL, capture_output=True,
                          timeout=60)
    if made.returncode != 0:
        raise AssertionError("%s exited %d: %s" % (command, made.returncode, made.stderr))
    return page, title


def variant(page, folder, name, inject, keep_policy=True, style_change=None):
    """A copy of the page with `inject` put raw at the start of its <main>."""
    with open(page, encoding="utf-8") as source:
        text = source.read()
    policy = re.compile(r'<meta http-equiv="Content-Security-Policy"[^>]*>\n')
    if not policy.search(text):
        raise AssertionError("the page has no policy element")
    if not keep_policy:
        text = policy.sub("", text)
    if style_change:
        text = text.replace("</style>", style_change + "</style>", 1)
    if "<main>\n" not in text:
        raise AssertionError("the page has no <main>")
    text = text.replace("<main>\n", "<main>\n" + inject, 1)
    out = os.path.join(folder, name)
    with open(out, "w", encoding="utf-8") as copy:
        copy.write(text)
    return out


# A raw script that shows that it ran two ways, and an element with a handler.
RAW_SCRIPT = "<script>document.title = 'ran'; alert('ran');</script>"
RAW_IMAGE = "<img src=x onerror=\"alert('image')\">"


class WallPageInBrowser(unittest.TestCase):
    options = None

    @classmethod
    def setUpClass(cls):
        cls.folder = tempfile.mkdtemp(prefix="scrivlet-browser-")
        cls.browser = None
        try:
            write_folder(cls.folder)
            cls.page, cls.title = make_page(cls.folder, cls.options)
            cls.browser = browser.Browser(timeout=150).__enter__()
            cls.seen = cls.browser.load(cls.page)
        except BaseException:
            cls.tearDownClass()
            raise

    @classmethod
    def tearDownClass(cls):
        if cls.browser:
            cls.browser.close()
        shutil.rmtree(cls.folder, ignore_errors=True)

    def assertNothingDangerous(self, seen):
        present = {tag: n for tag, n in seen.facts["dangerous"].items() if n}
        self.assertEqual(present, {})
        self.assertEqual(seen.facts["onAttributes"], [])
        self.assertEqual(seen.facts["styles"], 1)

    # -- the real page ----------------------------------------------------

    def test_each_item_is_exactly_the_postings_text(self):
        got = [(item["author"], item["message"]) for item in self.seen.facts["items"]]
        self.assertEqual(got, expected_items())

    def test_times_and_boards_come_from_the_log(self):
        items = self.seen.facts["items"]
        self.assertEqual(items[0]["datetime"], "2026-12-24T21:00:07")
        self.assertEqual(items[9]["datetime"], "2026-12-24T21:45:07")
        # No record: no time at all rather than a wrong one.
        self.assertIsNone(items[4]["time"])
        self.assertIsNone(items[5]["time"])
        self.assertEqual(items[6]["authorName"], "Neon Ghost@Far Board ")
        self.assertEqual(items[7]["authorName"], "[\u25a0Anonymous\u25a0] ")

    def test_no_posting_made_an_element_or_ran(self):
        self.assertNothingDangerous(self.seen)
        self.assertEqual(self.seen.dialogs, [])
        self.assertEqual(self.seen.errors(), [])
        self.assertEqual(self.seen.facts["title"], self.title)

    def test_the_policy_allows_the_pages_own_style(self):
        self.assertEqual(self.seen.violations, [])
        colours = self.seen.facts["colours"]
        self.assertEqual(colours["author"], AUTHOR_CSS)
        self.assertEqual(colours["heading"], AUTHOR_CSS)
        self.assertEqual(colours["message"], MESSAGE_CSS)
        self.assertEqual(colours["background"], "rgb(0, 0, 0)")

    def test_title_and_heading(self):
        self.assertEqual(self.seen.facts["title"], self.title)
        self.assertEqual(self.seen.facts["heading"], self.title)

    def test_a_screen_reader_is_given_a_heading_and_a_list_of_text(self):
        self.browser.load(self.page)
        tree = self.browser.accessibility_tree()
        roles = [role for role, _, _ in tree]
        headings = [(name, props.get("level")) for role, name, props in tree if role == "heading"]
        self.assertEqual(headings, [(self.title, 1)])
        self.assertEqual(roles.count("list"), 1)
        self.assertEqual(roles.count("listitem"), len(WALL))
        self.assertNotIn("image", roles)
        # Every posting's text is there to be read, as text.
        text = "".join(name or "" for role, name, _ in tree if role in ("StaticText", "time"))
        for author, message in expected_items():
            self.assertIn(message, text)

    def test_a_phone_scrolls_only_down_and_the_text_is_readable(self):
        phone = self.browser.load(self.page, width=390, height=844, scale=2, mobile=True)
        # A mobile viewport widens to what overflows it (zoomed out), so
        # the page's width is held to the phone's, not to innerWidth alone.
        self.assertEqual(phone.facts["innerWidth"], 390)
        self.assertLessEqual(phone.facts["scrollWidth"], 390)
        self.assertGreaterEqual(phone.facts["smallestFont"], 14)
        self.assertEqual(phone.violations, [])

    def test_the_doors_json_holds_the_same_text(self):
        with open(os.path.join(self.folder, "wall.json"), encoding="utf-8") as source:
            written = json.load(source)
        self.assertEqual(written["title"], self.title)
        got = [(e["author"] + ("@" + e["board"] if e["board"] else ""), e["message"])
               for e in written["entries"]]
        self.assertEqual(got, [(shown(author), shown(message)) for author, message, _ in WALL])
        self.assertEqual([e["board"] for e in written["entries"]].count("Far Board"), 1)

    # -- the controls: what the checks above would see --------------------

    def test_control_a_raw_script_without_the_policy_runs_and_is_seen(self):
        copy = variant(self.page, self.folder, "raw.html", RAW_SCRIPT + RAW_IMAGE,
                       keep_policy=False)
        seen = self.browser.load(copy)
        self.assertEqual(seen.facts["title"], "ran")
        self.assertIn({"type": "alert", "message": "ran"}, seen.dialogs)
        self.assertIn({"type": "alert", "message": "image"}, seen.dialogs)
        self.assertEqual(seen.facts["dangerous"]["script"], 1)
        self.assertEqual(seen.facts["dangerous"]["img"], 1)
        self.assertEqual(seen.facts["onAttributes"], ["img onerror"])

    def test_control_the_policy_stops_a_raw_script_and_is_seen_to(self):
        copy = variant(self.page, self.folder, "blocked.html", RAW_SCRIPT + RAW_IMAGE)
        seen = self.browser.load(copy)
        self.assertEqual(seen.dialogs, [])
        self.assertEqual(seen.facts["title"], self.title)
        directives = sorted(v["directive"] for v in seen.violations)
        self.assertIn("script-src-elem", directives)
        self.assertIn("img-src", directives)
        self.assertNotEqual(seen.errors(), [])

    def test_control_a_style_not_the_hashed_one_is_refused(self):
        copy = variant(self.page, self.folder, "restyled.html", "",
                       style_change=".author{color:red}")
        seen = self.browser.load(copy)
        self.assertEqual([v["directive"] for v in seen.violations], ["style-src-elem"])
        self.assertNotEqual(seen.facts["colours"]["author"], AUTHOR_CSS)

    def test_control_a_wide_line_and_small_text_are_seen_on_a_phone(self):
        copy = variant(self.page, self.folder, "wide.html",
                       "<div>" + "W" * 120 + "</div><small style=\"font-size:10px\">tiny</small>",
                       keep_policy=False)
        phone = self.browser.load(copy, width=390, height=844, scale=2, mobile=True)
        self.assertGreater(phone.facts["scrollWidth"], 390)
        self.assertLess(phone.facts["smallestFont"], 14)


class HarnessLimits(unittest.TestCase):
    """A browser that never answers or dies at once fails the test in time."""

    def stand_in(self, body):
        folder = tempfile.mkdtemp(prefix="scrivlet-stand-in-")
        self.addCleanup(shutil.rmtree, folder, True)
        path = os.path.join(folder, "chromium")
        with open(path, "w") as script:
            script.write("#!/bin/sh\n" + body.replace("FOLDER", folder))
        os.chmod(path, 0o755)
        return path, folder

    def test_a_browser_that_never_answers_is_given_up_and_killed(self):
        # Its child must go with it: the whole process group is killed.
        path, folder = self.stand_in("sleep 600 & echo $! > FOLDER/child\nwait\n")
        hung = browser.Browser(chromium=path, timeout=2)
        started = time.monotonic()
        with self.assertRaises(browser.BrowserError):
            with hung:
                hung.load(self.page_path(folder))
        self.assertLess(time.monotonic() - started, 30)
        with open(os.path.join(folder, "child")) as child:
            pid = int(child.read())
        self.assertFalse(running(pid))

    def test_a_browser_that_exits_is_an_error(self):
        path, folder = self.stand_in("exit 3\n")
        with self.assertRaises(browser.BrowserError):
            with browser.Browser(chromium=path, timeout=20) as gone:
                gone.load(self.page_path(folder))

    @staticmethod
    def page_path(folder):
        page = os.path.join(folder, "page.html")
        with open(page, "w") as out:
            out.write("<!DOCTYPE html><title>t</title>")
        return page


def running(pid):
    """Whether process `pid` is alive (a zombie is not)."""
    try:
        with open("/proc/%d/stat" % pid) as stat:
            return stat.read().rsplit(")", 1)[1].split()[0] != "Z"
    except FileNotFoundError:
        return False


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--door", required=True, help="scrivlet, whose --web makes the page")
    options, rest = parser.parse_known_args()
    options.door = os.path.abspath(options.door)
    chromium = browser.find_chromium()
    if not chromium:
        print("chromium is not installed (scripts/install-test-tools installs it): skipped")
        return 77
    print(browser.chromium_version(chromium))
    WallPageInBrowser.options = options
    program = unittest.main(argv=[sys.argv[0]] + rest, exit=False, verbosity=2)
    return 0 if program.result.wasSuccessful() else 1


if __name__ == "__main__":
    sys.exit(main())
