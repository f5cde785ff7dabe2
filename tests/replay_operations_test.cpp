// The operation-list replay: malformed lists refused before anything runs, the bytes each
// logging operation produces on small hand-made lists, the plane dump, and the command's files
// and exit codes.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "replay/replay.h"
#include "services/pc/adapter.h"
#include "services/pc/memory.h"
#include "test_support.h"

using testing::HasSubstr;
using testing::IsEmpty;
using testing::Not;

namespace {

using Bytes = std::vector<uint8_t>;

// A list built operation by operation, little-endian words as on the DOS side.
struct List {
  Bytes b;
  List& B(uint8_t v) { b.push_back(v); return *this; }
  List& W(uint16_t v) { return B(uint8_t(v)).B(uint8_t(v >> 8)); }
  List& Out(uint16_t port, uint8_t v) { return B(op::kOut).W(port).B(v); }
  List& Gc(uint8_t index, uint8_t v) { return Out(kGcIndexPort, index).Out(kGcDataPort, v); }
  List& Seq(uint8_t index, uint8_t v) { return Out(kSeqIndexPort, index).Out(kSeqDataPort, v); }
  List& Read(uint16_t a) { return B(op::kRead).W(a); }
  List& Write(uint16_t a, uint8_t v) { return B(op::kWrite).W(a).B(v); }
  List& ReadWrite(uint16_t a, uint8_t v) { return B(op::kReadWrite).W(a).B(v); }
  List& LogRead(uint16_t a) { return B(op::kLogRead).W(a); }
  List& Rect(uint16_t a, uint8_t w, uint16_t h, uint8_t v, uint8_t flags) {
    return B(op::kRect).W(a).B(w).W(h).B(v).B(flags);
  }
  List& Copy(uint16_t src, uint16_t dst, uint8_t w, uint16_t h) { return B(op::kCopy).W(src).W(dst).B(w).W(h); }
  List& LogRect(uint16_t a, uint8_t w, uint16_t h) { return B(op::kLogRect).W(a).B(w).W(h); }
  List& Int10(uint16_t ax, uint16_t bx, uint16_t cx, uint16_t dx, uint8_t flags) {
    return B(op::kInt10).W(ax).W(bx).W(cx).W(dx).B(flags);
  }
  List& Peek(uint16_t seg, uint16_t off, uint8_t n) { return B(op::kPeek).W(seg).W(off).B(n); }
  List& StoreRun(uint16_t a, uint16_t n, uint8_t v) { return B(op::kStoreRun).W(a).W(n).B(v); }
  List& LogRun(uint16_t a, uint16_t n) { return B(op::kLogRun).W(a).W(n); }
  List& ReadWriteRun(uint16_t a, uint16_t n, int16_t step, uint8_t v) {
    return B(op::kReadWriteRun).W(a).W(n).W(uint16_t(step)).B(v);
  }
  List& ReadWriteBytes(uint16_t a, uint16_t n, uint8_t v, uint8_t increment) {
    return B(op::kReadWriteBytes).W(a).W(n).B(v).B(increment);
  }
  List& StatusPoll(uint8_t from, uint16_t reads) { return B(op::kStatusPoll).B(from).W(reads); }
  List& End() { return B(op::kEnd); }
};

Bytes Replayed(const Bytes& list, const char* machine = "vga") {
  const ReplayResult r = ReplayOperations(list, *FindMachine(machine));
  EXPECT_TRUE(r.ok) << r.error;
  return r.log;
}

// `n` dumps, then END.
Bytes Dumps(uint32_t n) {
  Bytes list(n, op::kDump);
  list.push_back(op::kEnd);
  return list;
}

struct Malformed {
  const char* name;
  Bytes list;
  const char* message;
};

TEST(ReplayParse, MalformedListsAreRefusedBeforeAnythingRuns) {
  const Malformed cases[] = {
      {"empty", {}, "no END"},
      {"no END", {0x02, 0x00, 0x00}, "no END"},
      {"unknown code", {0x07}, "unknown operation 07h at byte 0"},
      {"unknown after a good one", {0x31, 0xCE, 0x03, 0x42, 0x00}, "unknown operation 42h at byte 3"},
      {"OUT cut short",
       {0x01, 0xCE, 0x03},
       "operation 01h at byte 0 is cut short: it needs 3 operand bytes, 2 are left"},
      {"RECT cut short", {0x10, 0, 0, 4, 1, 0, 7}, "operation 10h at byte 0 is cut short"},
      {"INT 10h cut short", {0x20, 0x00, 0x1A, 0, 0, 0, 0, 0, 0}, "operation 20h at byte 0 is cut short"},
      {"NOTE longer than the list", {0x06, 5, 'a', 'b', 0x00}, "operation 06h at byte 0 is cut short: it needs 6"},
      {"scratch copy without its count", {0x24}, "operation 24h at byte 0 is cut short"},
      {"scratch bytes missing", {0x24, 3, 1, 2}, "cut short"},
      {"bytes after END", {0x00, 0x00}, "1 bytes follow the END operation at byte 0"},
      {"WAIT cut short", {0x41, 0x01}, "operation 41h at byte 0 is cut short"},
      {"a dump too many", Dumps(kMostDumps + 1), "the dump at byte 64 is one more than the 64 a list may ask for"},
      {"the log past its limit", List().LogRect(0, 255, 65535).LogRect(0, 255, 300).End().b,
       "operation 12h at byte 6 takes the log past the 16777216 bytes a list may log"},
  };
  for (const Malformed& c : cases) {
    SCOPED_TRACE(c.name);
    ResetAdapter(AdapterFamily::Vga);
    SetPlaneByte(0, 5, 0x77);
    const ReplayResult r = ReplayOperations(c.list, *FindMachine("vga"));
    EXPECT_FALSE(r.ok);
    EXPECT_TRUE(r.malformed);
    EXPECT_THAT(r.error, HasSubstr(c.message));
    EXPECT_EQ(CheckOperationList(c.list), r.error);
    EXPECT_THAT(r.log, IsEmpty());
    EXPECT_EQ(PlaneByte(0, 5), 0x77) << "the machine was started for a refused list";
  }
}

TEST(ReplayParse, WellFormedListsAreAccepted) {
  List l;
  l.B(op::kNote).B(3).B('a').B('b').B('c').B(op::kScratch).B(0).B(op::kWait).W(0).B(op::kDump).End();
  EXPECT_EQ(CheckOperationList(l.b), "");
  const ReplayResult r = ReplayOperations(l.b, *FindMachine("vga"));
  EXPECT_TRUE(r.ok) << r.error;
  EXPECT_EQ(r.operations, 5u);
  EXPECT_EQ(r.dumps, 1u);
}

// Distinct bytes in each plane at one offset, through the map mask.
List& Seed(List& l, uint16_t a, uint8_t p0, uint8_t p1, uint8_t p2, uint8_t p3) {
  const uint8_t bytes[4] = {p0, p1, p2, p3};
  for (int p = 0; p < 4; ++p) l.Seq(kSeqMapMask, uint8_t(1 << p)).Write(a, bytes[p]);
  return l.Seq(kSeqMapMask, 0x0F);
}

TEST(ReplayOps, DisplayReadsWritesAndLatches) {
  List l;
  l.Int10(0x0012, 0, 0, 0, 0);
  Seed(l, 100, 0x13, 0x26, 0x4C, 0x98);
  // Read map select 2 logs plane 2; a write with bit mask 0Fh after the read keeps the high
  // nibble of each plane from the latches.
  l.Gc(kGcReadMapSelect, 2).LogRead(100);
  l.Gc(kGcBitMask, 0x0F).ReadWrite(100, 0x05).Gc(kGcBitMask, 0xFF);
  for (uint8_t p = 0; p < 4; ++p) l.Gc(kGcReadMapSelect, p).LogRead(100);
  // Stale latches: the last read was offset 100; a write mode 1 write elsewhere copies them.
  l.Gc(kGcMode, 1).Write(200, 0).Gc(kGcMode, 0);
  l.Gc(kGcReadMapSelect, 3).LogRead(200);
  // Read mode 1: colour compare 5 with don't care 0Fh at offset 100 (after the write: planes
  // 15h 25h 45h 95h, so pixels of colour 5 where bits 0 and 2 set and 1 and 3 clear).
  l.Gc(kGcColourCompare, 5).Gc(kGcMode, 8).LogRead(100).Gc(kGcMode, 0);
  l.End();
  const Bytes log = Replayed(l.b);
  const uint8_t planes[4] = {0x15, 0x25, 0x45, 0x95};
  uint8_t compare = 0;
  for (int bit = 0; bit < 8; ++bit) {
    int colour = 0;
    for (int p = 0; p < 4; ++p) colour |= (planes[p] >> bit & 1) << p;
    if (colour == 5) compare |= uint8_t(1 << bit);
  }
  EXPECT_EQ(log, (Bytes{0x4C, 0x15, 0x25, 0x45, 0x95, 0x95, compare}));
  EXPECT_EQ(PlaneByte(0, 200), 0x15);
}

TEST(ReplayOps, RectanglesCopiesAndTheirLogs) {
  List l;
  l.Int10(0x0012, 0, 0, 0, 0);
  l.Rect(0, 3, 2, 0x10, 2);           // values 10h 11h 12h in two rows
  l.Rect(160, 2, 1, 0x40, 0);         // the same value
  l.Gc(kGcMode, 2).Gc(kGcBitMask, 0x80).Rect(240, 2, 1, 0x09, 1).Gc(kGcMode, 0).Gc(kGcBitMask, 0xFF);
  l.Gc(kGcMode, 1).Copy(0, 320, 3, 2).Gc(kGcMode, 0);
  l.LogRect(0, 3, 2).LogRect(160, 2, 1).LogRect(320, 3, 2);
  l.Gc(kGcReadMapSelect, 3).LogRect(240, 2, 1).Gc(kGcReadMapSelect, 1).LogRect(240, 1, 1);
  l.End();
  EXPECT_EQ(Replayed(l.b), (Bytes{0x10, 0x11, 0x12, 0x10, 0x11, 0x12, 0x40, 0x40, 0x10, 0x11, 0x12, 0x10, 0x11,
                             0x12, 0x80, 0x80, 0x00}));
}

TEST(ReplayOps, PortsPaletteAndDac) {
  List l;
  l.Int10(0x0012, 0, 0, 0, 0);
  l.Gc(kGcBitMask, 0x3C).B(op::kIn).W(kGcIndexPort).B(op::kIndexed).W(kGcIndexPort).B(kGcBitMask);
  l.Gc(kGcBitMask, 0xFF);
  // Palette register 6 as the mode set leaves it (op 33h ends with the flip-flop at the index),
  // then set through the flip-flop and read back.
  l.B(op::kAttribute).B(6).Out(kAttrPort, 0x06).Out(kAttrPort, 0x2A).Out(kAttrPort, 0x20);
  l.B(op::kAttribute).B(6);
  l.Out(kDacWriteIndexPort, 0x20).Out(kDacDataPort, 1).Out(kDacDataPort, 2).Out(kDacDataPort, 3)
      .Out(kDacDataPort, 0x3F).Out(kDacDataPort, 0x7F).Out(kDacDataPort, 0);
  l.B(op::kDac).B(0x20).B(2);
  l.End();
  EXPECT_EQ(Replayed(l.b), (Bytes{kGcBitMask, 0x3C, 0x14, 0x2A, 1, 2, 3, 0x3F, 0x3F, 0}));
  // On the EGA those registers cannot be read: every read answers FFh.
  EXPECT_EQ(Replayed(l.b, "ega"), Bytes(10, 0xFF));
}

TEST(ReplayOps, ScratchFontPeekAndBiosCalls) {
  List l;
  l.Int10(0x0012, 0, 0, 0, 0);
  l.Peek(kReplayProgramSegment, uint16_t(kReplayFontOffset + 16 * 0x41), 16);
  l.B(op::kScratch).B(3).B(7).B(8).B(9).B(op::kFillScratch).B(0xEE).B(2).B(op::kLogScratch).B(4);
  // AX=1121h installs the font at ES:BP (flag 2) as vector 43h; AX=1017h reads DAC 1 and 2
  // into ES:DX (flag 4); AX=1A00h logs its registers (flag 1).
  l.Int10(0x1121, 0, 16, 30, 2).Peek(0, kGraphicsFontVector, 4);
  l.Int10(0x1017, 1, 2, 0, 4).B(op::kLogScratch).B(6);
  l.Int10(0x1A00, 0, 0, 0, 1);
  l.Peek(kBiosDataSegment, kBiosTimerCount, 2).B(op::kWait).W(18).Peek(kBiosDataSegment, kBiosTimerCount, 2);
  l.End();
  const Bytes log = Replayed(l.b);
  Bytes want;
  for (int r = 0; r < 16; ++r) want.push_back(ReplayFontByte(0x41, r));
  for (uint8_t b : {0xEE, 0xEE, 0x09, 0x00}) want.push_back(b);
  for (uint8_t b : {uint8_t(kReplayFontOffset), uint8_t(kReplayFontOffset >> 8), uint8_t(kReplayProgramSegment),
                    uint8_t(kReplayProgramSegment >> 8)})
    want.push_back(b);
  for (uint8_t b : {0, 0, 42, 0, 42, 0}) want.push_back(b);  // the mode's DAC 1 and 2
  for (uint8_t b : {0x1A, 0x00, 0x08, 0x00, 0x00, 0x00, 0x00, 0x00}) want.push_back(b);
  ASSERT_EQ(log.size(), want.size() + 4);
  EXPECT_EQ(Bytes(log.begin(), log.begin() + long(want.size())), want);
  const uint16_t before = uint16_t(log[want.size()] | log[want.size() + 1] << 8);
  const uint16_t after = uint16_t(log[want.size() + 2] | log[want.size() + 3] << 8);
  EXPECT_EQ(uint16_t(after - before), 18);
  // The font bytes follow their formula at the rows that are not fixed.
  EXPECT_EQ(ReplayFontByte(0x41, 0), 0xFF);
  EXPECT_EQ(ReplayFontByte(0x41, 15), 0x01);
  EXPECT_EQ(ReplayFontByte(0x41, 3), uint8_t((0x41 * 0x25) ^ (3 * 0x49) ^ ((0x41 + 3) << 3)));
}

// The run operations across FFFFh: a store under a map mask, reads that leave the latches at the
// last byte read, a read-write run stepping back with XOR that leaves them at its last byte as
// it was, a run of changing bytes rotated; then the status poll's verdicts and reads. The
// replay counts each run by the ways it takes.
TEST(ReplayOps, RunsAcrossTheWrapAndTheirPaths) {
  List l;
  l.Int10(0x0012, 0, 0, 0, 0);
  Seed(l, 0xFFFE, 0x01, 0x02, 0x04, 0x08);
  Seed(l, 0xFFFF, 0x10, 0x20, 0x40, 0x80);
  Seed(l, 0x0000, 0x03, 0x0C, 0x30, 0xC0);
  Seed(l, 0x0001, 0x05, 0x0A, 0x50, 0xA0);
  l.Seq(kSeqMapMask, 0x05).StoreRun(0xFFFE, 4, 0xA5).Seq(kSeqMapMask, 0x0F);
  l.Gc(kGcReadMapSelect, 1).LogRun(0xFFFE, 4).Gc(kGcReadMapSelect, 2).LogRun(0xFFFF, 2);
  l.Gc(kGcMode, 1).Write(200, 0).Gc(kGcMode, 0);  // the latches: offset 0's planes
  l.Gc(kGcReadMapSelect, 3).LogRead(200).Gc(kGcReadMapSelect, 1).LogRead(200);
  l.Gc(kGcDataRotate, kFunctionXor).ReadWriteRun(0x0001, 3, -2, 0xFF).Gc(kGcDataRotate, 0);
  l.Gc(kGcMode, 1).Write(201, 0).Gc(kGcMode, 0);  // the latches: offset FFFDh before its write
  l.LogRun(0xFFFD, 5).LogRead(201);
  l.Gc(kGcDataRotate, 1).ReadWriteBytes(300, 2, 0x01, 2).Gc(kGcDataRotate, 0);
  l.Gc(kGcReadMapSelect, 0).LogRun(300, 2);
  l.StatusPoll(0x00, 5).StatusPoll(0x80, 1000).StatusPoll(0x80, 0);
  l.End();
  const ReplayResult r = ReplayOperations(l.b, *FindMachine("vga"));
  ASSERT_TRUE(r.ok) << r.error;
  EXPECT_EQ(r.log, (Bytes{0x02, 0x20, 0x0C, 0x0A, 0xA5, 0xA5, 0xC0, 0x0C,  // planes 1 and 3 kept their bytes
                          0xFF, 0x02, 0xDF, 0x0C, 0xF5, 0x00,              // FFFDh, FFFFh and 1 inverted
                          0x80, 0x81,                                      // 01h and 03h rotated right
                          1, 1, 0, 0, 0xE8, 0x03, 0, 0, 0}));

  struct Taken {
    std::string_view path;
    uint64_t calls, bytes;
  };
  const Taken taken[] = {
      {"WriteRun across the wrap", 1, 4},
      {"WriteRun map mask of some planes", 1, 4},
      {"WriteRun every plane, one stretch", 0, 0},
      {"ReadRun read mode 0, across the wrap", 3, 11},
      {"ReadRun read mode 0, one stretch", 1, 2},
      {"ReadRun read map 1", 2, 9},
      {"ReadRun of 3 to 1000 bytes", 2, 9},
      {"ReadWriteRun xor, stepped or across the wrap", 1, 3},
      {"ReadWriteRun stepped", 1, 3},
      {"ReadWriteRun across the wrap", 1, 3},
      {"ReadWriteBytes write mode 0 replace, one stretch, rotated", 1, 2},
      {"ReadWriteBytes write mode 0 replace, one stretch, not rotated", 0, 0},
      {"MonoStatusBit7Changes, steady status: bit 7 differs at the first read", 1, 1},
      {"MonoStatusBit7Changes, steady status: no read differs", 1, 1000},
  };
  ASSERT_EQ(r.runPaths.size(), RunPaths().size());
  for (const Taken& t : taken) {
    SCOPED_TRACE(t.path);
    const auto at =
        std::find_if(r.runPaths.begin(), r.runPaths.end(), [&](const RunPathCount& c) { return c.name == t.path; });
    ASSERT_NE(at, r.runPaths.end());
    EXPECT_EQ(at->calls, t.calls);
    EXPECT_EQ(at->bytes, t.bytes);
  }
}

TEST(ReplayOps, DumpReadsEachPlaneAndLeavesTheReadRegisters) {
  List l;
  l.Int10(0x0012, 0, 0, 0, 0);
  Seed(l, 0, 0x01, 0x02, 0x04, 0x08);
  Seed(l, 0xFFFF, 0x10, 0x20, 0x40, 0x80);
  l.Gc(kGcMode, 8).B(op::kDump).B(op::kDump);
  l.B(op::kIndexed).W(kGcIndexPort).B(kGcMode).B(op::kIndexed).W(kGcIndexPort).B(kGcReadMapSelect);
  l.Gc(kGcMode, 1).Write(5, 0).Gc(kGcReadMapSelect, 2).LogRead(5);
  l.End();
  Bytes planes;
  const ReplayResult r = ReplayOperations(l.b, *FindMachine("vga"), [&](std::span<const uint8_t> dump) {
    planes.insert(planes.end(), dump.begin(), dump.end());
    return true;
  });
  ASSERT_TRUE(r.ok) << r.error;
  EXPECT_EQ(r.dumps, 2u);
  ASSERT_EQ(planes.size(), 2u * 4 * 65536);
  for (int p = 0; p < 4; ++p) {
    EXPECT_EQ(planes[size_t(p) * 65536], 1 << p);
    EXPECT_EQ(planes[size_t(p) * 65536 + 0xFFFF], 0x10 << p);
    EXPECT_EQ(planes[4 * 65536 + size_t(p) * 65536 + 1], 0);
  }
  // Read mode 0 and read map 3 remain, and the latches hold the last byte read (offset FFFFh).
  EXPECT_EQ(r.log, (Bytes{0x00, 0x03, 0x40}));
}

TEST(ReplayCommand, FilesAndExitCodes) {
  test_support::ScratchDir dir("replay");
  const std::string tool = QUORVEL_REPLAY_BINARY;
  List good;
  good.Int10(0x0010, 0, 0, 0, 0).LogRead(0).StoreRun(0xFFFF, 2, 0).B(op::kDump).End();
  test_support::WriteBytes(dir / "OPS.BIN", good.b);
  auto r = test_support::RunCommand(tool, {(dir / "OPS.BIN").string(), (dir / "out").string(), "--adapter", "ega"});
  EXPECT_EQ(r.exitCode, 0) << test_support::Describe(r);
  EXPECT_EQ(test_support::ReadBytes(dir / "out" / "LOG.BIN"), Bytes{0});
  EXPECT_EQ(std::filesystem::file_size(dir / "out" / "PLANES.BIN"), 4u * 65536);
  EXPECT_THAT(r.out, Not(HasSubstr("run path:")));
  // --run-paths: a line for every way, taken or not.
  r = test_support::RunCommand(tool, {(dir / "OPS.BIN").string(), (dir / "out").string(), "--run-paths"});
  EXPECT_EQ(r.exitCode, 0) << test_support::Describe(r);
  EXPECT_THAT(r.out, HasSubstr("\nrun path: WriteRun across the wrap: 1 calls, 2 bytes\n"));
  EXPECT_THAT(r.out, HasSubstr("\nrun path: ReadRun read mode 1, one stretch: 0 calls, 0 bytes\n"));
  EXPECT_EQ(size_t(std::count(r.out.begin(), r.out.end(), '\n')), 1 + RunPaths().size()) << r.out;

  // Without a dump there is no PLANES.BIN, not even one left from an earlier run.
  List noDump;
  noDump.LogRead(0).End();
  test_support::WriteBytes(dir / "OPS.BIN", noDump.b);
  r = test_support::RunCommand(tool, {(dir / "OPS.BIN").string(), (dir / "out").string()});
  EXPECT_EQ(r.exitCode, 0) << test_support::Describe(r);
  EXPECT_FALSE(std::filesystem::exists(dir / "out" / "PLANES.BIN"));

  test_support::WriteBytes(dir / "BAD.BIN", Bytes{0x01, 0xCE});
  r = test_support::RunCommand(tool, {(dir / "BAD.BIN").string(), (dir / "bad").string()});
  EXPECT_EQ(r.exitCode, 2) << test_support::Describe(r);
  EXPECT_THAT(r.err, HasSubstr("operation 01h at byte 0 is cut short"));
  EXPECT_FALSE(std::filesystem::exists(dir / "bad" / "LOG.BIN"));

  for (const std::vector<std::string>& args :
       {std::vector<std::string>{(dir / "OPS.BIN").string()},
        {(dir / "OPS.BIN").string(), (dir / "o").string(), "--adapter", "cga"},
        {(dir / "OPS.BIN").string(), (dir / "o").string(), "--frobnicate"}}) {
    r = test_support::RunCommand(tool, args);
    EXPECT_EQ(r.exitCode, 2) << test_support::Describe(r);
    EXPECT_THAT(r.err, HasSubstr("usage: quorvel-replay"));
  }
}

// The dumps go to PLANES.BIN as they are made, never all into memory: 64 dumps (16 MiB) run
// in 4 MiB more address space than one dump needs. A list asking for more is refused before
// it runs, and a run that cannot write its dumps leaves the files of the last run as they were.
TEST(ReplayCommand, DumpsStreamToTheirFile) {
  namespace fs = std::filesystem;
  test_support::ScratchDir dir("replay-dumps");
  const std::string tool = QUORVEL_REPLAY_BINARY;
  const fs::path out = dir / "out";
  const auto replay = [&](uint32_t dumps, uint64_t addressSpace = 0) {
    test_support::WriteBytes(dir / "OPS.BIN", Dumps(dumps));
    test_support::RunSetup setup;
    setup.addressSpace = addressSpace;
    return test_support::RunCommand(tool, {(dir / "OPS.BIN").string(), out.string()}, setup);
  };

  test_support::RunResult r = replay(512);
  EXPECT_EQ(r.exitCode, 2) << test_support::Describe(r);
  EXPECT_THAT(r.err, HasSubstr("the dump at byte 64 is one more than the 64 a list may ask for"));
  EXPECT_FALSE(fs::exists(out));

  r = replay(1);
  ASSERT_EQ(r.exitCode, 0) << test_support::Describe(r);
  const Bytes one = test_support::ReadBytes(out / "PLANES.BIN");
  ASSERT_EQ(one.size(), kDumpBytes);
#if !defined(__SANITIZE_ADDRESS__)  // the sanitizers reserve far more address space
  uint64_t low = 1 << 20, high = uint64_t(4) << 30;  // the least that runs one dump
  while (high - low > 4096) {
    const uint64_t middle = (low + high) / 2;
    (replay(1, middle).exitCode == 0 ? high : low) = middle;
  }
  r = replay(kMostDumps, high + (4 << 20));
  ASSERT_EQ(r.exitCode, 0) << test_support::Describe(r);
  const Bytes all = test_support::ReadBytes(out / "PLANES.BIN");
  ASSERT_EQ(all.size(), size_t(kMostDumps) * kDumpBytes);
  for (uint32_t d = 0; d < kMostDumps; ++d)
    ASSERT_TRUE(std::equal(one.begin(), one.end(), all.begin() + d * kDumpBytes)) << "dump " << d;
#endif

  r = replay(1);
  ASSERT_EQ(r.exitCode, 0) << test_support::Describe(r);
  const Bytes log = test_support::ReadBytes(out / "LOG.BIN");
  {
    test_support::FileSizeLimit full(kDumpBytes + kDumpBytes / 2);  // as a disk that fills up
    ASSERT_TRUE(full.ok());
    r = replay(2);
  }
  EXPECT_EQ(r.exitCode, 1) << test_support::Describe(r);
  EXPECT_THAT(r.err, HasSubstr("cannot write into"));
  EXPECT_EQ(test_support::ReadBytes(out / "PLANES.BIN"), one);
  EXPECT_EQ(test_support::ReadBytes(out / "LOG.BIN"), log);
  EXPECT_EQ(test_support::FilesIn(out).size(), 2u) << "no partial file left";
}

}  // namespace

namespace {

// The replay tool reads every operation as the conformance programs' interpreter writes it: the
// table of operand bytes, read from the interpreter's macros, is the replay's for every code.
TEST(ReplayOperations, OperandTableIsTheInterpreters) {
  const auto r = test_support::RunCommand(std::string(QUORVEL_SOURCE_DIR) + "/scripts/conformance-compare",
                                          {"--operations"});
  ASSERT_EQ(r.exitCode, 0) << test_support::Describe(r);
  int interpreter[256];
  bool interpreterCounted[256] = {};
  std::fill(std::begin(interpreter), std::end(interpreter), -1);
  std::istringstream lines(r.out);
  unsigned code = 0;
  int operands = 0;
  std::string kind;
  while (lines >> std::hex >> code >> std::dec >> operands >> kind) {
    ASSERT_LT(code, 256u);
    interpreter[code] = operands;
    interpreterCounted[code] = kind == "counted";
  }
  for (unsigned c = 0; c < 256; ++c) {
    bool counted = false;
    EXPECT_EQ(OperandBytes(uint8_t(c), counted), interpreter[c]) << "operation " << std::hex << c;
    EXPECT_EQ(counted, interpreterCounted[c]) << "operation " << std::hex << c;
  }
}

}  // namespace
