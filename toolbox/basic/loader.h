// BASIC programs that show an image file and wait for a key, in three dialects:
// - QBasic (also QuickBASIC and QB64): DEF SEG = VARSEG and BLOAD into an integer array, the
//   array dynamic ('$DYNAMIC) so that it may take up to 64 KB outside the data segment;
// - GW-BASIC (and BASICA): BLOAD into the array at VARPTR; for an array above 32,767 bytes it
//   reads the file itself as PC-BASIC does, since its arrays share one 64 KB data segment with
//   the program and every variable;
// - PC-BASIC: its BLOAD cannot fill an array, so the program reads the file in 128-byte records
//   with OPEN "R", FIELD and GET, CVI making the elements, into an array of at most 32,767
//   bytes that holds a strip of rows, and PUTs the strips one under the other.
#pragma once

#include <cstdint>
#include <string>

enum class BasicDialect { QBasic, GwBasic, PcBasic };

struct LoaderRequest {
  BasicDialect dialect = BasicDialect::QBasic;
  std::string dosName;  // the file's name as the program opens it
  uint32_t width = 0, height = 0;
  uint32_t length = 0;  // the header's Length
  int screen = 12;      // 9 or 12
  int x = 0, y = 0;     // where the picture's top-left pixel goes
};

// The largest array a strip of the reading loader takes, in bytes.
constexpr uint32_t kLoaderStripBytes = 32767;

// Whether the program reads the file with OPEN and GET (true) or BLOADs it (false).
bool LoaderReadsTheFile(const LoaderRequest& request);

// The whole program, lines ended by CR LF as DOS editors and interpreters expect.
std::string BasicLoader(const LoaderRequest& request);
