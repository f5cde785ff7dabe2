#include "toolbox/basic/picture_program.h"

#include "toolbox/basic/loaders.h"
#include "toolbox/basic/palette_lines.h"
#include "toolbox/basic/program.h"

namespace {

constexpr int kImageSignature = 0xFD;
constexpr int kArrayHeaderBytes = 4;  // the width and the height

std::string Number(long v) { return std::to_string(v); }

std::string Heading(const PictureRequest& r) {
  return r.dosName + ": " + Number(r.width) + " x " + Number(r.height) + " pixels, " + Number(r.length) +
         " array bytes, put at (" + Number(r.x) + ", " + Number(r.y) + ") on SCREEN " + Number(r.screen) + ".";
}

std::string Place(const PictureRequest& r) {
  return "F$ = \"" + r.dosName + "\": X = " + Number(r.x) + ": Y = " + Number(r.y);
}

// The array as PUT names it: its first element where PUT takes one, else the array.
std::string PutArray(const Dialect& d, const std::string& array) { return d.putTakesElement ? array + "(0)" : array; }

void AddEnd(BasicProgram& program, const PictureRequest& r) {
  if (r.palette)
    program.Statements({"K$ = INPUT$(1)", kDefaultPaletteStatement, "SCREEN 0: WIDTH 80", "END"});
  else
    program.Statements({"K$ = INPUT$(1)", "SCREEN 0: WIDTH 80", "END"});
}

std::string WholeProgram(const Dialect& d, const PictureRequest& r) {
  BasicProgram program(d);
  program.Remark(Heading(r));
  program.Remark("For " + std::string(d.family) + ". A key ends the program.");
  if (d.dynamicArrays && r.length > kStripBytes)
    program.Remark("The array takes more than 32,767 bytes: $DYNAMIC puts it in a segment of its own.");
  std::vector<std::string> declarations = {"DEFINT A-Z"};
  if (d.dynamicArrays) declarations.push_back("'$DYNAMIC");
  declarations.push_back("DIM A(" + Number(r.length / 2) + ")");
  program.Statements(declarations);
  program.Line(Place(r));
  std::vector<std::string> load = {"SCREEN " + Number(r.screen)};
  for (std::string& s : BloadStatements(d, "F$", "A(0)")) load.push_back(std::move(s));
  program.Statements(load);
  if (r.palette) AddPaletteLines(program, *r.palette);
  program.Line("PUT (X, Y), " + PutArray(d, "A") + ", PSET");
  AddEnd(program, r);
  return program.Text();
}

// The elements of each record go into the array in one FOR loop per record and strip, the
// fastest form the interpreters run.
std::string RecordsProgram(const Dialect& d, const PictureRequest& r) {
  const auto target = BasicProgram::Target;
  BasicProgram program(d);
  program.Remark(Heading(r));
  program.Remark("For " + std::string(d.family) +
                 (d.fill == ArrayFill::Records
                      ? ", whose BLOAD cannot fill an array: the file is read with GET"
                      : ": the array would crowd the 64 KB data segment, so the file is read with GET"));
  program.Remark("into an array of at most 32,767 bytes, a strip of rows at a time. A key ends the program.");
  program.Statements({"DEFINT A-Z", Place(r)});
  program.Statements({"SCREEN " + Number(r.screen), OpenRecords("F$")});
  if (r.palette) AddPaletteLines(program, *r.palette);
  program.Line("IF ASC(R$) <> " + Number(kImageSignature) + " THEN PRINT F$; \" is not an image file\": END");
  program.Line("W = CVI(MID$(R$, " + Number(kFirstElementAt) + ", 2)): H = CVI(MID$(R$, " +
               Number(kFirstElementAt + 2) + ", 2)): B = 4 * ((W + 7) \\ 8)");
  program.Line("S = " + Number(kStripBytes - kArrayHeaderBytes) + " \\ B: IF S > H THEN S = H");
  program.Line("DIM A(S * B \\ 2 + 1): A(0) = W: P = 0: GOSUB " + target("NextStrip"));
  program.Line("Q = " + Number(kFirstElementAt + kArrayHeaderBytes) +
               ": V = " + Number(kFirstRecordElements - kArrayHeaderBytes / 2) + ": GOSUB " + target("Elements"));
  program.Line("WHILE P < H");
  program.Line("C$ = RIGHT$(R$, 1): GET #1: A(K) = " + CarriedElement() + ": K = K + 1: IF K = M THEN GOSUB " +
               target("PutStrip"));
  program.Line("Q = " + Number(kLaterElementsAt) + ": V = " + Number(kLaterRecordElements) +
               ": IF P < H THEN GOSUB " + target("Elements"));
  program.Line("WEND");
  program.Line("CLOSE #1");
  AddEnd(program, r);
  program.Label("NextStrip", 200);
  program.Remark("the next strip: N rows from row P; M is the element after its last");
  program.Line("N = H - P: IF N > S THEN N = S");
  program.Line("A(1) = N: K = 2: M = N * B \\ 2 + 2: RETURN");
  program.Label("PutStrip", 300);
  program.Remark("a strip is complete: put it, then start the next one");
  program.Line("PUT (X, Y + P), " + PutArray(d, "A") + ", PSET: P = P + N: IF P < H THEN GOSUB " + target("NextStrip"));
  program.Line("RETURN");
  program.Label("Elements", 400);
  program.Remark("V whole elements of R$ from position Q into the strips");
  program.Label("NextElements");
  program.Line("C = M - K: IF C > V THEN C = V");
  program.Line("D = Q - K - K: FOR I = K TO K + C - 1: A(I) = CVI(MID$(R$, I + I + D, 2)): NEXT I");
  program.Line("K = K + C: V = V - C: Q = Q + C + C: IF K = M THEN GOSUB " + target("PutStrip"));
  program.Line("IF V > 0 AND P < H THEN " + target("NextElements"));
  program.Line("RETURN");
  return program.Text();
}

}  // namespace

bool PictureReadsRecords(const PictureRequest& request) {
  const Dialect& d = DialectOf(request.dialect);
  return d.fill == ArrayFill::Records || !d.LoadsWhole(request.length);
}

std::string PictureProgram(const PictureRequest& request) {
  const Dialect& d = DialectOf(request.dialect);
  return PictureReadsRecords(request) ? RecordsProgram(d, request) : WholeProgram(d, request);
}
