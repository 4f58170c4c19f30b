#!/usr/bin/env python3
"""The rows of bench/run for what a display file and a pasted burst cost,
each beside its bare reference from the same run:

  - a 10 MB and a 100 MB display file (/G) sent to a caller on a pty, beside
    cat of the same file to the same kind of pty: MB/s and the ratio;
  - VmHWM at exit by display-file size (0, 16, 32, 64 KB, 1 MB, 10 MB),
    beside the bare C program linked as the build is (static or dynamic);
  - the writes of a local run whose keys arrive in one burst
    (printf 'y%068d\\r' 0 | scrivlet /L), beside the writes of a caller on a
    socket who pastes the same keys at the question.

  display_cost.py TOOLS_DIR RUNS LABEL SCRIVLET SCRIVCFG [LABEL SCRIVLET SCRIVCFG...]

as measure.py takes them (bench/run passes the same words). DISPLAY_RUNS
overrides RUNS here (default: RUNS, at most 5; the 100 MB runs are long).
"""
import os, select, shutil, socket, statistics, subprocess, sys, tempfile, time, tty

sys.dont_write_bytecode = True  # no __pycache__ left in bench/
import door_folder
from door_folder import QUESTION, dynamically_linked

tools, runs = os.path.abspath(sys.argv[1]), int(sys.argv[2])
runs = int(os.environ.get("DISPLAY_RUNS", min(runs, 5)))
PEAK = os.path.join(tools, "peak")
BARE = os.path.join(tools, "bare")
BARE_DYNAMIC = os.path.join(tools, "bare_dynamic")
given = sys.argv[3:]
SETS = [(given[i], os.path.abspath(given[i + 1]), given[i + 2]) for i in range(0, len(given), 3)]
# A dynamically linked door (as the package builds it) for the memory rows
# too, beside the bare program linked the same way: SCRIVLET_DYNAMIC=path.
DYNAMIC = os.environ.get("SCRIVLET_DYNAMIC")
STRACE = shutil.which("strace")
CAT = shutil.which("cat")
LIMIT_S = 60

# The display file's first and last lines: the reader times the bytes from
# the one to the other, for the door and for cat alike.
START = b"\x1b[0;1;37mStart of the display file.\r\n"
END = b"\x1b[0mEnd of the display file.\r\n"
# Body lines as an ANSI artist's file has them: colours, blocks, text; each
# ends CR LF, so the door sends the file's bytes as they are.
BODY = [b"\x1b[1;3%dm\xdb\xdb\xb1\xb0 A line of the opening screen, number %05d, in colour."
        b" \xb0\xb1\xdb\xdb\r\n" % (n % 8, n) for n in range(1000)]
KEYS = b"y" + b"0" * 68 + b"\r"  # printf 'y%068d\r' 0: 70 keys


def display_bytes(size):
    """A display file of exactly `size` bytes (none for 0): START, body
    lines, END, padded with one short line to the size."""
    if size == 0:
        return b""
    out = bytearray(START)
    n = 0
    while len(out) + len(BODY[n % 1000]) + len(END) <= size:
        out += BODY[n % 1000]
        n += 1
    pad = size - len(out) - len(END)
    if pad >= 2:
        out += b"." * (pad - 2) + b"\r\n"
    elif pad == 1:
        out += b"."
    out += END
    return bytes(out[:size]) if len(out) > size else bytes(out)


def new_folder(root, data):
    folder = door_folder.new_folder(root, prefix="display-", graphics="GR", node_in_config=True)
    with open(os.path.join(folder, "SCRIVLET.ANS"), "wb") as f:
        f.write(data)
    return folder


def warm(paths):
    """Reads the programs, and the shared libraries a dynamic one loads,
    whole into the page cache: what is cached decides how many file pages
    a run maps, and so its VmHWM (see measure.py)."""
    for path in paths:
        libraries = []
        if dynamically_linked(path):
            out = subprocess.run(["ldd", path], capture_output=True, text=True).stdout
            libraries = [w for w in out.split() if w.startswith("/") and os.path.isfile(w)]
        for name in [path] + libraries:
            with open(name, "rb") as f:
                while f.read(1 << 20):
                    pass


class Pty:
    """A raw pty: the program writes its slave side, the reader its master."""

    def __init__(self):
        self.master, self.slave = os.openpty()
        tty.setraw(self.slave)
        self.path = os.ttyname(self.slave)

    def close(self):
        os.close(self.slave)
        os.close(self.master)


def read_until(fd, marks, deadline, received=None):
    """Reads fd until each of `marks` has come, in order; returns the
    monotonic time of the read that completed each, and the bytes counted.
    None when the deadline passed first. Only a window of what came is kept."""
    times, window, total, k = [], b"", 0, 0
    while k < len(marks):
        left = deadline - time.monotonic()
        if left <= 0:
            return None, total
        r, _, _ = select.select([fd], [], [], left)
        if not r:
            continue
        try:
            data = os.read(fd, 1 << 16)
        except OSError:
            return None, total
        now = time.monotonic()
        total += len(data)
        window = window[-256:] + data
        while k < len(marks) and marks[k] in window:
            window = window[window.index(marks[k]) + len(marks[k]):]
            times.append(now)
            k += 1
    return times, total


def door_on_pty(wrapper, scrivlet, folder, size):
    """The door with /G and the caller on a pty: the display file, the wall,
    the question answered no. Returns the seconds from the display file's
    first line to its last, or None; the door has ended when it returns."""
    line = Pty()
    keyboard_r, keyboard_w = os.pipe()
    argv = wrapper + [scrivlet, "/D", "/G", "/P" + line.path]
    warm([p for p in argv if os.path.isabs(p) and os.path.isfile(p)])
    p = subprocess.Popen(argv, cwd=folder, stdin=keyboard_r, stdout=subprocess.DEVNULL,
                         stderr=subprocess.DEVNULL, start_new_session=True)
    os.close(keyboard_r)
    seconds = None
    try:
        deadline = time.monotonic() + LIMIT_S
        marks = ([START, END] if size else []) + [QUESTION]
        times, _ = read_until(line.master, marks, deadline)
        if times:
            if size:
                seconds = times[1] - times[0]
            os.write(line.master, b"n")
        # Drain until the door has ended.
        while p.poll() is None and time.monotonic() < deadline:
            r, _, _ = select.select([line.master], [], [], 0.05)
            if r:
                try:
                    os.read(line.master, 1 << 16)
                except OSError:
                    break
        if p.poll() is None:
            p.kill()
        p.wait()
    finally:
        os.close(keyboard_w)
        line.close()
    return seconds


def cat_on_pty(path):
    line = Pty()
    try:
        p = subprocess.Popen([CAT, path], stdout=line.slave, stderr=subprocess.DEVNULL)
        times, _ = read_until(line.master, [START, END], time.monotonic() + LIMIT_S)
        p.wait()
    finally:
        line.close()
    return times[1] - times[0] if times else None


def peak_run(root, argv_for):
    report = os.path.join(root, "peak.out")
    argv_for([PEAK, "-o", report])
    try:
        fields = dict(kv.split("=") for kv in open(report).read().split())
        return int(fields["hwm_kb"]), int(fields["anon_kb"])
    except (OSError, ValueError, KeyError):
        return None, None


def bare_run(bare, root):
    def go(wrapper):
        subprocess.run(wrapper + [bare], cwd=root, stdin=subprocess.DEVNULL,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    warm([PEAK, bare])
    return peak_run(root, go)


def writes_of(argv, folder, play):
    """The write calls of one run under strace, on every descriptor."""
    out = os.path.join(folder, ".writes")
    play(["strace", "-f", "-o", out, "-e", "trace=write,writev,sendto,sendmsg"] + argv)
    count = 0
    for line in open(out):
        body = line.split(None, 1)[-1] if line[:1].isdigit() else line
        if body.startswith(("write(", "writev(", "sendto(", "sendmsg(")) and "= -1" not in body:
            count += 1
    return count


def local_burst(scrivlet, root):
    folder = door_folder.new_folder(root, prefix="burst-")

    def play(argv):
        p = subprocess.Popen(argv, cwd=folder, stdin=subprocess.PIPE, stdout=subprocess.DEVNULL,
                             stderr=subprocess.DEVNULL)
        p.communicate(KEYS, timeout=LIMIT_S)
    return writes_of([scrivlet, "/L"], folder, play)


def caller_burst(scrivlet, root):
    folder = door_folder.new_folder(root, prefix="burst-", graphics="GR", node_in_config=True)

    def play(argv):
        ours, theirs = socket.socketpair()
        p = subprocess.Popen(argv, cwd=folder, stdin=theirs, stdout=theirs,
                             stderr=subprocess.DEVNULL)
        theirs.close()
        times, _ = read_until(ours.fileno(), [QUESTION], time.monotonic() + LIMIT_S)
        if times:
            ours.sendall(KEYS)
        while p.poll() is None:
            r, _, _ = select.select([ours], [], [], 0.05)
            if r and not ours.recv(1 << 16):
                break
        p.wait(timeout=LIMIT_S)
        ours.close()
    return writes_of([scrivlet, "/D", "/P-"], folder, play)


def med(values):
    values = [v for v in values if v is not None]
    return statistics.median(values) if values else None


def show(rows):
    widths = [max(len(r[i]) for r in rows) for i in range(len(rows[0]))]
    for r in rows:
        print("  ".join([r[0].ljust(widths[0])] + [c.rjust(w) for c, w in zip(r[1:], widths[1:])])
              .rstrip())


def fmt(value, form):
    return form % value if value is not None else "-"


def main():
    root = tempfile.mkdtemp(prefix="scriv-display-")
    try:
        tables(root)
    finally:
        shutil.rmtree(root, ignore_errors=True)


def tables(root):
    tagged = len(SETS) > 1

    def name(label, text):
        return text + (" [%s]" % label if tagged and label else "")

    # Throughput: door and cat in turn, the same file, each on a pty of its own.
    print("Display file (/G) to a caller on a raw pty, console to /dev/null; cat of the file"
          " to a pty the same way.\nMB/s over the bytes from its first line to its last as"
          " the reader saw them; median of %d runs,\nx cat: the median of each run's"
          " rate over that of the cat run just before it." % runs)
    rows = [["run", "MB", "MB/s min", "median", "max", "cat MB/s", "x cat (paired)"]]
    for mb in (10, 100):
        data = display_bytes(mb * 1000 * 1000)
        folder = new_folder(root, data)
        path = os.path.join(folder, "SCRIVLET.ANS")
        door_s = {label: [] for label, _, _ in SETS}
        cat_s = []
        for _ in range(runs):
            cat_s.append(cat_on_pty(path))
            for label, scrivlet, _ in SETS:
                door_s[label].append(door_on_pty([], scrivlet, folder, len(data)))
        cat_rate = [len(data) / s / 1e6 for s in cat_s if s]
        for label, _, _ in SETS:
            rate = [len(data) / s / 1e6 for s in door_s[label] if s]
            # Each door run over the cat run just before it: a slow spell
            # of the machine falls on both.
            paired = [c / d for c, d in zip(cat_s, door_s[label]) if c and d]
            rows.append([name(label, "display file to a pty"), str(mb),
                         fmt(min(rate) if rate else None, "%.1f"), fmt(med(rate), "%.1f"),
                         fmt(max(rate) if rate else None, "%.1f"), fmt(med(cat_rate), "%.1f"),
                         fmt(med(paired), "%.2f")])
        shutil.rmtree(folder, ignore_errors=True)
    show(rows)

    # Peak memory by display-file size.
    sizes = [0, 16 << 10, 32 << 10, 64 << 10, 1 << 20, 10 << 20]
    print("\nVmHWM at exit (kB, bench/peak) of the same run by display-file size, then RssAnon,"
          " median of %d;\nx bare: over the bare C program linked as the build is; +0: over the"
          " 0-byte figure." % runs)
    head = (["run", "bare"]
            + [("%d KB" % (s >> 10)) if s < (1 << 20) else "%d MB" % (s >> 20) for s in sizes]
            + ["x bare (max)", "max +0 kB"])
    rows = [head]
    folders = {s: new_folder(root, display_bytes(s)) for s in sizes}
    bares = {BARE: [], BARE_DYNAMIC: []}
    memory_sets = list(SETS)
    if DYNAMIC:
        memory_sets.append(("dynamic", os.path.abspath(DYNAMIC), ""))
    hwm = {(label, s): [] for label, _, _ in memory_sets for s in sizes}
    for _ in range(runs):
        for bare in bares:
            bares[bare].append(bare_run(bare, root)[0])
        for s in sizes:
            for label, scrivlet, _ in memory_sets:
                hwm[(label, s)].append(peak_run(
                    root, lambda w: door_on_pty(w, scrivlet, folders[s], s)))
    # RssAnon at exit: the program's own pages, without the file pages
    # whose count moves with the page cache (tens of kB for a dynamic build).
    anon_rows = [["RssAnon, kB", ""] + head[2:-2] + ["", "max +0 kB"]]
    for label, scrivlet, _ in memory_sets:
        bare = BARE_DYNAMIC if dynamically_linked(scrivlet) else BARE
        figures = [med([h for h, _ in hwm[(label, s)]]) for s in sizes]
        anon = [med([a for _, a in hwm[(label, s)]]) for s in sizes]
        anon_top = max(a for a in anon if a is not None) if any(anon) else None
        anon_rows.append(["", ""] + [fmt(a, "%d") for a in anon]
                         + ["", fmt(anon_top - anon[0] if anon_top and anon[0] else None, "%d")])
        top = max(f for f in figures if f is not None) if any(figures) else None
        rows.append([name(label, "door, %s" % ("dynamic" if bare == BARE_DYNAMIC else "static"))
                     if label != "dynamic" else "door, dynamic (SCRIVLET_DYNAMIC)",
                     fmt(med(bares[bare]), "%d")] + [fmt(f, "%d") for f in figures]
                    + [fmt(top / med(bares[bare]) if top and med(bares[bare]) else None, "%.2f"),
                       fmt(top - figures[0] if top and figures[0] else None, "%d")])
    for k, row in enumerate(anon_rows[1:], start=1):
        row[0] = rows[k][0]
    show(rows + anon_rows)
    if not DYNAMIC and not any(dynamically_linked(p) for _, p, _ in SETS):
        print("(a dynamically linked door's row: SCRIVLET_DYNAMIC=its path)")

    if not STRACE:
        return
    print("\nWrites (strace -f, every descriptor) of a run whose 70 keys come in one burst:"
          "\nlocal, printf 'y%068d\\r' 0 | scrivlet /L; the caller's line, /D /P- on a socket,"
          " the same keys in one send at the question.")
    rows = [["run", "local /L writes", "caller line writes", "x caller"]]
    for label, scrivlet, _ in SETS:
        local = med([local_burst(scrivlet, root) for _ in range(3)])
        caller = med([caller_burst(scrivlet, root) for _ in range(3)])
        rows.append([name(label, "70 keys in one burst"), fmt(local, "%d"), fmt(caller, "%d"),
                     fmt(local / caller if local and caller else None, "%.2f")])
    show(rows)


if __name__ == "__main__":
    main()
