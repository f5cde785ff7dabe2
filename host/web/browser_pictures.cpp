// The picture formats whose native decoders are libraries the page does not have: in the page the
// browser decodes them, and the page gives the toolbox the decoded pixels as a 32-bit bitmap, which
// the toolbox's own bitmap reader reads. A file of these formats given to a command directly is
// refused with that said; so are a GIF's frames (the page gives the first one).
#include "toolbox/picture_formats.h"
#include "toolbox/picture_frames.h"

namespace {

bool DecodedByTheBrowser(std::string& reason) {
  reason = "in the page, pictures of this format are decoded by the browser: give it to the page's picture input";
  return false;
}

}  // namespace

bool DecodePng(PictureFile&, PictureRows&, std::string& reason) { return DecodedByTheBrowser(reason); }
bool DecodeJpeg(PictureFile&, PictureRows&, std::string& reason) { return DecodedByTheBrowser(reason); }
bool DecodeGif(PictureFile&, PictureRows&, std::string& reason) { return DecodedByTheBrowser(reason); }
bool DecodeNetpbm(PictureFile&, PictureRows&, std::string& reason) { return DecodedByTheBrowser(reason); }

bool ReadGifFrames(const std::filesystem::path&, const PlanPicture&, std::vector<PictureFrame>&, std::string& reason) {
  return DecodedByTheBrowser(reason);
}
