#include "toolbox/basic/loaders.h"

namespace {

std::string Str(long long n) { return std::to_string(n); }

}  // namespace

std::vector<std::string> BloadStatements(const Dialect& dialect, const std::string& file, const std::string& first) {
  switch (dialect.fill) {
    case ArrayFill::VarsegBload:
      return {"DEF SEG = VARSEG(" + first + ")", "BLOAD " + file + ", VARPTR(" + first + ")", "DEF SEG"};
    case ArrayFill::DataSegmentBload:
      return {"DEF SEG", "BLOAD " + file + ", VARPTR(" + first + ")"};
    case ArrayFill::Records:
      break;
  }
  return {};
}

std::string OpenRecords(const std::string& file) {
  return "OPEN \"R\", #1, " + file + ", " + Str(kRecordBytes) + ": FIELD #1, " + Str(kRecordBytes) +
         " AS R$: GET #1";
}

std::string CarriedElement() { return "CVI(C$ + LEFT$(R$, 1))"; }

void ReadRecordsIntoArray(BasicProgram& program, const std::string& array, const std::string& file,
                          const std::string& count) {
  const std::string a = array + "%";
  // The whole elements of R$ from `at` on: Q% from 0 to E% - 1 into a%(start + Q%).
  const auto wholeElements = [&](const std::string& start, int at) {
    return "FOR Q% = 0 TO E% - 1: " + a + "(" + start + "Q%) = CVI(MID$(R$, 2 * Q% + " + Str(at) + ", 2)): NEXT Q%";
  };
  program.Line(OpenRecords(file));
  program.Line((count == "N%" ? "" : "N% = " + count + ": ") + "E% = " + Str(kFirstRecordElements) +
               ": IF N% < E% THEN E% = N%");
  program.Line(wholeElements("", kFirstElementAt));
  program.Line("K% = E%: C$ = RIGHT$(R$, 1)");
  program.Line("WHILE K% < N%");
  program.Line("GET #1: " + a + "(K%) = " + CarriedElement() + ": K% = K% + 1");
  program.Line("E% = " + Str(kLaterRecordElements) + ": IF N% - K% < E% THEN E% = N% - K%");
  program.Line(wholeElements("K% + ", kLaterElementsAt));
  program.Line("K% = K% + E%: C$ = RIGHT$(R$, 1)");
  program.Line("WEND");
  program.Line("CLOSE #1");
}

void LoadArray(BasicProgram& program, const std::string& array, const std::string& file, uint64_t elements) {
  if (program.dialect().fill == ArrayFill::Records) {
    ReadRecordsIntoArray(program, array, Quoted(file), Str((long long)elements));
    return;
  }
  program.Line(JoinStatements(BloadStatements(program.dialect(), Quoted(file), array + "%(0)")));
}
