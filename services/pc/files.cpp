// The DOS file handle services (INT 21h open, create, read, seek, close, delete) on a folder of
// the host that stands for drive C:, with DOS's 8.3 name rules and BASIC's error numbers.
// Left out: other drives, devices (CON, NUL, ...), sharing modes, wildcards (a name to open or
// create may not hold one), attributes other than read-only. Behaviour follows the MS-DOS handle
// calls and the BASIC run-time error table. Every name is looked up one entry at a time from the
// drive folder's descriptor, never by a host path, so nothing can lead a file out of the drive.
#include "services/pc/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <deque>
#include <string>
#include <utility>

#include "services/pc/memory.h"

namespace fs = std::filesystem;

namespace {

enum class Access : uint8_t { ReadWrite, WriteOnly, ReadOnly };

struct OpenFile {
  int handle = -1;  // the host file descriptor; -1: the number is free
  Access access = Access::ReadWrite;
  uint32_t position = 0;  // bytes from the start of the file
};

struct FileTable {
  fs::path drive = ".";
  std::array<OpenFile, 256> files;  // numbers 1 to 255; entry 0 unused
};
FileTable gFiles;

constexpr int kFirstFileNumber = 1;
constexpr int kLastFileNumber = 255;
constexpr size_t kBaseLength = 8;
constexpr size_t kExtensionLength = 3;
// No memory image is longer than the PC's memory: a whole-file read stops there.
constexpr uint32_t kWholeFileLimit = kMemorySize;

bool ValidNumber(int fileNumber) { return fileNumber >= kFirstFileNumber && fileNumber <= kLastFileNumber; }

bool ForbiddenCharacter(unsigned char c) {
  if (c < 32) return true;
  switch (c) {
    case '"': case '+': case ',': case ':': case ';':
    case '<': case '=': case '>': case '[': case ']': case '|':
      return true;
    default:
      return false;
  }
}

char Upper(char c) { return (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c; }

std::string UpperCase(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = Upper(c);
  return out;
}

void TrimTrailingBlanks(std::string& text) {
  while (!text.empty() && text.back() == ' ') text.pop_back();
}

// One part of a path in the 8.3 form: a base of more than 8 characters gets a dot after its
// eighth, so a further dot is a second one (error 64); the extension keeps 3 characters.
// Blanks at the end of the base or the extension are the directory entry's padding.
ErrorCode ShortNamePart(std::string& part) {
  if (part == "." || part == "..") return ErrorCode::None;
  size_t dot = part.find('.');
  if ((dot == std::string::npos && part.size() > kBaseLength) || (dot != std::string::npos && dot > kBaseLength)) {
    part.insert(kBaseLength, 1, '.');
    dot = kBaseLength;
  }
  std::string base = part.substr(0, dot);
  std::string extension;
  if (dot != std::string::npos) {
    extension = part.substr(dot + 1);
    if (extension.find('.') != std::string::npos) return ErrorCode::BadFileName;
    if (extension.size() > kExtensionLength) extension.resize(kExtensionLength);
  }
  TrimTrailingBlanks(base);
  TrimTrailingBlanks(extension);
  if (base.empty()) return ErrorCode::BadFileName;
  part = extension.empty() ? base : base + "." + extension;
  return ErrorCode::None;
}

bool Wildcard(char c) { return c == '*' || c == '?'; }

// The name as DOS sees it: characters checked (and, for a name to open or create, no
// wildcards), drive checked, upper-cased, split at '\' and '/', each part in the 8.3 form.
ErrorCode ParseDosName(std::string_view name, bool refuseWildcards, std::vector<std::string>& parts) {
  parts.clear();
  if (name.empty()) return ErrorCode::BadFileName;
  bool hasDrive = name.size() >= 2 && name[1] == ':';
  for (size_t i = 0; i < name.size(); ++i) {
    if (hasDrive && i == 1) continue;
    if (ForbiddenCharacter(static_cast<unsigned char>(name[i])) || (refuseWildcards && Wildcard(name[i])))
      return ErrorCode::BadFileName;
  }
  if (hasDrive) {
    if (Upper(name[0]) != 'C') return ErrorCode::DeviceUnavailable;
    name.remove_prefix(2);
  }
  std::string path = UpperCase(name);
  size_t start = 0;
  if (!path.empty() && (path[0] == '\\' || path[0] == '/')) start = 1;  // the root is the current directory
  while (true) {
    size_t end = path.find_first_of("\\/", start);
    std::string part = path.substr(start, end == std::string::npos ? std::string::npos : end - start);
    if (part.empty()) return ErrorCode::BadFileName;
    if (ErrorCode e = ShortNamePart(part); e != ErrorCode::None) return e;
    parts.push_back(std::move(part));
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return ErrorCode::None;
}

// A host descriptor, closed when it goes.
class HostFd {
 public:
  HostFd() = default;
  explicit HostFd(int fd) : fd_(fd) {}
  HostFd(HostFd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  HostFd& operator=(HostFd&& other) noexcept {
    if (this != &other) {
      Close();
      fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
  }
  HostFd(const HostFd&) = delete;
  HostFd& operator=(const HostFd&) = delete;
  ~HostFd() { Close(); }
  int get() const { return fd_; }
  int Release() { return std::exchange(fd_, -1); }
  // The close's own result: 0, or -1 with errno.
  int Close() { return fd_ >= 0 ? ::close(std::exchange(fd_, -1)) : 0; }

 private:
  int fd_ = -1;
};

// The entry of `folder` whose upper-cased name is `part`: an exact match first, otherwise the
// first in name order. Empty when there is none.
std::string FindEntry(int folder, const std::string& part) {
  HostFd listing(::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  DIR* dir = listing.get() >= 0 ? ::fdopendir(listing.get()) : nullptr;
  if (!dir) {
    // A folder that cannot be listed can still be looked into by the exact name.
    struct stat st;
    return ::fstatat(folder, part.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 ? part : std::string();
  }
  listing.Release();  // the listing owns it now
  std::string best;
  while (const dirent* e = ::readdir(dir)) {
    const std::string entry = e->d_name;
    if (UpperCase(entry) != part) continue;
    if (entry == part) {
      best = entry;
      break;
    }
    if (best.empty() || entry < best) best = entry;
  }
  ::closedir(dir);
  return best;
}

// Where a name leads beneath the drive: the folder that holds its last entry (a descriptor
// reached from the drive folder's one entry at a time) and that entry's host name, which need
// not exist yet. Links are followed as the walk meets them, each target checked the same way.
struct Place {
  HostFd folder;
  std::vector<std::string> folders;  // host names of the folders below the drive's
  std::string entry;                 // "." when the name stands for a folder itself
  bool exists = false;
  bool throughLink = false;  // the name's last part is a link (to an entry that may not exist)
};

// More links than this in one name, or a folder that keeps changing under the walk, and the
// path is not found.
constexpr int kMostLinks = 40;

// An absolute link target's place below the drive folder, as components; false when it lies
// outside. The drive folder counts under its own name and under its real one.
bool BelowDrive(const fs::path& target, std::vector<std::string>& below) {
  std::error_code ec;
  const fs::path normal = target.lexically_normal();
  for (const fs::path& root : {fs::absolute(gFiles.drive, ec).lexically_normal(), fs::canonical(gFiles.drive, ec)}) {
    if (root.empty()) continue;
    auto [r, t] = std::mismatch(root.begin(), root.end(), normal.begin(), normal.end());
    if (r != root.end() && !(std::next(r) == root.end() && r->empty())) continue;
    below.clear();
    for (; t != normal.end(); ++t)
      if (!t->empty()) below.push_back(t->string());
    return true;
  }
  return false;
}

ErrorCode Locate(std::string_view name, bool refuseWildcards, bool followLast, Place& place) {
  std::vector<std::string> parts;
  if (ErrorCode e = ParseDosName(name, refuseWildcards, parts); e != ErrorCode::None) return e;
  std::vector<HostFd> folders;  // the drive's folder, then each folder entered
  std::vector<std::string> names;
  // No free host handle for the walk is error 67, as for the open itself.
  const auto outOfHandles = [] { return errno == EMFILE || errno == ENFILE; };
  folders.emplace_back(::open(gFiles.drive.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
  if (folders.back().get() < 0) return outOfHandles() ? ErrorCode::TooManyFiles : ErrorCode::PathNotFound;
  struct Step {
    std::string text;
    bool dos;  // a part of the DOS name (looked up without regard to case), else of a link's target
  };
  std::deque<Step> steps;
  for (std::string& part : parts) steps.push_back({std::move(part), true});
  int turns = 0;
  bool linkAtEnd = false;
  const auto finish = [&](std::string entry, bool exists) {
    place.folder = std::move(folders.back());
    place.folders = std::move(names);
    place.entry = std::move(entry);
    place.exists = exists;
    place.throughLink = linkAtEnd;
    return ErrorCode::None;
  };
  while (!steps.empty()) {
    const Step step = std::move(steps.front());
    steps.pop_front();
    const bool last = steps.empty();
    const int here = folders.back().get();
    if (step.text == "." || step.text == "..") {
      if (step.text == "..") {
        if (folders.size() == 1) return ErrorCode::PathNotFound;  // above the drive's root
        folders.pop_back();
        names.pop_back();
      }
      if (last) return finish(".", true);
      continue;
    }
    const std::string entry = step.dos ? FindEntry(here, step.text) : step.text;
    struct stat st;
    if (entry.empty() || ::fstatat(here, entry.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
      if (!last) return ErrorCode::PathNotFound;
      return finish(entry.empty() ? step.text : entry, false);  // a new file takes the upper-cased name
    }
    if (S_ISLNK(st.st_mode) && (!last || followLast)) {
      if (++turns > kMostLinks) return ErrorCode::PathNotFound;
      char buffer[4096];
      const ssize_t length = ::readlinkat(here, entry.c_str(), buffer, sizeof buffer);
      if (length <= 0 || size_t(length) >= sizeof buffer) {
        steps.push_front(step);  // no longer a link: look again
        continue;
      }
      const fs::path target(std::string(buffer, size_t(length)));
      std::vector<std::string> components;
      if (target.is_absolute()) {
        if (!BelowDrive(target, components)) return ErrorCode::PathNotFound;  // leads outside
        folders.resize(1);
        names.clear();
      } else {
        for (const fs::path& c : target)
          if (!c.empty()) components.push_back(c.string());
      }
      if (last) linkAtEnd = true;
      for (auto c = components.rbegin(); c != components.rend(); ++c) steps.push_front({*c, false});
      continue;
    }
    if (last) return finish(entry, true);
    HostFd next(::openat(here, entry.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (next.get() < 0 && outOfHandles()) return ErrorCode::TooManyFiles;
    struct stat opened;
    if (next.get() < 0 || ::fstat(next.get(), &opened) != 0 || !S_ISDIR(opened.st_mode)) {
      if (!S_ISLNK(st.st_mode) && !S_ISDIR(st.st_mode)) return ErrorCode::PathNotFound;  // a file
      if (++turns > kMostLinks) return ErrorCode::PathNotFound;
      steps.push_front(step);  // it changed between the look and the open: look again
      continue;
    }
    folders.push_back(std::move(next));
    names.push_back(entry);
  }
  return finish(".", true);  // the drive's root itself
}

struct stat StatusOf(const Place& place, bool& known) {
  struct stat st{};
  known = ::fstatat(place.folder.get(), place.entry.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
  return st;
}

// The DOS read-only attribute is the owner's write permission; a folder without it refuses new
// files and deletions as a write-protected disk would. Checked here so that the rule holds for
// every user, root included.
bool ReadOnlyEntry(const Place& place) {
  bool known = false;
  const struct stat st = StatusOf(place, known);
  return known && (st.st_mode & S_IWUSR) == 0;
}
bool ReadOnlyFolder(const Place& place) {
  struct stat st;
  return ::fstat(place.folder.get(), &st) == 0 && (st.st_mode & S_IWUSR) == 0;
}

// Opens the existing regular file at `place` (never through a link: one that appeared since
// the walk is ELOOP), or creates it with O_CREAT | O_EXCL in `flags`. A folder or a device
// is refused.
int OpenAt(const Place& place, int flags, int& error) {
  HostFd handle(::openat(place.folder.get(), place.entry.c_str(),
                         flags | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK | O_NOCTTY, 0666));
  if (handle.get() < 0) {
    error = errno;
    return -1;
  }
  struct stat st;
  const bool known = ::fstat(handle.get(), &st) == 0;
  if (!known || !S_ISREG(st.st_mode)) {
    error = known && S_ISDIR(st.st_mode) ? EISDIR : EACCES;
    return -1;
  }
  ::fcntl(handle.get(), F_SETFL, ::fcntl(handle.get(), F_GETFL) & ~O_NONBLOCK);
  return handle.Release();
}

// A new file at `place`, in a folder that must not be read-only; never through a link.
int CreateAt(const Place& place, int flags, int& error) {
  if (ReadOnlyFolder(place) || place.throughLink) {
    error = place.throughLink ? EEXIST : EACCES;
    return -1;
  }
  return OpenAt(place, flags | O_CREAT | O_EXCL, error);
}

// An entry swapped for a link between the walk and the open: the walk is done again, a few
// times, before the name counts as not found.
constexpr int kAttempts = 4;

// A name for a new file beside `entry`, not taken by another run (the process number) nor by
// an earlier try of this one.
std::string TemporaryName(const std::string& entry) {
  static std::atomic<unsigned> counter{0};
  return "." + entry + "." + std::to_string(::getpid()) + "." + std::to_string(counter++) + ".part";
}

// The existing file cut back and written over where it stands.
ErrorCode RewriteInPlace(const Place& place, const uint8_t* data, uint32_t count) {
  int error = 0;
  HostFd file(OpenAt(place, O_WRONLY | O_TRUNC, error));
  if (file.get() < 0) return FileErrorFromHost(error == ELOOP ? ENOENT : error, HostFileCall::Create);
  ErrorCode written = WriteToHostFile(file.get(), data, count);
  if (file.Close() != 0 && written == ErrorCode::None) written = FileErrorFromHost(errno, HostFileCall::Write);
  return written;
}

// The bytes go to a new file in the entry's folder, which is flushed to the disk and takes the
// entry's name only when it is complete: a failure or a kill at any moment leaves the old file
// as it was, or no file. Where the host allows, the new file has no name at all until then
// (O_TMPFILE); otherwise a hidden name that a failure removes. A replaced file's permissions
// and owner stay. In a folder the program may not create files in, an existing file is
// written over in place.
ErrorCode ReplaceFile(const Place& place, const struct stat* old, const uint8_t* data, uint32_t count) {
  const int folder = place.folder.get();
  if (old && ReadOnlyFolder(place)) return RewriteInPlace(place, data, count);
  bool unnamed = ::access("/proc/self/fd", X_OK) == 0;  // where an unnamed file can be linked from
  HostFd file;
  if (unnamed) file = HostFd(::openat(folder, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666));
  std::string temporary;
  if (file.get() < 0) {
    unnamed = false;
    for (int tries = 0; tries < 100 && file.get() < 0; ++tries) {
      temporary = TemporaryName(place.entry);
      file = HostFd(::openat(folder, temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666));
      if (file.get() < 0 && errno != EEXIST) break;
    }
  }
  if (file.get() < 0) {
    const int error = errno;
    if (old && (error == EACCES || error == EPERM)) return RewriteInPlace(place, data, count);
    return FileErrorFromHost(error, HostFileCall::Create);
  }
  const auto fail = [&](ErrorCode e) {
    file.Close();
    if (!temporary.empty()) ::unlinkat(folder, temporary.c_str(), 0);
    return e;
  };
  if (ErrorCode e = WriteToHostFile(file.get(), data, count); e != ErrorCode::None) return fail(e);
  if (old) {
    ::fchmod(file.get(), old->st_mode & 07777);
    if (::fchown(file.get(), old->st_uid, old->st_gid) != 0) {
      // Another owner is for root to give; the file stays the writer's own.
    }
  }
  if (::fsync(file.get()) != 0) return fail(FileErrorFromHost(errno, HostFileCall::Write));
  if (unnamed) {
    // A name cannot be replaced by a link: the complete file takes a hidden name first.
    const std::string self = "/proc/self/fd/" + std::to_string(file.get());
    for (int tries = 0; tries < 100; ++tries) {
      const std::string name = TemporaryName(place.entry);
      if (::linkat(AT_FDCWD, self.c_str(), folder, name.c_str(), AT_SYMLINK_FOLLOW) == 0) {
        temporary = name;
        break;
      }
      if (errno != EEXIST) return fail(FileErrorFromHost(errno, HostFileCall::Create));
    }
    if (temporary.empty()) return fail(FileErrorFromHost(EEXIST, HostFileCall::Create));
  }
  if (file.Close() != 0) return fail(FileErrorFromHost(errno, HostFileCall::Write));
  if (::renameat(folder, temporary.c_str(), folder, place.entry.c_str()) != 0)
    return fail(FileErrorFromHost(errno, HostFileCall::Write));
  HostFd listing(::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (listing.get() >= 0) ::fsync(listing.get());  // the new name on the disk too, where it can be
  return ErrorCode::None;
}

bool IsOpenFile(const struct stat& target) {
  for (int n = kFirstFileNumber; n <= kLastFileNumber; ++n) {
    struct stat st;
    if (gFiles.files[n].handle >= 0 && ::fstat(gFiles.files[n].handle, &st) == 0 && st.st_dev == target.st_dev &&
        st.st_ino == target.st_ino)
      return true;
  }
  return false;
}

}  // namespace

ErrorCode FileErrorFromHost(int hostError, HostFileCall call) {
  switch (hostError) {
    case 0: return ErrorCode::None;
    case ENOENT:
      return (call == HostFileCall::Open || call == HostFileCall::Delete) ? ErrorCode::FileNotFound
                                                                           : ErrorCode::PathNotFound;
    case ENOTDIR: case ELOOP: return ErrorCode::PathNotFound;
    case ENAMETOOLONG: return ErrorCode::BadFileName;
    case EACCES: case EPERM: case EROFS: case EISDIR: case EEXIST:
      if (call == HostFileCall::Read) return ErrorCode::PathFileAccessError;
      if (call == HostFileCall::Write && hostError == EROFS) return ErrorCode::PermissionDenied;
      return ErrorCode::PathFileAccessError;
    case EMFILE: case ENFILE: return ErrorCode::TooManyFiles;
    case ENOSPC: case EDQUOT: case EFBIG: return ErrorCode::DiskFull;
    case EBUSY: case ETXTBSY: case EAGAIN: return ErrorCode::PermissionDenied;
    case ENXIO: case ENODEV: return ErrorCode::DeviceUnavailable;
    case ENOMEDIUM: return ErrorCode::DiskNotReady;
    case EMEDIUMTYPE: return ErrorCode::DiskMediaError;
    case EIO: return call == HostFileCall::Write ? ErrorCode::DeviceFault : ErrorCode::DeviceIoError;
    default: return ErrorCode::DeviceIoError;
  }
}

ErrorCode WriteToHostFile(int handle, const uint8_t* data, uint32_t count) {
  uint32_t done = 0;
  while (done < count) {
    ssize_t n = ::write(handle, data + done, count - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return FileErrorFromHost(errno, HostFileCall::Write);
    if (n == 0) return ErrorCode::DiskFull;
    done += uint32_t(n);
  }
  return ErrorCode::None;
}

void SetDriveFolder(const fs::path& folder) { gFiles.drive = folder; }
const fs::path& DriveFolder() { return gFiles.drive; }

ErrorCode ResolveDosName(std::string_view name, fs::path& hostPath) {
  Place place;
  if (ErrorCode e = Locate(name, false, true, place); e != ErrorCode::None) return e;
  hostPath = gFiles.drive;
  for (const std::string& folder : place.folders) hostPath /= folder;
  if (place.entry != ".") hostPath /= place.entry;
  return ErrorCode::None;
}

ErrorCode TryOpenBinary(std::string_view name, int fileNumber) {
  if (!ValidNumber(fileNumber)) return ErrorCode::BadFileNumber;
  OpenFile& file = gFiles.files[fileNumber];
  if (file.handle >= 0) return ErrorCode::FileAlreadyOpen;
  int error = ELOOP;
  for (int attempt = 0; attempt < kAttempts && error == ELOOP; ++attempt) {
    Place place;
    if (ErrorCode e = Locate(name, true, true, place); e != ErrorCode::None) return e;
    error = 0;
    int handle = -1;
    Access access = Access::ReadWrite;
    const bool readOnly = ReadOnlyEntry(place);
    if (!readOnly) handle = OpenAt(place, O_RDWR, error);
    if (handle < 0 && (readOnly || error == EACCES || error == EPERM || error == EROFS)) {
      access = Access::WriteOnly;
      if (!readOnly) handle = OpenAt(place, O_WRONLY, error);
      if (handle < 0) {
        access = Access::ReadOnly;
        handle = OpenAt(place, O_RDONLY, error);
      }
    }
    if (handle < 0 && error == ENOENT) {
      access = Access::ReadWrite;
      handle = CreateAt(place, O_RDWR, error);
    }
    if (handle >= 0) {
      file = OpenFile{handle, access, 0};
      return ErrorCode::None;
    }
  }
  if (error == ENOENT || error == ELOOP) return ErrorCode::PathNotFound;
  return FileErrorFromHost(error, HostFileCall::Create);
}

ErrorCode TryReadAt(int fileNumber, int32_t position, uint8_t* destination, uint16_t count) {
  if (!ValidNumber(fileNumber) || gFiles.files[fileNumber].handle < 0) return ErrorCode::BadFileNumber;
  if (position < 1) return ErrorCode::BadRecordNumber;
  OpenFile& file = gFiles.files[fileNumber];
  if (count == 0) return ErrorCode::None;
  std::fill(destination, destination + count, uint8_t(0));
  if (file.access == Access::WriteOnly) return ErrorCode::PathFileAccessError;
  off_t offset = off_t(position) - 1;
  uint32_t done = 0;
  while (done < count) {
    ssize_t n = ::pread(file.handle, destination + done, count - done, offset + off_t(done));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return FileErrorFromHost(errno, HostFileCall::Read);
    if (n == 0) break;  // the end of the file: the rest stays 0
    done += uint32_t(n);
  }
  file.position = uint32_t(offset) + done;
  return ErrorCode::None;
}

ErrorCode TryFileLength(int fileNumber, int32_t& length) {
  if (!ValidNumber(fileNumber) || gFiles.files[fileNumber].handle < 0) return ErrorCode::BadFileNumber;
  struct stat st;
  if (::fstat(gFiles.files[fileNumber].handle, &st) != 0) return FileErrorFromHost(errno, HostFileCall::Read);
  // DOS lengths are 32-bit; a longer host file reports the largest length the program can hold.
  length = st.st_size > INT32_MAX ? INT32_MAX : int32_t(st.st_size);
  return ErrorCode::None;
}

void CloseFile(int fileNumber) {
  if (!ValidNumber(fileNumber)) return;
  OpenFile& file = gFiles.files[fileNumber];
  if (file.handle < 0) return;
  ::close(file.handle);
  file = OpenFile{};
}

void CloseAllFiles() {
  for (int n = kFirstFileNumber; n <= kLastFileNumber; ++n) CloseFile(n);
}

ErrorCode TryDeleteFile(std::string_view name) {
  // The name's own entry goes (a link, not what it leads to), once the link is known to stay
  // inside the drive.
  Place target, own;
  if (ErrorCode e = Locate(name, false, true, target); e != ErrorCode::None) return e;
  if (ErrorCode e = Locate(name, false, false, own); e != ErrorCode::None) return e;
  bool known = false;
  struct stat st = StatusOf(own, known);
  if (!known) return FileErrorFromHost(errno, HostFileCall::Delete);
  if (target.exists) st = StatusOf(target, known);
  if (S_ISDIR(st.st_mode)) return ErrorCode::PathFileAccessError;
  if (IsOpenFile(st)) return ErrorCode::FileAlreadyOpen;
  if ((st.st_mode & S_IWUSR) == 0 || ReadOnlyFolder(own)) return ErrorCode::PathFileAccessError;
  if (::unlinkat(own.folder.get(), own.entry.c_str(), 0) != 0) return FileErrorFromHost(errno, HostFileCall::Delete);
  return ErrorCode::None;
}

ErrorCode TryWriteWholeFile(std::string_view name, const uint8_t* data, uint32_t count) {
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    Place place;
    if (ErrorCode e = Locate(name, true, true, place); e != ErrorCode::None) return e;
    bool known = false;
    const struct stat old = StatusOf(place, known);
    if (known && S_ISLNK(old.st_mode)) continue;  // became a link since the walk: walk again
    if (known && S_ISDIR(old.st_mode)) return FileErrorFromHost(EISDIR, HostFileCall::Create);
    if (known && (!S_ISREG(old.st_mode) || (old.st_mode & S_IWUSR) == 0))
      return FileErrorFromHost(EACCES, HostFileCall::Create);
    if (!known && (ReadOnlyFolder(place) || place.throughLink))
      return FileErrorFromHost(place.throughLink ? EEXIST : EACCES, HostFileCall::Create);
    return ReplaceFile(place, known ? &old : nullptr, data, count);
  }
  return ErrorCode::PathNotFound;
}

ErrorCode TryReadWholeFile(std::string_view name, std::vector<uint8_t>& bytes) {
  bytes.clear();
  int error = ELOOP;
  int handle = -1;
  for (int attempt = 0; attempt < kAttempts && handle < 0 && error == ELOOP; ++attempt) {
    Place place;
    if (ErrorCode e = Locate(name, true, true, place); e != ErrorCode::None) return e;
    handle = OpenAt(place, O_RDONLY, error);
  }
  if (handle < 0) return error == ELOOP ? ErrorCode::PathNotFound : FileErrorFromHost(error, HostFileCall::Open);
  ErrorCode result = ErrorCode::None;
  uint8_t block[8192];
  while (bytes.size() < kWholeFileLimit) {
    size_t want = std::min<size_t>(sizeof block, kWholeFileLimit - bytes.size());
    ssize_t n = ::read(handle, block, want);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      result = FileErrorFromHost(errno, HostFileCall::Read);
      break;
    }
    if (n == 0) break;
    bytes.insert(bytes.end(), block, block + n);
  }
  ::close(handle);
  if (result != ErrorCode::None) bytes.clear();
  return result;
}
