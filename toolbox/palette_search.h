// A palette of the picture's own: the 16 colours, of those the target screen can show, that
// show the picture best when it is dithered onto them as qvl prep dithers. SCREEN 9 takes any 16
// of the EGA's 64 colours, SCREEN 12 any 16 of the DAC's 6-bit levels.
#pragma once

#include <string>

#include "formats/get_put_array.h"
#include "formats/screen_palette.h"
#include "toolbox/picture.h"
#include "toolbox/prep.h"

struct OwnPaletteOptions {
  // Colour 0 is the screen's background and its border: it stays black unless this is set.
  bool freeBackground = false;
};

// The palette for options.screen. Colours the options leave out of the dithering (--colours, the
// transparent colour) and colour 0 unless freed keep their default; the others are searched:
// k-means in OKLab over the picture's pixels from a few seeds, snapped to the screen's levels,
// the best of these (or the default) as the picture dithered onto it looks, then moved level by
// level while the picture dithered onto them looks closer to the source.
ScreenPalette SearchOwnPalette(const LinearPicture& picture, const PrepOptions& options,
                               const OwnPaletteOptions& own = {});

// How far a picture shown in display colours looks from the source, as an eye at a normal
// distance sees it: both blurred by a Gaussian of sigma `sigma` pixels in linear light (the
// source over black where it is not opaque), then the mean OKLab distance, times 100.
double ViewingError(const LinearPicture& source, const IndexedImage& shown,
                    const std::array<Rgb, 16>& colours, double sigma = 1.0);

// What --palette says: the screen's default colours, a palette of the picture's own, or the
// palette of a file (to give several pictures one palette).
struct PaletteChoice {
  enum Kind { Default, Own, File } kind = Default;
  ScreenPalette file;  // for File
  OwnPaletteOptions own;
};

// The palette a picture (already at its size) is dithered onto. False, with the reason, when a
// file's palette cannot be shown on the options' screen.
bool ChoosePalette(const LinearPicture& picture, const PrepOptions& options, const PaletteChoice& choice,
                   ScreenPalette& palette, std::string& reason);
