#include "OutputFiles.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <random>

#include "weights/lib/global.h"
#include "weights/lib/process.h"

namespace gcov {

bool is_standard_output(const std::string& path) { return path.empty() || path == "-"; }

namespace {

enum class Kind {
  StandardOutput,
  WriteInto,  // an existing device, FIFO or socket: written into
  Replace,    // a regular file or nothing: a new file goes in place
};

// An output, what was found at its name, and how far its writing has come.
struct Target {
  const Output* output = nullptr;
  std::string_view program;  // starts the names of its temporary files
  Kind kind = Kind::StandardOutput;
  std::string file;          // the name written (symbolic links followed)
  bool existed = false;      // Replace: a file was there
  mode_t mode = 0;           // Replace: its permission bits, which the new file gets
  std::string temp;          // Replace: the new contents beside `file` (empty: none, or in place)
  std::string backup;        // Replace: the old contents while the files go in place (empty: none)
  bool moved_aside = false;  // the old file is only at `backup`, no longer at `file`
  bool in_place = false;     // the new contents are at `file`
};

Status cannot_write(const std::string& path, int error) {
  return Status::input_error(printable(path) + ": cannot write: " + std::strerror(error));
}

int change(const FileSystemHook& hook) { return hook ? hook() : 0; }

// Follows symbolic links from `path` (at most 40, as the system does) to the
// name of the output file; `info` describes it when `exists`. Returns 0 or an
// errno.
int follow_links(const std::string& path, std::string& file, struct stat& info, bool& exists) {
  file = path;
  for (int links = 0;; ++links) {
    if (::lstat(file.c_str(), &info) != 0) {
      if (errno != ENOENT) return errno;
      exists = false;  // created by the writing (a missing folder fails then)
      return 0;
    }
    exists = true;
    if (!S_ISLNK(info.st_mode)) return 0;
    if (links == 40) return ELOOP;
    std::string target(64, '\0');
    ssize_t n;
    while ((n = ::readlink(file.c_str(), target.data(), target.size())) >= static_cast<ssize_t>(target.size()))
      target.resize(target.size() * 2);
    if (n < 0) return errno;
    target.resize(static_cast<size_t>(n));
    size_t slash = file.rfind('/');
    if (target[0] != '/' && slash != std::string::npos) target.insert(0, file, 0, slash + 1);
    file = std::move(target);
  }
}

// Finds out how `output` is to be written; fails for a directory in the way.
Status classify(const Output& output, Target& t) {
  t.output = &output;
  if (is_standard_output(output.path)) {
    t.kind = Kind::StandardOutput;
    return Status::ok();
  }
  struct stat info;
  bool exists = false;
  if (int error = follow_links(output.path, t.file, info, exists)) return cannot_write(output.path, error);
  if (exists && S_ISDIR(info.st_mode)) return cannot_write(output.path, EISDIR);
  if (exists && !S_ISREG(info.st_mode)) {
    t.kind = Kind::WriteInto;
    return Status::ok();
  }
  t.kind = Kind::Replace;
  t.existed = exists;
  t.mode = exists ? info.st_mode & 0777 : 0;
  return Status::ok();
}

// Writes all of `text` to `fd` and closes it (some file systems report a
// failed write only then). Returns 0 or the first errno.
int write_and_close(int fd, const std::string& text) {
  int error = write_all(fd, text.data(), text.size());
  if (::close(fd) != 0 && error == 0 && errno != EINTR) error = errno;
  return error;
}

int write_into(const Target& t) {
  int fd = ::open(t.file.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return errno;
  return write_and_close(fd, t.output->text);
}

// A fresh name beside the file of `t`: NAME.PROGRAM-ROLE-XXXXXX, the NAME part
// cut so that the whole stays within the system's limit for one name.
std::string name_beside(const Target& t, const char* role) {
  static std::mt19937_64 random{std::random_device{}()};
  static const char kDigits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
  const std::string& file = t.file;
  size_t slash = file.rfind('/');
  size_t base = slash == std::string::npos ? 0 : slash + 1;
  std::string name = file.substr(0, base) + file.substr(base, 200) + "." + std::string(t.program) + "-" + role + "-";
  uint64_t bits = random();
  for (int i = 0; i < 6; ++i, bits /= 36) name += kDigits[bits % 36];
  return name;
}

// Writes the new contents of `t` to a temporary file beside it, with the
// permissions of the file it replaces.
int write_temporary(Target& t, const FileSystemHook& hook) {
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string name = name_beside(t, "new");
    if (int error = change(hook)) return error;
    int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0) {
      if (errno == EEXIST) continue;
      return errno;
    }
    t.temp = std::move(name);
    if (t.existed) ::fchmod(fd, t.mode);  // best effort: some file systems keep no permissions
    return write_and_close(fd, t.output->text);
  }
  return EEXIST;
}

// Gives the old file of `t` a second name, its backup, beside it (a hard
// link; where the file system has none, the file is renamed). Unless
// `keep_visible`, the old file then leaves its own name.
int set_aside(Target& t, bool keep_visible, const FileSystemHook& hook) {
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string name = name_beside(t, "old");
    if (int error = change(hook)) return error;
    if (::link(t.file.c_str(), name.c_str()) != 0) {
      if (errno == EEXIST) continue;
      if (errno != EPERM && errno != EOPNOTSUPP && errno != EMLINK && errno != ENOSYS) return errno;
      if (int error = change(hook)) return error;
      if (::rename(t.file.c_str(), name.c_str()) != 0) return errno;
      t.backup = std::move(name);
      t.moved_aside = true;
      return 0;
    }
    t.backup = std::move(name);
    if (keep_visible) return 0;
    if (int error = change(hook)) return error;
    if (::unlink(t.file.c_str()) != 0) return errno;
    t.moved_aside = true;
    return 0;
  }
  return EEXIST;
}

// Puts every new file in place (see the header for the order and why). On a
// failure, `failed` is the output that could not be set aside or put in place.
int put_in_place(const std::vector<Target*>& files, const FileSystemHook& hook, const Target*& failed) {
  if (files.size() > 1) {
    for (size_t i = files.size(); i-- > 0;) {
      if (!files[i]->existed) continue;
      failed = files[i];
      if (int error = set_aside(*files[i], i == 0, hook)) return error;
    }
  }
  for (Target* t : files) {
    failed = t;
    if (int error = change(hook)) return error;
    if (::rename(t->temp.c_str(), t->file.c_str()) != 0) return errno;
    t->temp.clear();
    t->in_place = true;
  }
  for (Target* t : files) {
    // A backup that cannot be removed stays, under its documented name.
    if (t->backup.empty() || change(hook) != 0) continue;
    if (::unlink(t->backup.c_str()) == 0) t->backup.clear();
  }
  return 0;
}

// Undoes what put_in_place and write_temporary did, keeping the outputs
// present a leading part of the new ones or of the old ones at every step:
// first, last output first, every new file leaves (an old one still linked
// comes back in the same step); then, first output first, every old file that
// was moved aside comes back. The temporary files go. Returns the names of
// backups that could not be put back.
std::string roll_back(const std::vector<Target*>& files, const FileSystemHook& hook) {
  std::string kept;
  auto restore = [&](Target& t) {
    if (change(hook) == 0 && ::rename(t.backup.c_str(), t.file.c_str()) == 0) {
      t.backup.clear();
      t.moved_aside = false;
    } else {
      kept += (kept.empty() ? "" : ", ") + printable(t.backup);
    }
  };
  for (size_t i = files.size(); i-- > 0;) {
    Target& t = *files[i];
    if (t.in_place && !t.backup.empty() && !t.moved_aside) {
      restore(t);
    } else if (t.in_place) {
      if (change(hook) == 0) ::unlink(t.file.c_str());
    } else if (!t.backup.empty() && !t.moved_aside) {
      if (change(hook) == 0) ::unlink(t.backup.c_str());  // a second name only: the old file is still in place
      t.backup.clear();
    }
    t.in_place = false;
    if (!t.temp.empty() && change(hook) == 0) ::unlink(t.temp.c_str());
    t.temp.clear();
  }
  for (Target* t : files)
    if (t->moved_aside) restore(*t);
  return kept;
}

// Holds back the signals that ask a process to end (the ones a user or a
// system sends) while it lives; they take effect when it ends.
class HoldInterruptions {
 public:
  HoldInterruptions() {
    sigset_t held;
    sigemptyset(&held);
    for (int signal : {SIGHUP, SIGINT, SIGQUIT, SIGTERM}) sigaddset(&held, signal);
    sigprocmask(SIG_BLOCK, &held, &previous_);
  }
  ~HoldInterruptions() { sigprocmask(SIG_SETMASK, &previous_, nullptr); }
  HoldInterruptions(const HoldInterruptions&) = delete;
  HoldInterruptions& operator=(const HoldInterruptions&) = delete;

 private:
  sigset_t previous_;
};

// Writes the regular files: temporaries first, then all in place, or on any
// failure (an exception included) everything as it was.
Status replace_files(const std::vector<Target*>& files, const FileSystemHook& hook) {
  HoldInterruptions hold;
  struct Undo {
    const std::vector<Target*>& files;
    const FileSystemHook& hook;
    bool done = false;
    std::string kept = {};
    void run() {
      if (!done) kept = roll_back(files, hook);
      done = true;
    }
    ~Undo() { run(); }
  } undo{files, hook};
  for (Target* t : files) {
    if (int error = write_temporary(*t, hook)) {
      undo.run();
      return cannot_write(t->output->path, error);
    }
  }
  const Target* failed = nullptr;
  if (int error = put_in_place(files, hook, failed)) {
    undo.run();
    Status status = cannot_write(failed->output->path, error);
    if (undo.kept.empty()) return status;
    return Status::input_error(status.message() + " (the previous contents are kept in " + undo.kept + ")");
  }
  undo.done = true;
  return Status::ok();
}

}  // namespace

OutputResult write_outputs(const std::vector<Output>& outputs, std::string_view program, const FileSystemHook& hook) {
  OutputResult result;
  std::vector<Target> targets(outputs.size());
  for (size_t i = 0; i < outputs.size(); ++i) {
    targets[i].program = program;
    result.status = classify(outputs[i], targets[i]);
    if (!result.status.is_ok()) return result;
  }
  // Streams and devices first: nothing that a failure would have to undo
  // exists yet, and an interruption while a FIFO waits for its reader leaves
  // nothing behind.
  bool to_standard_output = false;
  for (const Target& t : targets) {
    int error = 0;
    if (t.kind == Kind::StandardOutput) {
      to_standard_output = true;
      error = write_all(STDOUT_FILENO, t.output->text.data(), t.output->text.size());
      result.reader_gone = error == EPIPE;
    } else if (t.kind == Kind::WriteInto) {
      error = write_into(t);
    }
    if (error != 0) {
      result.status = t.kind == Kind::StandardOutput ? Status::input_error(cannot_write_standard_output(error))
                                                     : cannot_write(t.output->path, error);
      return result;
    }
  }
  if (to_standard_output && ::close(STDOUT_FILENO) != 0 && errno != EINTR) {
    result.status = Status::input_error(cannot_write_standard_output(errno));
    return result;
  }
  std::vector<Target*> files;
  for (Target& t : targets)
    if (t.kind == Kind::Replace) files.push_back(&t);
  if (!files.empty()) result.status = replace_files(files, hook);
  return result;
}

}  // namespace gcov
