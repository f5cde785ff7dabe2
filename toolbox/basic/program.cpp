#include "toolbox/basic/program.h"

#include <map>

namespace {

// Marks a target inside a line until the text is made; no BASIC text holds these bytes.
constexpr char kTargetOpen = '\x01', kTargetClose = '\x02';
constexpr int kLineStep = 10;

}  // namespace

std::string JoinStatements(const std::vector<std::string>& statements) {
  std::string line;
  for (const std::string& s : statements) line += (line.empty() ? "" : ": ") + s;
  return line;
}

void BasicProgram::Line(std::string text) {
  lines_.push_back({std::move(text), std::move(pendingLabel_), pendingNumber_});
  pendingLabel_.clear();
  pendingNumber_ = 0;
}

void BasicProgram::Statements(const std::vector<std::string>& statements) {
  if (dialect_.lineNumbers) {
    Line(JoinStatements(statements));
  } else {
    for (const std::string& s : statements) Line(s);
  }
}

void BasicProgram::Statements(std::initializer_list<std::string> statements) {
  Statements(std::vector<std::string>(statements));
}

void BasicProgram::Remark(const std::string& text) { Line(std::string(dialect_.remark) + text); }

void BasicProgram::Label(const std::string& label, int number) {
  pendingLabel_ = label;
  pendingNumber_ = number;
}

std::string BasicProgram::Target(const std::string& label) { return kTargetOpen + label + kTargetClose; }

std::string BasicProgram::Text() const {
  std::vector<int> numbers;
  std::map<std::string, std::string> targets;
  int number = 0;
  for (const Entry& e : lines_) {
    number = e.number > number ? e.number : number + kLineStep;
    numbers.push_back(number);
    if (!e.label.empty()) targets[e.label] = dialect_.lineNumbers ? std::to_string(number) : e.label;
  }
  std::string out;
  for (size_t i = 0; i < lines_.size(); ++i) {
    const Entry& e = lines_[i];
    std::string text = e.text;
    for (size_t open; (open = text.find(kTargetOpen)) != std::string::npos;) {
      const size_t close = text.find(kTargetClose, open);
      if (close == std::string::npos) break;
      const std::string label = text.substr(open + 1, close - open - 1);
      const auto found = targets.find(label);
      text.replace(open, close - open + 1, found == targets.end() ? label : found->second);
    }
    if (dialect_.lineNumbers) {
      out += std::to_string(numbers[i]) + " ";
    } else if (!e.label.empty()) {
      out += e.label + ":\r\n";
    }
    out += text + "\r\n";
  }
  return out;
}
