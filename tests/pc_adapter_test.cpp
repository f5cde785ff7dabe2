// Register effects of the emulated adapter: write modes, functions, rotate, set/reset, bit mask,
// map mask, latches and both read modes, each case with distinct bytes per plane.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <ostream>
#include <string>
#include <vector>

#include "services/pc/adapter.h"

namespace {

using Planes = std::array<uint8_t, 4>;

void SetPlanes(uint16_t offset, Planes p) {
  for (int i = 0; i < 4; ++i) SetPlaneByte(i, offset, p[i]);
}
Planes GetPlanes(uint16_t offset) {
  return {PlaneByte(0, offset), PlaneByte(1, offset), PlaneByte(2, offset), PlaneByte(3, offset)};
}

struct WriteCase {
  const char* name;
  uint8_t mode, rotate, setReset, enableSetReset, bitMask, mapMask, cpu;
  Planes before, after;
};
// A failing case names itself and its registers in hex, as the table writes them.
void PrintTo(const WriteCase& c, std::ostream* os) {
  const auto planes = [](const Planes& p) {
    char text[24];
    std::snprintf(text, sizeof text, "%02X %02X %02X %02X", p[0], p[1], p[2], p[3]);
    return std::string(text);
  };
  char registers[96];
  std::snprintf(registers, sizeof registers, "mode %X rotate %02X set/reset %X/%X bit mask %02X map mask %X cpu %02X",
                c.mode, c.rotate, c.setReset, c.enableSetReset, c.bitMask, c.mapMask, c.cpu);
  *os << c.name << ": " << registers << ", planes " << planes(c.before) << " -> " << planes(c.after);
}

// Latches come from `before` (the byte is read first); `after` is what the planes hold.
const WriteCase kWriteCases[] = {
    {"mode0 replace cpu", 0x00, 0x00, 0x0, 0x0, 0xFF, 0xF, 0xA5, {0x11, 0x22, 0x44, 0x88}, {0xA5, 0xA5, 0xA5, 0xA5}},
    {"mode0 rotate 4", 0x00, 0x04, 0x0, 0x0, 0xFF, 0xF, 0x1E, {0, 0, 0, 0}, {0xE1, 0xE1, 0xE1, 0xE1}},
    {"mode0 rotate 1", 0x00, 0x01, 0x0, 0x0, 0xFF, 0xF, 0x01, {0, 0, 0, 0}, {0x80, 0x80, 0x80, 0x80}},
    {"mode0 set/reset all planes", 0x00, 0x00, 0x5, 0xF, 0xFF, 0xF, 0x00,
     {0x11, 0x22, 0x44, 0x88}, {0xFF, 0x00, 0xFF, 0x00}},
    {"mode0 set/reset planes 0,3", 0x00, 0x00, 0x1, 0x9, 0xFF, 0xF, 0x3C,
     {0x11, 0x22, 0x44, 0x88}, {0xFF, 0x3C, 0x3C, 0x00}},
    {"mode0 and", 0x00, 0x08, 0x0, 0x0, 0xFF, 0xF, 0x0F, {0x13, 0x26, 0x4C, 0x98}, {0x03, 0x06, 0x0C, 0x08}},
    {"mode0 or", 0x00, 0x10, 0x0, 0x0, 0xFF, 0xF, 0x0F, {0x13, 0x26, 0x4C, 0x98}, {0x1F, 0x2F, 0x4F, 0x9F}},
    {"mode0 xor", 0x00, 0x18, 0x0, 0x0, 0xFF, 0xF, 0x0F, {0x13, 0x26, 0x4C, 0x98}, {0x1C, 0x29, 0x43, 0x97}},
    {"mode0 xor set/reset", 0x00, 0x18, 0x3, 0xF, 0xFF, 0xF, 0x00, {0x13, 0x26, 0x4C, 0x98}, {0xEC, 0xD9, 0x4C, 0x98}},
    {"mode0 bit mask", 0x00, 0x00, 0x0, 0x0, 0xF0, 0xF, 0x00, {0x13, 0x26, 0x4C, 0x98}, {0x03, 0x06, 0x0C, 0x08}},
    {"mode0 map mask planes 1,2", 0x00, 0x00, 0x0, 0x0, 0xFF, 0x6, 0x77,
     {0x13, 0x26, 0x4C, 0x98}, {0x13, 0x77, 0x77, 0x98}},
    {"mode1 copies latches", 0x01, 0x00, 0x0, 0x0, 0x0F, 0xF, 0x00, {0x13, 0x26, 0x4C, 0x98}, {0x13, 0x26, 0x4C, 0x98}},
    {"mode2 colour 9 mask 80", 0x02, 0x00, 0x0, 0x0, 0x80, 0xF, 0x09,
     {0x13, 0x26, 0x4C, 0x98}, {0x93, 0x26, 0x4C, 0x98}},
    {"mode2 colour above 15", 0x02, 0x00, 0x0, 0x0, 0xFF, 0xF, 0x12,
     {0x13, 0x26, 0x4C, 0x98}, {0x00, 0xFF, 0x00, 0x00}},
    {"mode2 xor", 0x02, 0x18, 0x0, 0x0, 0x0F, 0xF, 0x06, {0x13, 0x26, 0x4C, 0x98}, {0x13, 0x29, 0x43, 0x98}},
    {"mode2 ignores rotate", 0x02, 0x03, 0x0, 0x0, 0xFF, 0xF, 0x01, {0, 0, 0, 0}, {0xFF, 0, 0, 0}},
    {"mode3 set/reset by cpu mask", 0x03, 0x00, 0xA, 0x0, 0xFF, 0xF, 0x0F,
     {0x13, 0x26, 0x4C, 0x98}, {0x10, 0x2F, 0x40, 0x9F}},
    {"mode3 rotate and bit mask", 0x03, 0x04, 0x5, 0x0, 0x3C, 0xF, 0xFF,
     {0x00, 0x00, 0x00, 0x00}, {0x3C, 0x00, 0x3C, 0x00}},
};

class WriteModeTest : public ::testing::TestWithParam<WriteCase> {};

// The case's registers, each written as the primitives write them (one word OUT).
void SetRegistersOf(const WriteCase& c) {
  OutPortWord(kGcIndexPort, uint16_t(c.mode << 8 | kGcMode));
  OutPortWord(kGcIndexPort, uint16_t(c.rotate << 8 | kGcDataRotate));
  OutPortWord(kGcIndexPort, uint16_t(c.setReset << 8 | kGcSetReset));
  OutPortWord(kGcIndexPort, uint16_t(c.enableSetReset << 8 | kGcEnableSetReset));
  OutPortWord(kGcIndexPort, uint16_t(c.bitMask << 8 | kGcBitMask));
  OutPortWord(kSeqIndexPort, uint16_t(c.mapMask << 8 | kSeqMapMask));
}

TEST_P(WriteModeTest, PlanesAfterReadThenWrite) {
  const WriteCase& c = GetParam();
  ResetAdapter(AdapterFamily::Vga);
  SetPlanes(100, c.before);
  SetRegistersOf(c);
  ReadDisplay(100);
  WriteDisplay(100, c.cpu);
  EXPECT_EQ(GetPlanes(100), c.after);
}

// The same read then write as a run of 37 bytes (one stretch of display memory, or one
// wrapping past offset FFFFh, or 80 bytes apart going up the screen), with one CPU byte for all
// or one for each: every byte as the single access leaves it, the latches from the last byte
// read, one read and one write counted per byte. 37 bytes take a vectorized loop through its
// whole blocks and its tail.
TEST_P(WriteModeTest, RunOfReadThenWriteActsAsSingleAccesses) {
  const WriteCase& c = GetParam();
  constexpr int kBytes = 37;
  uint8_t own[kBytes];
  for (int i = 0; i < kBytes; ++i) own[i] = uint8_t(c.cpu ^ (i * 0x5B));
  struct Run { int16_t step; uint16_t first; };  // step 0: ReadWriteBytes, consecutive bytes
  for (const Run r : {Run{1, 300}, Run{1, 0xFFF0}, Run{-80, 200}, Run{0, 300}, Run{0, 0xFFF0}}) {
    SCOPED_TRACE(testing::Message() << "step " << r.step << " from " << r.first);
    const bool eachItsOwn = r.step == 0;
    const int16_t stride = eachItsOwn ? 1 : r.step;
    const auto at = [&](int i) { return uint16_t(r.first + i * stride); };
    const auto before = [&](int i) {
      return Planes{uint8_t(c.before[0] ^ i), uint8_t(c.before[1] ^ (i << 3)), c.before[2], uint8_t(c.before[3] + i)};
    };
    const auto cpu = [&](int i) { return eachItsOwn ? own[i] : c.cpu; };
    // What single accesses leave.
    ResetAdapter(AdapterFamily::Vga);
    for (int i = 0; i < kBytes; ++i) SetPlanes(at(i), before(i));
    SetRegistersOf(c);
    Planes single[kBytes];
    for (int i = 0; i < kBytes; ++i) {
      ReadDisplay(at(i));
      WriteDisplay(at(i), cpu(i));
      single[i] = GetPlanes(at(i));
    }
    const uint32_t singleLatches = gAdapter.latches;
    if (!eachItsOwn) {
      EXPECT_EQ(single[0], c.after);  // the first byte starts as the case's own
    }
    // The run.
    ResetAdapter(AdapterFamily::Vga);
    for (int i = 0; i < kBytes; ++i) SetPlanes(at(i), before(i));
    SetRegistersOf(c);
    const AccessCounters counted = gAdapter.count;
    if (eachItsOwn) {
      ReadWriteBytes(r.first, kBytes, own);
    } else {
      ReadWriteRun(r.first, kBytes, r.step, c.cpu);
    }
    for (int i = 0; i < kBytes; ++i) EXPECT_EQ(GetPlanes(at(i)), single[i]) << i;
    EXPECT_EQ(gAdapter.latches, singleLatches);
    EXPECT_EQ(gAdapter.count.reads - counted.reads, uint64_t(kBytes));
    EXPECT_EQ(gAdapter.count.writes - counted.writes, uint64_t(kBytes));
  }
}

// Writes alone as a run: every byte takes what the single write leaves, with the latches of the
// last read before the run, which stay. Runs of 3 bytes wrapping past FFFFh, and of 2,500 from
// offset 300 written twice: the second time every 1,024-byte block but the partly covered ones
// already holds what the writes leave.
TEST_P(WriteModeTest, RunOfWritesActsAsSingleWrites) {
  const WriteCase& c = GetParam();
  struct Run { uint16_t first; int32_t count; int times; };
  for (const Run r : {Run{0xFFFF, 3, 1}, Run{300, 2500, 2}}) {
    SCOPED_TRACE(testing::Message() << r.count << " from " << r.first);
    const auto at = [&](int32_t i) { return uint16_t(r.first + i); };
    std::vector<Planes> single(size_t(r.count) + 2);
    for (const bool asRun : {false, true}) {
      ResetAdapter(AdapterFamily::Vga);
      SetPlanes(100, c.before);
      for (int32_t i = -1; i <= r.count; ++i)
        SetPlanes(at(i), {0x0F, uint8_t(0x30 + i), 0xC3, uint8_t(i % 7 ? 0x99 : 0)});
      SetRegistersOf(c);
      ReadDisplay(100);
      const uint64_t writes = gAdapter.count.writes;
      for (int t = 0; t < r.times; ++t) {
        if (asRun) {
          WriteRun(r.first, r.count, c.cpu);
        } else {
          for (int32_t i = 0; i < r.count; ++i) WriteDisplay(at(i), c.cpu);
        }
      }
      EXPECT_EQ(gAdapter.count.writes - writes, uint64_t(r.count) * uint64_t(r.times));
      EXPECT_EQ(gAdapter.latches, uint32_t(c.before[0] | c.before[1] << 8 | c.before[2] << 16 | c.before[3] << 24));
      for (int32_t i = -1; i <= r.count; ++i) {  // with the bytes on either side, untouched
        if (asRun) {
          ASSERT_EQ(GetPlanes(at(i)), single[size_t(i + 1)]) << i;
        } else {
          single[size_t(i + 1)] = GetPlanes(at(i));
        }
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Registers, WriteModeTest, ::testing::ValuesIn(kWriteCases),
                         [](const auto& info) {
                           std::string n = info.param.name;
                           for (char& ch : n) if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
                           return n;
                         });

// Reads as a run, in both read modes, over one stretch and over one wrapping past FFFFh: each
// answer as ReadDisplay gives it, the latches from the last byte, one read counted per byte.
TEST(Adapter, RunOfReadsActsAsSingleReads) {
  constexpr int kBytes = 37;
  for (const uint8_t mode : {uint8_t(0), kModeReadMode1}) {
    for (const uint16_t first : {uint16_t(300), uint16_t(0xFFF0)}) {
      SCOPED_TRACE(testing::Message() << "mode " << int(mode) << " from " << first);
      ResetAdapter(AdapterFamily::Vga);
      for (int i = 0; i < kBytes; ++i)
        SetPlanes(uint16_t(first + i), {uint8_t(i * 37), uint8_t(i * 11 + 5), uint8_t(~i), uint8_t(i << 2)});
      OutPortWord(kGcIndexPort, uint16_t(mode << 8 | kGcMode));
      OutPortWord(kGcIndexPort, 0x0502);  // compare colour 5
      OutPortWord(kGcIndexPort, 0x0D07);  // don't care 1101b
      OutPortWord(kGcIndexPort, 0x0204);  // read map 2
      uint8_t single[kBytes], run[kBytes];
      for (int i = 0; i < kBytes; ++i) single[i] = ReadDisplay(uint16_t(first + i));
      const uint32_t singleLatches = gAdapter.latches;
      gAdapter.latches = 0;
      const uint64_t reads = gAdapter.count.reads;
      ReadRun(first, kBytes, run);
      for (int i = 0; i < kBytes; ++i) EXPECT_EQ(run[i], single[i]) << i;
      EXPECT_EQ(gAdapter.latches, singleLatches);
      EXPECT_EQ(gAdapter.count.reads - reads, uint64_t(kBytes));
    }
  }
}

// The polling of the monochrome status port as a loop of single reads makes it: the same
// answer, the same number of reads counted, the card's status counter where the loop leaves it.
TEST(Adapter, MonoStatusPollActsAsSingleReads) {
  for (const bool toggles : {false, true}) {
    for (const uint8_t from : {uint8_t(0x00), uint8_t(0x80)}) {
      for (const int32_t reads : {0, 1, 255, 256, 600}) {
        SCOPED_TRACE(testing::Message() << toggles << " " << int(from) << " " << reads);
        const auto start = [&] {
          ResetAdapter(AdapterFamily::Ega);
          gAdapter.herculesStatusToggles = toggles;
          gAdapter.monoStatusReads = 40;
        };
        start();
        bool changed = false;
        for (int32_t n = 0; n < reads && !changed; ++n) changed = (InPortByte(kMonoStatusPort) & 0x80) != from;
        const AccessCounters single = gAdapter.count;
        const uint32_t statusReads = gAdapter.monoStatusReads;
        start();
        EXPECT_EQ(MonoStatusBit7Changes(from, reads), changed);
        EXPECT_EQ(gAdapter.count.portReads, single.portReads);
        EXPECT_EQ(gAdapter.monoStatusReads, statusReads);
      }
    }
  }
}

TEST(Adapter, StaleLatchesComeFromTheLastRead) {
  ResetAdapter(AdapterFamily::Vga);
  SetPlanes(5, {0x01, 0x02, 0x04, 0x08});
  SetPlanes(6, {0xF0, 0xF0, 0xF0, 0xF0});
  ReadDisplay(5);
  OutPortWord(kGcIndexPort, 0x0105);  // write mode 1: latches to the planes
  WriteDisplay(6, 0);
  WriteDisplay(7, 0);  // no read in between: the same latches
  EXPECT_EQ(GetPlanes(6), (Planes{0x01, 0x02, 0x04, 0x08}));
  EXPECT_EQ(GetPlanes(7), (Planes{0x01, 0x02, 0x04, 0x08}));
}

TEST(Adapter, ReadModes) {
  ResetAdapter(AdapterFamily::Vga);
  SetPlanes(9, {0x0F, 0x33, 0x55, 0xFF});
  for (uint8_t plane = 0; plane < 4; ++plane) {
    OutPortWord(kGcIndexPort, uint16_t(plane << 8 | kGcReadMapSelect));
    EXPECT_EQ(ReadDisplay(9), PlaneByte(plane, 9));
  }
  // Read mode 1: the pixels of byte 9 have colours 8, 12, 10, 14, 9, 13, 11 and 15 from the left;
  // each compare colour sets the bit of the pixel of that colour and no other.
  OutPortWord(kGcIndexPort, 0x0805);  // read mode 1
  for (uint8_t colour = 0; colour < 16; ++colour) {
    OutPortWord(kGcIndexPort, uint16_t(colour << 8 | kGcColourCompare));
    uint8_t expected = 0;
    for (int bit = 0; bit < 8; ++bit) {
      uint8_t pixel = 0;
      for (int p = 0; p < 4; ++p) pixel |= uint8_t(((PlaneByte(p, 9) >> bit) & 1) << p);
      if (pixel == colour) expected |= uint8_t(1 << bit);
    }
    EXPECT_EQ(ReadDisplay(9), expected) << "compare " << int(colour);
  }
  // Colour don't care 0101b: only planes 0 and 2 are compared.
  OutPortWord(kGcIndexPort, 0x0507);
  OutPortWord(kGcIndexPort, 0x0102);  // compare colour 1: plane 0 set, plane 2 clear
  EXPECT_EQ(ReadDisplay(9), uint8_t(0x0F & ~0x55));
}

TEST(Adapter, EgaHasNoWriteMode3AndNoReadableRegisters) {
  ResetAdapter(AdapterFamily::Ega);
  OutPortWord(kGcIndexPort, 0x0305);
  EXPECT_EQ(gAdapter.path.writeMode, WriteMode::Mode0);
  OutPortByte(kGcIndexPort, kGcBitMask);
  EXPECT_EQ(InPortByte(kGcDataPort), 0xFF);
  OutPortByte(0x3C6, 0x0F);  // no PEL mask: nothing answers
  EXPECT_EQ(InPortByte(0x3C6), 0xFF);
  ResetAdapter(AdapterFamily::Vga);
  OutPortWord(kGcIndexPort, 0x3C08);
  EXPECT_EQ(InPortByte(kGcDataPort), 0x3C);
  OutPortByte(0x3C6, 0x0F);
  EXPECT_EQ(InPortByte(0x3C6), 0x0F);
}

TEST(Adapter, AttributeFlipFlopAndDac) {
  ResetAdapter(AdapterFamily::Vga);
  InPortByte(kInputStatus1Port);
  OutPortByte(kAttrPort, 0x06);
  OutPortByte(kAttrPort, 0x14);
  OutPortByte(kAttrPort, 0x20);  // palette address source back on
  InPortByte(kInputStatus1Port);
  OutPortByte(kAttrPort, 0x26);
  EXPECT_EQ(InPortByte(kAttrReadPort), 0x14);
  OutPortByte(kDacWriteIndexPort, 0x14);
  for (uint8_t v : {42, 21, 0}) OutPortByte(kDacDataPort, v);
  OutPortByte(kDacReadIndexPort, 0x14);
  EXPECT_EQ(InPortByte(kDacDataPort), 42);
  EXPECT_EQ(InPortByte(kDacDataPort), 21);
  EXPECT_EQ(InPortByte(kDacDataPort), 0);
  const Rgb brown = ShownColour(6);
  EXPECT_EQ(brown.r, 0xAA);
  EXPECT_EQ(brown.g, 0x55);
  EXPECT_EQ(brown.b, 0x00);
}

TEST(Adapter, CountersCountAccessesAndPortWrites) {
  ResetAdapter(AdapterFamily::Vga);
  OutPortWord(kGcIndexPort, 0x8008);
  OutPortByte(kGcDataPort, 0x40);
  ReadDisplay(0);
  WriteDisplay(0, 0);
  EXPECT_EQ(gAdapter.count.portWrites, 2u);
  EXPECT_EQ(gAdapter.count.reads, 1u);
  EXPECT_EQ(gAdapter.count.writes, 1u);
}

}  // namespace
