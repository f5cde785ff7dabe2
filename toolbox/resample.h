// Resampling in linear light, a row at a time: each input row is filtered across as it comes and
// kept only while an output row still needs it, so the memory is a few dozen rows of the output.
// Mitchell-Netravali (B = C = 1/3) where a side shrinks, Catmull-Rom where it grows; colour is
// weighted by alpha; the edges are extended.
#pragma once

#include <cstdint>
#include <vector>

#include "toolbox/picture.h"

class RowResampler {
 public:
  // From inWidth x inHeight to outWidth x outHeight, of which the top-left keepWidth x keepHeight
  // is made (into `out`, which is sized here).
  RowResampler(int inWidth, int inHeight, int outWidth, int outHeight, int keepWidth, int keepHeight,
               LinearPicture& out);
  // The next input row, inWidth pixels of linear RGBA. False once every kept row is made.
  bool Push(const uint16_t* row);
  bool Done() const { return made_ == keepHeight_; }

 private:
  // The input pixels [first, first + weights.size()) and their weights, for one output pixel.
  struct Taps {
    int first;
    std::vector<float> weights;
  };
  static std::vector<Taps> TapsFor(int in, int out, int keep);

  int inWidth_, keepWidth_, keepHeight_;
  std::vector<Taps> across_, down_;
  std::vector<float> premultiplied_;  // one input row, colour times alpha
  std::vector<float> ring_;           // input rows filtered across, keepWidth x 4 each
  int ringRows_ = 0;
  int pushed_ = 0, made_ = 0;
  LinearPicture& out_;
};
