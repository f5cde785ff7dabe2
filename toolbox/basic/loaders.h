// How a program gets an image file into an integer array: the dialect's one BLOAD form, the
// plane files BLOADed into the hidden page and taken from there with GET (page_files.h), or the
// reading of the file in records where neither can.
//
// Every loader names the file it is about to open in a string variable (F$ unless told) and
// traps error 53: a missing file is reported as "NAME.QVL not found" and the error is handed on
// to the interpreter, which reports it its own way. Nothing a loader does creates a file.
//
// A record reader opens the file with OPEN "R" in records of kRecordBytes (the longest the
// interpreters take by default), FIELD makes R$ the record and CVI turns two bytes into an
// element. Array element e sits at file bytes 7 + 2e and 8 + 2e (1-based: the 7-byte header
// first), so the first record holds elements 0 to 59 whole from position 8 and the low byte of
// element 60 at its end; every later record begins with the high byte of the element begun in
// the record before, then holds 63 whole elements from position 2 and the next low byte.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "toolbox/basic/dialects.h"
#include "toolbox/basic/page_files.h"
#include "toolbox/basic/program.h"

inline constexpr int kRecordBytes = 128;
inline constexpr int kFirstElementAt = 8;         // the position of element 0 in the first record
inline constexpr int kFirstRecordElements = 60;   // whole elements of the first record
inline constexpr int kLaterElementsAt = 2;        // the first whole element of a later record
inline constexpr int kLaterRecordElements = 63;   // whole elements of a later record

inline constexpr const char* kFileVariable = "F$";
inline constexpr const char* kNotFoundLabel = "NotFound";

// The line that sends errors to the missing-file handler: early in the program, before any file
// is opened.
void TrapMissingFiles(BasicProgram& program, const std::string& label = kNotFoundLabel);
// The handler, after the program's END: for error 53 it returns to the text screen and prints
// the file `fileVariable` names with " not found"; every error then goes on to the interpreter
// (ON ERROR GOTO 0 in a handler stops the program with the error's own message).
void AddMissingFileHandler(BasicProgram& program, const std::string& label = kNotFoundLabel,
                           const std::string& fileVariable = kFileVariable);
// The statement that raises error 53 for a missing `file` (a string expression) before OPEN "R",
// which would create it: the file opened for input and closed again.
std::string RequireFile(const std::string& file);

// The statements that make `page` (0 or 1) of `screen` (7, 8 or 9) the one drawn on and read by
// GET, page 0 shown: "SCREEN 9, , 1, 0". The screen is not cleared, as the mode stays the same,
// but the palette goes back to the default: a program sets its own after the last of these.
std::string ActivePage(int page, int screen = kPageScreen);

// The lines that BLOAD an image file's four plane files (PagePlaneFileName of `dosName`) into
// display memory at `segment`, `offset`: kHiddenPageSegment and 0 for the hidden page's top
// line, kVisiblePageSegment and 80 x y for line y of the page shown. The map mask selects one
// plane for each file and all four again at the end.
void LoadPlaneFiles(BasicProgram& program, const std::string& dosName, uint16_t segment, uint32_t offset,
                    const std::string& fileVariable = kFileVariable);
// The GET of picture k of `layout` into `array` (a whole array's name, e.g. "T5%"); the hidden
// page must be the active one.
std::string GetFromPage(const PageLayout& layout, size_t k, const std::string& array);
// The whole load of an image file through the hidden page of the layout's screen (the one the
// program is on): its plane files BLOADed there, picture k of `layout` taken into arrays[k]
// (each DIMmed before, as large as one picture), then page 0 drawn on again. Nothing else of the
// page is kept, so a program loads its files one by one.
void LoadThroughPage(BasicProgram& program, const std::string& dosName, const PageLayout& layout,
                     const std::vector<std::string>& arrays, const std::string& fileVariable = kFileVariable);

// The array of picture k of a sheet loaded into arrays of their own: prefix, k and "%" ("T5%").
std::string PictureArray(const std::string& prefix, uint32_t k);
// The tiles of a sheet program: `count` tiles of width x height, `elements` elements each, held
// in A%() (their masks in B%()), drawn `across` a row from (left, top), `gap` pixels apart.
struct SheetTiles {
  uint32_t count = 0, elements = 0, width = 0, height = 0;
  bool masks = false;
  uint32_t left = 0, top = 0, across = 1, gap = 0;
};
// Each tile (and its mask) copied out of A%() (B%()) into an array of its own, T0%... (U0%...),
// then the sheet's arrays erased.
void CopyTilesOut(BasicProgram& program, const SheetTiles& tiles);
// How the tiles are held when they are drawn: each in an array of its own (T0%...); copied out
// of the sheet into T%() just before its PUT; or PUT from their element of the sheet's array.
enum class HeldTiles { OwnArrays, CopiedEachTime, ByElement };
// The DIM items of the arrays the tiles are held in besides the sheet's: T0%... (U0%...) each
// in an array of its own, or T%() (U%()) to copy each into before its PUT.
void AddTileArrays(std::vector<std::string>& dims, const SheetTiles& tiles, HeldTiles held);
// The drawing of tiles first to last, the first at (left, top): one PUT a tile, two through a mask.
void DrawTiles(BasicProgram& program, const SheetTiles& tiles, HeldTiles held, uint32_t first, uint32_t last);

// Statements (or the items of one statement, `head` before each line's first: "DIM ") joined
// into lines of at most kPackedLineLength characters, for the statements of many pictures.
inline constexpr size_t kPackedLineLength = 200;
void PackedLines(BasicProgram& program, const std::vector<std::string>& statements);
void PackedItems(BasicProgram& program, const std::string& head, const std::vector<std::string>& items);

// The statements that BLOAD `file` (a string expression) into `first` (an array's element 0,
// e.g. "A%(0)") with the dialect's BLOAD form. Nothing for a dialect whose BLOAD cannot fill an
// array.
std::vector<std::string> BloadStatements(const Dialect& dialect, const std::string& file, const std::string& first);

// The statements that open `file` for reading in records, with R$ the record and the first one
// read; a missing file raises error 53 first (RequireFile).
std::string OpenRecords(const std::string& file);
// The element that begins at the end of the record before and ends in the first byte of R$,
// whose low byte C$ holds: CVI(C$ + LEFT$(R$, 1)).
std::string CarriedElement();

// The lines that read `count` elements (a number or an integer expression; "N%" when the
// program has set N% already) of `file` into array%() with the records, array%() DIMmed before.
void ReadRecordsIntoArray(BasicProgram& program, const std::string& array, const std::string& file,
                          const std::string& count);

// The lines that fill array%() with `file` (a file name, quoted here) by BLOAD or by records, the
// file's name in `fileVariable` first.
void LoadArray(BasicProgram& program, const std::string& array, const std::string& file, uint64_t elements,
               const std::string& fileVariable = kFileVariable);
