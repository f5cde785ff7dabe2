// The picture formats whose native decoders are libraries the page does not have: in the page the
// browser decodes them, and the page gives the toolbox the decoded pixels as a 32-bit bitmap, which
// the toolbox's own bitmap reader reads. A file of these formats given to a command directly is
// refused with that said. A GIF's frames are the browser's too: the page leaves them beside the GIF.
#include <algorithm>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "toolbox/cli/files.h"
#include "toolbox/picture_formats.h"
#include "toolbox/picture_frames.h"

namespace {

bool DecodedByTheBrowser(std::string& reason) {
  reason = "in the page, pictures of this format are decoded by the browser: give it to the page's picture input";
  return false;
}

// A frame's delay file: a number a line, at most kMostFrames + 1 of them (one too many says so).
constexpr uint64_t kLongestDelays = (kMostFrames + 1) * 6;

}  // namespace

bool DecodePng(PictureFile&, PictureRows&, std::string& reason) { return DecodedByTheBrowser(reason); }
bool DecodeJpeg(PictureFile&, PictureRows&, std::string& reason) { return DecodedByTheBrowser(reason); }
bool DecodeGif(PictureFile&, PictureRows&, std::string& reason) { return DecodedByTheBrowser(reason); }
bool DecodeNetpbm(PictureFile&, PictureRows&, std::string& reason) { return DecodedByTheBrowser(reason); }

// The frames as the browser composed them, each as a viewer shows it at its turn, in the folder
// FILE.frames/ beside the GIF: 32-bit bitmaps 1.BMP, 2.BMP, ... and DELAYS, each frame's delay
// in hundredths of a second, one a line. Each is made as `plan` says, within the native reader's
// limits of frames.
bool ReadGifFrames(const std::filesystem::path& file, const PlanPicture& plan, std::vector<PictureFrame>& frames,
                   std::string& reason) {
  frames.clear();
  const std::filesystem::path folder = file.string() + ".frames";
  std::string unread;
  const std::optional<std::vector<uint8_t>> delays = ReadWholeFile(folder / "DELAYS", unread, kLongestDelays);
  if (!delays) return DecodedByTheBrowser(reason);
  std::string why;
  uint64_t madePixels = 0;
  int delay = -1;  // the digits of the line so far (-1: none yet)
  for (const uint8_t c : *delays) {
    if (c >= '0' && c <= '9') {
      delay = std::min(std::max(delay, 0) * 10 + (c - '0'), 65535);
      continue;
    }
    if (c != '\n' || delay < 0) {
      why = "the page left its frames' delays damaged";
      break;
    }
    if (frames.size() == kMostFrames) {
      why = "it holds more than " + std::to_string(kMostFrames) + " frames";
      break;
    }
    PictureFrame frame;
    frame.delay = std::exchange(delay, -1);
    const std::string number = std::to_string(frames.size() + 1);
    if (!ReadPicture(folder / (number + ".BMP"), plan, frame.picture, why)) {
      why = "frame " + number + ": " + why;
      break;
    }
    madePixels += uint64_t(frame.picture.width) * uint64_t(frame.picture.height);
    if (madePixels > kMostFramePixels) {
      why = "its frames make more than " + std::to_string(kMostFramePixels) + " pixels";
      break;
    }
    frames.push_back(std::move(frame));
  }
  if (why.empty() && delay >= 0) why = "the page left its frames' delays damaged";
  if (why.empty() && frames.empty()) why = "it holds no image";
  if (why.empty()) return true;
  frames.clear();
  reason = "is a GIF that cannot be read: " + why;
  return false;
}
