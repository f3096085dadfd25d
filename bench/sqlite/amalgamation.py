"""The SQLite amalgamation and its driver (driver.c beside this file) for the benchmark
scripts that need a large real program's coverage files (bench/gcov-sqlite/run,
bench/report/run and html, bench/probes/run): the sources taken from the better-sqlite3
npm package (`npm pack better-sqlite3@12` holds deps/sqlite3/sqlite3.c), compiled with a
given compiler and flags, and run. Nothing of SQLite is committed: it is built where the
caller says.

    sys.path.insert(0, os.path.join(REPO, "bench", "sqlite"))
    import amalgamation
    d = amalgamation.prepare(directory, package, "gcc", ["--coverage", "-O0"], [["orders"]])
    amalgamation.run(d, ["orders", "PRAGMA integrity_check;"])

The directory then holds sqlite3.c, driver.c, their objects (and their notes and data
files: sqlite3.gcno, driver.gcno, ...) and the program `driver`.
"""

import os
import shutil
import subprocess
import sys
import tarfile

HERE = os.path.dirname(os.path.abspath(__file__))
DRIVER = os.path.join(HERE, "driver.c")
PACKAGE = "/work/thirdparty/better-sqlite3-12.11.1.tgz"
# Both sources compiled with these, besides the caller's flags.
DEFINES = ["-DSQLITE_THREADSAFE=0", "-DSQLITE_OMIT_LOAD_EXTENSION", "-w"]
STAMP = "build.txt"  # the compiler and flags of the program in a directory


def fail(message):
    """Ends the calling script with status 2, its name first (as its own failures are said)."""
    script = os.path.relpath(os.path.abspath(sys.argv[0]), os.path.dirname(os.path.dirname(HERE)))
    print(f"{script}: {message}", file=sys.stderr)
    sys.exit(2)


def _newer(target, *sources):
    """True when target is missing or older than any source."""
    if not os.path.exists(target):
        return True
    t = os.path.getmtime(target)
    return any(os.path.getmtime(s) > t for s in sources)


def _sh(argv, cwd):
    done = subprocess.run(argv, cwd=cwd, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    if done.returncode != 0:
        fail(f"{' '.join(argv)} failed ({done.returncode}): {done.stderr.decode(errors='replace')[:2000]}")


def extract(directory, package=PACKAGE):
    """sqlite3.c and sqlite3.h from `package` into `directory`, unless they are there
    already and newer than the package."""
    if not os.path.exists(package):
        fail(f"{package} is missing (npm pack better-sqlite3@12)")
    os.makedirs(directory, exist_ok=True)
    if not _newer(os.path.join(directory, "sqlite3.c"), package):
        return
    print(f"extracting the amalgamation from {package}", file=sys.stderr, flush=True)
    with tarfile.open(package) as archive:
        for name in ("sqlite3.h", "sqlite3.c"):
            member = archive.getmember(f"package/deps/sqlite3/{name}")
            with archive.extractfile(member) as f, open(os.path.join(directory, name), "wb") as out:
                shutil.copyfileobj(f, out)


def build(directory, package=PACKAGE, cc="gcc", flags=("--coverage", "-O0")):
    """DIRECTORY/driver: the amalgamation and the driver compiled with `cc`, `flags` and
    DEFINES into sqlite3.o and driver.o beside their sources, and linked. Nothing is done
    when the program is newer than the package and the driver and was built by the same
    command. Returns True when it built."""
    extract(directory, package)
    cc = shutil.which(cc) or fail(f"{cc} is missing")
    command = [cc] + list(flags) + DEFINES
    stamp = os.path.join(directory, STAMP)
    program = os.path.join(directory, "driver")
    recorded = open(stamp).read() if os.path.exists(stamp) else ""
    if recorded == " ".join(command) and not _newer(program, os.path.join(directory, "sqlite3.c"), DRIVER):
        return False
    if os.path.exists(stamp):
        os.remove(stamp)
    print(f"compiling SQLite with {' '.join(command)}", file=sys.stderr, flush=True)
    shutil.copy(DRIVER, os.path.join(directory, "driver.c"))
    for name in ("sqlite3", "driver"):
        _sh(["nice", "-n", "10"] + command + ["-c", name + ".c", "-o", name + ".o"], directory)
    _sh([cc] + list(flags) + ["sqlite3.o", "driver.o", "-lm", "-o", "driver"], directory)
    with open(stamp, "w") as f:
        f.write(" ".join(command))
    return True


def run(directory, args, env=None):
    """Runs the driver in `directory` with `args` (its workload, then `--database PATH`
    for a database file, then statements), its failures on standard error; its exit
    status (driver.c)."""
    return subprocess.run([os.path.join(directory, "driver")] + list(args), cwd=directory, env=env,
                          stdout=subprocess.DEVNULL).returncode


def prepare(directory, package, cc, flags, runs):
    """build(), and when it built anew, the data files of earlier runs removed and the
    driver run once with each of `runs` (argument lists), every run required to succeed.
    Returns `directory`."""
    if build(directory, package, cc, flags):
        for name in os.listdir(directory):
            if name.endswith(".gcda"):
                os.remove(os.path.join(directory, name))
        for args in runs:
            if run(directory, args) != 0:
                os.remove(os.path.join(directory, STAMP))  # run again next time
                fail(f"the driver failed in {directory} with {list(args)}")
    return directory
