// The BASIC dialects the toolbox writes programs for, one row each with what the programs depend
// on. A program asks the row (has line numbers? how is an array filled? which screens?), never
// which dialect it is, so a new dialect is a new row.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "formats/basic_screens.h"

// The screen of that number among kBasicScreens, or nothing.
const BasicScreen* ScreenNumbered(int number);

enum class BasicDialect { QBasic, GwBasic, PcBasic };

// How a program gets an image file into an integer array.
enum class ArrayFill {
  VarsegBload,       // DEF SEG = VARSEG(a(0)): BLOAD f, VARPTR(a(0)): DEF SEG (the array may sit anywhere)
  DataSegmentBload,  // DEF SEG: BLOAD f, VARPTR(a(0)) (every array sits in BASIC's one data segment)
  Records,           // BLOAD cannot write into an array: OPEN "R", FIELD, GET and CVI read the file
};

struct Dialect {
  BasicDialect id;
  std::string_view option;  // --dialect's word
  std::string_view title;   // in messages
  std::string_view family;  // the interpreters a program says it is for
  bool lineNumbers;         // every line starts with a number; else labels name the lines jumped to
  std::string_view remark;  // how the dialect's own programs start a remark line
  bool dynamicArrays;       // '$DYNAMIC puts an array in a segment of its own, outside the data segment
  ArrayFill fill;
  // The largest picture loaded into one array; a larger one is read in strips of rows (a strip at
  // most kStripBytes), which only reading records allows.
  uint32_t largestWholePicture;
  uint64_t arrayMemory;              // bytes all of a program's arrays may take together; 0: not known to bind
  std::string_view arrayMemoryNote;  // what a refusal says of arrayMemory
  bool putTakesElement;              // PUT (x, y), a(k): an array holds several pictures
  uint32_t screens;                  // bit n: has SCREEN n
  int defaultScreen;
  // The type suffix of the array PALETTE USING takes: "&" (LONG) where it takes SCREEN 12's
  // colours (above 32,767), "%" where integers hold every colour of the dialect's screens.
  std::string_view paletteArray;
  // On SCREEN 9, pictures come as plane files BLOADed into the hidden page and taken from there
  // with GET (page_files.h): where BLOAD cannot fill an array, display memory still takes it.
  bool loadsThroughPage;
  // A remark every program of the dialect carries (empty: none): what to use where it would not run.
  std::string_view note;

  bool HasScreen(int number) const { return number >= 0 && number < 32 && (screens >> number & 1u) != 0; }
  bool LoadsWhole(uint32_t arrayBytes) const { return arrayBytes <= largestWholePicture; }
};

// The largest array a strip of rows takes, in bytes: every dialect holds an integer array this large
// (QBasic and QB64 hold up to 32,767 elements, PC-BASIC about 60,000 bytes of arrays in all), so a
// strip loads in every one of them.
inline constexpr uint32_t kStripBytes = 32767;

std::span<const Dialect> Dialects();
const Dialect& DialectOf(BasicDialect id);
// The row of --dialect's word, or nothing.
const Dialect* DialectNamed(std::string_view option);

// The titles of the dialects whose row passes `test`, for messages: "GW-BASIC and PC-BASIC".
std::string TitlesWhere(bool (*test)(const Dialect&));

// The words --dialect takes, for messages: "qbasic, gwbasic or pcbasic".
std::string DialectOptions();

// "GW-BASIC and PC-BASIC have no SCREEN 12 (640x480): use SCREEN 9 or the qbasic dialect": the
// refusal of a screen the dialect lacks, naming every dialect without it and those with it.
std::string NoSuchScreen(const BasicScreen& screen);
