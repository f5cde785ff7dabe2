// The memory-image file BASIC's BSAVE writes and BLOAD reads: a 7-byte header (the signature
// FDh, the segment and offset the bytes came from, the number of bytes as 16-bit little-endian
// words) and then the bytes. GW-BASIC's BSAVE adds a 1Ah after them; BLOAD reads only Length
// bytes, so a reader accepts and counts anything after the data.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

constexpr uint8_t kMemoryImageSignature = 0xFD;
constexpr uint32_t kMemoryImageHeaderBytes = 7;
constexpr uint32_t kMemoryImageLargestLength = 0xFFFF;
// The segment the converter records for its arrays, which have no real-mode address (readers
// name their own destination); the offset is always 0.
constexpr uint16_t kConverterSegment = 0x2000;
// The segment of the 16-colour screens' display memory, where a plane file is BLOADed (one plane at a
// time, the Sequencer's map mask choosing it).
constexpr uint16_t kDisplaySegment = 0xA000;

struct MemoryImageHeader {
  uint16_t segment = 0;
  uint16_t offset = 0;
  uint16_t length = 0;
};

// The header and the bytes; empty when there are more than 65535 bytes.
std::vector<uint8_t> WriteMemoryImage(std::span<const uint8_t> data, uint16_t segment = kConverterSegment,
                                      uint16_t offset = 0);

// The file BSAVE writes of display memory, for a program to BLOAD there: WriteMemoryImage's bytes
// and GW-BASIC's closing 1Ah. PC-BASIC's BLOAD takes a file's last 1Ah for its end of file, so
// without the closing one a last byte of 1Ah would not reach the screen.
constexpr uint8_t kMemoryImageClosingByte = 0x1A;
std::vector<uint8_t> WriteScreenMemoryImage(std::span<const uint8_t> data, uint16_t segment, uint16_t offset = 0);

struct MemoryImage {
  MemoryImageHeader header;
  std::span<const uint8_t> data;  // the header's Length bytes, inside the file given
  uint32_t bytesAfterData = 0;    // what follows them (1 for GW-BASIC's closing 1Ah)
};
// False, with the reason in one line, for a file shorter than the header, a first byte other
// than FDh, or fewer data bytes than Length.
bool ReadMemoryImage(std::span<const uint8_t> file, MemoryImage& image, std::string& reason);
