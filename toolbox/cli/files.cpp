#include "toolbox/cli/files.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <system_error>

namespace fs = std::filesystem;

std::string WithoutExtension(const std::string& file) {
  const size_t slash = file.find_last_of('/');
  const size_t dot = file.find_last_of('.');
  const bool hasExtension = dot != std::string::npos && (slash == std::string::npos || dot > slash);
  return hasExtension ? file.substr(0, dot) : file;
}

std::optional<std::string> DosFileName(std::string_view hostName) {
  constexpr std::string_view kAllowed = "!#$%&'()-@^_`{}~";
  const size_t dot = hostName.find('.');
  const std::string_view base = hostName.substr(0, dot);
  const std::string_view ext = dot == std::string_view::npos ? std::string_view{} : hostName.substr(dot + 1);
  if (base.empty() || base.size() > 8 || ext.size() > 3) return std::nullopt;
  if (dot != std::string_view::npos && ext.empty()) return std::nullopt;
  std::string dos;
  for (const char c : hostName) {
    if (c == '.' && dos.size() == base.size()) {
      dos += c;
    } else if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || kAllowed.find(c) != std::string_view::npos) {
      dos += c;
    } else if (c >= 'a' && c <= 'z') {
      dos += char(c - 'a' + 'A');
    } else {
      return std::nullopt;
    }
  }
  return dos;
}

std::string SuggestedDosName(std::string_view hostName, std::string_view extension) {
  constexpr size_t kBase = 8;
  const std::string_view base = hostName.substr(0, hostName.rfind('.'));
  std::string dos;
  for (const char c : base) {
    if (dos.size() == kBase) break;
    if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) dos += c;
    else if (c >= 'a' && c <= 'z') dos += char(c - 'a' + 'A');
  }
  if (dos.empty()) dos = "PICTURE";
  return dos + std::string(extension);
}

std::string DosNameRefusal(const fs::path& file, std::string_view extension) {
  const std::string name = file.filename().string();
  if (DosFileName(name)) return {};
  const fs::path suggested = file.parent_path() / SuggestedDosName(name, extension);
  return "not a DOS name (at most 8 letters or digits, a dot and 3), which DOS programs cannot open: call it " +
         suggested.string();
}

std::string NameUnderAnotherCase(const fs::path& file) {
  std::error_code ec;
  if (fs::exists(fs::symlink_status(file, ec))) return {};
  const fs::path folder = file.parent_path().empty() ? fs::path(".") : file.parent_path();
  const auto lower = [](std::string text) {
    for (char& c : text) c = char(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    return text;
  };
  const std::string wanted = lower(file.filename().string());
  // A folder of any size is looked through once; the first match is named.
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (lower(name) == wanted) return (file.parent_path() / name).string();
  }
  return {};
}

std::optional<std::span<const uint8_t>> StandardInput(std::string& error) {
  static std::optional<std::vector<uint8_t>> kept;
  static std::string failure;
  if (!kept && failure.empty()) {
    std::vector<uint8_t> bytes;
    uint8_t block[65536];
    for (;;) {
      const ssize_t n = ::read(STDIN_FILENO, block, sizeof block);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) {
        failure = std::string("standard input: ") + std::strerror(errno);
        break;
      }
      if (n == 0) {
        kept = std::move(bytes);
        break;
      }
      if (bytes.size() + size_t(n) > kLargestStandardInput) {
        failure = "more than " + std::to_string(kLargestStandardInput) + " bytes on standard input (not read)";
        break;
      }
      bytes.insert(bytes.end(), block, block + n);
    }
  }
  if (!kept) {
    error = failure;
    return std::nullopt;
  }
  return std::span<const uint8_t>(*kept);
}

std::optional<std::vector<uint8_t>> ReadWholeFile(const fs::path& file, std::string& error, uint64_t maxBytes) {
  if (file == kStandardStream) {
    const std::optional<std::span<const uint8_t>> in = StandardInput(error);
    if (!in) return std::nullopt;
    if (in->size() > maxBytes) {
      error = std::to_string(in->size()) + " bytes, more than " + std::to_string(maxBytes);
      return std::nullopt;
    }
    return std::vector<uint8_t>(in->begin(), in->end());
  }
  std::error_code ec;
  if (fs::is_directory(file, ec)) {
    error = "is a folder";
    return std::nullopt;
  }
  // A device or a pipe could be endless.
  const fs::file_status status = fs::status(file, ec);
  if (!ec && !fs::is_regular_file(status)) {
    error = "is not a regular file";
    return std::nullopt;
  }
  const uintmax_t size = fs::file_size(file, ec);
  if (!ec && size > maxBytes) {
    error = std::to_string(size) + " bytes, more than " + std::to_string(maxBytes) + " (not read)";
    return std::nullopt;
  }
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    error = std::strerror(errno);
    if (const std::string other = NameUnderAnotherCase(file); !other.empty()) error += " (there is " + other + ")";
    return std::nullopt;
  }
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) {
    error = "read error";
    return std::nullopt;
  }
  return bytes;
}

std::optional<std::vector<uint8_t>> ReadFileStart(const fs::path& file, uint64_t count, std::string& error) {
  if (file == kStandardStream) {
    const std::optional<std::span<const uint8_t>> in = StandardInput(error);
    if (!in) return std::nullopt;
    return std::vector<uint8_t>(in->begin(), in->begin() + ptrdiff_t(std::min<uint64_t>(count, in->size())));
  }
  std::error_code ec;
  if (fs::is_directory(file, ec)) {
    error = "is a folder";
    return std::nullopt;
  }
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    error = std::strerror(errno);
    if (const std::string other = NameUnderAnotherCase(file); !other.empty()) error += " (there is " + other + ")";
    return std::nullopt;
  }
  std::vector<uint8_t> bytes(count);
  in.read(reinterpret_cast<char*>(bytes.data()), std::streamsize(count));
  if (in.bad()) {
    error = "read error";
    return std::nullopt;
  }
  bytes.resize(size_t(in.gcount()));
  return bytes;
}
