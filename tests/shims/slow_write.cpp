// Loaded into a program with LD_PRELOAD by the save tests, it changes the host under it:
// - with SLOW_WRITE_MARK set, every write to a regular file waits 20 ms and writes at most 64
//   bytes, so that a test can end the program in the middle of saving a file; the first such
//   write makes the file SLOW_WRITE_MARK names, which tells the test it began;
// - with NO_UNNAMED_FILES set, the host has no unnamed files: an open with O_TMPFILE fails as
//   on a file system without them.
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cstdarg>
#include <cstdlib>

extern "C" ssize_t write(int fd, const void* bytes, size_t count) {
  using Write = ssize_t (*)(int, const void*, size_t);
  static const Write next = reinterpret_cast<Write>(dlsym(RTLD_NEXT, "write"));
  static const char* const mark = std::getenv("SLOW_WRITE_MARK");
  struct stat st;
  if (mark && count > 0 && fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
    static bool announced = false;
    if (!announced) {
      announced = true;
      const int made = open(mark, O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
      if (made >= 0) close(made);
    }
    const timespec pause{0, 20'000'000};
    nanosleep(&pause, nullptr);
    if (count > 64) count = 64;
  }
  return next(fd, bytes, count);
}

namespace {

int OpenAt(const char* symbol, int folder, const char* path, int flags, mode_t mode) {
  using Open = int (*)(int, const char*, int, ...);
  const Open next = reinterpret_cast<Open>(dlsym(RTLD_NEXT, symbol));
  if ((flags & O_TMPFILE) == O_TMPFILE && std::getenv("NO_UNNAMED_FILES")) {
    errno = EOPNOTSUPP;
    return -1;
  }
  return next(folder, path, flags, mode);
}

mode_t ModeOf(int flags, va_list& rest) {
  return (flags & O_CREAT) || (flags & O_TMPFILE) == O_TMPFILE ? mode_t(va_arg(rest, int)) : 0;
}

}  // namespace

extern "C" int openat(int folder, const char* path, int flags, ...) {
  va_list rest;
  va_start(rest, flags);
  const mode_t mode = ModeOf(flags, rest);
  va_end(rest);
  return OpenAt("openat", folder, path, flags, mode);
}

extern "C" int openat64(int folder, const char* path, int flags, ...) {
  va_list rest;
  va_start(rest, flags);
  const mode_t mode = ModeOf(flags, rest);
  va_end(rest);
  return OpenAt("openat64", folder, path, flags, mode);
}
