// The screens of BASIC that show a GET/PUT array, one row each: its number, its size in pixels and
// the shape of one pixel on the display it is made for. Every size, fit and aspect rule reads the
// row, so a screen more is a row more.
#pragma once

struct BasicScreen {
  int number;
  int width, height;
  // How tall a pixel shows against its width, as the fraction pixelTall / pixelWide: the 350
  // lines of SCREEN 9 fill the same 4:3 display as the 480 of SCREEN 12, so each is 480/350 =
  // 48/35 as tall as wide. Kept exact, so that a size computed from it does not drift.
  int pixelTall, pixelWide;

  constexpr double PixelAspect() const { return double(pixelTall) / pixelWide; }
  // Rows per column of a picture that shows with its own aspect: the inverse of PixelAspect.
  constexpr double RowsPerSquare() const { return double(pixelWide) / pixelTall; }
  constexpr bool SquarePixels() const { return pixelTall == pixelWide; }
};

inline constexpr BasicScreen kBasicScreens[] = {
    {9, 640, 350, 48, 35},
    {12, 640, 480, 1, 1},
};

// The row of this screen number, or nothing.
constexpr const BasicScreen* FindBasicScreen(int number) {
  for (const BasicScreen& s : kBasicScreens)
    if (s.number == number) return &s;
  return nullptr;
}

// The screen of this number; a number without a row gives SCREEN 12, the square-pixel screen.
constexpr const BasicScreen& BasicScreenNumbered(int number) {
  const BasicScreen* s = FindBasicScreen(number);
  return s ? *s : *FindBasicScreen(12);
}
