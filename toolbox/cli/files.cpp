#include "toolbox/cli/files.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <system_error>

namespace fs = std::filesystem;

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

std::optional<std::vector<uint8_t>> ReadWholeFile(const fs::path& file, std::string& error, uint64_t maxBytes) {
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
  std::error_code ec;
  if (fs::is_directory(file, ec)) {
    error = "is a folder";
    return std::nullopt;
  }
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    error = std::strerror(errno);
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
