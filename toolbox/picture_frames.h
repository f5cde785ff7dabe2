// The frames of an animated picture (a GIF of several images), each as a viewer shows it at its
// turn: the image drawn over what the frames before it left on the logical screen.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "toolbox/picture.h"

struct PictureFrame {
  LinearPicture picture;
  int delay = 0;  // hundredths of a second, as the file gives it (0: none given)
};

// More frames than any sheet holds (a tile takes at least 6 bytes of a file's 65,535).
constexpr size_t kMostFrames = 10922;
// The most pixels of all frames made, together: a sheet of 65,535 bytes holds about 131,000.
constexpr uint64_t kMostFramePixels = uint64_t(1) << 22;

// Every frame of a GIF, each made as `plan` says (the plan sees the logical screen's size). A
// picture of one image gives one frame. False, with a one-line reason, when the file is no GIF, is
// damaged, or holds more frames or pixels than the limits read.
bool ReadGifFrames(const std::filesystem::path& file, const PlanPicture& plan, std::vector<PictureFrame>& frames,
                   std::string& reason);
