// The DOS file handle services (INT 21h open, create, read, seek, close, delete) on a folder of
// the host that stands for drive C:, with DOS's 8.3 name rules and BASIC's error numbers.
// Left out: other drives, devices (CON, NUL, ...), sharing modes, wildcards, attributes other
// than read-only. Behaviour follows the MS-DOS handle calls and the BASIC run-time error table.
#include "services/pc/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <string>
#include <system_error>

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

// The name as DOS sees it: characters checked, drive checked, upper-cased, split at '\' and
// '/', each part in the 8.3 form.
ErrorCode ParseDosName(std::string_view name, std::vector<std::string>& parts) {
  parts.clear();
  if (name.empty()) return ErrorCode::BadFileName;
  bool hasDrive = name.size() >= 2 && name[1] == ':';
  for (size_t i = 0; i < name.size(); ++i) {
    if (hasDrive && i == 1) continue;
    if (ForbiddenCharacter(static_cast<unsigned char>(name[i]))) return ErrorCode::BadFileName;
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

// The entry of `folder` whose upper-cased name is `part`: an exact match first, otherwise the
// first in name order. Empty when there is none.
std::string FindEntry(const fs::path& folder, const std::string& part) {
  std::error_code ec;
  fs::directory_iterator it(folder, ec);
  if (ec) {
    // A folder that cannot be listed can still be looked into by the exact name.
    struct stat st;
    return ::lstat((folder / part).c_str(), &st) == 0 ? part : std::string();
  }
  std::string best;
  for (; it != fs::directory_iterator(); it.increment(ec)) {
    if (ec) break;
    std::string entry = it->path().filename().string();
    if (UpperCase(entry) != part) continue;
    if (entry == part) return entry;
    if (best.empty() || entry < best) best = entry;
  }
  return best;
}

bool IsFolder(const fs::path& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// True when `path` (its existing part with symbolic links followed) lies inside `root`.
bool InsideDrive(const fs::path& path, const fs::path& root) {
  std::error_code ec;
  fs::path canonicalRoot = fs::weakly_canonical(root, ec);
  if (ec) return false;
  fs::path canonicalPath = fs::weakly_canonical(path, ec);
  if (ec) return false;
  auto [rootEnd, pathEnd] = std::mismatch(canonicalRoot.begin(), canonicalRoot.end(), canonicalPath.begin(),
                                          canonicalPath.end());
  // A trailing empty element of the root ("dir/") matches anything.
  return rootEnd == canonicalRoot.end() || (std::next(rootEnd) == canonicalRoot.end() && rootEnd->empty());
}

// The DOS read-only attribute is the owner's write permission; a folder without it refuses new
// files and deletions as a write-protected disk would. Checked here so that the rule holds for
// every user, root included.
bool ReadOnlyOnHost(const fs::path& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && (st.st_mode & S_IWUSR) == 0;
}

// Opens an existing regular file, or creates one (never following a link when creating).
// A name that is a folder or a device is refused.
int OpenHost(const fs::path& path, int flags, int& error) {
  int handle = ::open(path.c_str(), flags | O_CLOEXEC | O_NONBLOCK | O_NOCTTY, 0666);
  if (handle < 0) {
    error = errno;
    return -1;
  }
  struct stat st;
  bool known = ::fstat(handle, &st) == 0;
  if (!known || !S_ISREG(st.st_mode)) {
    error = known && S_ISDIR(st.st_mode) ? EISDIR : EACCES;
    ::close(handle);
    return -1;
  }
  ::fcntl(handle, F_SETFL, ::fcntl(handle, F_GETFL) & ~O_NONBLOCK);
  return handle;
}

// Creates `path` for `flags` in a folder that must not be read-only.
int CreateHost(const fs::path& path, int flags, int& error) {
  if (ReadOnlyOnHost(path.parent_path())) {
    error = EACCES;
    return -1;
  }
  return OpenHost(path, flags | O_CREAT | O_EXCL, error);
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
  std::vector<std::string> parts;
  if (ErrorCode e = ParseDosName(name, parts); e != ErrorCode::None) return e;
  std::vector<std::string> resolved;  // host names below the drive's folder
  for (size_t i = 0; i < parts.size(); ++i) {
    const std::string& part = parts[i];
    bool last = i + 1 == parts.size();
    if (part == ".") continue;
    if (part == "..") {
      if (resolved.empty()) return ErrorCode::PathNotFound;
      resolved.pop_back();
      continue;
    }
    fs::path folder = gFiles.drive;
    for (const std::string& r : resolved) folder /= r;
    std::string entry = FindEntry(folder, part);
    if (entry.empty()) {
      if (!last) return ErrorCode::PathNotFound;
      entry = part;  // a new file takes the upper-cased name
    } else if (!last && (!IsFolder(folder / entry) || !InsideDrive(folder / entry, gFiles.drive))) {
      // A folder a link leads to outside the drive is never looked into: not found.
      return ErrorCode::PathNotFound;
    }
    resolved.push_back(entry);
  }
  hostPath = gFiles.drive;
  for (const std::string& r : resolved) hostPath /= r;
  // Symbolic links may lead anywhere on the host: a path that ends up outside the drive's
  // folder is not found, like '..' above its root.
  if (!InsideDrive(hostPath, gFiles.drive)) return ErrorCode::PathNotFound;
  return ErrorCode::None;
}

ErrorCode TryOpenBinary(std::string_view name, int fileNumber) {
  if (!ValidNumber(fileNumber)) return ErrorCode::BadFileNumber;
  OpenFile& file = gFiles.files[fileNumber];
  if (file.handle >= 0) return ErrorCode::FileAlreadyOpen;
  fs::path path;
  if (ErrorCode e = ResolveDosName(name, path); e != ErrorCode::None) return e;

  int error = 0;
  int handle = -1;
  Access access = Access::ReadWrite;
  bool readOnly = ReadOnlyOnHost(path);
  if (!readOnly) handle = OpenHost(path, O_RDWR, error);
  if (handle < 0 && (readOnly || error == EACCES || error == EPERM || error == EROFS)) {
    access = Access::WriteOnly;
    if (!readOnly) handle = OpenHost(path, O_WRONLY, error);
    if (handle < 0) {
      access = Access::ReadOnly;
      handle = OpenHost(path, O_RDONLY, error);
    }
  }
  if (handle < 0 && error == ENOENT) {
    access = Access::ReadWrite;
    if (!IsFolder(path.parent_path())) return ErrorCode::PathNotFound;
    handle = CreateHost(path, O_RDWR, error);
  }
  if (handle < 0) {
    if (error == ENOENT) return ErrorCode::PathNotFound;
    return FileErrorFromHost(error, HostFileCall::Create);
  }
  file = OpenFile{handle, access, 0};
  return ErrorCode::None;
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
  fs::path path;
  if (ErrorCode e = ResolveDosName(name, path); e != ErrorCode::None) return e;
  struct stat st;
  if (::lstat(path.c_str(), &st) != 0) return FileErrorFromHost(errno, HostFileCall::Delete);
  struct stat target = st;
  if (S_ISLNK(st.st_mode) && ::stat(path.c_str(), &target) != 0) target = st;
  if (S_ISDIR(target.st_mode)) return ErrorCode::PathFileAccessError;
  if (IsOpenFile(target)) return ErrorCode::FileAlreadyOpen;
  if ((target.st_mode & S_IWUSR) == 0 || ReadOnlyOnHost(path.parent_path())) return ErrorCode::PathFileAccessError;
  if (::unlink(path.c_str()) != 0) return FileErrorFromHost(errno, HostFileCall::Delete);
  return ErrorCode::None;
}

ErrorCode TryWriteWholeFile(std::string_view name, const uint8_t* data, uint32_t count) {
  fs::path path;
  if (ErrorCode e = ResolveDosName(name, path); e != ErrorCode::None) return e;
  int error = 0;
  int handle = -1;
  if (ReadOnlyOnHost(path)) {
    error = EACCES;
  } else {
    handle = OpenHost(path, O_WRONLY | O_TRUNC, error);
    if (handle < 0 && error == ENOENT) {
      if (!IsFolder(path.parent_path())) return ErrorCode::PathNotFound;
      handle = CreateHost(path, O_WRONLY, error);
    }
  }
  if (handle < 0) return FileErrorFromHost(error, HostFileCall::Create);
  ErrorCode written = WriteToHostFile(handle, data, count);
  if (::close(handle) != 0 && written == ErrorCode::None) written = FileErrorFromHost(errno, HostFileCall::Write);
  return written;
}

ErrorCode TryReadWholeFile(std::string_view name, std::vector<uint8_t>& bytes) {
  bytes.clear();
  fs::path path;
  if (ErrorCode e = ResolveDosName(name, path); e != ErrorCode::None) return e;
  int error = 0;
  int handle = OpenHost(path, O_RDONLY, error);
  if (handle < 0) return FileErrorFromHost(error, HostFileCall::Open);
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
