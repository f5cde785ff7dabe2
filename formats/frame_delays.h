// The delays of an animation's frames, kept in a text file beside its sheet (NAME.ANI beside
// NAME.QVL): one line a frame, its delay in hundredths of a second, lines ended by CR LF, so that
// a BASIC program can also read it with INPUT #.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

// The extension of the delays file.
inline constexpr const char* kFrameDelaysExtension = ".ANI";
// The longest delay a line holds: about ten minutes, far more than any frame shows.
inline constexpr uint32_t kLongestFrameDelay = 65535;
// More lines than a sheet has tiles (a tile takes at least 6 of a file's 65,535 bytes).
inline constexpr size_t kMostFrameDelays = 10922;

std::string WriteFrameDelays(std::span<const uint16_t> delays);

// The delays of `text`: one number a line (spaces around it and an empty last line allowed).
// False, with a one-line reason, for anything else or too many lines.
bool ReadFrameDelays(std::span<const uint8_t> text, std::vector<uint16_t>& delays, std::string& reason);
