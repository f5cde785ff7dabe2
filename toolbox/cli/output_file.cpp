#include "toolbox/cli/output_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <climits>
#include <cstring>
#include <system_error>
#include <vector>

#include "toolbox/cli/files.h"
#include "toolbox/cli/signal_cleanup.h"

namespace fs = std::filesystem;

namespace {

constexpr int kMostLinks = 40;  // as the kernel follows them

class Descriptor {
 public:
  Descriptor() = default;
  explicit Descriptor(int fd) : fd_(fd) {}
  Descriptor(Descriptor&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
  Descriptor& operator=(Descriptor&& other) noexcept {
    std::swap(fd_, other.fd_);
    return *this;
  }
  ~Descriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  int get() const { return fd_; }
  int Close() {
    const int result = ::close(fd_);
    fd_ = -1;
    return result;
  }

 private:
  int fd_ = -1;
};

// The file that OUT names once its links are followed, and the folder it is (to be) in.
struct Target {
  fs::path folderPath;
  Descriptor folder;
  std::string name;
  bool exists = false;
  struct stat old {};
};

std::string Upper(std::string_view text) {
  std::string upper(text);
  for (char& c : upper) c = char(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
  return upper;
}

bool NamedFor(const fs::path& out, std::string_view extension) {
  const std::string name = out.filename().string();
  return name.size() > extension.size() && Upper(name.substr(name.size() - extension.size())) == Upper(extension);
}

}  // namespace

std::string KindOfFile(unsigned mode) {
  if (S_ISDIR(mode)) return "a folder";
  if (S_ISFIFO(mode)) return "a FIFO (a named pipe)";
  if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
  if (S_ISSOCK(mode)) return "a socket";
  return "a special file";
}

namespace {

bool OpenFolder(const fs::path& file, Target& target, std::string& error) {
  const std::string name = file.filename().string();
  if (name.empty() || name == "." || name == "..") {
    error = "names a folder, not a file";
    return false;
  }
  target.name = name;
  target.folderPath = file.parent_path().empty() ? fs::path(".") : file.parent_path();
  target.folder = Descriptor(::open(target.folderPath.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (target.folder.get() < 0) {
    error = "its folder " + target.folderPath.string() + ": " + std::strerror(errno);
    return false;
  }
  return true;
}

// The entry as it stands now in the folder that was opened: absent, or the regular file found.
bool StillTheSame(const Target& target, std::string& error) {
  struct stat now {};
  if (::fstatat(target.folder.get(), target.name.c_str(), &now, AT_SYMLINK_NOFOLLOW) != 0) {
    if (errno == ENOENT) return true;
    error = std::strerror(errno);
    return false;
  }
  if (S_ISREG(now.st_mode)) return true;
  error = "became " + KindOfFile(now.st_mode) + " while it was being written";
  if (S_ISLNK(now.st_mode)) error = "became a link while it was being written";
  return false;
}

// Follows OUT's links (relative ones from the link's own folder) to the file they name.
bool Resolve(const fs::path& out, const OutputRules& rules, Target& target, std::string& error) {
  if (!rules.force && !NamedFor(out, rules.extension)) {
    error = "the name does not end in " + std::string(rules.extension) + ", and what is written is " +
            std::string(rules.what) + " (--force writes it all the same)";
    return false;
  }
  if (rules.dosName && !rules.force) {
    error = DosNameRefusal(out, rules.extension);
    if (!error.empty()) {
      error += " (--force writes it all the same)";
      return false;
    }
  }
  fs::path path = out;
  for (int links = 0; links <= kMostLinks; ++links) {
    const std::string via = links ? "is a link to " + path.string() + ", which " : "";
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) {
      if (errno == ENOENT && links == 0) return OpenFolder(path, target, error) && StillTheSame(target, error);
      error = errno == ENOENT ? via + "does not exist" : via + std::strerror(errno);
      return false;
    }
    if (S_ISLNK(st.st_mode)) {
      std::vector<char> text(size_t(st.st_size > 0 && st.st_size < PATH_MAX ? st.st_size : PATH_MAX) + 1);
      const ssize_t length = ::readlink(path.c_str(), text.data(), text.size());
      if (length < 0 || size_t(length) >= text.size()) {
        error = via + "is a link that cannot be read";
        return false;
      }
      const fs::path next(std::string(text.data(), size_t(length)));
      path = next.is_absolute() ? next : path.parent_path() / next;
      continue;
    }
    if (!S_ISREG(st.st_mode)) {
      error = (links ? via + "is " : "is ") + KindOfFile(st.st_mode) + ", not a regular file";
      return false;
    }
    target.exists = true;
    target.old = st;
    if (!OpenFolder(path, target, error)) return false;
    struct stat again {};
    if (::fstatat(target.folder.get(), target.name.c_str(), &again, AT_SYMLINK_NOFOLLOW) != 0 ||
        again.st_dev != st.st_dev || again.st_ino != st.st_ino) {
      error = "changed while it was looked at";
      return false;
    }
    return true;
  }
  error = "is a link that leads to no file (a loop, or more than " + std::to_string(kMostLinks) + " links)";
  return false;
}

std::string TemporaryName(const std::string& entry) {
  static std::atomic<unsigned> counter{0};
  return "." + entry + "." + std::to_string(::getpid()) + "." + std::to_string(counter++) + ".tmp";
}

// The replaced file's permissions, and its owner where the program may give it.
void KeepModeAndOwner(int fd, const Target& target) {
  if (!target.exists) return;
  ::fchmod(fd, target.old.st_mode & 07777);
  if (::fchown(fd, target.old.st_uid, target.old.st_gid) != 0) {
    // Another owner is for root to give; the file stays the writer's own.
  }
}

void FlushFolder(const Target& target) { ::fsync(target.folder.get()); }

}  // namespace

void FlushFolder(const fs::path& folder) {
  const Descriptor listing(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (listing.get() >= 0) ::fsync(listing.get());
}

namespace {

bool WriteAll(int fd, std::span<const uint8_t> bytes, std::string& error) {
  for (size_t done = 0; done < bytes.size();) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      error = n < 0 ? std::strerror(errno) : "write error (disk full?)";
      return false;
    }
    done += size_t(n);
  }
  return true;
}

}  // namespace

namespace {

bool ToStandardOutput(const fs::path& out, const OutputRules& rules) {
  return rules.standardOutput && out == kStandardStream;
}

}  // namespace

std::string OutputRefusal(const fs::path& out, const OutputRules& rules) {
  if (ToStandardOutput(out, rules))
    return ::isatty(STDOUT_FILENO) ? "standard output is a terminal: name a file, or send it to one (> FILE)" : "";
  Target target;
  std::string error;
  return Resolve(out, rules, target, error) ? std::string() : error;
}

bool SaveOutput(const fs::path& out, std::span<const uint8_t> bytes, const OutputRules& rules, std::string& error) {
  if (ToStandardOutput(out, rules)) {
    if (!(error = OutputRefusal(out, rules)).empty()) return false;
    std::fflush(stdout);
    if (!WriteAll(STDOUT_FILENO, bytes, error)) {
      error = "standard output: " + error;
      return false;
    }
    return true;
  }
  Target target;
  if (!Resolve(out, rules, target, error)) return false;
  const SignalGuard guard;  // a signal now waits for the cleanup of what follows
  const int folder = target.folder.get();
  // An unnamed file is given its name through /proc.
  const bool unnamed = ::access("/proc/self/fd", X_OK) == 0;
  Descriptor file;
  if (unnamed) file = Descriptor(::openat(folder, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666));
  std::string temporary;
  int registration = -1;
  const auto forget = [&] {
    if (temporary.empty()) return;
    const std::lock_guard<std::mutex> hold(CleanupLock());
    ::unlinkat(folder, temporary.c_str(), 0);
    KeepAfterSignal(registration);
    temporary.clear();
  };
  if (file.get() < 0) {
    const std::lock_guard<std::mutex> hold(CleanupLock());
    for (int tries = 0; tries < 100 && file.get() < 0; ++tries) {
      const std::string name = TemporaryName(target.name);
      file = Descriptor(::openat(folder, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666));
      if (file.get() >= 0) {
        temporary = name;
        registration = RemoveOnSignal(target.folderPath / name);
      } else if (errno != EEXIST) {
        break;
      }
    }
    if (file.get() < 0) {
      error = std::strerror(errno);
      return false;
    }
  }
  const auto fail = [&](std::string why) {
    error = std::move(why);
    file.Close();
    forget();
    return false;
  };
  if (!WriteAll(file.get(), bytes, error)) return fail(error);
  KeepModeAndOwner(file.get(), target);
  if (::fsync(file.get()) != 0) return fail(std::strerror(errno));
  {
    const std::lock_guard<std::mutex> hold(CleanupLock());
    if (temporary.empty()) {
      // A name cannot be replaced by a link: the complete file takes a hidden name first.
      const std::string self = "/proc/self/fd/" + std::to_string(file.get());
      for (int tries = 0; tries < 100 && temporary.empty(); ++tries) {
        const std::string name = TemporaryName(target.name);
        if (::linkat(AT_FDCWD, self.c_str(), folder, name.c_str(), AT_SYMLINK_FOLLOW) == 0) {
          temporary = name;
          registration = RemoveOnSignal(target.folderPath / name);
        } else if (errno != EEXIST) {
          break;
        }
      }
      if (temporary.empty()) {
        error = std::strerror(errno);
        return false;
      }
    }
    std::string changed;
    if (!StillTheSame(target, changed) || ::renameat(folder, temporary.c_str(), folder, target.name.c_str()) != 0) {
      error = changed.empty() ? std::strerror(errno) : changed;
      ::unlinkat(folder, temporary.c_str(), 0);
      KeepAfterSignal(registration);
      return false;
    }
    KeepAfterSignal(registration);
    temporary.clear();
  }
  if (file.Close() != 0) {
    // The bytes are on the disk already (fsync); a late close error changes nothing.
  }
  FlushFolder(target);
  return true;
}

bool MoveToOutput(const fs::path& from, const fs::path& out, const OutputRules& rules, std::string& error,
                  fs::path* folderToFlush) {
  Target target;
  if (!Resolve(out, rules, target, error)) return false;
  const SignalGuard guard;
  if (target.exists) {
    const Descriptor made(::open(from.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    if (made.get() >= 0) KeepModeAndOwner(made.get(), target);
  }
  int renamed = -1;
  {
    const std::lock_guard<std::mutex> hold(CleanupLock());
    if (!StillTheSame(target, error)) return false;
    renamed = ::renameat(AT_FDCWD, from.c_str(), target.folder.get(), target.name.c_str());
  }
  if (renamed == 0) {
    if (folderToFlush) *folderToFlush = target.folderPath;
    else FlushFolder(target);
    return true;
  }
  if (errno != EXDEV) {
    error = std::strerror(errno);
    return false;
  }
  // Another file system: the bytes are copied, and saved as any file is.
  std::vector<uint8_t> bytes;
  {
    const Descriptor made(::open(from.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    if (made.get() < 0) {
      error = std::strerror(errno);
      return false;
    }
    uint8_t block[65536];
    for (ssize_t n; (n = ::read(made.get(), block, sizeof block)) != 0;) {
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) {
        error = std::strerror(errno);
        return false;
      }
      bytes.insert(bytes.end(), block, block + n);
    }
  }
  if (!SaveOutput(out, bytes, rules, error)) return false;
  ::unlink(from.c_str());
  return true;
}

std::vector<std::string_view> WithoutForce(std::span<const std::string_view> args, bool& force) {
  std::vector<std::string_view> kept;
  force = false;
  for (const std::string_view a : args) {
    if (a == "--force") force = true;
    else kept.push_back(a);
  }
  return kept;
}
