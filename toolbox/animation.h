// The frames of an animation from the pictures a command is given: every frame of an animated
// GIF with its delay, a numbered series (WALK01.PNG, WALK02.PNG, ... as long as they exist), or a
// list of pictures in their order, each made as a plan says and all of one size.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "toolbox/picture.h"

struct Animation {
  std::vector<LinearPicture> frames;
  std::vector<uint16_t> delays;  // hundredths of a second, one a frame
  std::vector<std::string> files;  // the pictures read, in order
};

// What a frame shows for when neither its file nor the command says: a tenth of a second. GIF
// frames that say 0 or 1 hundredth get it too, as the browsers show them.
inline constexpr uint16_t kDefaultFrameDelay = 10;

// Whether the file begins as a GIF does: its frames are an animation's.
bool IsGifFile(const std::string& file);

// The files of the series `first` begins: the digits that end its name (before the extension)
// counted up, of the same width, as long as such a file exists. Just `first` when its name ends
// in no digit.
std::vector<std::string> NumberedSeries(const std::string& first);

// The frames of `files`: one GIF gives all its frames, any other file one frame. `delay` (0:
// none given) replaces every frame's own. False, with a one-line reason that names the file, when
// one cannot be read, the plan refuses it, or the frames differ in size.
bool ReadAnimation(const std::vector<std::string>& files, const PlanPicture& plan, uint16_t delay, Animation& animation,
                   std::string& reason);

// The frames side by side, left to right: the picture a sheet of them is cut from, one frame a
// tile. All of one size, at least one.
LinearPicture FramesSideBySide(std::span<const LinearPicture> frames);
