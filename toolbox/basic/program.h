// The one writer of BASIC program text. Lines are added in order; a dialect with line numbers
// gets them (10, 20, ... unless a label asks for its own), one without them gets a label line
// where a line is jumped to. A jump names its target by label (Target), resolved when the text
// is made, so a line may jump forward.
#pragma once

#include <initializer_list>
#include <string>
#include <vector>

#include "toolbox/basic/dialects.h"

class BasicProgram {
 public:
  explicit BasicProgram(const Dialect& dialect) : dialect_(dialect) {}
  const Dialect& dialect() const { return dialect_; }

  // One line as given (its statements already joined by ": ").
  void Line(std::string text);
  // Statements that belong together: one line of them where lines carry numbers (a number a
  // line is what such a program saves), a line each where they do not.
  void Statements(std::initializer_list<std::string> statements);
  void Statements(const std::vector<std::string>& statements);
  // A remark line in the dialect's own form.
  void Remark(const std::string& text);
  // The next line is `label`'s; `number` is its line number where lines carry numbers (0: ten
  // after the line before).
  void Label(const std::string& label, int number = 0);
  // What a GOSUB, GOTO or THEN writes to reach `label`'s line.
  static std::string Target(const std::string& label);

  // The whole program, lines ended by CR LF as DOS editors and interpreters expect.
  std::string Text() const;

 private:
  struct Entry {
    std::string text;
    std::string label;
    int number = 0;
  };
  Dialect dialect_;  // a copy: a program may outlive the row it was given
  std::vector<Entry> lines_;
  std::string pendingLabel_;
  int pendingNumber_ = 0;
};

// A string literal of `text` (a file name: no quote inside).
inline std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

// Statements joined on one line.
std::string JoinStatements(const std::vector<std::string>& statements);
