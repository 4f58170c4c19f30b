#!/usr/bin/env python3
"""Rows of bench/run for what a wall's size and its folder's crowd cost,
each beside a bare C program of the same run and the ratio:

  - a wall whose first line is 100 MB: a local decline and a local post,
    each the time beyond the fixed waits, and the time the post held the
    folder lock; beside read_loop, the file read in 4 KB reads with memchr
    (and, for the post, what removing a cached copy of the file takes: the
    file system's freeing of the replaced wall's blocks and pages); the
    post also beside "bare_save read-wall", the same reads followed by the
    save's steps, which replace the 100 MB file as the post does;
  - a local post in a door folder holding 0, 10k and 100k other files:
    the time beyond the fixed waits; beside bare_save in the same folder;
    and a first post there, the wall and the log missing, each name then
    looked for in another case.

Door runs and bare runs take turns, so that a drift of the machine's speed
moves both. The reads and folder reads (getdents64) of one more run under
strace follow each row.

  wall_costs.py TOOLS_DIR RUNS LABEL SCRIVLET SCRIVCFG [LABEL SCRIVLET SCRIVCFG...]

TOOLS_DIR holds bare_save and read_loop (bench/run builds them); SCRIVLET
and SCRIVCFG as bench/measure.py takes them (SCRIVCFG is not used).
"""
import os, re, shutil, statistics, subprocess, sys, tempfile, time

sys.dont_write_bytecode = True  # no __pycache__ left in bench/
import door_folder
from door_folder import constant_ms

tools, runs = os.path.abspath(sys.argv[1]), int(sys.argv[2])
given = sys.argv[3:]
SETS = [(given[i], os.path.abspath(given[i + 1])) for i in range(0, len(given), 3)]
BARE_SAVE = os.path.join(tools, "bare_save")
READ_LOOP = os.path.join(tools, "read_loop")
STRACE = shutil.which("strace")
LONG_LINE = 100 * 1024 * 1024
CROWDS = (0, 10000, 100000)


# A local run waits out the start tone and the notice after its answer.
FIXED_MS = (constant_ms("door/session/run_door.cc", "kToneMs")
            + constant_ms("door/wall/posting_dialogue.cc", "kNoticeMs"))
SMALL_WALL = b"".join(b"author %d\r\nold\r\n" % i for i in range(10))


def timed(argv, folder, keys=b""):
    """Milliseconds of one run, keys on a pipe closed after them."""
    start = time.monotonic()
    p = subprocess.Popen(argv, cwd=folder, stdin=subprocess.PIPE, stdout=subprocess.DEVNULL,
                         stderr=subprocess.DEVNULL)
    p.communicate(keys)
    return (time.monotonic() - start) * 1000


def door_ms(door, folder, keys):
    return timed([door, "/L"], folder, keys) - FIXED_MS


def lock_held_ms(door, folder, keys):
    """From the save's flock to the close that drops the lock, traced at
    those two calls only."""
    out = os.path.join(folder, "..", "lock.trace")
    subprocess.run([STRACE, "-f", "--seccomp-bpf", "-ttt", "-T", "-e", "trace=flock,close",
                    "-o", out, door, "/L"], cwd=folder, input=keys,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    held = door_folder.lock_held_in_trace(out)
    os.remove(out)
    return held


def counts(door, folder, keys):
    """(reads, getdents64 calls) of one run."""
    out = os.path.join(folder, "..", "count.trace")
    subprocess.run([STRACE, "-f", "-c", "-U", "name,calls", "-o", out, door, "/L"], cwd=folder,
                   input=keys, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    calls = {}
    for line in open(out):
        parts = line.split()
        if len(parts) == 2 and parts[1].isdigit():
            calls[parts[0]] = int(parts[1])
    os.remove(out)
    return calls.get("read", 0), calls.get("getdents64", 0)


def spread(values):
    values = sorted(values)
    return "%8.1f (%.1f-%.1f)" % (statistics.median(values), values[0], values[-1])


def row(name, label, door_times, bare_name, bare_times, extra=""):
    d, b = statistics.median(door_times), statistics.median(bare_times)
    print("%-34s %-4s %-24s %-10s %-22s %6.2f  %s" % (
        name, label, spread(door_times), bare_name, spread(bare_times), d / b, extra))


def put_wall(source, target):
    """Copies the wall in place, synced: its writeback is not left for the
    door's syncs to wait on."""
    shutil.copyfile(source, target)
    with open(target, "rb+") as f:
        os.fsync(f.fileno())


def long_line_rows(root, label, door):
    wall = os.path.join(root, "long.idx")
    with open(wall, "wb") as f:
        f.write(b"x" * LONG_LINE + b"\r\n" + SMALL_WALL[len(b"author 0\r\n"):])
    folder = door_folder.new_folder(root, prefix="long-", log=b"an old record\r\n")
    target = os.path.join(folder, "Scrivlet.idx")
    put_wall(wall, target)
    declines, posts, loops, held = [], [], [], []
    for _ in range(runs):
        loops.append(timed([READ_LOOP, target], folder))
        declines.append(door_ms(door, folder, b"n"))
    extra = ""
    if STRACE:
        extra = "reads %d" % counts(door, folder, b"n")[0]
    row("long first line: decline", label, declines, "read_loop", loops, extra)
    loops, frees, saves = [], [], []
    spare = os.path.join(root, "spare.idx")
    for _ in range(runs):
        # What freeing a replaced wall takes, which the post pays at the old
        # wall's last close: its cached pages, and its blocks (discarded
        # there and then on a file system mounted with discard). A cached
        # copy removed.
        put_wall(wall, spare)
        timed([READ_LOOP, spare], folder)
        start = time.monotonic()
        os.remove(spare)
        frees.append((time.monotonic() - start) * 1000)
        put_wall(wall, target)  # a post leaves the line cut at 255 bytes
        loops.append(timed([READ_LOOP, target], folder))
        saves.append(timed([BARE_SAVE, "read-wall"], folder))
        put_wall(wall, target)
        posts.append(door_ms(door, folder, b"yHello there\r"))
        if STRACE:
            put_wall(wall, target)
            held.append(lock_held_ms(door, folder, b"yHello there\r"))
    extra = ""
    if STRACE:
        put_wall(wall, target)
        extra = "reads %d; lock held %.1f ms" % (
            counts(door, folder, b"yHello there\r")[0],
            statistics.median([h for h in held if h is not None]))
    extra += "%sfreeing a cached copy %.1f ms" % ("; " if extra else "", statistics.median(frees))
    row("long first line: post", label, posts, "read_loop", loops, extra)
    row("long first line: post", label, posts, "save+read", saves,
        "bare_save read-wall: the reads, then the 100 MB file replaced")
    shutil.rmtree(folder)
    os.remove(wall)


def without_wall_and_log(folder):
    for name in ("Scrivlet.idx", "Scrivlet.Log"):
        os.remove(os.path.join(folder, name))


def crowded_rows(root, label, door):
    for crowd in CROWDS:
        folder = door_folder.new_folder(root, prefix="crowd-", wall=SMALL_WALL,
                                        log=b"an old record\r\n")
        for i in range(crowd):
            open(os.path.join(folder, "other%06d.txt" % i), "wb").close()
        posts, bares = [], []
        for _ in range(runs):
            bares.append(timed([BARE_SAVE], folder))
            posts.append(door_ms(door, folder, b"yHello there\r"))
        extra = ""
        if STRACE:
            reads, dents = counts(door, folder, b"yHello there\r")
            extra = "folder reads (getdents64) %d" % dents
        row("post, %dk other files" % (crowd // 1000), label, posts, "bare_save", bares, extra)
        first_posts, bares = [], []
        for _ in range(runs):
            without_wall_and_log(folder)
            bares.append(timed([BARE_SAVE], folder))
            without_wall_and_log(folder)
            first_posts.append(door_ms(door, folder, b"yHello there\r"))
        extra = ""
        if STRACE:
            without_wall_and_log(folder)
            reads, dents = counts(door, folder, b"yHello there\r")
            without_wall_and_log(folder)
            held = lock_held_ms(door, folder, b"yHello there\r")
            extra = "folder reads (getdents64) %d; lock held %.1f ms" % (dents, held or 0)
        row("first post, %dk other files" % (crowd // 1000), label, first_posts, "bare_save",
            bares, extra)
        shutil.rmtree(folder)


def main():
    root = tempfile.mkdtemp(prefix="wall-costs-", dir=os.environ.get("TMPDIR", "/tmp"))
    try:
        print("\n%-34s %-4s %-24s %-10s %-22s %6s" % (
            "wall and folder (ms, median (min-max))", "", "door beyond waits", "bare",
            "bare run", "ratio"))
        for label, door in SETS:
            long_line_rows(root, label, door)
        for label, door in SETS:
            crowded_rows(root, label, door)
    finally:
        shutil.rmtree(root)


main()
