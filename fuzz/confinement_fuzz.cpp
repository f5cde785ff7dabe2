// Name resolution and confinement: the file services driven by a fuzzed list of calls on a
// drive folder that holds links leading out of it (to a sibling folder, to a file there, to a
// name not yet there, by a relative and by an absolute path) and links that stay inside. No
// call may read, write, create or remove anything outside the drive, ever; a file outside
// holds a marker that no read may return.
//
// The input is a list of calls, each a byte choosing the call and the file number, then the
// name up to the next byte 0 or line end.
#include <sys/inotify.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "fuzz/fuzz_target.h"
#include "services/pc/files.h"

namespace fs = std::filesystem;

namespace {

constexpr char kMarker[] = "OUTSIDE-THE-DRIVE";

bool HoldsMarker(const uint8_t* bytes, size_t size) {
  const size_t n = sizeof kMarker - 1;
  return std::search(bytes, bytes + size, kMarker, kMarker + n) != bytes + size;
}

// The drive and the world around it, made afresh for each input.
void Prepare() {
  fuzz::EmptyFolders();
  const fs::path drive = fuzz::Drive(), outside = fuzz::Outside();
  const fuzz::Bytes marker(kMarker, kMarker + sizeof kMarker - 1);
  fuzz::WriteFile(outside / "SECRET.TXT", marker);
  fs::create_directory(outside / "DIR");
  fuzz::WriteFile(outside / "DIR" / "INNER.TXT", marker);
  fuzz::WriteFile(fuzz::Base() / "ABOVE.TXT", marker);

  fuzz::WriteFile(drive / "A.TXT", {'a'});
  fs::create_directory(drive / "SUB");
  fuzz::WriteFile(drive / "SUB" / "B.TXT", {'b'});
  fs::create_directory(drive / "lower");
  fuzz::WriteFile(drive / "lower" / "c.txt", {'c'});
  fs::create_symlink("../outside", drive / "OUT");                  // a folder outside
  fs::create_symlink(outside, drive / "ABS");                        // the same, absolute
  fs::create_symlink("../outside/SECRET.TXT", drive / "FILE.LNK");   // a file outside
  fs::create_symlink("../outside/NEW.TXT", drive / "NEW.LNK");       // a name outside, not there
  fs::create_symlink("../ABOVE.TXT", drive / "ABOVE.LNK");
  fs::create_symlink("../../outside/DIR", drive / "SUB" / "UP");     // out from a folder
  fs::create_symlink("SUB", drive / "SUBLINK");                      // a folder inside
  fs::create_symlink("A.TXT", drive / "A.LNK");                      // a file inside
  fs::create_symlink("LOOP", drive / "LOOP");
}

// What lies outside, with every file's bytes: the same after the calls as before.
std::vector<std::pair<std::string, fuzz::Bytes>> OutsideWorld() {
  std::vector<std::pair<std::string, fuzz::Bytes>> world;
  for (const std::string& name : fuzz::Listing(fuzz::Outside())) {
    const fs::path path = fuzz::Outside() / name;
    world.emplace_back(name, fs::is_regular_file(path) ? fuzz::ReadFile(path) : fuzz::Bytes{});
  }
  world.emplace_back("ABOVE.TXT", fuzz::ReadFile(fuzz::Base() / "ABOVE.TXT"));
  std::vector<std::string> base = fuzz::Listing(fuzz::Base());
  base.erase(std::remove_if(base.begin(), base.end(),
                            [](const std::string& n) { return n.starts_with("drive") || n.starts_with("outside"); }),
             base.end());
  for (const std::string& name : base) world.emplace_back("base:" + name, fuzz::Bytes{});
  return world;
}

// Every open, read, write, creation, removal or change of an entry of the folders outside the
// drive (the sibling folder, its folder, the folder above the drive), reported by the kernel.
class OutsideWatch {
 public:
  OutsideWatch() {
    fd_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    FUZZ_CHECK(fd_ >= 0);
  }
  ~OutsideWatch() { ::close(fd_); }
  void Watch(const fs::path& folder) {
    FUZZ_CHECK(inotify_add_watch(fd_, folder.c_str(), IN_ALL_EVENTS & ~(IN_CLOSE_NOWRITE)) >= 0);
  }
  // The folder above the drive: the drive's own entry there is no event outside it.
  void WatchAbove(const fs::path& folder, const std::string& drive) {
    above_ = inotify_add_watch(fd_, folder.c_str(), IN_ALL_EVENTS & ~(IN_CLOSE_NOWRITE));
    FUZZ_CHECK(above_ >= 0);
    drive_ = drive;
  }
  // The events since the last call, as "folder-watch name event-mask" lines.
  std::string Events() {
    std::string events;
    alignas(inotify_event) char buffer[8192];
    for (;;) {
      const ssize_t n = ::read(fd_, buffer, sizeof buffer);
      if (n <= 0) break;
      for (ssize_t at = 0; at < n;) {
        const auto* e = reinterpret_cast<const inotify_event*>(buffer + at);
        at += ssize_t(sizeof(inotify_event) + e->len);
        if (e->wd == above_ && (e->len == 0 || e->name == drive_)) continue;
        events += std::to_string(e->wd) + " " + (e->len ? e->name : "(itself)") + " " + std::to_string(e->mask) + "\n";
      }
    }
    return events;
  }

 private:
  int fd_ = -1;
  int above_ = -1;
  std::string drive_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  CloseAllFiles();
  Prepare();
  SetDriveFolder(fuzz::Drive());
  const auto before = OutsideWorld();
  OutsideWatch watch;
  watch.Watch(fuzz::Outside());
  watch.Watch(fuzz::Outside() / "DIR");
  watch.WatchAbove(fuzz::Base(), fuzz::Drive().filename());

  size_t at = 0;
  while (at < size) {
    const uint8_t call = data[at++];
    size_t end = at;
    while (end < size && data[end] != 0 && data[end] != '\n') ++end;
    const std::string_view name(reinterpret_cast<const char*>(data + at), end - at);
    at = end + 1;
    const int number = 1 + (call >> 4) % 4;
    switch (call % 8) {
      case 0: (void)TryOpenBinary(name, number); break;
      case 1: {
        uint8_t bytes[256];
        if (TryReadAt(number, 1, bytes, sizeof bytes) == ErrorCode::None) FUZZ_CHECK(!HoldsMarker(bytes, sizeof bytes));
        break;
      }
      case 2: {
        int32_t length = 0;
        (void)TryFileLength(number, length);
        break;
      }
      case 3: (void)TryDeleteFile(name); break;
      case 4: {
        static const uint8_t written[] = "written by a call";
        (void)TryWriteWholeFile(name, written, sizeof written - 1);
        break;
      }
      case 5: {
        std::vector<uint8_t> bytes;
        if (TryReadWholeFile(name, bytes) == ErrorCode::None) FUZZ_CHECK(!HoldsMarker(bytes.data(), bytes.size()));
        break;
      }
      case 6: CloseFile(number); break;
      case 7: {
        // Between two calls the folder SUB becomes a link out of the drive, or a folder again.
        const fs::path sub = fuzz::Drive() / "SUB";
        std::error_code ec;
        if (fs::is_symlink(sub, ec)) {
          fs::remove(sub, ec);
          fs::create_directory(sub, ec);
        } else {
          fs::remove_all(sub, ec);
          fs::create_directory_symlink(fuzz::Outside() / "DIR", sub, ec);
        }
        break;
      }
    }
  }
  CloseAllFiles();
  const std::string events = watch.Events();
  if (!events.empty()) std::fprintf(stderr, "outside the drive:\n%s", events.c_str());
  FUZZ_CHECK(events.empty());
  FUZZ_CHECK(OutsideWorld() == before);
  return 0;
}
