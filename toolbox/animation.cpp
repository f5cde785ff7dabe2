#include "toolbox/animation.h"

#include <algorithm>
#include <cctype>
#include <filesystem>

#include "toolbox/cli/files.h"
#include "toolbox/picture_frames.h"

namespace fs = std::filesystem;

namespace {

std::string SizeText(int width, int height) { return std::to_string(width) + " x " + std::to_string(height); }

}  // namespace

bool IsGifFile(const std::string& file) {
  std::string unread;
  const std::optional<std::vector<uint8_t>> start = ReadFileStart(file, 6, unread);
  if (!start || start->size() < 6) return false;
  const std::string magic(start->begin(), start->end());
  return magic == "GIF87a" || magic == "GIF89a";
}

std::vector<std::string> NumberedSeries(const std::string& first) {
  const fs::path path(first);
  const std::string stem = path.stem().string(), extension = path.extension().string();
  size_t digits = 0;
  while (digits < stem.size() && std::isdigit(static_cast<unsigned char>(stem[stem.size() - 1 - digits]))) ++digits;
  std::vector<std::string> files = {first};
  if (digits == 0 || digits > 9) return files;
  const std::string base = stem.substr(0, stem.size() - digits);
  uint64_t number = std::stoull(stem.substr(stem.size() - digits));
  for (;;) {
    std::string next = std::to_string(++number);
    if (next.size() > digits) break;
    next = base + std::string(digits - next.size(), '0') + next + extension;
    const fs::path file = path.parent_path() / next;
    std::error_code ec;
    if (!fs::is_regular_file(file, ec) || files.size() == kMostFrames) break;
    files.push_back(file.string());
  }
  return files;
}

bool ReadAnimation(const std::vector<std::string>& files, const PlanPicture& plan, uint16_t delay, Animation& animation,
                   std::string& reason) {
  animation = {};
  for (const std::string& file : files) {
    std::vector<PictureFrame> frames;
    if (IsGifFile(file)) {
      if (!ReadGifFrames(file, plan, frames, reason)) {
        reason = file + " " + reason;
        return false;
      }
    } else {
      frames.emplace_back();
      if (!ReadPicture(file, plan, frames.back().picture, reason)) {
        reason = file + " " + reason;
        return false;
      }
    }
    for (PictureFrame& frame : frames) {
      if (animation.frames.size() == kMostFrames) {
        reason = file + ": more than " + std::to_string(kMostFrames) + " frames";
        return false;
      }
      const LinearPicture& firstFrame = animation.frames.empty() ? frame.picture : animation.frames.front();
      if (frame.picture.width != firstFrame.width || frame.picture.height != firstFrame.height) {
        reason = file + " makes a frame of " + SizeText(frame.picture.width, frame.picture.height) +
                 " pixels, the first frame is " + SizeText(firstFrame.width, firstFrame.height) +
                 ": give every frame one size (--size WxH)";
        return false;
      }
      animation.delays.push_back(delay ? delay : frame.delay > 1 ? uint16_t(std::min(frame.delay, 65535))
                                                                 : kDefaultFrameDelay);
      animation.frames.push_back(std::move(frame.picture));
    }
    animation.files.push_back(file);
  }
  if (animation.frames.empty()) {
    reason = "no picture given";
    return false;
  }
  return true;
}

LinearPicture FramesSideBySide(std::span<const LinearPicture> frames) {
  LinearPicture all;
  const int width = frames.front().width;
  all.width = width * int(frames.size());
  all.height = frames.front().height;
  all.rgba.resize(size_t(all.width) * size_t(all.height) * 4);
  for (size_t k = 0; k < frames.size(); ++k)
    for (int y = 0; y < all.height; ++y)
      std::copy_n(frames[k].At(0, y), size_t(width) * 4,
                  &all.rgba[(size_t(y) * size_t(all.width) + k * size_t(width)) * 4]);
  return all;
}
