"""What the benchmark scripts share: timing a command through sbweigh-measure, the
machine and commit they ran on, and writing their section of bench/RESULTS.md.
"""

import os
import re
import statistics
import subprocess


def measure(program, cpu, argv, runs, die, stdout=None, run=None):
    """Median wall and CPU seconds of `runs` runs of `argv` through sbweigh-measure
    (`program`, pinned to core `cpu`, standard output to the file `stdout` if given), and
    the peak resident set in MiB (largest). `run` runs one sbweigh-measure command and
    returns its standard output and the detail to add when its report is not a clean
    exit (None for none); by default its standard error. A bad report goes to `die`."""
    walls, cpus, peaks = [], [], []
    for _ in range(runs):
        launcher = [program, "--cpu", str(cpu), "--timeout", "600"]
        if stdout:
            launcher += ["--stdout", stdout]
        text, detail = (run or _run)(launcher + ["--"] + argv)
        out = text.split()
        if len(out) != 4 or out[0] != "exit:0":
            die(f"{' '.join(argv)}: {' '.join(out)}" + ("" if detail is None else f" {detail}"))
        walls.append(float(out[1]))
        peaks.append(int(out[2]) / 1024)
        cpus.append(float(out[3]))
    return statistics.median(walls), statistics.median(cpus), max(peaks)


def _run(argv):
    done = subprocess.run(argv, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    return done.stdout.decode(), done.stderr.decode(errors="replace")


def short_commit(repo):
    """The short hash of the checked-out commit of `repo`; empty when git finds none."""
    return subprocess.run(["git", "-C", repo, "rev-parse", "--short", "HEAD"], stdout=subprocess.PIPE,
                          stderr=subprocess.DEVNULL).stdout.decode().strip()


def cpu_model():
    """The processor's model name from /proc/cpuinfo, or "?"."""
    return next((l.split(":", 1)[1].strip() for l in open("/proc/cpuinfo") if l.startswith("model name")), "?")


def write_section(path, title, section, missing="# Benchmark results\n"):
    """Writes `section` (starting with the heading `title`) into the Markdown file `path`:
    in place of the section whose heading line is `title`, up to the next `## ` heading, or
    after the rest when there is none. A missing file is taken to hold `missing`."""
    text = open(path).read() if os.path.exists(path) else missing
    # The heading as a whole line: "## sbweigh-report" is not "## sbweigh-report: the web page".
    at = next((m.start() for m in re.finditer(re.escape(title) + r"$", text, re.MULTILINE)
               if m.start() == 0 or text[m.start() - 1] == "\n"), -1)
    if at >= 0:
        end = text.find("\n## ", at + len(title))
        text = text[:at] + section + (text[end + 1:] if end >= 0 else "")
    else:
        text = text.rstrip("\n") + "\n\n" + section
    with open(path, "w") as f:
        f.write(text)
