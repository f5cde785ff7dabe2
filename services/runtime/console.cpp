// The console as DOS and the BASIC run time give it to a program: the command tail, text at
// the BIOS cursor in a colour (drawn by the video BIOS in the graphics modes, handed to the
// host's console on the text screen), the line input, the keyboard poll, the timed pause, the
// bell and the decimal text of numbers. Left out: pages, the text-mode attribute byte, the
// function-key line. Behaviour follows the DOS console and BASIC's PRINT, INPUT and INKEY$.
#include "services/runtime/console.h"

#include <string>

#include "services/pc/keyboard.h"
#include "services/pc/platform.h"
#include "services/pc/video_bios.h"
#include "services/runtime/program_end.h"

uint8_t gTextColour = 7;

namespace {

constexpr size_t kLongestString = 32767;
constexpr size_t kLongestLine = 255;
constexpr uint8_t kCursorMark = 220;    // the lower-half block
constexpr uint8_t kExclusiveOr = 0x80;  // write-character colour bit: exclusive-or the glyph
constexpr uint8_t kEnter = 13;
constexpr uint8_t kBackspace = 8;
constexpr int32_t kLongestTimedPause = 131071;  // seconds; longer is no time limit
constexpr uint8_t kStartColour = 7;

struct ConsoleState {
  std::string commandLine;
  std::string pending;    // text printed but not yet handed to the host
  bool quietEcho = false; // the line input echoes its line once, at Enter
  bool echoLineOpen = false;  // text echoed from the graphics screen since the last line end
  bool pollWaiting = false;  // an empty poll has told the host that the program waits
};
ConsoleState gConsole;

int CursorRow() { return BiosCursorRow() + 1; }
int CursorColumn() { return BiosCursorColumn() + 1; }
void MoveCursor(int row, int column) { BiosSetCursor(uint8_t(row - 1), uint8_t(column - 1)); }

// The last row that printing scrolls: the bottom row of a graphics screen lies outside it.
int WindowBottom() { return InGraphicsMode() ? TextRows() - 1 : TextRows(); }

// The echo of the graphics screen holds the lines printed there, one text line per printed
// line: cursor moves and empty rows add nothing, a line ends where its row ends or the
// cursor leaves it.
void Echo(std::string_view text) {
  if (text.empty()) return;
  gHost->GraphicsTextEcho(text);
  gConsole.echoLineOpen = true;
}

void EndEchoLine() {
  if (!gConsole.echoLineOpen) return;
  gHost->GraphicsTextLineEnd();
  gConsole.echoLineOpen = false;
}

// Printed text goes to the host in pieces: the text screen is the host's console; what is
// drawn on the graphics screen is echoed so that a headless run can show it.
void FlushPending() {
  if (gConsole.pending.empty()) return;
  if (!InGraphicsMode()) {
    gHost->TextScreenWrite(gConsole.pending);
  } else if (!gConsole.quietEcho) {
    Echo(gConsole.pending);
  }
  gConsole.pending.clear();
}

void NewRow() {
  int row = CursorRow();
  int bottom = WindowBottom();
  if (InGraphicsMode()) {
    FlushPending();
    // The line input's line may run over several rows: it is echoed as one line.
    if (!gConsole.quietEcho) EndEchoLine();
  } else {
    gConsole.pending += '\n';
    FlushPending();
  }
  if (row < bottom) {
    MoveCursor(row + 1, 1);
    return;
  }
  if (InGraphicsMode()) BiosScrollUp(1, 0, 0, uint8_t(bottom - 1), uint8_t(CurrentMode().columns - 1), 0);
  MoveCursor(bottom, 1);
}

// One character at the cursor, then the cursor one column to the right; a cursor beyond the
// last column first goes to the start of the next row.
void PutCharacter(uint8_t character) {
  if (CursorColumn() > CurrentMode().columns) NewRow();
  if (InGraphicsMode()) BiosWriteCharacter(character, gTextColour);
  gConsole.pending += char(character);
  MoveCursor(CursorRow(), CursorColumn() + 1);
}

// On the text screen the host's console only moves forward: a move is written as new lines
// and blanks.
void TextScreenMove(int row, int column) {
  int fromRow = CursorRow();
  int fromColumn = CursorColumn();
  std::string moves;
  if (row > fromRow) {
    moves.assign(size_t(row - fromRow), '\n');
    moves.append(size_t(column - 1), ' ');
  } else if (row == fromRow && column >= fromColumn) {
    moves.assign(size_t(column - fromColumn), ' ');
  } else {
    moves.assign(1, '\n');
    moves.append(size_t(column - 1), ' ');
  }
  if (!moves.empty()) gHost->TextScreenWrite(moves);
}

// The cursor mark of the line input, drawn and taken away by exclusive-or. It stands where
// the next character goes, so a cursor beyond the last column moves to the next row first.
void ToggleMark() {
  if (!InGraphicsMode()) return;
  if (CursorColumn() > CurrentMode().columns) NewRow();
  BiosWriteCharacter(kCursorMark, uint8_t(gTextColour | kExclusiveOr));
}

void EraseLastCharacter() {
  int row = CursorRow();
  int column = CursorColumn();
  if (column > 1) {
    MoveCursor(row, column - 1);
  } else if (row > 1) {
    MoveCursor(row - 1, CurrentMode().columns);
  }
  if (InGraphicsMode()) {
    BiosWriteCharacter(' ', gTextColour);
  } else {
    gHost->TextScreenWrite("\b \b");
  }
}

// The typed part of the line stays on the screen, "*Break*" follows it.
[[noreturn]] void BreakLineInput(const std::string& typed) {
  FlushKeyboardBuffer();
  ClearBreak();
  gConsole.quietEcho = false;
  if (InGraphicsMode()) Echo(typed);
  PrintText("*Break*");
  EndWithKeyPrompt(0);
}

// The line input's keys until Enter, echoed at the cursor with the cursor mark.
std::string ReadLine(bool& waitAnnounced) {
  std::string line;
  gConsole.quietEcho = true;
  ToggleMark();
  while (true) {
    if (BreakPending()) {
      ToggleMark();
      BreakLineInput(line);
    }
    std::optional<BufferedKey> key = TakeBufferedKey();
    if (!key) {
      if (!waitAnnounced) {
        gHost->WaitBegins();
        waitAnnounced = true;
      }
      gHost->AwaitInput(WaitKind::LineInput, false, 0);
      continue;
    }
    uint8_t c = key->character;
    if (c == 0) {
      Beep();  // a key without a character
    } else if (c == kEnter) {
      ToggleMark();
      gConsole.pending.clear();
      gConsole.quietEcho = false;
      if (InGraphicsMode()) Echo(line);
      NewRow();
      return line;
    } else if (c == kBackspace) {
      if (line.empty()) continue;
      ToggleMark();
      line.pop_back();
      EraseLastCharacter();
      ToggleMark();
    } else if (c < 32) {
      // Esc, Tab and the other control characters are ignored.
    } else if (line.size() >= kLongestLine) {
      Beep();
    } else {
      ToggleMark();
      line += char(c);
      PutCharacter(c);
      FlushPending();
      ToggleMark();
    }
  }
}

bool FieldBlank(char c) { return c == ' ' || c == '\t' || c == '\n'; }

// The line's one string field; false when more than blanks follows it.
bool TakeField(const std::string& line, std::string& field) {
  size_t i = 0;
  while (i < line.size() && FieldBlank(line[i])) ++i;
  if (i < line.size() && line[i] == '"') {
    size_t close = line.find('"', i + 1);
    if (close == std::string::npos) {
      field = line.substr(i + 1);
      return true;
    }
    field = line.substr(i + 1, close - i - 1);
    i = close + 1;
  } else {
    size_t end = line.find(',', i);
    field = line.substr(i, end == std::string::npos ? std::string::npos : end - i);
    while (!field.empty() && field.back() == ' ') field.pop_back();
    i = end == std::string::npos ? line.size() : end;
  }
  for (; i < line.size(); ++i) {
    if (line[i] != ' ') return false;
  }
  return true;
}

}  // namespace

void SetCommandLine(std::string text) { gConsole.commandLine = std::move(text); }

std::string CommandTail() {
  const std::string& line = gConsole.commandLine;
  size_t end = line.find('\r');
  if (end == std::string::npos) end = line.size();
  size_t start = 0;
  while (start < end && line[start] == ' ') ++start;
  std::string tail = line.substr(start, end - start);
  for (char& c : tail) {
    if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
  }
  return tail;
}

void SetTextPosition(int16_t row, int16_t column, SourceLocation where) {
  if (row < 1 || row > TextRows() || column < 1 || column > CurrentMode().columns)
    FatalError(ErrorCode::IllegalFunctionCall, where);
  FlushPending();
  if (!InGraphicsMode()) {
    TextScreenMove(row, column);
  } else if (row != CursorRow() || column != CursorColumn()) {
    EndEchoLine();
  }
  MoveCursor(row, column);
}

void SetTextColour(int16_t colour, SourceLocation where) {
  if (colour < 0 || colour > 15) FatalError(ErrorCode::IllegalFunctionCall, where);
  gTextColour = uint8_t(colour);
}

int16_t TextColour() { return gTextColour; }

void PrintText(std::string_view text, SourceLocation where) {
  if (text.size() > kLongestString) FatalError(ErrorCode::IllegalFunctionCall, where);
  int column = CursorColumn();
  if (int(text.size()) > CurrentMode().columns + 1 - column && column != 1) NewRow();
  for (char c : text) PutCharacter(uint8_t(c));
  FlushPending();
}

void PrintLine(std::string_view text, SourceLocation where) {
  PrintText(text, where);
  NewRow();
}

void StartNewRow() { NewRow(); }

std::string InputField(std::string_view prompt, SourceLocation where) {
  gConsole.pollWaiting = false;
  bool waitAnnounced = false;
  while (true) {
    PrintText(prompt, where);
    std::string line = ReadLine(waitAnnounced);
    std::string field;
    if (TakeField(line, field)) return field;
    NewRow();
    PrintLine("Redo from start");
    waitAnnounced = false;  // the prompt again: a new wait for the host's screenshots
  }
}

std::string PollKey() {
  std::optional<BufferedKey> key = TakeBufferedKey();
  if (!key) {
    if (!gConsole.pollWaiting) {
      gHost->WaitBegins();
      gConsole.pollWaiting = true;
    }
    gHost->AwaitInput(WaitKind::KeyPoll, false, 0);
    return "";
  }
  gConsole.pollWaiting = false;
  if (key->character != 0) return std::string(1, char(key->character));
  return std::string{char(0), char(key->scanCode)};
}

int32_t PauseTicks(int32_t seconds) {
  if (seconds <= 0 || seconds > kLongestTimedPause) return 0;
  int32_t fifths = seconds / 5;
  if (seconds % 5 >= 3) ++fifths;  // to the nearest: remainders 3 and 4 round up
  return 18 * seconds + fifths;
}

void Pause(int32_t seconds) {
  gConsole.pollWaiting = false;
  ClearKeyWentDown();
  int32_t ticks = PauseTicks(seconds);
  bool timed = ticks > 0;
  // The count runs down from the next timer tick on and ends the wait at 0.
  uint32_t until = gHost->TimerTicks() + uint32_t(ticks);
  gHost->WaitBegins();
  while (!KeyWentDown()) {
    if (timed && int32_t(gHost->TimerTicks() - until) >= 0) break;
    gHost->AwaitInput(WaitKind::Pause, timed, timed ? until : 0);
  }
}

void Beep() { gHost->Bell(); }

std::string NumberText(int32_t value) {
  std::string text(value < 0 ? "" : " ");
  text.append(std::to_string(value));
  return text;
}

void FinishEcho() { EndEchoLine(); }

void ResetConsole() {
  gConsole = ConsoleState{};
  gTextColour = kStartColour;
  BiosSetCursor(0, 0);
}
