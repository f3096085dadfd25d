// Runs a program in a child process with its standard output set up the way
// a test needs it (captured, a file or device, closed, or a pipe nobody
// reads), SIGPIPE ignored or not, and limits on its address space and file
// size; returns its standard output and standard error and how it ended.
// Standard input comes from a file, the outputs go through pipes, so a file
// size limit never touches what the test captures.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace subprocess {

enum class Output {
  Capture,            // a pipe the test reads to the end
  Path,               // `out_path` opened for writing (a device such as /dev/full)
  Closed,             // no standard output at all
  PipeWithoutReader,  // a pipe whose reading end is closed before the program starts
};

struct Launch {
  std::vector<std::string> args;  // args[0]: the program's path
  std::string input;              // standard input
  Output out = Output::Capture;
  std::string out_path;         // Output::Path
  bool ignore_sigpipe = false;  // else SIGPIPE ends the program, as in a shell
  long address_space_mb = 0;    // a limit on the address space (0: none)
  long file_size_bytes = 0;     // a limit on the size of files written (0: none)
};

struct Ended {
  int status = -1;  // the exit status; -1 when a signal ended the program
  int signal = 0;   // that signal
  std::string out, err;
};

// Reads both pipes to their ends (either may fill while the other waits).
inline void drain(int out_fd, int err_fd, std::string& out, std::string& err) {
  struct pollfd fds[2] = {{out_fd, POLLIN, 0}, {err_fd, POLLIN, 0}};
  std::string* into[2] = {&out, &err};
  int open_count = (out_fd >= 0) + (err_fd >= 0);
  while (open_count > 0) {
    if (::poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      char buffer[65536];
      ssize_t n = ::read(fds[i].fd, buffer, sizeof buffer);
      if (n > 0) {
        into[i]->append(buffer, static_cast<size_t>(n));
      } else if (n == 0 || errno != EINTR) {
        ::close(fds[i].fd);
        fds[i].fd = -1;
        --open_count;
      }
    }
  }
}

inline Ended run(const Launch& launch) {
  Ended ended;
  // Everything the child needs is made before it exists: between fork and
  // exec only plain system calls are made.
  std::vector<char*> argv;
  for (const std::string& arg : launch.args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  char input_name[] = "/tmp/sbweigh-test-input-XXXXXX";
  int input_fd = ::mkostemp(input_name, O_CLOEXEC);
  if (input_fd < 0) return ended;
  ::unlink(input_name);
  if (::write(input_fd, launch.input.data(), launch.input.size()) != static_cast<ssize_t>(launch.input.size()) ||
      ::lseek(input_fd, 0, SEEK_SET) != 0) {
    ::close(input_fd);
    return ended;
  }
  int out_pipe[2] = {-1, -1}, err_pipe[2] = {-1, -1};
  if (::pipe2(err_pipe, O_CLOEXEC) != 0) return ended;
  int out_fd = -1;
  if (launch.out == Output::Capture || launch.out == Output::PipeWithoutReader) {
    if (::pipe2(out_pipe, O_CLOEXEC) != 0) return ended;
    out_fd = out_pipe[1];
    if (launch.out == Output::PipeWithoutReader) {
      ::close(out_pipe[0]);
      out_pipe[0] = -1;
    }
  } else if (launch.out == Output::Path) {
    out_fd = ::open(launch.out_path.c_str(), O_WRONLY | O_CLOEXEC);
    if (out_fd < 0) return ended;
  }
  pid_t pid = ::fork();
  if (pid == 0) {
    ::dup2(input_fd, STDIN_FILENO);
    if (out_fd >= 0) {
      ::dup2(out_fd, STDOUT_FILENO);
    } else {
      ::close(STDOUT_FILENO);
    }
    ::dup2(err_pipe[1], STDERR_FILENO);
    ::signal(SIGPIPE, launch.ignore_sigpipe ? SIG_IGN : SIG_DFL);
    if (launch.address_space_mb > 0) {
      struct rlimit limit = {static_cast<rlim_t>(launch.address_space_mb) << 20,
                             static_cast<rlim_t>(launch.address_space_mb) << 20};
      ::setrlimit(RLIMIT_AS, &limit);
    }
    if (launch.file_size_bytes > 0) {
      struct rlimit limit = {static_cast<rlim_t>(launch.file_size_bytes), static_cast<rlim_t>(launch.file_size_bytes)};
      ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  ::close(input_fd);
  if (out_fd >= 0) ::close(out_fd);
  ::close(err_pipe[1]);
  if (pid < 0) return ended;
  drain(out_pipe[0], err_pipe[0], ended.out, ended.err);
  int raw = 0;
  while (::waitpid(pid, &raw, 0) < 0 && errno == EINTR) {
  }
  if (WIFEXITED(raw)) ended.status = WEXITSTATUS(raw);
  if (WIFSIGNALED(raw)) ended.signal = WTERMSIG(raw);
  return ended;
}

}  // namespace subprocess
