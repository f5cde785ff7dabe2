// One pixel through write mode 2 and the bit mask: one read and one write of one display byte.
#pragma once

#include <cstdint>

void PlotPixel(int16_t x, int16_t y, int16_t colour);
