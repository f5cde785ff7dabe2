// Lines and boxes through set/reset: six tracing routines chosen by the line's direction,
// one read and one write per display byte a line touches on a scan line.
#pragma once

#include <cstdint>

// Colour word: low byte the colour, high byte the raster operation (data rotate register).
void DrawLine(int16_t x1, int16_t y1, int16_t x2, int16_t y2, uint16_t colour);
void FillBox(int16_t x1, int16_t y1, int16_t x2, int16_t y2, uint16_t colour);
void DrawBox(int16_t x1, int16_t y1, int16_t x2, int16_t y2, uint16_t colour);
