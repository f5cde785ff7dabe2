#include "toolbox/resample.h"

#include <algorithm>
#include <cmath>

namespace {

float Mitchell(float x) {
  x = std::fabs(x);
  if (x < 1) return (16 + x * x * (21 * x - 36)) / 18;
  if (x < 2) return (32 + x * (-60 + x * (36 - 7 * x))) / 18;
  return 0;
}

float CatmullRom(float x) {
  x = std::fabs(x);
  if (x < 1) return 1 - x * x * (2.5f - 1.5f * x);
  if (x < 2) return 2 - x * (4 + x * (0.5f * x - 2.5f));
  return 0;
}

uint16_t Sample(float v) { return uint16_t(std::lround(std::clamp(v, 0.0f, 1.0f) * 65535.0f)); }

}  // namespace

std::vector<RowResampler::Taps> RowResampler::TapsFor(int in, int out, int keep) {
  std::vector<Taps> taps(static_cast<size_t>(keep));
  const double scale = double(out) / in;
  const bool shrink = scale < 1;
  // Shrinking, the filter is stretched over 1/scale input pixels per output pixel.
  const double stretch = shrink ? scale : 1.0, radius = 2.0 / stretch;
  for (int o = 0; o < keep; ++o) {
    const double centre = (o + 0.5) / scale - 0.5;
    const int low = int(std::floor(centre - radius)), high = int(std::ceil(centre + radius));
    const int first = std::clamp(low, 0, in - 1), last = std::clamp(high, 0, in - 1);
    std::vector<float> w(size_t(last - first + 1), 0.0f);
    double sum = 0;
    for (int i = low; i <= high; ++i) {
      const float x = float((i - centre) * stretch);
      const float v = shrink ? Mitchell(x) : CatmullRom(x);
      w[size_t(std::clamp(i, 0, in - 1) - first)] += v;
      sum += v;
    }
    for (float& v : w) v = float(v / sum);
    // Taps of weight 0 at either end cost time and widen the rows kept.
    size_t a = 0, b = w.size();
    while (b - a > 1 && w[a] == 0) ++a;
    while (b - a > 1 && w[b - 1] == 0) --b;
    taps[size_t(o)] = {first + int(a), std::vector<float>(w.begin() + ptrdiff_t(a), w.begin() + ptrdiff_t(b))};
  }
  return taps;
}

RowResampler::RowResampler(int inWidth, int inHeight, int outWidth, int outHeight, int keepWidth, int keepHeight,
                           LinearPicture& out)
    : inWidth_(inWidth), keepWidth_(keepWidth), keepHeight_(keepHeight), out_(out) {
  across_ = TapsFor(inWidth, outWidth, keepWidth);
  down_ = TapsFor(inHeight, outHeight, keepHeight);
  for (const Taps& t : down_) ringRows_ = std::max(ringRows_, int(t.weights.size()));
  premultiplied_.resize(size_t(inWidth) * 4);
  ring_.assign(size_t(ringRows_) * size_t(keepWidth) * 4, 0.0f);
  out_.width = keepWidth;
  out_.height = keepHeight;
  out_.rgba.assign(size_t(keepWidth) * size_t(keepHeight) * 4, 0);
}

bool RowResampler::Push(const uint16_t* row) {
  if (Done()) return false;
  const int y = pushed_++;
  // Rows above the next output row's first tap are needed by no output row to come.
  if (y < down_[size_t(made_)].first) return true;
  constexpr float kUnit = 1.0f / 65535.0f;
  for (int x = 0; x < inWidth_; ++x) {
    const uint16_t* p = &row[size_t(x) * 4];
    float* q = &premultiplied_[size_t(x) * 4];
    const float alpha = p[3] * kUnit;
    q[0] = p[0] * kUnit * alpha, q[1] = p[1] * kUnit * alpha, q[2] = p[2] * kUnit * alpha, q[3] = alpha;
  }
  float* filtered = &ring_[size_t(y % ringRows_) * size_t(keepWidth_) * 4];
  for (int o = 0; o < keepWidth_; ++o) {
    const Taps& t = across_[size_t(o)];
    float sum[4] = {0, 0, 0, 0};
    const float* p = &premultiplied_[size_t(t.first) * 4];
    for (size_t k = 0; k < t.weights.size(); ++k, p += 4)
      for (int c = 0; c < 4; ++c) sum[c] += p[c] * t.weights[k];
    std::copy_n(sum, 4, filtered + size_t(o) * 4);
  }
  while (!Done()) {
    const Taps& t = down_[size_t(made_)];
    if (t.first + int(t.weights.size()) - 1 > y) break;
    uint16_t* d = &out_.rgba[size_t(made_) * size_t(keepWidth_) * 4];
    for (int o = 0; o < keepWidth_; ++o) {
      float sum[4] = {0, 0, 0, 0};
      for (size_t k = 0; k < t.weights.size(); ++k) {
        const float* p = &ring_[(size_t((t.first + int(k)) % ringRows_) * size_t(keepWidth_) + size_t(o)) * 4];
        for (int c = 0; c < 4; ++c) sum[c] += p[c] * t.weights[k];
      }
      // Straight alpha again; where nothing covers the pixel its colour does not matter.
      const float alpha = std::clamp(sum[3], 0.0f, 1.0f);
      const float undo = alpha > 0 ? 1.0f / alpha : 0.0f;
      uint16_t* q = &d[size_t(o) * 4];
      q[0] = Sample(sum[0] * undo), q[1] = Sample(sum[1] * undo), q[2] = Sample(sum[2] * undo), q[3] = Sample(alpha);
    }
    ++made_;
  }
  return !Done();
}
