#!/usr/bin/env python3
"""The table that bench/run prints: each run of the door and the
configuration tool under bench/peak (VmHWM at exit, wall time), beside a bare
static C program run the same way, and concurrent saves beside a bare C
program that makes only a save's durable steps.

  measure.py TOOLS_DIR RUNS LABEL SCRIVLET SCRIVCFG [LABEL SCRIVLET SCRIVCFG...]

bench/run builds TOOLS_DIR (peak, bare, bare_save) and works out the builds;
see there. Every run gets a folder of its own, removed afterwards, and a
time limit; a run that passes it is killed and shown in the exit column.
"""
import glob, os, re, select, shutil, signal, socket, statistics, subprocess, sys, tempfile, time

sys.dont_write_bytecode = True  # no __pycache__ left in bench/
import door_folder
from door_folder import ENTRY_PROMPT, PROBE_SENT, QUESTION, RIP_ANSWER, RIP_NO_BUTTON
from door_folder import constant_ms, dynamically_linked

tools, runs = sys.argv[1], int(sys.argv[2])
PEAK = os.path.join(tools, "peak")
BARE = os.path.join(tools, "bare")
BARE_SAVE = os.path.join(tools, "bare_save")
BARE_DYNAMIC = os.path.join(tools, "bare_dynamic")
# Each build: its label ("" when there is one), its scrivlet, its scrivcfg.
given = sys.argv[3:]
SETS = [tuple(given[i:i + 3]) for i in range(0, len(given), 3)]
STRACE = shutil.which("strace")
WARM = {PEAK, BARE, BARE_SAVE, BARE_DYNAMIC} | {p for _, a, b in SETS for p in (a, b)}
LIMIT_S = 20  # beyond a run's fixed waits: only a hung run gets near it

# The fixed waits of each run, read from the programs' own constants. A
# run's time "beyond the fixed waits" is its wall time less these.
# Every door run starts with the tone, /? too.
TONE = constant_ms("door/session/run_door.cc", "kToneMs")
# The farewell after a no, and "Updating Scrivlet!" before a save.
NOTICE = constant_ms("door/wall/posting_dialogue.cc", "kNoticeMs")
# The RIP probe waits its answer time out whether or not the terminal
# answers (kNextByteWaitMs only runs while an answer trickles in; the
# bench's answer comes whole).
PROBE = constant_ms("door/session/rip_probe.cc", "kAnswerWaitMs")
# The RIP wall's lead-in, then a pause for each of its ten entries.
RIP_WALL = (constant_ms("door/wall/wall_render.cc", "kRipLeadInMs")
            + 10 * constant_ms("door/wall/wall_render.cc", "kRipEntryMs"))
# scrivcfg's colour sweep of the example: 15 steps, at the start and after
# each colour entered.
SWEEP = 15 * constant_ms("config_tool/config_editor.cc", "kSweepMs")
FIXED = {
    "help": TONE,                                   # 200
    "local decline": TONE + NOTICE,                 # 1200
    "local post": TONE + NOTICE,                    # 1200
    "remote ANSI decline": TONE + PROBE + NOTICE,   # 3200
    "remote ANSI post": TONE + PROBE + NOTICE,      # 3200
    "remote RIP decline": TONE + PROBE + RIP_WALL + NOTICE,  # 6800
    "scrivcfg": 2 * SWEEP,                          # 1500: the start and one colour
    "doors saving": TONE + NOTICE,                  # 1200, waited side by side
}

BURST = b"Hello there\r"  # twelve keys in one write


def new_folder(root, drop_graphics=None):
    """A run's folder: its Scrivlet.cfg and, for a caller with graphics, a
    DOOR.SYS for COM2 with an hour left."""
    return door_folder.new_folder(root, prefix="run-", graphics=drop_graphics)


def parse_report(path):
    try:
        with open(path) as f:
            fields = dict(kv.split("=") for kv in f.read().split())
        return {k: int(v) for k, v in fields.items()}
    except (OSError, ValueError):
        return None


def kill_group(p):
    try:
        os.killpg(p.pid, signal.SIGKILL)
    except ProcessLookupError:
        pass
    p.wait()


def warm(argv):
    """Reads every program of argv whole into the page cache. What a run
    maps of its binary's file pages, and so its VmHWM, depends on how much
    of the file is cached (fault-around maps the cached neighbours of each
    page it faults in): a binary just built reads about 150 kB more than
    one partly evicted since. Fully cached is the state that repeats."""
    for path in argv:
        if path in WARM:
            with open(path, "rb") as f:
                while f.read(1 << 20):
                    pass


def spawn(argv, folder, stdin, stdout, pass_fds=()):
    return subprocess.Popen(argv, cwd=folder, stdin=stdin, stdout=stdout,
                            stderr=subprocess.DEVNULL, pass_fds=pass_fds,
                            start_new_session=True)


def run_keys(wrapper, argv, folder, keys, limit):
    """One run with `keys` on standard input (a file: they are all there
    at once, then the end of input) and standard output thrown away.
    False when it had to be killed."""
    warm(wrapper + argv)
    keyfile = os.path.join(folder, ".keys")
    with open(keyfile, "wb") as f:
        f.write(keys)
    with open(keyfile, "rb") as stdin:
        p = spawn(wrapper + argv, folder, stdin, subprocess.DEVNULL)
        try:
            p.wait(timeout=limit)
            return True
        except subprocess.TimeoutExpired:
            kill_group(p)
            return False


def run_caller(wrapper, argv, folder, steps, limit):
    """One run with a caller on standard input and output (a socket, as
    the e2e tests have it): each step waits for its text from the door,
    then types its keys. The caller reads all the door sends and keeps its
    end open until the door has gone. False when it had to be killed."""
    warm(wrapper + argv)
    ours, theirs = socket.socketpair()
    p = spawn(wrapper + argv, folder, theirs, theirs)
    theirs.close()
    received, seen, step = bytearray(), 0, 0
    deadline = time.monotonic() + limit
    ok = True
    try:
        while True:
            while step < len(steps):
                at = received.find(steps[step][0], seen)
                if at < 0:
                    break
                seen = at + len(steps[step][0])
                ours.sendall(steps[step][1])
                step += 1
            left = deadline - time.monotonic()
            if left <= 0:
                ok = False
                break
            readable, _, _ = select.select([ours], [], [], left)
            if readable:
                data = ours.recv(65536)
                if not data:
                    break
                received += data
        if ok:
            p.wait(timeout=max(0.1, deadline - time.monotonic()))
    except subprocess.TimeoutExpired:
        ok = False
    finally:
        ours.close()
    if not ok:
        kill_group(p)
    return ok


class Run:
    """A scenario: its name, its fixed waits (ms), go(wrapper, root), which
    runs it once under `wrapper` (peak or strace) in a new folder in root
    and says whether it ended by itself, and the postings it must leave."""
    def __init__(self, name, fixed, go, posts=0):
        self.name, self.fixed, self.go, self.posts = name, fixed, go, posts


def postings_in(root):
    """The log records in the run folders under root."""
    count = 0
    for log in glob.glob(os.path.join(root, "run-*", "Scrivlet.Log")):
        count += open(log, "rb").read().count(b" entered:\r\n")
    return count


def door_runs(scrivlet, scrivcfg):
    """The scenarios of one build."""
    def local(options, keys):
        return lambda w, root: run_keys(w, [scrivlet] + options, new_folder(root), keys,
                                        LIMIT_S + 2)

    def remote(graphics, steps):
        def go(w, root):
            folder = new_folder(root, graphics)
            argv = [scrivlet, "/P-", "/F" + os.path.join(folder, "node1")]
            return run_caller(w, argv, folder, steps, LIMIT_S + 8)
        return go

    return [
        Run("help screen /?", FIXED["help"], local(["/?"], b"")),
        Run("local decline", FIXED["local decline"], local(["/L"], b"n")),
        Run("local post", FIXED["local post"], local(["/L"], b"yHello from the benchmark\r"), 1),
        # A terminal that does not answer the probe, then "n" at the question.
        Run("remote ANSI decline", FIXED["remote ANSI decline"],
            remote("GR", [(QUESTION, b"n")])),
        Run("remote ANSI post", FIXED["remote ANSI post"],
            remote("GR", [(QUESTION, b"y"), (ENTRY_PROMPT, BURST)]), 1),
        # DOOR.SYS says RIP and the terminal answers the probe as RIPterm
        # does; "N" once the wall scene has come.
        Run("remote RIP decline", FIXED["remote RIP decline"],
            remote("RIP", [(PROBE_SENT, RIP_ANSWER), (RIP_NO_BUTTON, b"N")])),
        # Opens the folder field and the author colour, then quits.
        Run("scrivcfg", FIXED["scrivcfg"],
            lambda w, root: run_keys(w, [scrivcfg], new_folder(root), b"1/srv/bbs/node1\r212\rq",
                                     LIMIT_S + 2)),
    ]


def measure(run, root):
    """One run under peak in root: its report's fields and "ms", its wall
    time; or only "exit", saying why there is no report."""
    report = os.path.join(root, "peak.out")
    ok = run.go([PEAK, "-o", report], root)
    got = parse_report(report)
    if got is None or not ok:
        return {"exit": "killed" if not ok else "no report"}
    got["ms"] = (got["end_ns"] - got["start_ns"]) / 1e6
    if postings_in(root) != run.posts:
        got["exit"] = "%d saved" % postings_in(root)
    return got


def saving_together(argv, n, root):
    """n copies of argv released at one moment in one shared folder, each
    posting a line of its own; a sample whose time runs from the first
    start to the last end, and whose hwm_kb is the largest of the n."""
    folder = new_folder(root)
    warm([PEAK] + argv)
    gate_read, gate_write = os.pipe()
    procs = []
    try:
        for i in range(n):
            keys = os.path.join(folder, ".keys%d" % i)
            with open(keys, "wb") as f:
                f.write(b"ydoor %d: Hello from the benchmark\r" % i)
            with open(keys, "rb") as stdin:
                report = os.path.join(folder, ".peak%d" % i)
                procs.append((report, spawn([PEAK, "-g", str(gate_read), "-o", report] + argv,
                                            folder, stdin, subprocess.DEVNULL,
                                            pass_fds=(gate_read,))))
    finally:
        os.close(gate_read)
        os.close(gate_write)  # the gate opens: all start now
    deadline = time.monotonic() + LIMIT_S + n * 0.2
    killed = False
    for _, p in procs:
        try:
            p.wait(timeout=max(0.1, deadline - time.monotonic()))
        except subprocess.TimeoutExpired:
            kill_group(p)
            killed = True
    reports = [parse_report(r) for r, _ in procs]
    if killed or None in reports:
        return {"exit": "killed" if killed else "no report"}
    codes = sorted({r["exit"] for r in reports})
    # Every posting must be in the log: a door's record each, or the bare
    # save's 78 bytes each.
    try:
        log = open(os.path.join(folder, "Scrivlet.Log"), "rb").read()
    except OSError:
        log = b""
    saved = len(log) // 78 if argv[0] == BARE_SAVE else log.count(b" entered:\r\n")
    sample = {
        "ms": (max(r["end_ns"] for r in reports) - min(r["start_ns"] for r in reports)) / 1e6,
        "hwm_kb": max(r["hwm_kb"] for r in reports),
        "anon_kb": max(r["anon_kb"] for r in reports),
        "maxrss_kb": max(r["maxrss_kb"] for r in reports),
        "exit": codes[0] if len(codes) == 1 else codes,
    }
    if saved != n:
        sample["exit"] = "%d of %d saved" % (saved, n)
    return sample


def syscalls(go, root):
    """The read, write and poll calls of one run under strace -f -c."""
    out = os.path.join(root, "strace.out")
    if not go(["strace", "-f", "-c", "-o", out], root):
        return None
    counts = {}
    for line in open(out):
        parts = line.split()
        if len(parts) >= 5 and parts[3].isdigit():
            counts[parts[-1]] = int(parts[3])
    return (counts.get("read", 0) + counts.get("readv", 0),
            counts.get("write", 0) + counts.get("writev", 0),
            counts.get("poll", 0) + counts.get("ppoll", 0),
            counts.get("total", 0))


def lock_held_ms(argv, keys, root):
    """Milliseconds from a save's flock to the close that drops it, traced
    with only flock and close stopping the program (still an overstatement)."""
    folder = new_folder(root)
    out = os.path.join(folder, ".trace")
    ok = run_keys(["strace", "-f", "--seccomp-bpf", "-ttt", "-T", "-e", "trace=flock,close",
                   "-o", out], argv, folder, keys, LIMIT_S + 2)
    if not ok:
        return None
    return door_folder.lock_held_in_trace(out)


def spread(values, fmt):
    if not values:
        return ["-"] * 3
    return [fmt % min(values), fmt % statistics.median(values), fmt % max(values)]


def ratio(a, b, fmt="%.1f"):
    return fmt % (a / b) if a is not None and b else "-"


def print_table(groups, lines):
    """Columns under group titles; the first column left-aligned, the rest
    right-aligned, two blanks between columns."""
    sub = [name for _, names in groups for name in names]
    widths = [max(len(l[i]) for l in lines + [sub]) for i in range(len(sub))]
    titles, at = [], 0
    for title, names in groups:
        span = range(at, at + len(names))
        # A title wider than its columns widens the last of them.
        room = sum(widths[i] for i in span) + 2 * (len(names) - 1)
        if len(title) > room:
            widths[span[-1]] += len(title) - room
            room = len(title)
        titles.append(title.ljust(room) if at == 0 else title.center(room))
        at += len(names)

    def show(cells):
        out = [cells[0].ljust(widths[0])] + [c.rjust(w) for c, w in zip(cells[1:], widths[1:])]
        print("  ".join(out).rstrip())

    print("  ".join(titles).rstrip())
    show(sub)
    for line in lines:
        show(line)


def main():
    root = tempfile.mkdtemp(prefix="scriv-bench-")
    try:
        table(root)
    finally:
        shutil.rmtree(root, ignore_errors=True)


STATIC_BARE, DYNAMIC_BARE = "bare C program", "bare C program, dynamic"
# Each build's baseline: the bare program linked as the build's scrivlet is.
BARE_OF = {label: DYNAMIC_BARE if dynamically_linked(scrivlet) else STATIC_BARE
           for label, scrivlet, _ in SETS}


def table(root):
    bare = Run(STATIC_BARE, 0, lambda w, r: run_keys(w, [BARE], new_folder(r), b"", LIMIT_S))
    bare_dynamic = Run(DYNAMIC_BARE, 0,
                       lambda w, r: run_keys(w, [BARE_DYNAMIC], new_folder(r), b"", LIMIT_S))
    rows = []
    tagged = len(SETS) > 1

    def collect(name, label, fixed, samples, calls=None, reference=None, bare=None):
        if bare is None:
            bare = name if name in (STATIC_BARE, DYNAMIC_BARE) else BARE_OF[label]
        rows.append({"name": name, "label": label, "fixed": fixed, "samples": samples,
                     "calls": calls, "reference": reference or bare, "bare": bare})

    # Each repetition runs every program once, the builds in turn, so that
    # a slow spell of the machine falls on all of them alike.
    scenarios = [("", bare)]
    if DYNAMIC_BARE in BARE_OF.values():
        scenarios.append(("", bare_dynamic))
    per_set = [(label, door_runs(scrivlet, scrivcfg)) for label, scrivlet, scrivcfg in SETS]
    for k in range(len(per_set[0][1])):
        for label, door in per_set:
            scenarios.append((label, door[k]))
    # The strace runs come first: they also bring the programs into the
    # page cache before the timed runs.
    calls = {}
    for label, run in scenarios:
        if STRACE:
            folder = tempfile.mkdtemp(prefix="strace-", dir=root)
            calls[(run.name, label)] = syscalls(run.go, folder)
            shutil.rmtree(folder, ignore_errors=True)
    samples = {(run.name, label): [] for label, run in scenarios}
    for _ in range(runs):
        for label, run in scenarios:
            folder = tempfile.mkdtemp(prefix="rep-", dir=root)
            samples[(run.name, label)].append(measure(run, folder))
            shutil.rmtree(folder, ignore_errors=True)
    for label, run in scenarios:
        collect(run.name, label, run.fixed, samples[(run.name, label)], calls.get((run.name, label)))

    # Saves side by side in one folder, beside the bare save.
    for n in (1, 10, 50):
        bare_samples = []
        door_samples = {label: [] for label, _, _ in SETS}
        for _ in range(runs):
            folder = tempfile.mkdtemp(prefix="saves-", dir=root)
            bare_samples.append(saving_together([BARE_SAVE], n, folder))
            shutil.rmtree(folder, ignore_errors=True)
            for label, scrivlet, _ in SETS:
                folder = tempfile.mkdtemp(prefix="saves-", dir=root)
                door_samples[label].append(saving_together([scrivlet, "/L"], n, folder))
                shutil.rmtree(folder, ignore_errors=True)
        bare_name = "bare save x%d" % n
        collect(bare_name, "", 0, bare_samples, reference=bare_name, bare=STATIC_BARE)
        for label, _, _ in SETS:
            collect("%d door%s saving" % (n, "s" if n > 1 else ""), label,
                    FIXED["doors saving"], door_samples[label], reference=bare_name)

    # The figures.
    def times(row):
        return [s["ms"] - row["fixed"] for s in row["samples"] if "ms" in s]

    def hwms(row):
        return [s["hwm_kb"] for s in row["samples"] if "hwm_kb" in s]

    def median_or_none(values):
        return statistics.median(values) if values else None

    by_name = {(r["name"], r["label"]): r for r in rows}
    def bare_hwm(row):
        return median_or_none(hwms(by_name[(row["bare"], "")]))
    first = SETS[0][0]

    groups = [("run", [""]), ("fixed", ["ms"]),
              ("time beyond waits, ms", ["min", "median", "max", "x bare"]),
              ("VmHWM at exit, kB", ["min", "median", "max", "x bare"]),
              ("anon kB", ["median"]), ("%M kB", ["median"]), ("exit", [""])]
    if STRACE:
        groups.append(("syscalls (strace -c)", ["reads", "writes", "polls", "all"]))
    if tagged:
        groups.append(("over [%s]" % first, ["time", "VmHWM"]))
    lines = []
    for row in rows:
        t, h = times(row), hwms(row)
        reference = by_name[(row["reference"], "")]
        ref_time = median_or_none([s["ms"] for s in reference["samples"] if "ms" in s])
        codes = sorted({str(s["exit"]) for s in row["samples"]})
        maxrss = [s["maxrss_kb"] for s in row["samples"] if "maxrss_kb" in s]
        anon = [s["anon_kb"] for s in row["samples"] if "anon_kb" in s]
        name = row["name"] + (" [%s]" % row["label"] if tagged and row["label"] else "")
        line = [name, str(row["fixed"])] + spread(t, "%.1f") + [ratio(median_or_none(t), ref_time)]
        line += spread(h, "%d") + [ratio(median_or_none(h), bare_hwm(row))]
        line += ["%d" % statistics.median(v) if v else "-" for v in (anon, maxrss)]
        line += [",".join(codes)]
        if STRACE:
            line += [str(c) for c in row["calls"]] if row["calls"] else ["-"] * 4
        if tagged:
            base = by_name.get((row["name"], first)) if row["label"] else None
            if base and row["label"] != first:
                line += [ratio(median_or_none(t), median_or_none(times(base)), "%.2f"),
                         ratio(median_or_none(h), median_or_none(hwms(base)), "%.2f")]
            else:
                line += ["", ""]
        lines.append(line)
    print_table(groups, lines)

    print("""
%d runs of each under bench/peak. Time: wall time from fork to reaping, less the fixed
waits the code sleeps: tone %d, notice %d, RIP probe %d, RIP wall %d (lead-in and ten
entries), scrivcfg's colour sweep %d ms. x bare: median over the median of the bare C
program linked as the build is (static, or dynamic: "bare C program, dynamic"; a saving
row's time: over the bare save's of the same count), from this invocation.
VmHWM: /proc/PID/status at PTRACE_EVENT_EXIT, every binary read whole into the page
cache first (what is cached decides how many file pages a run maps); anon: RssAnon
then, the program's own pages. %%M: rusage maxrss, what GNU time prints (for a small
program it holds the launcher's own pages from before the exec).
Saving rows: N programs released at one moment in one folder, each posting a line; time
from the first start to the last end; VmHWM the largest of the N."""
          % (runs, TONE, NOTICE, PROBE, RIP_WALL, SWEEP))
    if STRACE:
        print("Syscalls: one more run under strace -f -c; reads: read+readv, writes:"
              " write+writev,\npolls: poll+ppoll, all: every call. Remote post types its"
              " %d keys in one write." % len(BURST))
        bare_held = [lock_held_ms([BARE_SAVE], b"", root) for _ in range(5)]
        for label, scrivlet, _ in SETS:
            held = [lock_held_ms([scrivlet, "/L"], b"yHello from the benchmark\r", root)
                    for _ in range(5)]
            held = [h for h in held if h is not None]
            bare = [h for h in bare_held if h is not None]
            if held and bare:
                print("Folder lock held per save%s, median of 5 under strace -T (flock and"
                      " close traced):\ndoor %.2f ms, bare save %.2f ms."
                      % (" [%s]" % label if tagged else "", statistics.median(held),
                         statistics.median(bare)))


if __name__ == "__main__":
    main()
