#include "toolbox/basic/picture_program.h"

#include <initializer_list>

#include "formats/get_put_array.h"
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

// The heading, the remarks after it, the dialect's note, and the trap of a missing file.
void AddOpening(BasicProgram& program, const PictureRequest& r, std::initializer_list<std::string> remarks) {
  program.Remark(Heading(r));
  for (const std::string& line : remarks) program.Remark(line);
  if (!program.dialect().note.empty()) program.Remark(std::string(program.dialect().note));
  TrapMissingFiles(program);
}

std::string WholeProgram(const Dialect& d, const PictureRequest& r) {
  BasicProgram program(d);
  AddOpening(program, r, {"For " + std::string(d.family) + ". A key ends the program."});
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
  AddMissingFileHandler(program);
  return program.Text();
}

// The rows of one strip: the whole picture where it fits an array of kStripBytes.
uint32_t StripRows(uint32_t width, uint32_t height) {
  const uint32_t rowBytes = 4 * PlaneRowBytes(width);
  const uint32_t rows = (kStripBytes - kGetPutHeaderBytes) / rowBytes;
  return rows < height ? rows : height;
}

std::string PageProgram(const Dialect& d, const PictureRequest& r) {
  BasicProgram program(d);
  const std::string first = PagePlaneFileName(r.dosName, 0), last = PagePlaneFileName(r.dosName, 3);
  const HiddenPage& page = *HiddenPageOf(r.screen);
  AddOpening(program, r,
             {"For " + std::string(d.family) + ", whose BLOAD cannot fill an array: the picture's four planes,",
              first + " to " + last + " (qvl basic writes them beside " + r.dosName +
                  "), are BLOADed into the hidden page",
              "(page 1), then GET and PUT on the page shown. A key ends the program."});
  const uint32_t rows = StripRows(r.width, r.height);
  program.Statements({"DEFINT A-Z", "DIM A(" + Number(long(GetPutArrayBytes(r.width, rows) / 2)) + ")"});
  program.Line("X = " + Number(r.x) + ": Y = " + Number(r.y));
  program.Line("SCREEN " + Number(r.screen));
  LoadPlaneFiles(program, r.dosName, page.segment, 0);
  if (r.palette) AddPaletteLines(program, *r.palette);
  program.Line("FOR P = 0 TO " + Number(r.height - 1) + " STEP " + Number(rows) + ": N = " + Number(r.height) +
               " - P: IF N > " + Number(rows) + " THEN N = " + Number(rows));
  // The SCREEN that chooses page 0 again puts the default palette back: the own one follows it.
  program.Line(ActivePage(1, r.screen) + ": GET (0, P)-(" + Number(r.width - 1) + ", P + N - 1), A: " +
               ActivePage(0, r.screen) +
               (r.palette ? ": " + PaletteUsing(d) : "") + ": PUT (X, Y + P), A, PSET: NEXT P");
  AddEnd(program, r);
  AddMissingFileHandler(program);
  return program.Text();
}

// The elements of each record go into the array in one FOR loop per record and strip, the
// fastest form the interpreters run.
std::string RecordsProgram(const Dialect& d, const PictureRequest& r) {
  const auto target = BasicProgram::Target;
  BasicProgram program(d);
  AddOpening(program, r,
             {"For " + std::string(d.family) +
                  (d.fill == ArrayFill::Records
                       ? ", whose BLOAD cannot fill an array: the file is read with GET"
                       : ": the array would crowd the 64 KB data segment, so the file is read with GET"),
              "into an array of at most 32,767 bytes, a strip of rows at a time. A key ends the program."});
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
  AddMissingFileHandler(program);
  return program.Text();
}

}  // namespace

bool PicturePageLayout(const PictureRequest& request, PageLayout& layout) {
  const HiddenPage* page = HiddenPageOf(request.screen);
  return DialectOf(request.dialect).loadsThroughPage && page &&
         LayOutOnPage(request.width, request.height, 1, layout, *page);
}

PictureForm PictureFormOf(const PictureRequest& request) {
  const Dialect& d = DialectOf(request.dialect);
  if (PageLayout layout; PicturePageLayout(request, layout)) return PictureForm::ThroughPage;
  return d.fill == ArrayFill::Records || !d.LoadsWhole(request.length) ? PictureForm::Records : PictureForm::Bload;
}

std::string PictureProgram(const PictureRequest& request) {
  const Dialect& d = DialectOf(request.dialect);
  switch (PictureFormOf(request)) {
    case PictureForm::Bload: return WholeProgram(d, request);
    case PictureForm::ThroughPage: return PageProgram(d, request);
    case PictureForm::Records: break;
  }
  return RecordsProgram(d, request);
}
