// Loaded into a program with LD_PRELOAD: every write to a regular file waits 20 ms and writes
// at most 64 bytes, so that a test can end the program in the middle of saving a file. The
// first such write makes the file named by SLOW_WRITE_MARK, which tells the test it began.
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cstdlib>

extern "C" ssize_t write(int fd, const void* bytes, size_t count) {
  using Write = ssize_t (*)(int, const void*, size_t);
  static const Write next = reinterpret_cast<Write>(dlsym(RTLD_NEXT, "write"));
  struct stat st;
  if (count > 0 && fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
    static bool announced = false;
    if (!announced) {
      announced = true;
      if (const char* mark = std::getenv("SLOW_WRITE_MARK")) {
        const int made = open(mark, O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
        if (made >= 0) close(made);
      }
    }
    const timespec pause{0, 20'000'000};
    nanosleep(&pause, nullptr);
    if (count > 64) count = 64;
  }
  return next(fd, bytes, count);
}
