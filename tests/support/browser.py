"""Headless Chromium driven through its DevTools protocol over a pipe: no network
port and no package beyond Python's own library. Opens a page, runs script in it
and reads the result, sends keys, switches the colour scheme, takes screenshots.
Used by the report page's test (tests/report/html_test.py) and its benchmark
(bench/report/html).

    with Browser() as browser:
        browser.open("file:///tmp/page.html")
        title = browser.evaluate("document.title")

Chromium is looked for as $CHROMIUM, then `chromium` on the PATH (Debian's
package, which tools/check installs). Every wait has a time limit.
"""

import base64
import json
import os
import select
import shutil
import subprocess
import tempfile
import time


class BrowserError(Exception):
    pass


def find_chromium():
    """The Chromium to run, or raises BrowserError saying how to get one."""
    named = os.environ.get("CHROMIUM")
    if named:
        if shutil.which(named):
            return shutil.which(named)
        raise BrowserError(f"CHROMIUM={named} is not a program")
    found = shutil.which("chromium")
    if not found:
        raise BrowserError("chromium is not installed (tools/check installs it: apt-get install chromium)")
    return found


# Flags for a quiet, isolated browser: no network of its own, no first-run
# pages, no sandbox (tests may run as root in a container).
FLAGS = ["--headless", "--no-sandbox", "--disable-gpu", "--disable-quic", "--no-first-run",
         "--no-default-browser-check", "--disable-background-networking", "--disable-component-update",
         "--disable-sync", "--disable-extensions", "--mute-audio", "--hide-scrollbars"]


class Browser:
    def __init__(self, width=1280, height=900, timeout=120):
        self.timeout = timeout
        self.profile = tempfile.mkdtemp(prefix="sbweigh-browser-")
        to_browser_read, self._to_browser = os.pipe()
        self._from_browser, from_browser_write = os.pipe()

        def pipes_at_3_and_4():
            os.dup2(to_browser_read, 3)
            os.dup2(from_browser_write, 4)

        self.process = subprocess.Popen(
            [find_chromium()] + FLAGS + ["--remote-debugging-pipe", f"--user-data-dir={self.profile}",
                                         f"--window-size={width},{height}", "about:blank"],
            stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
            pass_fds=(3, 4), preexec_fn=pipes_at_3_and_4)
        os.close(to_browser_read)
        os.close(from_browser_write)
        self._buffer = b""
        self._next_id = 0
        self._events = []
        self.session = None
        try:
            targets = self.call("Target.getTargets")["targetInfos"]
            page = next(t for t in targets if t["type"] == "page")
            self.session = self.call("Target.attachToTarget", {"targetId": page["targetId"], "flatten": True})[
                "sessionId"]
            self.call("Page.enable")
            self.call("Runtime.enable")
            self.call("Emulation.setDeviceMetricsOverride",
                      {"width": width, "height": height, "deviceScaleFactor": 1, "mobile": False})
        except Exception:
            self.close()
            raise

    # ---------------------------------------------------------------- protocol

    def _read_message(self, deadline):
        while b"\0" not in self._buffer:
            left = deadline - time.monotonic()
            if left <= 0:
                raise BrowserError("the browser did not answer in time")
            ready, _, _ = select.select([self._from_browser], [], [], left)
            if not ready:
                continue
            chunk = os.read(self._from_browser, 1 << 20)
            if not chunk:
                raise BrowserError(f"the browser has gone (status {self.process.poll()})")
            self._buffer += chunk
        message, self._buffer = self._buffer.split(b"\0", 1)
        return json.loads(message)

    def call(self, method, params=None, session=True, timeout=None):
        """Sends one command (to the page unless `session` is false); its result."""
        self._next_id += 1
        message = {"id": self._next_id, "method": method, "params": params or {}}
        if session and self.session:
            message["sessionId"] = self.session
        data = json.dumps(message).encode() + b"\0"
        while data:
            data = data[os.write(self._to_browser, data):]
        deadline = time.monotonic() + (timeout or self.timeout)
        while True:
            reply = self._read_message(deadline)
            if reply.get("id") == self._next_id:
                if "error" in reply:
                    raise BrowserError(f"{method}: {reply['error'].get('message')}")
                return reply.get("result", {})
            if "method" in reply:
                self._events.append(reply)

    def wait_for_event(self, method, timeout=None):
        """The next event `method` (events seen while waiting for replies count)."""
        deadline = time.monotonic() + (timeout or self.timeout)
        while True:
            for i, event in enumerate(self._events):
                if event["method"] == method:
                    del self._events[i]
                    return event.get("params", {})
            self._events.append(self._read_message(deadline))

    # ---------------------------------------------------------------- page

    def open(self, url):
        """Loads `url` and waits for its load event; the seconds it took."""
        self._events = [e for e in self._events if e["method"] != "Page.loadEventFired"]
        start = time.monotonic()
        result = self.call("Page.navigate", {"url": url})
        if result.get("errorText"):
            raise BrowserError(f"cannot open {url}: {result['errorText']}")
        self.wait_for_event("Page.loadEventFired")
        return time.monotonic() - start

    def evaluate(self, expression, timeout=None):
        """The value of a script expression in the page (awaited when it is a
        promise), as JSON would carry it."""
        result = self.call("Runtime.evaluate", {"expression": expression, "returnByValue": True,
                                                "awaitPromise": True}, timeout=timeout)
        if "exceptionDetails" in result:
            details = result["exceptionDetails"]
            text = details.get("exception", {}).get("description") or details.get("text")
            raise BrowserError(f"script failed: {text}")
        return result["result"].get("value")

    def press(self, key, code=None, key_code=None, shift=False):
        """One key press (down and up), as a keyboard would send it: "Tab", "Enter"."""
        codes = {"Tab": 9, "Enter": 13}
        params = {"key": key, "code": code or key, "windowsVirtualKeyCode": key_code or codes.get(key, 0),
                  "modifiers": 8 if shift else 0}
        if key == "Enter":
            params["text"] = "\r"
        self.call("Input.dispatchKeyEvent", dict(params, type="keyDown"))
        self.call("Input.dispatchKeyEvent", dict(params, type="keyUp"))

    def color_scheme(self, scheme):
        """Makes the page see the system's colour scheme as "light" or "dark"."""
        self.call("Emulation.setEmulatedMedia",
                  {"features": [{"name": "prefers-color-scheme", "value": scheme}]})

    def screenshot(self, path):
        """A PNG of what the window shows now."""
        data = self.call("Page.captureScreenshot", {"format": "png"})["data"]
        with open(path, "wb") as out:
            out.write(base64.b64decode(data))

    def close(self):
        if self.process.poll() is None:
            try:
                self.call("Browser.close", session=False, timeout=10)
            except (BrowserError, OSError):
                pass
            try:
                self.process.wait(timeout=10)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()
        for fd in (self._to_browser, self._from_browser):
            try:
                os.close(fd)
            except OSError:
                pass
        shutil.rmtree(self.profile, ignore_errors=True)

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()
