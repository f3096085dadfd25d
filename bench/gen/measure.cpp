// sbweigh-measure: runs one command and reports its wall time and peak memory.
//
//   sbweigh-measure [--cpu N] [--timeout SECONDS] [--stdin FILE] [--stdout FILE] [--stderr FILE] -- PROGRAM ARGS...
//
// Prints one line on its own standard output: "STATUS SECONDS MAXRSS_KB CPU_SECONDS", where
// STATUS is "exit:N", "signal:N" or "timeout", SECONDS the wall time and CPU_SECONDS the
// user and system time of the command (far less than the wall time: the core was busy). The command's standard input is
// /dev/null, its standard output and error go to the named files (default /dev/null).
//
// Why not measure from the benchmark script itself: a new process image inherits the
// resident-set high-water mark of the process that spawned it (the kernel records the old
// address space's peak at exec), so a child of a 15 MB interpreter never shows less than
// 15 MB. Spawned from this small process, the command's figure is its own.

#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

extern char** environ;

namespace {

volatile sig_atomic_t g_child = 0;
volatile sig_atomic_t g_expired = 0;

void on_alarm(int) {
  if (g_child > 0) {
    g_expired = 1;
    kill(g_child, SIGKILL);
  }
}

[[noreturn]] void fail(const std::string& message) {
  std::fprintf(stderr, "sbweigh-measure: %s\n", message.c_str());
  std::exit(2);
}

double now() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

}  // namespace

int main(int argc, char** argv) {
  int cpu = -1;
  unsigned timeout = 0;
  std::string in = "/dev/null", out = "/dev/null", err = "/dev/null";
  int i = 1;
  for (; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--") {
      ++i;
      break;
    }
    if (i + 1 >= argc) fail(a + " expects a value");
    if (a == "--cpu")
      cpu = std::atoi(argv[++i]);
    else if (a == "--timeout")
      timeout = static_cast<unsigned>(std::atoi(argv[++i]));
    else if (a == "--stdin")
      in = argv[++i];
    else if (a == "--stdout")
      out = argv[++i];
    else if (a == "--stderr")
      err = argv[++i];
    else
      fail("unknown option `" + a + "'");
  }
  if (i >= argc)
    fail(
        "usage: sbweigh-measure [--cpu N] [--timeout SECONDS] [--stdin FILE] [--stdout FILE] [--stderr FILE] -- "
        "PROGRAM ARGS...");

  if (cpu >= 0) {  // the command inherits this process's affinity
    cpu_set_t set;
    CPU_ZERO(&set);
    CPU_SET(cpu, &set);
    if (sched_setaffinity(0, sizeof set, &set) != 0) fail("cannot pin to cpu " + std::to_string(cpu));
  }

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, in.c_str(), O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);

  struct sigaction sa {};
  sa.sa_handler = on_alarm;
  sigaction(SIGALRM, &sa, nullptr);

  double start = now();
  pid_t pid = 0;
  int rc = posix_spawnp(&pid, argv[i], &actions, nullptr, argv + i, environ);
  if (rc != 0) fail(std::string("cannot run `") + argv[i] + "': " + std::strerror(rc));
  g_child = pid;
  if (timeout > 0) alarm(timeout);

  // Wait for the end without reaping, so the alarm can never hit a reused process id.
  siginfo_t info{};
  while (waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOWAIT) != 0)
    if (errno != EINTR) fail("waitid failed");
  double seconds = now() - start;
  alarm(0);
  g_child = 0;

  int status = 0;
  rusage usage{};
  while (wait4(pid, &status, 0, &usage) < 0)
    if (errno != EINTR) fail("wait4 failed");

  char what[32];
  if (g_expired)
    std::snprintf(what, sizeof what, "timeout");
  else if (WIFSIGNALED(status))
    std::snprintf(what, sizeof what, "signal:%d", WTERMSIG(status));
  else
    std::snprintf(what, sizeof what, "exit:%d", WEXITSTATUS(status));
  double cpu_seconds = double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                       double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) * 1e-6;
  std::printf("%s %.6f %ld %.6f\n", what, seconds, static_cast<long>(usage.ru_maxrss), cpu_seconds);
  return 0;
}
