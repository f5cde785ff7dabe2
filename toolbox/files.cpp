#include "toolbox/files.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <random>
#include <system_error>

namespace fs = std::filesystem;

bool ReadWholeFile(const std::string& file, std::vector<uint8_t>& bytes, std::string& reason) {
  std::error_code ec;
  const fs::file_status status = fs::status(file, ec);
  if (ec) {
    reason = ec.message();
    return false;
  }
  if (fs::is_directory(status)) {
    reason = "is a folder";
    return false;
  }
  if (!fs::is_regular_file(status)) {
    reason = "is not a regular file";
    return false;
  }
  std::FILE* in = std::fopen(file.c_str(), "rb");
  if (!in) {
    reason = std::strerror(errno);
    return false;
  }
  bytes.clear();
  uint8_t chunk[1 << 16];
  size_t got;
  while ((got = std::fread(chunk, 1, sizeof chunk, in)) > 0) {
    if (bytes.size() + got > kLargestInputFile) {
      std::fclose(in);
      reason = "is larger than 1 GiB";
      return false;
    }
    bytes.insert(bytes.end(), chunk, chunk + got);
  }
  const bool failed = std::ferror(in);
  std::fclose(in);
  if (failed) reason = "could not be read";
  return !failed;
}

bool WriteFileReplacing(const std::string& file, std::span<const uint8_t> bytes, std::string& reason) {
  const fs::path target(file);
  std::error_code ec;
  if (fs::is_directory(target, ec)) {
    reason = "is a folder";
    return false;
  }
  std::random_device seed;
  std::FILE* out = nullptr;
  fs::path temp;
  for (int attempt = 0; attempt < 16 && !out; ++attempt) {
    char suffix[32];
    std::snprintf(suffix, sizeof suffix, ".part-%08x", unsigned(seed()));
    temp = target;
    temp += suffix;
    out = std::fopen(temp.c_str(), "wbx");  // only a file of our own
    if (!out && errno != EEXIST) break;
  }
  if (!out) {
    reason = std::string("cannot be written: ") + std::strerror(errno);
    return false;
  }
  bool ok = std::fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size();
  ok = std::fflush(out) == 0 && ok;
  const int writeErrno = errno;
  ok = std::fclose(out) == 0 && ok;
  if (!ok) {
    fs::remove(temp, ec);
    reason = std::string("cannot be written: ") + std::strerror(writeErrno ? writeErrno : errno);
    return false;
  }
  fs::rename(temp, target, ec);
  if (ec) {
    reason = "cannot be replaced: " + ec.message();
    fs::remove(temp, ec);
    return false;
  }
  return true;
}

std::string Printable(std::string_view text) {
  std::string out;
  for (const char ch : text) {
    const auto c = static_cast<unsigned char>(ch);
    if (c == '\\') {
      out += "\\\\";
    } else if (c < 0x20 || c == 0x7F) {
      char hex[5];
      std::snprintf(hex, sizeof hex, "\\x%02X", c);
      out += hex;
    } else {
      out += ch;
    }
  }
  return out;
}
