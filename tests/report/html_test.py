#!/usr/bin/env python3
"""sbweigh-report's web page, opened in headless Chromium and read through the DOM
the browser built (after the page's own script ran):

- the tally sample (examples/report) built with gcc --coverage and run with the
  words command: every line's class is what gcov says of the same run, every
  plan row links to the line its first aim names, which carries the row's rank;
  the files table sorts by mouse and keyboard; text keeps its contrast in the
  light and the dark scheme; the skip link is the first stop of the keyboard;
- a source whose text and file name are hostile markup: shown as text, nothing
  of it runs; moved away, it is found under --source-root, and missing, it is
  said so in a page that still shows its lines' coverage.

Takes a screenshot of the sample's page (the one in tools/report/README.md).
CTest runs it with the paths it needs (tests/report/CMakeLists.txt):

    html_test.py --report BIN --tally-dir DIR --tally-sources DIR --gcc GCC --gcov GCOV --work DIR
"""

import argparse
import html.parser
import json
import os
import shutil
import subprocess
import sys
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from browser import Browser, BrowserError, FLAGS, find_chromium  # noqa: E402

ARGS = None
BROWSER = None
TALLY_UNITS = ("main", "words", "numbers")


# ---------------------------------------------------------------- the DOM


class Node:
    def __init__(self, tag, attrs, parent):
        self.tag, self.attrs, self.parent = tag, dict(attrs), parent
        self.children = []  # Nodes and strings

    def classes(self):
        return (self.attrs.get("class") or "").split()

    def text(self, skip=lambda node: False):
        """The text inside, leaving out the elements `skip` accepts."""
        parts = []
        for child in self.children:
            if isinstance(child, str):
                parts.append(child)
            elif not skip(child):
                parts.append(child.text(skip))
        return "".join(parts)

    def walk(self):
        yield self
        for child in self.children:
            if isinstance(child, Node):
                yield from child.walk()


class DomReader(html.parser.HTMLParser):
    """Chromium's serialization of its DOM, back into a tree of Nodes."""
    VOID = {"area", "base", "br", "col", "embed", "hr", "img", "input", "link", "meta", "source", "track", "wbr"}

    def __init__(self, text):
        super().__init__(convert_charrefs=True)
        self.root = Node("#document", {}, None)
        self.current = self.root
        self.feed(text)
        self.close()

    def handle_starttag(self, tag, attrs):
        node = Node(tag, attrs, self.current)
        self.current.children.append(node)
        if tag not in self.VOID:
            self.current = node

    def handle_startendtag(self, tag, attrs):
        self.current.children.append(Node(tag, attrs, self.current))

    def handle_endtag(self, tag):
        node = self.current
        while node is not self.root and node.tag != tag:
            node = node.parent
        if node is not self.root:
            self.current = node.parent

    def handle_data(self, data):
        self.current.children.append(data)


class Page:
    """A page as the browser has it: the DOM tree, elements by id."""

    def __init__(self, browser, path):
        browser.open("file://" + path)
        self.browser = browser
        self.root = DomReader("<!DOCTYPE html>" + browser.evaluate("document.documentElement.outerHTML")).root
        self.by_id = {n.attrs["id"]: n for n in self.root.walk() if "id" in n.attrs}

    def all(self, tag=None, cls=None):
        return [n for n in self.root.walk() if (tag is None or n.tag == tag) and (cls is None or cls in n.classes())]

    def sections(self):
        """{file name shown: its section} for the source files."""
        found = {}
        for section in self.all("section", "file"):
            heading = next(n for n in section.walk() if n.tag == "h3")
            name = heading.text(skip=lambda n: n.tag in ("span", "a"))
            found[name] = section
        return found


def line_elements(section):
    """{line number: element} of a file's section."""
    return {int(n.attrs["data-n"]): n for n in section.walk() if "data-n" in n.attrs}


def line_text(element):
    """The source text of a line: without the rank mark and the branch arms."""
    return element.text(skip=lambda n: "rank" in n.classes() or "arms" in n.classes())


def state(element):
    states = [c for c in element.classes() if c in ("hit", "miss", "none")]
    return states[0] if len(states) == 1 else "classes " + " ".join(element.classes())


# ---------------------------------------------------------------- running things


def run(argv, cwd=None, env=None, expect=0):
    done = subprocess.run(argv, cwd=cwd, env=env, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    if expect is not None and done.returncode != expect:
        raise AssertionError(f"{' '.join(argv)}: status {done.returncode}\n{done.stderr.decode(errors='replace')}")
    return done


def fresh_dir(name):
    path = os.path.join(ARGS.work, name)
    shutil.rmtree(path, ignore_errors=True)
    os.makedirs(path)
    return path


def gcov_lines(directory, data_files):
    """{source path: {line: count}} as gcov reads the data files (most of the
    counts of one line, for a header compiled into several objects)."""
    counts = {}
    for data in data_files:
        out = run([ARGS.gcov, "-t", "--json-format", data], cwd=directory).stdout.decode()
        for text in out.splitlines():
            if not text.strip():
                continue
            for f in json.loads(text)["files"]:
                lines = counts.setdefault(os.path.normpath(f["file"]), {})
                for line in f["lines"]:
                    lines[line["line_number"]] = max(lines.get(line["line_number"], 0), line["count"])
    return counts


def setUpModule():
    global BROWSER
    try:
        BROWSER = Browser(width=1280, height=900)
    except BrowserError as error:
        raise AssertionError(f"cannot start the browser: {error}") from None


def tearDownModule():
    if BROWSER:
        BROWSER.close()


# ---------------------------------------------------------------- the sample


class SamplePage(unittest.TestCase):
    """The tally sample after `tally words to be or not to be`."""

    @classmethod
    def setUpClass(cls):
        cls.dir = fresh_dir("sample")
        for unit in TALLY_UNITS:
            shutil.copy(os.path.join(ARGS.tally_dir, unit + ".gcno"), cls.dir)
        strip = len([p for p in os.path.abspath(ARGS.tally_dir).split(os.sep) if p])
        env = dict(os.environ, GCOV_PREFIX=cls.dir, GCOV_PREFIX_STRIP=str(strip))
        run([os.path.join(ARGS.tally_dir, "tally"), "words", "to", "be", "or", "not", "to", "be"], env=env)
        cls.page_path = os.path.join(cls.dir, "report.html")
        out = run([ARGS.report, "--json", "--source-root", ARGS.tally_sources, "--html", cls.page_path, "."],
                  cwd=cls.dir).stdout
        cls.report = json.loads(out)
        cls.gcov = gcov_lines(cls.dir, [u + ".gcda" for u in TALLY_UNITS])
        cls.page = Page(BROWSER, cls.page_path)

    def test_line_classes_are_the_coverage_of_the_run(self):
        sections = self.page.sections()
        self.assertEqual(sorted(sections), ["main.c", "numbers.c", "tally.h", "words.c"])
        for name, section in sections.items():
            path = os.path.join(ARGS.tally_sources, name)
            with open(path, encoding="utf-8") as f:
                source = f.read().split("\n")[:-1]
            counts = self.gcov[os.path.normpath(path)]
            lines = line_elements(section)
            self.assertEqual(sorted(lines), list(range(1, len(source) + 1)), name)
            for number, element in lines.items():
                expected = "none" if number not in counts else "hit" if counts[number] > 0 else "miss"
                self.assertEqual(state(element), expected, f"{name}:{number}")
                self.assertEqual(line_text(element), source[number - 1], f"{name}:{number}")
                self.assertEqual(element.attrs.get("id"), f"{section.attrs['id']}-{number}")
        # The run took the words command only: the numbers command's last
        # line did not run, and is among the heaviest shades.
        numbers = line_elements(sections["numbers.c"])
        last = max(n for n, e in numbers.items() if state(e) == "miss")
        self.assertIn("w4", numbers[last].classes())

    def test_every_plan_row_links_to_its_line(self):
        plan = self.report["plan"]
        self.assertEqual(len(plan), 10)
        sections = self.page.sections()
        for step in plan:
            rank = step["rank"]
            row = self.page.by_id.get(f"t{rank}")
            self.assertIsNotNone(row, f"no row for target {rank}")
            links = [n.attrs["href"][1:] for n in row.walk() if n.tag == "a" and n.attrs.get("href", "#")[1:]]
            self.assertTrue(links, f"target {rank} links nowhere")
            for target in links:
                self.assertIn(target, self.page.by_id, f"target {rank} links to #{target}, which is not there")
                self.assertIn("data-n", self.page.by_id[target].attrs, f"target {rank}: #{target} is not a line")
            # The rank itself: the first place the JSON report aims at.
            aim = step["aim"][0]
            line = aim["lines"][0][0] if aim["kind"] == "lines" else aim["line"]
            expected = line_elements(sections[aim["file"]])[line]
            self.assertEqual(links[0], expected.attrs["id"], f"target {rank}: {aim['file']}:{line}")
            marks = [n for n in expected.walk() if "rank" in n.classes()]
            self.assertEqual(len(marks), 1, f"target {rank}: no rank beside {aim['file']}:{line}")
            self.assertIn(str(rank), marks[0].attrs.get("title", "").replace(",", " ").split())
            self.assertIn(marks[0].attrs["href"][1:], {f"t{r}" for r in range(1, rank + 1)})

    def test_branch_arms_say_taken_or_not(self):
        # words.c runs both ways of its loops; numbers.c never ran.
        sections = self.page.sections()
        for name, taken in (("words.c", True), ("numbers.c", False)):
            arms = [n for e in line_elements(sections[name]).values() for n in e.walk() if "arm" in n.classes()]
            self.assertTrue(arms, name)
            for arm in arms:
                text = arm.text()
                self.assertEqual("yes" in arm.classes(), text.endswith(": taken"), text)
                if not taken:
                    self.assertTrue(text.endswith(": not taken"), f"{name}: {text}")
            if taken:
                self.assertTrue(any(a.text().endswith(": taken") for a in arms), name)

    def test_files_table_sorts_with_mouse_and_keyboard(self):
        browser = BROWSER
        browser.open("file://" + self.page_path)
        order = "Array.from(document.querySelectorAll('table.files tbody tr')).map(r => r.cells[0].textContent)"
        sort = ("(name => { const b = Array.from(document.querySelectorAll('table.files th button'))"
                ".find(b => b.textContent === name); b.{how}; return b.parentNode.getAttribute('aria-sort'); })")
        self.assertEqual(browser.evaluate(order), ["main.c", "numbers.c", "tally.h", "words.c"])
        self.assertEqual(browser.evaluate(sort.replace("{how}", "click()") + "('Not covered')"), "descending")
        self.assertEqual(browser.evaluate(order), ["numbers.c", "main.c", "tally.h", "words.c"])
        self.assertEqual(browser.evaluate(sort.replace("{how}", "click()") + "('Not covered')"), "ascending")
        self.assertEqual(browser.evaluate(order), ["tally.h", "words.c", "main.c", "numbers.c"])
        # From the keyboard: a header's button takes the focus, Enter sorts.
        browser.evaluate(sort.replace("{how}", "focus()") + "('File')")
        browser.press("Enter")
        self.assertEqual(browser.evaluate("document.activeElement.textContent"), "File")
        self.assertEqual(browser.evaluate(order), ["main.c", "numbers.c", "tally.h", "words.c"])
        self.assertEqual(browser.evaluate(sort.replace("{how}", "focus()") + "('File')"), "ascending")

    def test_keyboard_starts_at_the_skip_link(self):
        browser = BROWSER
        browser.open("file://" + self.page_path)
        browser.press("Tab")
        focused = browser.evaluate("""(() => { const e = document.activeElement, r = e.getBoundingClientRect(),
            s = getComputedStyle(e); return {cls: e.className, href: e.getAttribute('href'),
            visible: r.left >= 0 && r.top >= 0 && r.width > 0 && r.right <= innerWidth,
            outline: s.outlineStyle + ' ' + s.outlineWidth}; })()""")
        self.assertEqual(focused["cls"], "skip")
        self.assertEqual(focused["href"], "#sources")
        self.assertTrue(focused["visible"], "the focused skip link is not on screen")
        self.assertNotEqual(focused["outline"].split()[0], "none", "no visible focus")
        browser.press("Enter")
        self.assertEqual(browser.evaluate("location.hash"), "#sources")
        self.assertEqual(browser.evaluate("document.activeElement.id"), "sources")
        # The source of a file scrolls sideways from the keyboard too.
        self.assertEqual(browser.evaluate("document.querySelector('.src').tabIndex"), 0)

    def test_text_keeps_its_contrast_in_both_schemes(self):
        browser = BROWSER
        check = r"""(() => {
          const rgb = c => (c.match(/[\d.]+/g) || []).map(Number);
          const lum = c => { const v = rgb(c).slice(0, 3).map(x => { x /= 255;
              return x <= 0.03928 ? x / 12.92 : Math.pow((x + 0.055) / 1.055, 2.4); });
            return 0.2126 * v[0] + 0.7152 * v[1] + 0.0722 * v[2]; };
          const opaque = c => { const v = rgb(c); return v.length === 3 || v[3] > 0; };
          const background = e => { for (; e; e = e.parentElement) { const c = getComputedStyle(e).backgroundColor;
              if (opaque(c)) return c; } return getComputedStyle(document.documentElement).backgroundColor; };
          const ratio = (a, b) => { const x = lum(a), y = lum(b); return (Math.max(x, y) + 0.05) / (Math.min(x, y) + 0.05); };
          const seen = {}, low = [];
          const probe = (what, element, pseudo) => {
            const color = getComputedStyle(element, pseudo).color, back = background(element);
            const r = ratio(color, back); seen[what] = true;
            if (r < 4.5) low.push(what + ': ' + color + ' on ' + back + ' = ' + r.toFixed(2));
          };
          for (const cls of ['hit', 'none', 'w1', 'w2', 'w3', 'w4']) {
            const line = document.querySelector('.k>div.' + cls);
            if (!line) continue;
            probe('line ' + cls, line); probe('line number ' + cls, line, '::before');
          }
          for (const [what, selector] of [['arm taken', '.k .arm.yes'], ['arm not taken', '.k .arm.no'],
              ['rank', '.k .rank'], ['plan link', '#plan a'], ['muted text', '#plan .sub'],
              ['file heading', '.file h3 .sub'], ['table heading', 'th button'], ['body text', '#summary p']]) {
            const e = document.querySelector(selector);
            if (e) probe(what, e);
          }
          return {seen: Object.keys(seen), low};
        })()"""
        for scheme in ("light", "dark"):
            browser.color_scheme(scheme)
            browser.open("file://" + self.page_path)
            result = browser.evaluate(check)
            self.assertEqual(result["low"], [], scheme)
            self.assertGreaterEqual(len(result["seen"]), 15, scheme)
        dark = browser.evaluate("getComputedStyle(document.documentElement).backgroundColor")
        browser.color_scheme("light")
        browser.open("file://" + self.page_path)
        self.assertNotEqual(browser.evaluate("getComputedStyle(document.documentElement).backgroundColor"), dark)

    def test_page_is_self_contained(self):
        BROWSER.open("file://" + self.page_path)
        self.assertEqual(BROWSER.evaluate("performance.getEntriesByType('resource').map(e => e.name)"), [])
        self.assertEqual([n.attrs["href"] for n in self.page.all("a") if not n.attrs["href"].startswith("#")], [])
        self.assertEqual([n.tag for n in self.page.root.walk() if "src" in n.attrs or n.tag in ("link", "iframe")], [])
        style, = self.page.all("style")
        script, = self.page.all("script")
        for outside in ("url(", "@import"):
            self.assertNotIn(outside, style.text())
        for outside in ("http", "fetch(", "XMLHttpRequest", "import(", "innerHTML"):
            self.assertNotIn(outside, script.text())
        self.assertIn("js", self.page.all("html")[0].classes(), "the page's script did not run")

    def test_screenshot(self):
        # The command of the README, against this page.
        shot = os.path.join(ARGS.work, "report.png")
        if os.path.exists(shot):
            os.remove(shot)
        profile = fresh_dir("screenshot-profile")
        run([find_chromium()] + FLAGS + [f"--user-data-dir={profile}", "--window-size=1280,1600",
                                         f"--screenshot={shot}", "file://" + self.page_path], expect=None)
        with open(shot, "rb") as f:
            self.assertEqual(f.read(8), b"\x89PNG\r\n\x1a\n")
        self.assertGreater(os.path.getsize(shot), 20000, "the screenshot is (nearly) empty")
        print(f"\nscreenshot: {shot}", file=sys.stderr)


# ---------------------------------------------------------------- hostile text

HOSTILE_NAME = "it's \"quoted\" <img src=x onerror=document.body.dataset.pwned=1>.c"
HOSTILE_SOURCE = (
    "/* Text that must stay text in a page:\n"
    "   </script><script>document.documentElement.dataset.pwned = 'script'</script>\n"
    "   <img src=x onerror=\"document.documentElement.dataset.pwned = 'img'\">\n"
    "   <!-- --> &amp; &lt; ]]> \u202e reversed \u202c \x01 */\n"
    "#include <stdio.h>\n"
    "\n"
    "static const char *markup = \"</style><b onmouseover=alert(1)>bold</b>\";\n"
    "\n"
    "int main(int argc, char **argv)\n"
    "{\n"
    "    if (argc > 1 && argv[1][0] < 'a')\n"
    "        puts(markup);\n"
    "    return 0;\n"
    "}\n")
# As the page shows it: the directional override and the control character
# made visible.
HOSTILE_SHOWN = HOSTILE_SOURCE.replace("\u202e", "U+202E").replace("\u202c", "U+202C").replace("\x01", "\u2401")


class HostilePage(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.dir = fresh_dir("hostile")
        os.makedirs(os.path.join(cls.dir, "src"))
        # A byte that is not UTF-8 on the last line.
        with open(os.path.join(cls.dir, "src", HOSTILE_NAME), "wb") as f:
            f.write(HOSTILE_SOURCE.encode() + b"/* \xff */\n")
        run([ARGS.gcc, "--coverage", "-O0", "-c", os.path.join("src", HOSTILE_NAME), "-o", "hostile.o"], cwd=cls.dir)
        run([ARGS.gcc, "--coverage", "hostile.o", "-o", "hostile"], cwd=cls.dir)
        run([os.path.join(cls.dir, "hostile")], cwd=cls.dir)
        cls.expected = HOSTILE_SHOWN.split("\n")[:-1] + ["/* \ufffd */"]

    def page_of(self, name, *options):
        path = os.path.join(self.dir, name)
        run([ARGS.report, "--html", path] + list(options) + ["hostile.gcno"], cwd=self.dir)
        return Page(BROWSER, path)

    def test_hostile_text_is_shown_as_text_and_runs_nothing(self):
        page = self.page_of("hostile.html", "--source-root", os.path.join(self.dir, "src"))
        self.assertIn("js", page.all("html")[0].classes(), "the page's script did not run")
        self.assertIsNone(BROWSER.evaluate("document.documentElement.dataset.pwned || document.body.dataset.pwned"
                                           " || null"))
        self.assertEqual(len(page.all("script")), 1)
        self.assertEqual(page.all("img") + page.all("b"), [])
        self.assertFalse([n for n in page.root.walk() if any(a.startswith("on") for a in n.attrs)])

        sections = page.sections()
        self.assertEqual(list(sections), [HOSTILE_NAME])
        lines = line_elements(sections[HOSTILE_NAME])
        self.assertEqual([line_text(lines[n]) for n in sorted(lines)], self.expected)
        self.assertEqual(state(lines[11]), "hit")  # if (argc > 1 && argv[1][0] < 'a')
        self.assertEqual(state(lines[12]), "miss")  # puts(markup);
        # The name in the table of files, the plan and the list of files.
        shown = [n.text() for n in page.root.walk() if n.tag == "a" and HOSTILE_NAME in n.text()]
        self.assertIn(HOSTILE_NAME, shown)
        self.assertTrue(any(n.text().startswith(HOSTILE_NAME + ":") for n in page.all("a")), "no plan link")

    def test_moved_or_missing_sources(self):
        moved = os.path.join(self.dir, "elsewhere")
        os.makedirs(moved)
        os.rename(os.path.join(self.dir, "src"), os.path.join(moved, "src"))
        try:
            # Found under the source root by the end of its path.
            page = self.page_of("moved.html", "--source-root", moved)
            section = page.sections()[os.path.join(self.dir, "src", HOSTILE_NAME)]
            lines = line_elements(section)
            self.assertEqual([line_text(lines[n]) for n in sorted(lines)], self.expected)
            notes = [n.text() for n in section.walk() if "note" in n.classes()]
            self.assertEqual(notes, [f"Read from {os.path.join(moved, 'src', HOSTILE_NAME)}."])

            # Not found: said in the page; the lines keep their coverage, without text.
            page = self.page_of("missing.html")
            section = page.sections()[os.path.join("src", HOSTILE_NAME)]  # relative to the current directory
            notes = [n.text() for n in section.walk() if "note" in n.classes()]
            self.assertEqual(len(notes), 1)
            self.assertIn("cannot be shown: not found", notes[0])
            lines = line_elements(section)
            self.assertEqual(sorted(lines), list(range(1, 14)))  # up to the last line with code
            self.assertEqual(state(lines[12]), "miss")
            self.assertEqual({line_text(e) for e in lines.values()}, {""})
            plan_targets = [n.attrs["href"][1:] for n in page.by_id["t1"].walk() if n.tag == "a"]
            self.assertTrue(all(t in page.by_id for t in plan_targets))
        finally:
            os.rename(os.path.join(moved, "src"), os.path.join(self.dir, "src"))


def main():
    global ARGS
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    for name in ("report", "tally-dir", "tally-sources", "gcc", "gcov", "work"):
        parser.add_argument("--" + name, required=True)
    ARGS, rest = parser.parse_known_args()
    ARGS.work = os.path.abspath(ARGS.work)
    os.makedirs(ARGS.work, exist_ok=True)
    unittest.main(argv=[sys.argv[0]] + rest, verbosity=2)


if __name__ == "__main__":
    main()
