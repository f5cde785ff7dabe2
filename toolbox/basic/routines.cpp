#include "toolbox/basic/routines.h"

#include <algorithm>
#include <cctype>
#include <set>
#include <vector>

#include "toolbox/basic/game_loads.h"
#include "toolbox/basic/loaders.h"
#include "toolbox/basic/program.h"

namespace {

std::string Str(long long n) { return std::to_string(n); }
uint64_t Elements(const LoadedArray& a) { return (a.bytes + 1) / 2; }

constexpr size_t kLongestPrefix = 6;
constexpr int kLastLineNumber = 65529;  // the highest line number the interpreters take
// Targets an ON ... GOSUB line holds in 255 characters.
constexpr uint32_t kTargetsALine = 30;

// The BASIC functions whose names end in a type character, which the loading lines may use.
const std::set<std::string>& SuffixedKeywords() {
  static const std::set<std::string> words = {
      "CHR$", "COMMAND$", "DATE$", "ENVIRON$", "ERDEV$", "HEX$", "INKEY$", "INPUT$", "IOCTL$", "LCASE$", "LEFT$",
      "LTRIM$", "MID$", "MKD$", "MKI$", "MKS$", "OCT$", "RIGHT$", "RTRIM$", "SPACE$", "STR$", "STRING$", "TIME$",
      "UCASE$"};
  return words;
}

bool IsNameCharacter(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '.'; }
bool IsTypeCharacter(char c) { return c == '%' || c == '$' || c == '!' || c == '#' || c == '&'; }

// `line` with the prefix before every variable (a name that ends in a type character) but those
// of `keep` and the functions; nothing inside a string or after a remark changes.
std::string Prefixed(const std::string& line, const std::string& prefix, const std::set<std::string>& keep) {
  std::string out;
  for (size_t i = 0; i < line.size();) {
    const char c = line[i];
    if (c == '"') {
      const size_t close = line.find('"', i + 1);
      const size_t end = close == std::string::npos ? line.size() : close + 1;
      out += line.substr(i, end - i);
      i = end;
      continue;
    }
    if (c == '\'' || line.compare(i, 4, "REM ") == 0) {
      out += line.substr(i);
      break;
    }
    if (std::isalpha(static_cast<unsigned char>(c)) && (i == 0 || !IsNameCharacter(line[i - 1]))) {
      size_t end = i;
      while (end < line.size() && IsNameCharacter(line[end])) ++end;
      const bool typed = end < line.size() && IsTypeCharacter(line[end]);
      const std::string name = line.substr(i, end - i + (typed ? 1 : 0));
      if (typed && !keep.count(name) && !SuffixedKeywords().count(name)) out += prefix;
      out += name;
      i = end + (typed ? 1 : 0);
      continue;
    }
    out += c;
    ++i;
  }
  return out;
}

// The lines LoadArray writes for `array` (already prefixed), their other variables prefixed.
std::vector<std::string> LoadingLines(const Dialect& d, const std::string& array, const LoadedArray& file,
                                      const std::string& prefix) {
  BasicProgram scratch(d);
  LoadArray(scratch, array, file.dosName, Elements(file));
  std::vector<std::string> lines;
  const std::string text = scratch.Text();
  for (size_t at = 0; at < text.size();) {
    const size_t end = text.find("\r\n", at);
    std::string line = text.substr(at, end - at);
    at = end == std::string::npos ? text.size() : end + 2;
    if (d.lineNumbers) line = line.substr(line.find(' ') + 1);
    lines.push_back(Prefixed(line, prefix, {array + "%"}));
  }
  return lines;
}

std::string Size(const LoadedArray& a) { return Str(a.width) + " x " + Str(a.height); }

bool MaskFits(const RoutineRequest& r, std::string& reason) {
  if (!r.mask) return true;
  const bool same = r.layout ? r.mask->bytes == r.picture.bytes
                             : r.mask->width == r.picture.width && r.mask->height == r.picture.height;
  if (!same) reason = "the mask " + r.mask->dosName + " is not of the size of " + r.picture.dosName;
  return same;
}

std::string QBasicRoutine(const Dialect& d, const RoutineRequest& r) {
  BasicProgram program(d);
  const std::string& p = r.prefix;
  const std::string sub = "Load" + p;
  const std::string m = p + "M";
  const std::string dims = "DIM " + p + "(" + Str(int64_t(Elements(r.picture)) - 1) + ") AS INTEGER" +
                           (r.mask ? ", " + m + "(" + Str(int64_t(Elements(*r.mask)) - 1) + ") AS INTEGER" : "");
  const std::string call = "CALL " + sub + "(" + p + "()" + (r.mask ? ", " + m + "()" : "") + ")";
  if (r.layout) {
    program.Remark(r.picture.dosName + ": " + Str(r.layout->pictures) + " tiles of " + Str(r.layout->width) + " x " +
                   Str(r.layout->height) + (r.mask ? ", their masks in " + r.mask->dosName : "") + ". In the program:");
  } else {
    program.Remark(r.picture.dosName + ": " + Size(r.picture) + " pixels" +
                   (r.mask ? ", its mask " + r.mask->dosName : "") + ". In the program:");
  }
  program.Remark("  " + dims + ": " + call);
  if (r.picture.bytes + (r.mask ? r.mask->bytes : 0) > kStripBytes)
    program.Remark("  with '$DYNAMIC before the DIM: the arrays take more than 32,767 bytes");
  const std::string n = r.layout ? Str(r.layout->elements) : "";
  if (r.layout && r.mask)
    program.Remark("  then tile K: PUT (X, Y), " + m + "(K * " + n + "), AND: PUT (X, Y), " + p + "(K * " + n +
                   "), OR");
  else if (r.layout)
    program.Remark("  then tile K: PUT (X, Y), " + p + "(K * " + n + "), PSET");
  else if (r.mask)
    program.Remark("  then PUT (X, Y), " + m + "(0), AND: PUT (X, Y), " + p + "(0), OR");
  else
    program.Remark("  then PUT (X, Y), " + p + "(0), PSET");
  program.Remark("Put this SUB after the program's own lines. BLOAD of a missing file stops with error 53.");
  program.Line("SUB " + sub + " (A() AS INTEGER" + (r.mask ? ", M() AS INTEGER" : "") + ")");
  program.Line(JoinStatements(BloadStatements(d, Quoted(r.picture.dosName), "A(0)")));
  if (r.mask) program.Line(JoinStatements(BloadStatements(d, Quoted(r.mask->dosName), "M(0)")));
  program.Line("END SUB");
  return program.Text();
}

std::string NumberedRoutine(const Dialect& d, const RoutineRequest& r, std::vector<std::string>* throughPage) {
  const auto target = BasicProgram::Target;
  BasicProgram program(d);
  const std::string& p = r.prefix;
  const std::string range = "lines " + Str(r.firstLine) + " to " + Str(r.lastLine);
  const std::string file = p + "F$";
  const uint32_t pictures = r.layout ? r.layout->pictures : 1;
  const bool page = r.screen == kPageScreen && LoadsThroughPage(d, r.picture, pictures) &&
                    (!r.mask || LoadsThroughPage(d, *r.mask, pictures));
  const std::string uses = page ? "; it uses SCREEN 9's page 1 and puts back the default palette: GOSUB it after "
                                  "SCREEN 9, before page 1 is drawn on and PALETTE is set."
                                : "; it opens file #1 and closes it.";
  program.Label("Load", r.firstLine);
  if (!r.layout) {
    const std::string a = p + "%", m = p + "M%";
    program.Remark(r.picture.dosName + ", " + Size(r.picture) + " pixels" +
                   (r.mask ? ", its mask " + r.mask->dosName : "") + ": GOSUB " + Str(r.firstLine) +
                   " once loads " + (r.mask ? a + "() and " + m + "()" : a + "()") + ";");
    program.Remark(r.mask ? "then PUT (X, Y), " + m + ", AND: PUT (X, Y), " + a + ", OR draws it over what is there."
                          : "then PUT (X, Y), " + a + ", PSET draws it.");
    program.Remark("Its " + range + "; its variables begin with " + p + uses);
    program.Line("DIM " + a + "(" + Str(int64_t(Elements(r.picture)) - 1) + ")" +
                 (r.mask ? ", " + m + "(" + Str(int64_t(Elements(*r.mask)) - 1) + ")" : ""));
    if (page) {
      LoadPicturesThroughPage(program, r.picture, {a}, file, throughPage);
      if (r.mask) LoadPicturesThroughPage(program, *r.mask, {m}, file, throughPage);
    } else {
      for (const std::string& line : LoadingLines(d, p, r.picture, p)) program.Line(line);
      if (r.mask)
        for (const std::string& line : LoadingLines(d, p + "M", *r.mask, p)) program.Line(line);
    }
    program.Line("RETURN");
    return program.Text();
  }
  const SheetLayout& l = *r.layout;
  const std::string sheet = p + "A", masks = p + "B";
  const auto tile = [&](uint32_t k) { return p + Str(k) + "%"; };
  const auto tileMask = [&](uint32_t k) { return p + "M" + Str(k) + "%"; };
  const std::string k = p + "K%", x = p + "X%", y = p + "Y%", q = p + "Q%";
  program.Remark(r.picture.dosName + ", " + Str(l.pictures) + " tiles of " + Str(l.width) + " x " + Str(l.height) +
                 (r.mask ? " and their masks " + r.mask->dosName : "") + ": GOSUB " + Str(r.firstLine) +
                 " once loads them into " + tile(0) + " to " + tile(l.pictures - 1) + ";");
  program.Remark("then " + k + " = tile: " + x + " = x: " + y + " = y: GOSUB " + target("PutTile") + " draws it" +
                 (r.mask ? " through its mask." : "."));
  program.Remark("Its " + range + "; its variables begin with " + p + uses);
  const std::string last = Str(l.elements - 1);
  if (page) {
    std::vector<std::string> dims, tiles, tileMasks;
    for (uint32_t t = 0; t < l.pictures; ++t) {
      tiles.push_back(tile(t));
      dims.push_back(tile(t) + "(" + last + ")");
      if (!r.mask) continue;
      tileMasks.push_back(tileMask(t));
      dims.push_back(tileMask(t) + "(" + last + ")");
    }
    PackedItems(program, "DIM ", dims);
    LoadPicturesThroughPage(program, r.picture, tiles, file, throughPage);
    if (r.mask) LoadPicturesThroughPage(program, *r.mask, tileMasks, file, throughPage);
    program.Line("RETURN");
  } else {
    program.Line("DIM " + sheet + "%(" + Str(int64_t(Elements(r.picture)) - 1) + ")" +
                 (r.mask ? ", " + masks + "%(" + Str(int64_t(Elements(*r.mask)) - 1) + ")" : ""));
    for (const std::string& line : LoadingLines(d, sheet, r.picture, p)) program.Line(line);
    if (r.mask)
      for (const std::string& line : LoadingLines(d, masks, *r.mask, p)) program.Line(line);
  }
  for (uint32_t t = 0; t < l.pictures && !page; ++t) {
    const std::string from = Str(int64_t(t) * l.elements) + " + " + q;
    std::string copy = "DIM " + tile(t) + "(" + last + ")" + (r.mask ? ", " + tileMask(t) + "(" + last + ")" : "") +
                       ": FOR " + q + " = 0 TO " + last + ": " + tile(t) + "(" + q + ") = " + sheet + "%(" + from + ")";
    if (r.mask) copy += ": " + tileMask(t) + "(" + q + ") = " + masks + "%(" + from + ")";
    program.Line(copy + ": NEXT " + q);
  }
  if (!page) program.Line("ERASE " + sheet + "%" + (r.mask ? ", " + masks + "%" : "") + ": RETURN");
  program.Label("PutTile");
  for (uint32_t first = 0; first < l.pictures; first += kTargetsALine) {
    const uint32_t end = std::min(l.pictures, first + kTargetsALine) - 1;
    std::string on = "IF " + k + " >= " + Str(first) + " AND " + k + " <= " + Str(end) + " THEN ON " + k + " " +
                     (first ? "- " + Str(first - 1) : std::string("+ 1")) + " GOSUB ";
    for (uint32_t t = first; t <= end; ++t) on += (t > first ? ", " : "") + target("Put" + Str(t));
    program.Line(on);
  }
  program.Line("RETURN");
  const std::string at = "(" + x + ", " + y + ")";
  for (uint32_t t = 0; t < l.pictures; ++t) {
    program.Label("Put" + Str(t));
    program.Line(r.mask ? "PUT " + at + ", " + tileMask(t) + ", AND: PUT " + at + ", " + tile(t) + ", OR: RETURN"
                        : "PUT " + at + ", " + tile(t) + ", PSET: RETURN");
  }
  return program.Text();
}

// The number of the last line of `text`, a program with line numbers.
int LastLineNumber(const std::string& text) {
  const size_t end = text.rfind("\r\n", text.size() - 3);
  const size_t start = end == std::string::npos ? 0 : end + 2;
  return std::stoi(text.substr(start, text.find(' ', start) - start));
}

}  // namespace

bool RoutinePrefixOk(const std::string& prefix, std::string& reason) {
  const bool letters = !prefix.empty() && prefix.size() <= kLongestPrefix &&
                       std::isalpha(static_cast<unsigned char>(prefix[0])) &&
                       std::all_of(prefix.begin(), prefix.end(), [](char c) {
                         return std::isalnum(static_cast<unsigned char>(c)) != 0;
                       });
  std::string upper = prefix;
  for (char& c : upper) c = char(std::toupper(static_cast<unsigned char>(c)));
  if (!letters || upper.rfind("FN", 0) == 0) {
    reason = "the prefix '" + prefix + "' cannot begin BASIC names: give 1 to " + Str(kLongestPrefix) +
             " letters and digits, a letter first, not FN";
    return false;
  }
  return true;
}

std::string RoutinePrefixOf(const std::string& dosName) {
  std::string prefix;
  for (char c : dosName.substr(0, dosName.find('.')))
    if (std::isalnum(static_cast<unsigned char>(c)) && prefix.size() < kLongestPrefix)
      prefix += char(std::toupper(static_cast<unsigned char>(c)));
  if (prefix.empty() || !std::isalpha(static_cast<unsigned char>(prefix[0])) || prefix.rfind("FN", 0) == 0)
    prefix = ("P" + prefix).substr(0, kLongestPrefix);
  return prefix;
}

bool RoutineProgram(const RoutineRequest& r, std::string& text, std::string& reason,
                    std::vector<std::string>* throughPage) {
  const Dialect& d = DialectOf(r.dialect);
  if (!RoutinePrefixOk(r.prefix, reason) || !MaskFits(r, reason)) return false;
  RoutineRequest upper = r;
  for (char& c : upper.prefix) c = char(std::toupper(static_cast<unsigned char>(c)));
  const uint64_t files = r.picture.bytes + (r.mask ? r.mask->bytes : 0);
  // A sheet's tiles are copied out of it before it is erased, for a moment both held, unless they
  // come from the hidden page.
  const uint32_t pictures = r.layout ? r.layout->pictures : 1;
  const bool page = r.screen == kPageScreen && LoadsThroughPage(d, r.picture, pictures) &&
                    (!r.mask || LoadsThroughPage(d, *r.mask, pictures));
  const uint64_t peak = (d.lineNumbers && r.layout && !page ? 2 : 1) * (files + (files & 1));
  if (d.arrayMemory != 0 && peak > d.arrayMemory) {
    reason = "the routine's arrays take " + Str(int64_t(peak)) + " bytes" +
             (r.layout ? " while the tiles are copied" : "") + ", " + std::string(d.title) + " holds " +
             std::string(d.arrayMemoryNote);
    return false;
  }
  if (!d.lineNumbers) {
    text = QBasicRoutine(d, upper);
    return true;
  }
  if (r.firstLine < 1 || r.lastLine < r.firstLine) {
    reason = "give the block's lines as FIRST-LAST, FIRST 1 or more";
    return false;
  }
  std::vector<std::string> paged;
  std::string numbered = NumberedRoutine(d, upper, &paged);
  const int last = LastLineNumber(numbered);
  if (last > r.lastLine || last > kLastLineNumber) {
    reason = "the routine takes lines " + Str(r.firstLine) + " to " + Str(last) + " (by tens): give --lines " +
             Str(r.firstLine) + "-" + Str(last) + " or more";
    return false;
  }
  if (throughPage) throughPage->insert(throughPage->end(), paged.begin(), paged.end());
  text = std::move(numbered);
  return true;
}
