// The 16-colour screens of BASIC that show a GET/PUT array: SCREEN 9 (640x350) and SCREEN 12
// (640x480), both on a display of 4:3.
#pragma once

struct BasicScreen {
  int number;
  int width, height;
  // How tall a pixel shows, in units of its width: the lines fill the height of a 4:3 display.
  constexpr double PixelAspect() const { return width * 3 / 4.0 / height; }
  // Rows per column of a picture that shows with its own aspect: the inverse of PixelAspect.
  constexpr double RowsPerSquare() const { return height / (width * 3 / 4.0); }
};

inline constexpr BasicScreen kBasicScreens[] = {{9, 640, 350}, {12, 640, 480}};

// The screen of this number (9 or 12; any other number gives SCREEN 12).
constexpr const BasicScreen& BasicScreenNumbered(int number) {
  return number == kBasicScreens[0].number ? kBasicScreens[0] : kBasicScreens[1];
}
