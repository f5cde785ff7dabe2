#include "toolbox/cli/files.h"

#include <cerrno>
#include <charconv>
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

std::optional<long> ParseNumber(std::string_view text, long low, long high) {
  long value = 0;
  const auto [end, problem] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (problem != std::errc() || end != text.data() + text.size() || value < low || value > high) return std::nullopt;
  return value;
}

bool ParseSize(std::string_view text, uint32_t& width, uint32_t& height) {
  const size_t x = text.find_first_of("xX");
  if (x == std::string_view::npos) return false;
  const std::optional<long> w = ParseNumber(text.substr(0, x), 1, 0xFFFF);
  const std::optional<long> h = ParseNumber(text.substr(x + 1), 1, 0xFFFF);
  if (!w || !h) return false;
  width = uint32_t(*w);
  height = uint32_t(*h);
  return true;
}

std::string_view BasicErrorMeaning(int number) {
  switch (number) {
    case 5: return "Illegal function call";
    case 6: return "Overflow";
    case 7: return "Out of memory";
    case 9: return "Subscript out of range";
    case 52: return "Bad file name or number";
    case 53: return "File not found";
    case 54: return "Bad file mode";
    case 55: return "File already open";
    case 57: return "Device I/O error";
    case 61: return "Disk full";
    case 62: return "Input past end of file";
    case 64: return "Bad file name";
    case 67: return "Too many files";
    case 70: return "Permission denied";
    case 75: return "Path/File access error";
    case 76: return "Path not found";
    default: return {};
  }
}
