"""What the bench scripts share: a door's folder as the door finds it, the
door binary, a local door run with its keys, and the caller's screen texts
they wait for."""
import os
import re
import subprocess
import sys
import tempfile

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))

CONFIG = b"\r\n14\r\n10\r\n"  # Scrivlet.cfg as scrivcfg writes its start values
# What the caller's terminal sees, as tests/e2e/remote_door.h has it: the end
# of the probe's lines, the ANSI question, the ANSI entry screen's prompt, the
# end of the RIP wall scene, the RIP entry scene's end and its no-button.
PROBE_SENT = b"\xfe Testing for RIP...\r\n"
QUESTION = b"Do ya wanna put something on the wall? (y/n) :\x1b[24;51H"
ENTRY_PROMPT = b"\x1b[4;8H\x1b[0;1;33;40m>"
RIP_WALL_END = b"!|v0000HR9P\r\n"
RIP_ENTRY_END = b"!|W00\r\n"
RIP_NO_BUTTON = b"<>BUG-OUT<>N"
RIP_ANSWER = b"RIPSCRIP015400\r"  # as RIPterm answers the probe


def door_binary():
    """The door the SCRIVLET variable names, else the checkout's build/scrivlet."""
    return os.path.abspath(os.environ.get("SCRIVLET", os.path.join(ROOT, "build", "scrivlet")))


def door_sys(graphics, port="COM2:", name="Ann Ly", left=("3600", "60")):
    """A 52-line DOOR.SYS; `left` is its lines 18 and 19, the seconds and
    minutes the caller has left."""
    fields = {1: port, 10: name, 18: left[0], 19: left[1], 20: graphics}
    return "".join(fields.get(n, "1") + "\r\n" for n in range(1, 53)).encode()


def new_folder(root, name=None, prefix="tmp", graphics=None, node_in_config=False, wall=None,
               log=None, **door_sys_args):
    """A door folder in root: `name`, else a new one starting with prefix.
    It holds Scrivlet.cfg (naming node1 as the drop file's folder when
    node_in_config), with graphics a node1/DOOR.SYS, and the wall and log
    bytes given."""
    if name is None:
        folder = tempfile.mkdtemp(prefix=prefix, dir=root)
    else:
        folder = os.path.join(root, name)
        os.mkdir(folder)
    files = {"Scrivlet.cfg": (folder + "/node1").encode() + CONFIG if node_in_config else CONFIG,
             "Scrivlet.idx": wall, "Scrivlet.Log": log}
    if graphics:
        os.mkdir(os.path.join(folder, "node1"))
        files[os.path.join("node1", "DOOR.SYS")] = door_sys(graphics, **door_sys_args)
    for file, data in files.items():
        if data is not None:
            with open(os.path.join(folder, file), "wb") as f:
                f.write(data)
    return folder


def start_local(door, folder, keys, prefix=()):
    """A local door (/L) in folder, under the prefix's program if any, with
    keys on a pipe as its standard input, closed after them."""
    p = subprocess.Popen(list(prefix) + [door, "/L"], cwd=folder, stdin=subprocess.PIPE,
                         stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    p.stdin.write(keys)
    p.stdin.close()
    return p


def kill_points(args, folder, keys=b"", start="flock"):
    """The system calls of one run of `args` in folder from the first `start`
    call to the end of the run, each with its occurrence in the whole run:
    where strace may kill the program (inject=NAME:signal=KILL:when=N).
    What the run makes is left in folder."""
    trace = os.path.join(folder, "trace")
    subprocess.run(["strace", "-o", trace] + list(args), cwd=folder, input=keys,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    seen, points, started = {}, [], False
    for line in open(trace):
        m = re.match(r"(\w+)\(", line)
        if not m:
            continue
        name = m.group(1)
        seen[name] = seen.get(name, 0) + 1
        started = started or name == start
        if started and name != "exit_group":
            points.append((name, seen[name]))
    os.remove(trace)
    return points


def save_kill_points(door, folder):
    """The system calls of one local posting's save, from the folder lock to
    the end of the run (see kill_points). The posting it makes is left in
    folder's wall and log."""
    return kill_points([door, "/L"], folder, b"yfirst posting\r")


def echomail_config(folder, area, address, board, links, outbound, inbound):
    """Echomail.cfg in folder: the echo area's tag, the wall's address and
    board name, its links as (address, packet password) and its outbound and
    inbound folders; readable by its owner only, as a sysop keeps it."""
    lines = ["area %s" % area, "address %s" % address, "board %s" % board]
    lines += ["link %s %s" % link for link in links]
    lines += ["outbound %s" % outbound, "inbound %s" % inbound]
    path = os.path.join(folder, "Echomail.cfg")
    with open(path, "w") as f:
        f.write("".join(line + "\n" for line in lines))
    os.chmod(path, 0o600)


def dynamically_linked(path):
    """Whether the ELF program at `path` names a program interpreter (the
    dynamic loader): a PT_INTERP entry among its program headers."""
    import struct
    with open(path, "rb") as f:
        head = f.read(64)
        if head[:4] != b"\x7fELF" or head[4] != 2:
            return False
        phoff, = struct.unpack_from("<Q", head, 32)
        phentsize, phnum = struct.unpack_from("<HH", head, 54)
        f.seek(phoff)
        table = f.read(phentsize * phnum)
    return any(struct.unpack_from("<I", table, k * phentsize)[0] == 3 for k in range(phnum))


def constant_ms(source, name):
    """The value of `constexpr int NAME = ...;` in the checkout's `source`:
    a number, or numbers joined by * and +."""
    text = open(os.path.join(ROOT, source)).read()
    m = re.search(r"constexpr int %s = ([0-9 *+]+);" % name, text)
    if not m:
        sys.exit("bench: no constexpr int %s in %s" % (name, source))
    return eval(m.group(1), {"__builtins__": {}})  # digits, blanks, * and + only


def lock_held_in_trace(path):
    """Milliseconds from a save's flock (LOCK_EX, returned) to the close of
    that descriptor, in an `strace -ttt -T -e trace=flock,close` trace;
    None when the trace holds no such pair."""
    locked = None
    for line in open(path):
        m = re.search(r"([\d.]+) flock\((\d+), LOCK_EX\) += 0 <([\d.]+)>", line)
        if m:
            locked = (m.group(2), float(m.group(1)) + float(m.group(3)))
            continue
        m = re.search(r"([\d.]+) close\((\d+)\)", line)
        if m and locked and m.group(2) == locked[0]:
            return (float(m.group(1)) - locked[1]) * 1000
    return None
