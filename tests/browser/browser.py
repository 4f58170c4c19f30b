"""A headless Chromium driven over the DevTools protocol, standard library only.

Chromium (Debian's `chromium`, found on PATH or named by SCRIVLET_CHROMIUM)
runs with --remote-debugging-pipe: it reads the protocol's messages on its
file descriptor 3 and writes them on 4, each message JSON ended by a NUL
byte. It runs in a session of its own, with a new empty profile folder, and
is always ended with its whole process group. Every wait has a deadline: a
hung browser fails the caller's test with BrowserError, it never hangs it.

    with Browser() as browser:
        seen = browser.load("/tmp/wall.html")
        seen.facts["items"], seen.dialogs, seen.violations, seen.console
        browser.screenshot("/tmp/wall.png", width=800)
"""

import base64
import fcntl
import json
import os
import select
import shutil
import signal
import subprocess
import tempfile
import time
import urllib.parse

# What a page's own code can never reach: the listener runs in a world of
# its own and reports each violation of the page's content security policy
# through a binding, whose calls come as protocol events.
_VIOLATION_WORLD = "scrivlet-harness"
_VIOLATION_BINDING = "scrivletViolation"
_VIOLATION_LISTENER = """
document.addEventListener('securitypolicyviolation', (e) => {
  %s(JSON.stringify({directive: e.effectiveDirective || e.violatedDirective,
                     blocked: e.blockedURI, sample: e.sample}));
}, true);
""" % _VIOLATION_BINDING

# What the page holds once loaded, gathered in the page itself.
_FACTS = r"""
(() => {
  const dangerous = {};
  for (const tag of ['script', 'img', 'iframe', 'frame', 'object', 'embed', 'link', 'base',
                     'form', 'svg', 'math', 'audio', 'video', 'input', 'button', 'a',
                     'meta[http-equiv=refresh i]']) {
    dangerous[tag] = document.querySelectorAll(tag).length;
  }
  const onAttributes = [];
  for (const element of document.querySelectorAll('*')) {
    for (const attribute of element.attributes) {
      if (attribute.name.toLowerCase().startsWith('on')) {
        onAttributes.push(element.localName + ' ' + attribute.name);
      }
      if (attribute.name.toLowerCase() === 'style') {
        onAttributes.push(element.localName + ' style');
      }
    }
  }
  const ownText = (element) => Array.from(element.childNodes)
      .filter((node) => node.nodeType === Node.TEXT_NODE).map((node) => node.data).join('');
  const items = Array.from(document.querySelectorAll('li')).map((li) => {
    const author = li.querySelector('.author');
    const message = li.querySelector('.message');
    const time = li.querySelector('time');
    return {
      text: li.textContent,
      author: author ? author.textContent : null,
      authorName: author ? ownText(author) : null,
      message: message ? message.textContent : null,
      time: time ? time.textContent : null,
      datetime: time ? time.getAttribute('datetime') : null,
    };
  });
  const colour = (selector) => {
    const element = document.querySelector(selector);
    return element ? getComputedStyle(element).color : null;
  };
  let smallestFont = null;
  const walker = document.createTreeWalker(document.body || document.documentElement,
                                           NodeFilter.SHOW_TEXT);
  for (let node = walker.nextNode(); node; node = walker.nextNode()) {
    if (!node.data.trim() || !node.parentElement) continue;
    const size = parseFloat(getComputedStyle(node.parentElement).fontSize);
    if (smallestFont === null || size < smallestFont) smallestFont = size;
  }
  const heading = document.querySelector('h1');
  return {
    url: location.href,
    title: document.title,
    heading: heading ? heading.textContent : null,
    items,
    dangerous,
    onAttributes,
    styles: document.querySelectorAll('style').length,
    colours: {
      heading: colour('h1'),
      author: colour('.author'),
      message: colour('.message'),
      background: getComputedStyle(document.documentElement).backgroundColor,
    },
    scrollWidth: document.scrollingElement.scrollWidth,
    innerWidth: window.innerWidth,
    smallestFont,
  };
})()
"""


class BrowserError(Exception):
    """The browser did not start, answer or load in time, or said no."""


def find_chromium():
    """Chromium's path: SCRIVLET_CHROMIUM, else `chromium` on PATH; None if neither."""
    named = os.environ.get("SCRIVLET_CHROMIUM")
    if named:
        return named if os.access(named, os.X_OK) else None
    return shutil.which("chromium")


def chromium_version(path):
    out = subprocess.run([path, "--version"], capture_output=True, text=True, timeout=30)
    return out.stdout.strip()


class Loaded:
    """What one page load showed: its facts, and what happened while it ran."""

    def __init__(self, facts, dialogs, console, violations):
        self.facts = facts
        self.dialogs = dialogs  # each {"type": ..., "message": ...}
        self.console = console  # each {"level": ..., "text": ...}
        self.violations = violations  # each {"directive", "blocked", "sample"}

    def errors(self):
        return [entry for entry in self.console if entry["level"] in ("error", "assert")]


class Browser:
    def __init__(self, chromium=None, timeout=60.0):
        self.chromium = chromium or find_chromium()
        if not self.chromium:
            raise BrowserError("chromium is not installed (scripts/install-test-tools installs it)")
        # The whole run's deadline: no call waits past it.
        self.deadline = time.monotonic() + timeout
        self.process = None
        self.profile = None
        self.next_id = 0
        self.pending = b""
        self.events = []
        self.session = None

    # -- the process ------------------------------------------------------

    def __enter__(self):
        try:
            self.start()
        except BaseException:
            self.close()
            raise
        return self

    def __exit__(self, *exc):
        self.close()

    def start(self):
        self.profile = tempfile.mkdtemp(prefix="scrivlet-chromium-")
        to_browser_read, self.to_browser = os.pipe()
        self.from_browser, from_browser_write = os.pipe()
        arguments = [
            self.chromium, "--headless", "--disable-gpu", "--disable-quic", "--no-first-run",
            "--disable-background-networking", "--disable-component-update", "--disable-sync",
            "--user-data-dir=" + self.profile, "--remote-debugging-pipe",
        ]
        # The sandbox refuses to run as root; the project's users are not.
        if os.geteuid() == 0:
            arguments.append("--no-sandbox")

        def pipes_at_3_and_4():
            # Either end may already be 3 or 4: both are moved out of the
            # way first (dup2 onto itself would keep close-on-exec).
            reading = fcntl.fcntl(to_browser_read, fcntl.F_DUPFD, 10)
            writing = fcntl.fcntl(from_browser_write, fcntl.F_DUPFD, 10)
            os.dup2(reading, 3)
            os.dup2(writing, 4)

        # What Chromium keeps beside its profile (the crash reporter's
        # database, caches) goes in the profile folder too, not in $HOME.
        env = dict(os.environ, XDG_CONFIG_HOME=os.path.join(self.profile, "config"),
                   XDG_CACHE_HOME=os.path.join(self.profile, "cache"))
        self.log = open(os.path.join(self.profile, "chromium.log"), "wb")
        try:
            self.process = subprocess.Popen(
                arguments, stdin=subprocess.DEVNULL, stdout=self.log, stderr=self.log, env=env,
                preexec_fn=pipes_at_3_and_4, close_fds=False, start_new_session=True)
        finally:
            os.close(to_browser_read)
            os.close(from_browser_write)
        self.send("Target.setDiscoverTargets", {"discover": True}, session=None)

    def close(self):
        if self.process is not None:
            try:
                os.killpg(self.process.pid, signal.SIGKILL)
            except ProcessLookupError:
                pass
            # The crash reporter starts a session of its own: it and any
            # other process that names the profile folder go by their ids.
            for pid in self._strays():
                try:
                    os.kill(pid, signal.SIGKILL)
                except ProcessLookupError:
                    pass
            try:
                self.process.wait(timeout=10)
            except subprocess.TimeoutExpired:
                pass
            self.process = None
        for fd in ("to_browser", "from_browser"):
            if getattr(self, fd, None) is not None:
                os.close(getattr(self, fd))
                setattr(self, fd, None)
        if getattr(self, "log", None):
            self.log.close()
        if self.profile:
            shutil.rmtree(self.profile, ignore_errors=True)
            self.profile = None

    def _strays(self):
        """The processes whose command line names this run's profile folder."""
        mark = self.profile.encode()
        for entry in os.listdir("/proc"):
            if not entry.isdigit() or int(entry) == os.getpid():
                continue
            try:
                with open("/proc/%s/cmdline" % entry, "rb") as cmdline:
                    if mark in cmdline.read():
                        yield int(entry)
            except OSError:
                pass

    def browser_log(self):
        try:
            with open(os.path.join(self.profile, "chromium.log"), "rb") as log:
                return log.read().decode("utf-8", "replace")[-2000:]
        except OSError:
            return ""

    # -- the protocol -----------------------------------------------------

    def _remaining(self, limit=None):
        remaining = self.deadline - time.monotonic()
        if limit is not None:
            remaining = min(remaining, limit)
        if remaining <= 0:
            raise BrowserError("chromium did not answer in time\n" + self.browser_log())
        return remaining

    def _read_message(self, limit=None):
        while b"\0" not in self.pending:
            ready, _, _ = select.select([self.from_browser], [], [], self._remaining(limit))
            if not ready:
                continue
            chunk = os.read(self.from_browser, 1 << 16)
            if not chunk:
                raise BrowserError("chromium closed its pipe\n" + self.browser_log())
            self.pending += chunk
        message, self.pending = self.pending.split(b"\0", 1)
        return json.loads(message)

    def _write(self, message):
        data = json.dumps(message).encode() + b"\0"
        while data:
            _, ready, _ = select.select([], [self.to_browser], [], self._remaining())
            if ready:
                try:
                    data = data[os.write(self.to_browser, data):]
                except BrokenPipeError:
                    raise BrowserError("chromium closed its pipe\n" + self.browser_log())

    def send(self, method, params=None, session="page"):
        """Sends a command and returns its result; events that come first are kept."""
        self.next_id += 1
        message = {"id": self.next_id, "method": method, "params": params or {}}
        if session == "page":
            message["sessionId"] = self.session
        self._write(message)
        while True:
            reply = self._read_message()
            if reply.get("id") == self.next_id:
                if "error" in reply:
                    raise BrowserError("%s: %s" % (method, reply["error"]))
                return reply.get("result", {})
            if "method" in reply:
                self._event(reply)

    def _event(self, event):
        # A dialog stops the page until it is answered.
        if event["method"] == "Page.javascriptDialogOpening":
            self.events.append(event)
            self._write({"id": 0, "method": "Page.handleJavaScriptDialog",
                         "params": {"accept": True}, "sessionId": event.get("sessionId")})
            return
        self.events.append(event)

    def wait_for(self, method, limit=30.0):
        """Waits for the event `method` (from the page's session) and returns it."""
        for index, event in enumerate(self.events):
            if event["method"] == method:
                return self.events.pop(index)
        end = time.monotonic() + limit
        while True:
            message = self._read_message(max(0.0, end - time.monotonic()) or 0.001)
            if "method" in message:
                self._event(message)
                if message["method"] == method:
                    return self.events.pop()
            if time.monotonic() >= end:
                raise BrowserError("no %s within %.0f s" % (method, limit))

    def evaluate(self, expression, await_promise=False):
        result = self.send("Runtime.evaluate", {"expression": expression, "returnByValue": True,
                                                "awaitPromise": await_promise})
        if "exceptionDetails" in result:
            raise BrowserError("evaluation failed: %s" % result["exceptionDetails"])
        return result["result"].get("value")

    # -- pages ------------------------------------------------------------

    def open_tab(self):
        """A fresh tab, attached, with the listeners set up before any page runs."""
        if self.session is not None:
            self.send("Target.closeTarget", {"targetId": self.target}, session=None)
        self.events = []
        self.target = self.send("Target.createTarget", {"url": "about:blank"},
                                session=None)["targetId"]
        self.session = self.send("Target.attachToTarget", {"targetId": self.target,
                                                           "flatten": True},
                                 session=None)["sessionId"]
        self.send("Page.enable")
        self.send("Runtime.enable")
        self.send("Log.enable")
        self.send("Runtime.addBinding", {"name": _VIOLATION_BINDING,
                                         "executionContextName": _VIOLATION_WORLD})
        self.send("Page.addScriptToEvaluateOnNewDocument",
                  {"source": _VIOLATION_LISTENER, "worldName": _VIOLATION_WORLD})

    def load(self, path, width=1024, height=768, scale=1, mobile=False):
        """Loads the file at `path` in a fresh tab of that viewport; what it showed."""
        self.open_tab()
        self.send("Emulation.setDeviceMetricsOverride", {
            "width": width, "height": height, "deviceScaleFactor": scale, "mobile": mobile})
        url = "file://" + urllib.parse.quote(os.path.abspath(path))
        self.events = [e for e in self.events if e["method"] != "Page.loadEventFired"]
        navigated = self.send("Page.navigate", {"url": url})
        if navigated.get("errorText"):
            raise BrowserError("%s: %s" % (url, navigated["errorText"]))
        self.wait_for("Page.loadEventFired")
        # Two turns of the page's event loop after the load: a violation's
        # event and its binding call are queued tasks, as a dialog is.
        self.evaluate("new Promise((done) => setTimeout(() => setTimeout(done, 0), 0))",
                      await_promise=True)
        facts = self.evaluate(_FACTS)
        if facts["url"] != url:
            raise BrowserError("%s was not loaded (the tab shows %s)" % (url, facts["url"]))
        # One more round trip, so that every event sent before the facts'
        # answer has been read.
        self.send("Runtime.evaluate", {"expression": "0"})
        return Loaded(facts, self._dialogs(), self._console(), self._violations())

    def accessibility_tree(self):
        """The loaded page's nodes as a screen reader is given them:
        (role, name, properties) of each node not ignored, in tree order."""
        self.send("Accessibility.enable")
        nodes = self.send("Accessibility.getFullAXTree")["nodes"]
        shown = []
        for node in nodes:
            if node.get("ignored"):
                continue
            properties = {p["name"]: p["value"].get("value") for p in node.get("properties", [])}
            shown.append((node.get("role", {}).get("value"), node.get("name", {}).get("value"),
                          properties))
        return shown

    def _dialogs(self):
        return [{"type": e["params"]["type"], "message": e["params"]["message"]}
                for e in self.events if e["method"] == "Page.javascriptDialogOpening"]

    def _console(self):
        entries = []
        for event in self.events:
            params = event["params"]
            if event["method"] == "Runtime.consoleAPICalled":
                text = " ".join(str(arg.get("value", arg.get("description", "")))
                                for arg in params.get("args", []))
                entries.append({"level": params["type"], "text": text})
            elif event["method"] == "Runtime.exceptionThrown":
                entries.append({"level": "error",
                                "text": params["exceptionDetails"].get("text", "exception")})
            elif event["method"] == "Log.entryAdded":
                entries.append({"level": params["entry"]["level"],
                                "text": params["entry"]["text"]})
        return entries

    def _violations(self):
        return [json.loads(e["params"]["payload"]) for e in self.events
                if e["method"] == "Runtime.bindingCalled"
                and e["params"]["name"] == _VIOLATION_BINDING]

    def screenshot(self, page, out, width, scale=1, mobile=False, height=100):
        """Saves a PNG of the whole page at `page`, `width` CSS pixels wide and
        as high as its content, at least `height`."""
        self.load(page, width=width, height=height, scale=scale, mobile=mobile)
        content = self.evaluate("document.body.getBoundingClientRect().bottom")
        self.send("Emulation.setDeviceMetricsOverride", {
            "width": width, "height": max(height, int(content + 0.99)),
            "deviceScaleFactor": scale, "mobile": mobile})
        shot = self.send("Page.captureScreenshot", {"format": "png"})
        with open(out, "wb") as png:
            png.write(base64.b64decode(shot["data"]))
