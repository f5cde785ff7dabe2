// The floor of the end-to-end benchmark: the least a program must do to turn a 4-bit bitmap into
// the same .QVL file, written in plain C++ and built and linked as quorvel is, without the
// emulated PC. quorvel's whole run is measured against it (bench/end-to-end).
//   quorvel-floor [--safe-save] [--snap-dir DIR [--screens FOLDER]] NAME   reads NAME.BMP, writes NAME.QVL;
// with --safe-save it saves the file as quorvel does, so that a failure or a crash leaves the old
// file whole: a new unnamed file in the same folder, on the disk (fsync) before it takes the
// name, then the folder on the disk. With --snap-dir it also writes three 640x480 screenshots
// through the program's PNG writer: the picture at the top left twice (the preview and the
// view), then a blank screen; with --screens FOLDER as well, the three screens in it instead
// (0001.scr to 0003.scr: 16 colours' red, green and blue, the height as 2 bytes low first,
// then the colour numbers two pixels to a byte, the left one in the high half), so that it
// writes the very PNG files quorvel writes.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "host/png/png_writer.h"

namespace {

uint32_t Le(const std::vector<uint8_t>& b, size_t at, int bytes) {
  uint32_t v = 0;
  for (int i = bytes - 1; i >= 0; --i) v = v << 8 | (at + size_t(i) < b.size() ? b[at + size_t(i)] : 0);
  return v;
}

bool ReadFile(const std::string& name, std::vector<uint8_t>& bytes) {
  std::FILE* f = std::fopen(name.c_str(), "rb");
  if (!f) return false;
  uint8_t block[65536];
  for (size_t n; (n = std::fread(block, 1, sizeof block, f)) > 0;) bytes.insert(bytes.end(), block, block + n);
  std::fclose(f);
  return true;
}

bool WriteAll(int fd, const std::vector<uint8_t>& bytes) {
  for (size_t done = 0; done < bytes.size();) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n <= 0) return false;
    done += size_t(n);
  }
  return true;
}

// The file to a new unnamed file in the folder, on the disk, linked under a hidden name and
// renamed over the old one; then the folder's new entry on the disk.
bool SafeSave(const std::string& path, const std::vector<uint8_t>& bytes) {
  const size_t slash = path.rfind('/');
  const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
  const std::string hidden = folder + "/.floor." + std::to_string(::getpid()) + ".part";
  const int fd = ::open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
  if (fd < 0) return false;
  const std::string self = "/proc/self/fd/" + std::to_string(fd);
  const bool saved = WriteAll(fd, bytes) && ::fsync(fd) == 0 &&
                     ::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, hidden.c_str(), AT_SYMLINK_FOLLOW) == 0;
  if (::close(fd) != 0 || !saved || ::rename(hidden.c_str(), path.c_str()) != 0) {
    ::unlink(hidden.c_str());
    return false;
  }
  const int listing = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (listing >= 0) ::fsync(listing), ::close(listing);
  return true;
}

// The shown colour number of a bitmap index: bits 0 (red in the Windows order) and 2 (blue on
// the display) exchanged.
uint8_t ColourNumber(uint8_t index) { return uint8_t((index & 0x0A) | (index & 1) << 2 | (index >> 2 & 1)); }

}  // namespace

int main(int argc, char** argv) {
  std::string snapDir, screensDir, name;
  bool safeSave = false;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--snap-dir") == 0 && i + 1 < argc) snapDir = argv[++i];
    else if (std::strcmp(argv[i], "--safe-save") == 0) safeSave = true;
    else if (std::strcmp(argv[i], "--screens") == 0 && i + 1 < argc) screensDir = argv[++i];
    else name = argv[i];
  }
  std::vector<uint8_t> bmp;
  if (name.empty() || !ReadFile(name + ".BMP", bmp) || bmp.size() < 54 || bmp[0] != 'B' || bmp[1] != 'M' ||
      Le(bmp, 28, 2) != 4) {
    std::fprintf(stderr,
                 "quorvel-floor: usage: quorvel-floor [--safe-save] [--snap-dir DIR [--screens FOLDER]] NAME"
                 " (a 4-bit NAME.BMP)\n");
    return 2;
  }
  const uint32_t offset = Le(bmp, 10, 4);
  const int width = int(Le(bmp, 18, 4)), height = int(Le(bmp, 22, 4));
  if (width < 1 || width > 639 || height < 1 || height > 480) return 2;
  const size_t rowBytes = (size_t(width) + 7) / 8 * 4;  // 4-bit rows padded to 4 bytes
  const size_t planeBytes = (size_t(width) + 7) / 8;
  // The colour numbers, top row first.
  std::vector<uint8_t> picture(size_t(width) * size_t(height));
  for (int y = 0; y < height; ++y) {
    const size_t row = offset + size_t(height - 1 - y) * rowBytes;
    for (int x = 0; x < width; ++x) {
      const size_t at = row + size_t(x) / 2;
      const uint8_t pair = at < bmp.size() ? bmp[at] : 0;
      picture[size_t(y) * size_t(width) + size_t(x)] = ColourNumber(x % 2 ? pair & 15 : pair >> 4);
    }
  }
  // The image array: width, height, then each row's four planes, one bit per pixel.
  const size_t length = 4 + planeBytes * 4 * size_t(height);
  std::vector<uint8_t> file(7 + length, 0);
  const uint8_t header[11] = {0xFD, 0x00, 0x20, 0, 0, uint8_t(length), uint8_t(length >> 8),
                              uint8_t(width), uint8_t(width >> 8), uint8_t(height), uint8_t(height >> 8)};
  std::memcpy(file.data(), header, sizeof header);
  uint8_t* out = file.data() + sizeof header;
  for (int y = 0; y < height; ++y) {
    const uint8_t* colours = picture.data() + size_t(y) * size_t(width);
    for (int plane = 0; plane < 4; ++plane, out += planeBytes)
      for (int x = 0; x < width; ++x)
        if (colours[x] >> plane & 1) out[x / 8] |= uint8_t(0x80 >> (x % 8));
  }
  if (safeSave) {
    if (!SafeSave(name + ".QVL", file)) return 1;
  } else {
    std::FILE* f = std::fopen((name + ".QVL").c_str(), "wb");
    if (!f || std::fwrite(file.data(), 1, file.size(), f) != file.size() || std::fclose(f) != 0) return 1;
  }

  if (!snapDir.empty()) {
    static const Rgb kDefaultColours[16] = {
        {0, 0, 0},       {0, 0, 170},     {0, 170, 0},     {0, 170, 170},   {170, 0, 0},     {170, 0, 170},
        {170, 85, 0},    {170, 170, 170}, {85, 85, 85},    {85, 85, 255},   {85, 255, 85},   {85, 255, 255},
        {255, 85, 85},   {255, 85, 255},  {255, 255, 85},  {255, 255, 255}};
    std::vector<uint8_t> screen(640 * 480, 0);
    for (int y = 0; y < height; ++y)
      std::memcpy(&screen[size_t(y) * 640], &picture[size_t(y) * size_t(width)], size_t(width));
    mkdir(snapDir.c_str(), 0777);  // an existing folder is fine
    std::string error;
    for (int shot = 1; shot <= 3; ++shot) {
      if (shot == 3) std::fill(screen.begin(), screen.end(), 0);
      Rgb colours[16];
      std::copy(kDefaultColours, kDefaultColours + 16, colours);
      int shownHeight = 480;
      char file[16];
      if (!screensDir.empty()) {
        std::snprintf(file, sizeof file, "/%04d.scr", shot);
        std::vector<uint8_t> shown;
        if (!ReadFile(screensDir + file, shown) || shown.size() < 50) return 1;
        for (int n = 0; n < 16; ++n)
          colours[n] = {shown[size_t(3 * n)], shown[size_t(3 * n + 1)], shown[size_t(3 * n + 2)]};
        shownHeight = int(Le(shown, 48, 2));
        if (shownHeight < 1 || shownHeight > 480 || shown.size() != 50 + size_t(320 * shownHeight)) return 1;
        for (size_t i = 0; i < size_t(320 * shownHeight); ++i) {
          screen[2 * i] = uint8_t(shown[50 + i] >> 4);
          screen[2 * i + 1] = uint8_t(shown[50 + i] & 15);
        }
      }
      std::snprintf(file, sizeof file, "/%04d.png", shot);
      if (!WriteIndexedPng(snapDir + file, 640, shownHeight, screen.data(), colours, 16, error)) {
        std::fprintf(stderr, "quorvel-floor: %s\n", error.c_str());
        return 1;
      }
    }
  }
  return 0;
}
