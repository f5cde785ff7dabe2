// How a program gets an image file into an integer array: the dialect's one BLOAD form, or the
// reading of the file in records where BLOAD cannot write into an array.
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
#include "toolbox/basic/program.h"

inline constexpr int kRecordBytes = 128;
inline constexpr int kFirstElementAt = 8;         // the position of element 0 in the first record
inline constexpr int kFirstRecordElements = 60;   // whole elements of the first record
inline constexpr int kLaterElementsAt = 2;        // the first whole element of a later record
inline constexpr int kLaterRecordElements = 63;   // whole elements of a later record

// The statements that BLOAD `file` (a string expression) into `first` (an array's element 0,
// e.g. "A%(0)") with the dialect's BLOAD form. Nothing for a dialect whose BLOAD cannot fill an
// array.
std::vector<std::string> BloadStatements(const Dialect& dialect, const std::string& file, const std::string& first);

// The statements that open `file` for reading in records, with R$ the record and the first one read.
std::string OpenRecords(const std::string& file);
// The element that begins at the end of the record before and ends in the first byte of R$,
// whose low byte C$ holds: CVI(C$ + LEFT$(R$, 1)).
std::string CarriedElement();

// The lines that read `count` elements (a number or an integer expression; "N%" when the
// program has set N% already) of `file` into array%() with the records, array%() DIMmed before.
void ReadRecordsIntoArray(BasicProgram& program, const std::string& array, const std::string& file,
                          const std::string& count);

// The lines that fill array%() with `file` (a file name, quoted here) the dialect's way.
void LoadArray(BasicProgram& program, const std::string& array, const std::string& file, uint64_t elements);
