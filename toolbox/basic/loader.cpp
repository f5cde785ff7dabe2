#include "toolbox/basic/loader.h"

#include <vector>

namespace {

std::string Number(long v) { return std::to_string(v); }

std::string Heading(const LoaderRequest& r) {
  return r.dosName + ": " + Number(r.width) + " x " + Number(r.height) + " pixels, " + Number(r.length) +
         " array bytes, put at (" + Number(r.x) + ", " + Number(r.y) + ") on SCREEN " + Number(r.screen) + ".";
}

std::string Place(const LoaderRequest& r) {
  return "F$ = \"" + r.dosName + "\": X = " + Number(r.x) + ": Y = " + Number(r.y);
}

std::string Join(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  return text;
}

std::string Numbered(const std::vector<std::pair<int, std::string>>& lines) {
  std::vector<std::string> text;
  for (const auto& [number, line] : lines) text.push_back(Number(number) + " " + line);
  return Join(text);
}

std::string QBasicLoader(const LoaderRequest& r) {
  std::vector<std::string> lines = {
      "' " + Heading(r),
      "' For QBasic, QuickBASIC and QB64. A key ends the program.",
  };
  if (r.length > kLoaderStripBytes)
    lines.push_back("' The array takes more than 32,767 bytes: $DYNAMIC puts it in a segment of its own.");
  lines.insert(lines.end(), {
                                "DEFINT A-Z",
                                "'$DYNAMIC",
                                "DIM A(" + Number(r.length / 2) + ")",
                                Place(r),
                                "SCREEN " + Number(r.screen),
                                "DEF SEG = VARSEG(A(0))",
                                "BLOAD F$, VARPTR(A(0))",
                                "DEF SEG",
                                "PUT (X, Y), A(0), PSET",
                                "K$ = INPUT$(1)",
                                "SCREEN 0: WIDTH 80",
                                "END",
                            });
  return Join(lines);
}

std::string GwBasicLoader(const LoaderRequest& r) {
  return Numbered({
      {10, "REM " + Heading(r)},
      {20, "REM For GW-BASIC and BASICA. A key ends the program."},
      {30, "DEFINT A-Z: DIM A(" + Number(r.length / 2) + ")"},
      {40, Place(r)},
      {50, "SCREEN 9: BLOAD F$, VARPTR(A(0))"},
      {60, "PUT (X, Y), A, PSET"},
      {70, "K$ = INPUT$(1): SCREEN 0: WIDTH 80: END"},
  });
}

// The file read in 128-byte records. Array element e (0 = width, 1 = height) is at file
// positions 8 + 2e and 9 + 2e: the first record holds elements 2 to 59 whole at 12 to 127 and
// the low byte of element 60 at 128; every later record begins with the high byte left over
// from the record before, then holds 63 whole elements at 2 to 127 and the next low byte at 128.
// The whole elements go into the array in one FOR loop per record and strip, the fastest form
// the interpreter runs.
std::string ReadingLoader(const LoaderRequest& r) {
  const std::string who = r.dialect == BasicDialect::PcBasic
                              ? "REM For PC-BASIC, whose BLOAD cannot fill an array: the file is read with GET"
                              : "REM For GW-BASIC and BASICA: the array would crowd the 64 KB data segment, so the file is read with GET";
  return Numbered({
      {10, "REM " + Heading(r)},
      {20, who},
      {30, "REM into an array of at most 32,767 bytes, a strip of rows at a time. A key ends the program."},
      {40, "DEFINT A-Z: " + Place(r)},
      {50, "SCREEN 9: OPEN \"R\", #1, F$, 128: FIELD #1, 128 AS R$: GET #1"},
      {60, "IF ASC(R$) <> 253 THEN PRINT F$; \" is not an image file\": END"},
      {70, "W = CVI(MID$(R$, 8, 2)): H = CVI(MID$(R$, 10, 2)): B = 4 * ((W + 7) \\ 8)"},
      {80, "S = 32763 \\ B: IF S > H THEN S = H"},
      {90, "DIM A(S * B \\ 2 + 1): A(0) = W: P = 0: GOSUB 200"},
      {100, "Q = 12: V = 58: GOSUB 400"},
      {110, "WHILE P < H"},
      {120, "C$ = RIGHT$(R$, 1): GET #1: A(K) = CVI(C$ + LEFT$(R$, 1)): K = K + 1: IF K = M THEN GOSUB 300"},
      {130, "Q = 2: V = 63: IF P < H THEN GOSUB 400"},
      {140, "WEND"},
      {150, "CLOSE #1"},
      {160, "K$ = INPUT$(1): SCREEN 0: WIDTH 80: END"},
      {200, "REM the next strip: N rows from row P; M is the element after its last"},
      {210, "N = H - P: IF N > S THEN N = S"},
      {220, "A(1) = N: K = 2: M = N * B \\ 2 + 2: RETURN"},
      {300, "REM a strip is complete: put it, then start the next one"},
      {310, "PUT (X, Y + P), A, PSET: P = P + N: IF P < H THEN GOSUB 200"},
      {320, "RETURN"},
      {400, "REM V whole elements of R$ from position Q into the strips"},
      {410, "C = M - K: IF C > V THEN C = V"},
      {420, "D = Q - K - K: FOR I = K TO K + C - 1: A(I) = CVI(MID$(R$, I + I + D, 2)): NEXT I"},
      {430, "K = K + C: V = V - C: Q = Q + C + C: IF K = M THEN GOSUB 300"},
      {440, "IF V > 0 AND P < H THEN 410"},
      {450, "RETURN"},
  });
}

}  // namespace

bool LoaderReadsTheFile(const LoaderRequest& request) {
  return request.dialect == BasicDialect::PcBasic ||
         (request.dialect == BasicDialect::GwBasic && request.length > kLoaderStripBytes);
}

std::string BasicLoader(const LoaderRequest& request) {
  if (LoaderReadsTheFile(request)) return ReadingLoader(request);
  if (request.dialect == BasicDialect::GwBasic) return GwBasicLoader(request);
  return QBasicLoader(request);
}
