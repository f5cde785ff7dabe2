// The video BIOS over the emulated adapter: mode set state (palette, border, DAC read back
// through the ports, planes, BIOS data, font vector), refused modes, write character, scroll,
// pixels, fonts, the identification services, FloodFill, and what colour numbers show.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <utility>
#include <vector>

#include "draw_support.h"
#include "services/pc/adapter.h"
#include "services/pc/machine.h"
#include "services/pc/memory.h"
#include "services/pc/platform.h"
#include "services/pc/video_bios.h"
#include "services/runtime/console.h"
#include "services/runtime/power_on.h"
#include "services/runtime/screen.h"

using testing::IsEmpty;

namespace {

// Puts the emulated video BIOS through its services on one machine after another and checks what
// they leave behind. A test powers a machine on, sets a mode, calls a service by function or with
// a register set, and then looks at the planes, the adapter's ports and the BIOS data area.
// Adapter, memory and host pointer are globals, so powering on gives a known state and the former
// host returns at the end. The recording host notes mode changes and console clears, which tells
// whether the outside world was informed. Flood fills are judged against a simple fill over a copy
// of the screen.
struct RecordingHost : QuietHost {
  std::vector<std::pair<uint8_t, uint8_t>> modeChanges;
  int clears = 0;
  void DisplayModeChanging(uint8_t from, uint8_t to) override { modeChanges.push_back({from, to}); }
  void TextScreenClear() override { ++clears; }
};

class VideoBios : public ::testing::Test {
 protected:
  // The name must be one that FindMachine knows, as its result is dereferenced straight away.
  // Calling it again in the middle of a test changes to another machine.
  void Start(const char* machine) { PowerOn(*FindMachine(machine)); }
  void SetUp() override {
    saved_ = gHost;
    // Set before the machine starts, so that the start already runs against the recording host.
    gHost = &host_;
    Start("vga");
  }
  // host_ dies with the fixture, so the global pointer must not go on pointing at it.
  void TearDown() override { gHost = saved_; }
  RecordingHost host_;
  Host* saved_ = nullptr;
};

uint8_t AttributeViaPorts(uint8_t index) {
  // The attribute port takes index and data in turn. Reading input status 1 makes the next write
  // an index, whatever was written before.
  InPortByte(kInputStatus1Port);
  // Bit 5 keeps the display on while the index is set: register 3 is asked for as 23h.
  OutPortByte(kAttrPort, uint8_t(index | 0x20));
  const uint8_t v = InPortByte(kAttrReadPort);
  // Reading a value does not move the turn on, so it is reset once more and the next user starts
  // with an index.
  InPortByte(kInputStatus1Port);
  return v;
}

std::array<uint8_t, 3> DacViaPorts(uint8_t index) {
  // One index serves three reads, which deliver red, green and blue in this order as values from 0
  // to 63.
  OutPortByte(kDacReadIndexPort, index);
  std::array<uint8_t, 3> rgb{};
  for (uint8_t& c : rgb) c = InPortByte(kDacDataPort);
  return rgb;
}

using draw_test::ExpectNormalRegisters;

void Dirty() {
  // Each offset gets its own value. The exclusive-or reaches only the low 16 bits, so the upper
  // half stays A5C3h and no cell is 0 by chance: a cleared cell can be told from a forgotten one.
  for (uint32_t i = 0; i < 0x10000; ++i) gAdapter.cell[i] = 0xA5C3E10Fu ^ i;
}

// The colours of colour numbers 0 to 15 on the display, as 8-bit RGB.
constexpr Rgb kShown[16] = {
    {0x00, 0x00, 0x00}, {0x00, 0x00, 0xAA}, {0x00, 0xAA, 0x00}, {0x00, 0xAA, 0xAA},
    {0xAA, 0x00, 0x00}, {0xAA, 0x00, 0xAA}, {0xAA, 0x55, 0x00}, {0xAA, 0xAA, 0xAA},
    {0x55, 0x55, 0x55}, {0x55, 0x55, 0xFF}, {0x55, 0xFF, 0x55}, {0x55, 0xFF, 0xFF},
    {0xFF, 0x55, 0x55}, {0xFF, 0x55, 0xFF}, {0xFF, 0xFF, 0x55}, {0xFF, 0xFF, 0xFF}};

TEST_F(VideoBios, ModeSwitchOf640x480) {
  Dirty();
  ASSERT_EQ(SetDisplayMode(kMode640x480), ErrorCode::None);
  // Covers all 65536 offsets and not just the 480 * 80 = 38400 that the screen shows.
  for (uint32_t i = 0; i < 0x10000; ++i) ASSERT_EQ(gAdapter.cell[i], 0u) << "offset " << i;
  for (uint8_t i = 0; i < 16; ++i) EXPECT_EQ(AttributeViaPorts(i), i);
  // Register 11h is the border colour. It points at DAC entry 16, which the next check finds
  // black.
  EXPECT_EQ(AttributeViaPorts(0x11), 16);
  EXPECT_EQ(DacViaPorts(16), (std::array<uint8_t, 3>{0, 0, 0}));
  // DAC values have 6 bits, those in kShown 8: 21, 42 and 63 become 55h, AAh and FFh. For 42 that
  // is 42 * 4 plus its top two bits, 168 + 2 = 170.
  const uint8_t dac[16][3] = {{0, 0, 0},    {0, 0, 42},   {0, 42, 0},   {0, 42, 42},
                              {42, 0, 0},   {42, 0, 42},  {42, 21, 0},  {42, 42, 42},
                              {21, 21, 21}, {21, 21, 63}, {21, 63, 21}, {21, 63, 63},
                              {63, 21, 21}, {63, 21, 63}, {63, 63, 21}, {63, 63, 63}};
  for (uint8_t i = 0; i < 16; ++i)
    EXPECT_EQ(DacViaPorts(i), (std::array<uint8_t, 3>{dac[i][0], dac[i][1], dac[i][2]})) << int(i);
  // Follows a colour number the whole way through palette register and DAC entry to the colour
  // seen.
  for (uint8_t i = 0; i < 16; ++i) {
    const Rgb c = ShownColour(i);
    EXPECT_EQ((std::array<int, 3>{c.r, c.g, c.b}), (std::array<int, 3>{kShown[i].r, kShown[i].g, kShown[i].b}))
        << int(i);
  }
  ExpectNormalRegisters();
  EXPECT_EQ(CurrentVideoMode(), kMode640x480);
  EXPECT_TRUE(InGraphicsMode());
  EXPECT_EQ(ScreenHeight(), 480);
  // 480 scan lines in rows of 16 make 30.
  EXPECT_EQ(TextRows(), 30);
  EXPECT_EQ(PeekWord(kBiosDataSegment, kBiosColumns), 80);
  EXPECT_EQ(PeekWord(kBiosDataSegment, kBiosFontHeight), 16);
  // The low byte of port 3D4h, the colour address; monochrome adapters have B4h here.
  EXPECT_EQ(PeekByte(kBiosDataSegment, kBiosCrtPort), 0xD4);
  EXPECT_EQ(BiosCursorRow(), 0);
  EXPECT_EQ(BiosCursorColumn(), 0);
  EXPECT_EQ(gTextColour, 15);
  // Just one change, from text to graphics: the power-on in SetUp reported none.
  ASSERT_EQ(host_.modeChanges.size(), 1u);
  EXPECT_EQ(host_.modeChanges[0], std::make_pair(kTextMode, kMode640x480));
}

// The mode switch loads the EGA's 64 colours into DAC entries 0 to 63, whatever they held, and
// leaves the entries above them to the program that set them.
TEST_F(VideoBios, ModeSwitchLoadsTheFirst64DacEntriesOnly) {
  for (uint8_t mode : {kMode640x480, kMode640x350}) {
    // 05h and 3Fh lie within the 64 entries that are loaded, 40h is the first one after them, and
    // FFh is the last of all.
    for (uint8_t index : {uint8_t(0x05), uint8_t(0x3F), uint8_t(0x40), uint8_t(0xC8), uint8_t(0xFF)}) {
      OutPortByte(kDacWriteIndexPort, index);
      // Three writes fill one entry with red, green and blue. The mix 7, 8, 9 differs from each
      // value expected after the load.
      for (uint8_t v : {7, 8, 9}) OutPortByte(kDacDataPort, v);
    }
    // AH is 0, the mode set service, and AL holds the mode, so the BIOS is called directly and not
    // through SetDisplayMode.
    Registers r{.ax = mode};
    VideoBiosInt10(r);
    EXPECT_EQ(DacViaPorts(0x05), (std::array<uint8_t, 3>{42, 0, 42})) << int(mode);
    EXPECT_EQ(DacViaPorts(0x3F), (std::array<uint8_t, 3>{63, 63, 63})) << int(mode);
    for (uint8_t index : {uint8_t(0x40), uint8_t(0xC8), uint8_t(0xFF)})
      EXPECT_EQ(DacViaPorts(index), (std::array<uint8_t, 3>{7, 8, 9})) << int(mode) << " " << int(index);
  }
}

TEST_F(VideoBios, ModeSwitchOf640x350OnVgaAndEga) {
  // EGA colour codes with the bits rgbRGB, where a capital counts two thirds and a small letter
  // one third. Colour 6 is 14h, that is R and g, and gives AAh, 55h, 00h: brown instead of a dark
  // yellow.
  const uint8_t palette[16] = {0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x14, 0x07,
                               0x38, 0x39, 0x3A, 0x3B, 0x3C, 0x3D, 0x3E, 0x3F};
  for (const char* machine : {"vga", "ega"}) {
    SCOPED_TRACE(machine);
    Start(machine);
    Dirty();
    // Something other than 0, so that the black border found afterwards must come from the mode
    // set.
    gAdapter.attr.border = 7;
    ASSERT_EQ(SetDisplayMode(kMode640x350), ErrorCode::None);
    for (uint32_t i = 0; i < 0x10000; ++i) ASSERT_EQ(gAdapter.cell[i], 0u) << "offset " << i;
    // The EGA's attribute controller cannot be read back; the VGA's is read through its ports.
    const bool vga = gAdapter.family == AdapterFamily::Vga;
    for (uint8_t i = 0; i < 16; ++i)
      EXPECT_EQ(vga ? AttributeViaPorts(i) : gAdapter.attr.palette[i], palette[i]) << int(i);
    EXPECT_EQ(vga ? AttributeViaPorts(0x11) : gAdapter.attr.border, 0);
    // Both machines show the same colours by different ways: the VGA takes the palette value as a
    // DAC index, the EGA takes it as the colour itself.
    for (uint8_t i = 0; i < 16; ++i) {
      const Rgb c = ShownColour(i);
      EXPECT_EQ((std::array<int, 3>{c.r, c.g, c.b}), (std::array<int, 3>{kShown[i].r, kShown[i].g, kShown[i].b}))
          << int(i);
    }
    ExpectNormalRegisters();
    EXPECT_EQ(ScreenHeight(), 350);
    EXPECT_EQ(TextRows(), 25);
    EXPECT_EQ(PeekWord(kBiosDataSegment, kBiosFontHeight), 14);
    EXPECT_EQ(PeekByte(kBiosDataSegment, kBiosCrtPort), 0xD4);
    EXPECT_EQ(gTextColour, 15);
  }
}

TEST_F(VideoBios, FontVectorPointsAtGlyphsOfTheModesHeight) {
  struct Case { const char* machine; uint8_t mode; uint16_t height; const uint8_t* font; };
  const Case cases[] = {{"vga", kMode640x480, 16, kFont8x16},
                        {"vga", kMode640x350, 14, kFont8x14},
                        {"ega", kMode640x350, 14, kFont8x14},
                        {"vga", kTextMode, 16, kFont8x16},
                        {"ega", kTextMode, 14, kFont8x14}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.machine << " mode " << int(c.mode));
    Start(c.machine);
    ASSERT_EQ(SetDisplayMode(c.mode), ErrorCode::None);
    EXPECT_EQ(PeekWord(kBiosDataSegment, kBiosFontHeight), c.height);
    // A vector keeps its offset in the first word and its segment in the second.
    const uint16_t off = PeekWord(kVectorSegment, kGraphicsFontVector);
    const uint16_t seg = PeekWord(kVectorSegment, kGraphicsFontVector + 2);
    // 256 glyphs of one byte a row: 4096 bytes for the 16-line font, 3584 for the 14-line one.
    EXPECT_EQ(std::memcmp(&gMemory[Linear(seg, off)], c.font, 256u * c.height), 0);
    // AX=1130h BH=1 answers the same pointer and height.
    Registers r{.ax = 0x1130, .bx = 0x0100};
    VideoBiosInt10(r);
    EXPECT_EQ(r.es, seg);
    EXPECT_EQ(r.bp, off);
    EXPECT_EQ(r.cx, c.height);
    // DL reports the number of the last row, one less than the count of rows.
    EXPECT_EQ(r.dl(), TextRows() - 1);
  }
  // BH=2 and BH=6: the ROM's 8x14 and 8x16 fonts whatever the mode.
  for (auto [bh, font, height] : {std::tuple{2, kFont8x14, 14}, std::tuple{6, kFont8x16, 16}}) {
    // BH is the upper half of BX, hence the shift by 8.
    Registers r{.ax = 0x1130, .bx = uint16_t(bh << 8)};
    VideoBiosInt10(r);
    EXPECT_EQ(std::memcmp(&gMemory[Linear(r.es, r.bp)], font, 256u * height), 0) << bh;
  }
}

TEST_F(VideoBios, ModesAMachineCannotShowAreRefused) {
  struct Case { const char* machine; uint8_t mode; bool shown; };
  const Case cases[] = {
      {"vga", kMode640x480, true},       {"vga", kMode640x350, true},
      {"ega", kMode640x480, false},      {"ega", kMode640x350, true},
      {"vga-mono", kMode640x480, false}, {"vga-mono", kMode640x350, false},
      {"ega-mono", kMode640x350, false}, {"cga", kMode640x480, false},
      {"cga", kMode640x350, false},      {"mcga", kMode640x480, false},
      {"mda", kMode640x350, false},      {"hercules", kMode640x480, false},
      {"vga", 0x13, false},              {"ega", kTextMode, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.machine << " mode " << int(c.mode));
    Start(c.machine);
    // The rows share one recorder, and earlier rows that did switch have left entries in it.
    host_.modeChanges.clear();
    Dirty();
    // One cell serves as a sample; a mode set would have cleared it to 0.
    const uint32_t cell = gAdapter.cell[1234];
    const ErrorCode e = SetDisplayMode(c.mode);
    if (c.shown) {
      EXPECT_EQ(e, ErrorCode::None);
      EXPECT_EQ(CurrentVideoMode(), c.mode);
      continue;
    }
    EXPECT_EQ(e, ErrorCode::IllegalFunctionCall);
    // The program sees this number, so the enumerator's value counts as well as its name.
    EXPECT_EQ(int(e), 5);
    EXPECT_EQ(CurrentVideoMode(), kTextMode);
    EXPECT_EQ(gAdapter.cell[1234], cell);
    // Still the colour of the text mode; a completed switch to graphics makes it 15.
    EXPECT_EQ(gTextColour, 7);
    EXPECT_THAT(host_.modeChanges, IsEmpty());
    // The BIOS itself ignores the request.
    Registers r{.ax = c.mode};
    VideoBiosInt10(r);
    // The service has no way to report an error, so the unchanged mode is the only sign of
    // refusal.
    EXPECT_EQ(CurrentVideoMode(), kTextMode);
    EXPECT_EQ(gAdapter.cell[1234], cell);
  }
}

TEST_F(VideoBios, ReturnToTextModeTellsTheHostAndClearsTheConsole) {
  ASSERT_EQ(SetDisplayMode(kMode640x480), ErrorCode::None);
  // Entering the graphics mode leaves the console's text alone.
  EXPECT_EQ(host_.clears, 0);
  ASSERT_EQ(SetDisplayMode(kTextMode), ErrorCode::None);
  EXPECT_EQ(host_.clears, 1);  // the mode set clears the text screen: the console
  ASSERT_EQ(host_.modeChanges.size(), 2u);
  EXPECT_EQ(host_.modeChanges[1], std::make_pair(kMode640x480, kTextMode));
  EXPECT_FALSE(InGraphicsMode());
  EXPECT_EQ(TextRows(), 25);
  BiosSetCursor(5, 6);
  // In the text mode a clear goes to the host's console, and the cursor moved just before returns
  // to the top left.
  ClearScreen();
  EXPECT_EQ(host_.clears, 2);
  EXPECT_EQ(BiosCursorRow(), 0);
  EXPECT_EQ(BiosCursorColumn(), 0);
  Registers r{.ax = 0x0F00};
  VideoBiosInt10(r);
  // AH holds the columns, 50h = 80, and AL the mode, 3.
  EXPECT_EQ(r.ax, 0x5003);
  EXPECT_EQ(r.bh(), 0);
  // Mode 03h with bit 7 set keeps the screen's contents.
  r = {.ax = 0x0083};
  VideoBiosInt10(r);
  // Still two: bit 7 is an order not to clear, and no part of the mode number.
  EXPECT_EQ(host_.clears, 2);
}

TEST_F(VideoBios, CursorServices) {
  ASSERT_EQ(SetDisplayMode(kMode640x480), ErrorCode::None);
  Registers r{.ax = 0x0200,
              .dx = 0x1D4F};  // row 29, column 79
  VideoBiosInt10(r);
  EXPECT_EQ(BiosCursorRow(), 29);
  EXPECT_EQ(BiosCursorColumn(), 79);
  // The BIOS data word is packed like DX, with the row in the high byte and the column in the low
  // one.
  EXPECT_EQ(PeekWord(kBiosDataSegment, kBiosCursorPage0), 0x1D4F);
  r = {.ax = 0x0300};
  VideoBiosInt10(r);
  EXPECT_EQ(r.dx, 0x1D4F);
}

// The replay tool's own font: 16 rows a glyph, distinct rows and glyphs.
uint8_t OwnGlyphRow(int c, int r) {
  // A full first row and a single pixel in the last make a glyph drawn a row too high or too low
  // easy to see.
  if (r == 0) return 0xFF;
  if (r == 15) return 0x01;
  // Mixes character and row, then keeps the low 8 bits. For 'Q' (51h) in row 1 the parts are BB5h,
  // 49h and 290h; their exclusive-or is 96Ch, so the row is 6Ch.
  return uint8_t((c * 0x25) ^ (r * 0x49) ^ ((c + r) << 3));
}
constexpr uint16_t kFontSegment = 0x2000;

void InstallOwnFont(uint16_t height, uint8_t rows) {
  // The glyphs follow each other without gaps, `height` bytes apiece, so row r of character c lies
  // at c * height + r. With 16 rows the last byte is at 4095.
  for (int c = 0; c < 256; ++c)
    for (int r = 0; r < height; ++r) PokeByte(kFontSegment, uint16_t(c * height + r), OwnGlyphRow(c, r));
  Registers reg;
  // Service 1121h takes the font's address in ES:BP, the bytes per glyph in CX and, as BL is 0,
  // the number of text rows in DL.
  reg.ax = 0x1121;
  reg.es = kFontSegment;
  reg.bp = 0;
  reg.cx = height;
  reg.bx = 0;
  reg.dx = rows;
  VideoBiosInt10(reg);
}

TEST_F(VideoBios, UserFontInstalledWithAx1121) {
  ASSERT_EQ(SetDisplayMode(kMode640x480), ErrorCode::None);
  InstallOwnFont(16, 30);
  // The vector points at the program's own copy. The font is not moved into ROM, so its memory
  // must stay as it is while the font is in use.
  EXPECT_EQ(PeekWord(kVectorSegment, kGraphicsFontVector), 0);
  EXPECT_EQ(PeekWord(kVectorSegment, kGraphicsFontVector + 2), kFontSegment);
  EXPECT_EQ(PeekWord(kBiosDataSegment, kBiosFontHeight), 16);
  EXPECT_EQ(TextRows(), 30);
  // Row specifier 2: 25 rows, whatever DL says.
  Registers r{.ax = 0x1121, .bx = 2, .cx = 14, .dx = 7, .es = kFontSegment};
  VideoBiosInt10(r);
  // The height follows CX even though the glyphs in memory were laid out 16 rows apart; the
  // service takes the caller's word for it.
  EXPECT_EQ(PeekWord(kBiosDataSegment, kBiosFontHeight), 14);
  EXPECT_EQ(TextRows(), 25);
}

// Planes of a character cell: the colour's planes hold the glyph, the others 0.
TEST_F(VideoBios, WriteCharacterOpaqueAndExclusiveOr) {
  for (const char* machine : {"vga", "ega"}) {
    SCOPED_TRACE(machine);
    Start(machine);
    // Compared as string_view, by contents; comparing the two pointers would not be reliable.
    const uint8_t mode = std::string_view(machine) == "vga" ? kMode640x480 : kMode640x350;
    ASSERT_EQ(SetDisplayMode(mode), ErrorCode::None);
    // 30 rows on the VGA; 350 / 16 is rounded down to 21 on the EGA. Row 3 exists on both.
    InstallOwnFont(16, uint8_t(ScreenHeight() / 16));
    const uint8_t row = 3, column = 17, ch = 'Q';
    // Each scan line has 80 bytes. The cell's top line is (3 * 16 + 0) * 80 + 17 = 3857, and the
    // following ones are 80 further each.
    auto cellOffset = [&](int r) { return uint16_t((row * 16 + r) * 80 + column); };
    // Gives the cell an old picture that differs by row and plane, so that planes expected to be 0
    // must really have been cleared.
    for (int r = 0; r < 16; ++r)
      for (int p = 0; p < 4; ++p) SetPlaneByte(p, cellOffset(r), uint8_t(0x5A + 17 * r + p));
    // The cell to the right shares the scan line; a write one byte too wide would change it.
    const uint32_t neighbour = gAdapter.cell[cellOffset(0) + 1];
    BiosSetCursor(row, column);
    BiosWriteCharacter(ch, 0x0A);  // light green: planes 1 and 3
    for (int r = 0; r < 16; ++r) {
      const uint8_t g = OwnGlyphRow(ch, r);
      EXPECT_EQ(PlaneByte(0, cellOffset(r)), 0) << r;
      EXPECT_EQ(PlaneByte(1, cellOffset(r)), g) << r;
      EXPECT_EQ(PlaneByte(2, cellOffset(r)), 0) << r;
      EXPECT_EQ(PlaneByte(3, cellOffset(r)), g) << r;
    }
    EXPECT_EQ(gAdapter.cell[cellOffset(0) + 1], neighbour);
    EXPECT_EQ(BiosCursorColumn(), column);  // the service does not move the cursor
    ExpectNormalRegisters();

    // Exclusive-or of colour 6 (planes 1 and 2) with a different glyph: plane 0 and 3 unchanged.
    const uint8_t other = 0xDC;
    std::array<std::array<uint8_t, 4>, 16> before;
    // The expected result depends on what is there, so all four planes are saved before the second
    // character is written.
    for (int r = 0; r < 16; ++r)
      for (int p = 0; p < 4; ++p) before[r][p] = PlaneByte(p, cellOffset(r));
    // Bit 7 asks for exclusive-or and the low four bits are the colour, 6.
    BiosWriteCharacter(other, 0x86);
    for (int r = 0; r < 16; ++r) {
      const uint8_t g = OwnGlyphRow(other, r);
      EXPECT_EQ(PlaneByte(0, cellOffset(r)), before[r][0]) << r;
      EXPECT_EQ(PlaneByte(1, cellOffset(r)), before[r][1] ^ g) << r;
      EXPECT_EQ(PlaneByte(2, cellOffset(r)), before[r][2] ^ g) << r;
      EXPECT_EQ(PlaneByte(3, cellOffset(r)), before[r][3]) << r;
    }
    ExpectNormalRegisters();
  }
}

TEST_F(VideoBios, WriteCharacterUsesTheRomFontOfTheMode) {
  Start("ega");
  ASSERT_EQ(SetDisplayMode(kMode640x350), ErrorCode::None);
  BiosSetCursor(24, 79);  // the last cell of the screen
  BiosWriteCharacter('A', 0x0F);
  for (int r = 0; r < 14; ++r) {
    // The last row of this glyph is at (24 * 14 + 13) * 80 + 79 = 27999, the very last byte of the
    // 350-line screen.
    const uint16_t offset = uint16_t((24 * 14 + r) * 80 + 79);
    // Colour 15 has all four bits set, so the glyph appears unchanged in each plane.
    for (int p = 0; p < 4; ++p) EXPECT_EQ(PlaneByte(p, offset), kFont8x14['A' * 14 + r]) << r;
  }
  // In the text mode the console shows text: display memory is not touched.
  ASSERT_EQ(SetDisplayMode(kTextMode), ErrorCode::None);
  // The adapter counts writes to its memory, and an equal count shows that there was no access,
  // not merely that the same bytes were stored.
  const uint64_t writes = gAdapter.count.writes;
  BiosWriteCharacter('A', 0x0F);
  EXPECT_EQ(gAdapter.count.writes, writes);
}

TEST_F(VideoBios, ScrollUpMovesTheWindowAndFillsItsLastRows) {
  struct Case { uint8_t lines, top, left, bottom, right, fill; };
  // The unusual rows: 0 lines clears the whole window, 40 lines is more than the window's 3 rows
  // and clears it too, and a bottom and right of 200 are cut back to the screen's last row and
  // column.
  const Case cases[] = {{1, 2, 5, 9, 40, 0}, {3, 0, 0, 29, 79, 4}, {0, 10, 70, 12, 79, 9}, {40, 1, 1, 3, 3, 2},
                        {1, 27, 0, 200, 200, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "lines " << int(c.lines) << " top " << int(c.top));
    ASSERT_EQ(SetDisplayMode(kMode640x480), ErrorCode::None);
    // Multiplying by an odd number modulo 2^32 gives a different value for each offset, so a cell
    // moved from the wrong place cannot match.
    auto pattern = [](uint32_t offset) { return 0x13579BDFu * (offset + 1); };
    for (uint32_t i = 0; i < 0x10000; ++i) gAdapter.cell[i] = pattern(i);
    BiosScrollUp(c.lines, c.top, c.left, c.bottom, c.right, c.fill);
    const int bottom = std::min<int>(c.bottom, 29), right = std::min<int>(c.right, 79);
    const int height = bottom - c.top + 1;
    // A count of 0 or beyond the window's height means the full height, after which no row has a
    // source inside the window.
    const int lines = (c.lines == 0 || c.lines > height) ? height : c.lines;
    for (int y = 0; y < 480; ++y)
      for (int b = 0; b < 80; ++b) {
        const int row = y / 16;
        const uint32_t offset = uint32_t(y * 80 + b);
        uint32_t want = pattern(offset);
        // Inside the window a row takes what lay `lines` rows below, 1280 bytes further for each
        // line, unless that is past the bottom. In the first case row 8 gets row 9, and row 9 gets
        // the fill colour.
        if (row >= c.top && row <= bottom && b >= c.left && b <= right)
          want = row + lines <= bottom ? pattern(offset + uint32_t(lines * 16 * 80)) : ExpandColour(c.fill);
        ASSERT_EQ(gAdapter.cell[offset], want) << "y " << y << " byte " << b;
      }
    EXPECT_EQ(gAdapter.cell[480 * 80], pattern(480 * 80));  // beyond the screen
    ExpectNormalRegisters();
  }
}

TEST_F(VideoBios, ClearScreenInGraphicsModes) {
  for (auto [machine, mode, lines] : {std::tuple{"vga", kMode640x480, 480}, std::tuple{"ega", kMode640x350, 350}}) {
    SCOPED_TRACE(machine);
    Start(machine);
    ASSERT_EQ(SetDisplayMode(mode), ErrorCode::None);
    Dirty();
    BiosSetCursor(7, 8);
    ClearScreen();
    for (int i = 0; i < lines * 80; ++i) ASSERT_EQ(gAdapter.cell[i], 0u) << i;
    EXPECT_EQ(BiosCursorRow(), 0);
    EXPECT_EQ(BiosCursorColumn(), 0);
    // In a graphics mode the screen is display memory, so the console is not told.
    EXPECT_EQ(host_.clears, 0);
    EXPECT_EQ(gAdapter.cell[lines * 80], 0xA5C3E10Fu ^ uint32_t(lines * 80));  // not shown: kept
    ExpectNormalRegisters();
  }
  // With an 8-line font over 25 text rows the rows cover 200 scan lines; the clear covers 480.
  Start("vga");
  ASSERT_EQ(SetDisplayMode(kMode640x480), ErrorCode::None);
  // The clear must go by the mode's scan lines, not by text rows times font height: here 25 * 8 is
  // just 200.
  InstallOwnFont(8, 25);
  Dirty();
  ClearScreen();
  for (int i = 0; i < 480 * 80; ++i) ASSERT_EQ(gAdapter.cell[i], 0u) << i;
  ExpectNormalRegisters();
}

TEST_F(VideoBios, PixelServices) {
  ASSERT_EQ(SetDisplayMode(kMode640x480), ErrorCode::None);
  struct Pixel { uint16_t x, y; uint8_t colour; };
  // The first and last pixel of the screen, then two neighbours in one byte: 321 and 322 are both
  // in byte 40 of their line, so writing the second must keep the first.
  const Pixel pixels[] = {{0, 0, 9}, {639, 479, 15}, {321, 100, 6}, {322, 100, 1}};
  for (const Pixel& p : pixels) {
    // AH = 0Ch writes a pixel with its colour in AL, the column in CX and the line in DX.
    Registers r{.ax = uint16_t(0x0C00 | p.colour), .cx = p.x, .dx = p.y};
    VideoBiosInt10(r);
  }
  for (const Pixel& p : pixels) {
    SCOPED_TRACE(testing::Message() << "pixel " << p.x << "," << p.y);
    EXPECT_EQ(PixelColour(p.x, p.y), p.colour);
    Registers r{.ax = 0x0D00, .cx = p.x, .dx = p.y};
    VideoBiosInt10(r);
    EXPECT_EQ(r.al(), p.colour);
  }
  // The pixels on either side of the pair lie in the same byte and must still be 0.
  EXPECT_EQ(PixelColour(320, 100), 0);
  EXPECT_EQ(PixelColour(323, 100), 0);
  Registers r{.ax = 0x0C83,  // exclusive-or colour 3 into colour 6
              .cx = 321,
              .dx = 100};
  VideoBiosInt10(r);
  // 6 exclusive-or 3 is 5; without bit 7 the pixel would have become 3.
  EXPECT_EQ(PixelColour(321, 100), 5);
  EXPECT_EQ(PixelColour(322, 100), 1);
  ExpectNormalRegisters();
  // Reading a pixel goes through the planes one by one, and the plane selection must be back at 0
  // for the code that follows.
  EXPECT_EQ(gAdapter.gc.readMapSelect, 0);
}

TEST_F(VideoBios, IdentificationServicesFollowTheMachine) {
  struct Case { const char* machine; bool combination; uint8_t code; bool ega; uint8_t bh, cl, crt; };
  const Case cases[] = {{"vga", true, 0x08, true, 0, 0x09, 0xD4},  {"ega", false, 0, true, 0, 0x09, 0xD4},
                        {"vga-mono", true, 0x07, true, 1, 0x0B, 0xB4}, {"ega-mono", false, 0, true, 1, 0x0B, 0xB4},
                        {"cga", false, 0, false, 0, 0, 0xD4},      {"mcga", true, 0x0C, false, 0, 0, 0xD4},
                        {"mda", false, 0, false, 0, 0, 0xB4},      {"hercules", false, 0, false, 0, 0, 0xB4}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.machine);
    Start(c.machine);
    EXPECT_EQ(PeekByte(kBiosDataSegment, kBiosCrtPort), c.crt);
    Registers r{.ax = 0x1A00, .bx = 0x1234};
    VideoBiosInt10(r);
    // AL = 1Ah in the answer says that the service exists. A machine without it leaves AX and BX
    // alone, which is why BX starts with a recognisable 1234h.
    EXPECT_EQ(r.ax, c.combination ? 0x001A : 0x1A00);
    EXPECT_EQ(r.bx, c.combination ? c.code : 0x1234);
    // BL = 10h asks for EGA information. BH and CX hold values that the answer would have to
    // replace.
    r = {.ax = 0x1200, .bx = 0xFF10, .cx = 0x7777};
    VideoBiosInt10(r);
    if (c.ega) {
      EXPECT_EQ(r.bh(), c.bh);
      // 3 stands for 256K of display memory; BH tells colour (0) from monochrome (1).
      EXPECT_EQ(r.bl(), 0x03);
      EXPECT_EQ(r.cx, c.cl);
    } else {
      // A BIOS that does not know the service must leave the registers untouched, since programs
      // detect an EGA by the change.
      EXPECT_EQ(r.bx, 0xFF10);
      EXPECT_EQ(r.cx, 0x7777);
    }
  }
}

TEST_F(VideoBios, PaletteAndDacServicesChangeWhatColoursShow) {
  ASSERT_EQ(SetDisplayMode(kMode640x480), ErrorCode::None);
  // Palette register 3 to DAC entry 9: colour 3 shows light blue.
  Registers r{.ax = 0x1000, .bx = 0x0903};
  // BL names the palette register and BH its new value.
  VideoBiosInt10(r);
  EXPECT_EQ(AttributeViaPorts(3), 9);
  EXPECT_EQ(ShownColour(3).b, 0xFF);
  r = {.ax = 0x1007, .bx = 0x0003};
  VideoBiosInt10(r);
  EXPECT_EQ(r.bh(), 9);
  // DAC entry 9 changed: colour 3 and colour 9 both follow.
  r = {.ax = 0x1010, .bx = 9, .cx = 0x1005, .dx = 0x3F00};
  // DH, CH and CL carry red, green and blue: 3Fh, 10h and 05h are the 63, 16 and 5 read back.
  VideoBiosInt10(r);
  EXPECT_EQ(DacViaPorts(9), (std::array<uint8_t, 3>{63, 16, 5}));
  const Rgb c3 = ShownColour(3), c9 = ShownColour(9);
  EXPECT_EQ(c3.r, 0xFF);
  // 16 widens from 6 to 8 bits as 16 * 4 + 1 = 65, which is 41h; 5 becomes 20, or 14h, since its
  // top two bits are 0.
  EXPECT_EQ(c3.g, 0x41);
  EXPECT_EQ(c3.b, 0x14);
  EXPECT_EQ(c9.r, c3.r);
  r = {.ax = 0x1015, .bx = 9};
  VideoBiosInt10(r);
  EXPECT_EQ(r.dh(), 63);
  EXPECT_EQ(r.ch(), 16);
  EXPECT_EQ(r.cl(), 5);
  // A block of DAC entries read back with AX=1017h; border with 1001h/1008h; all with 1009h.
  constexpr uint16_t kSeg = 0x3000;
  // Two entries from 14 on, stored at ES:DX with DX left at 0: six bytes, yellow and then white.
  r = {.ax = 0x1017, .bx = 14, .cx = 2, .es = kSeg};
  VideoBiosInt10(r);
  const uint8_t want[6] = {63, 63, 21, 63, 63, 63};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(PeekByte(kSeg, uint16_t(i)), want[i]) << i;
  r = {.ax = 0x1001, .bx = 0x2A00};
  VideoBiosInt10(r);
  r = {.ax = 0x1008};
  VideoBiosInt10(r);
  EXPECT_EQ(r.bh(), 0x2A);
  // Stores the 16 palette registers and then the border from offset 10h, so register 3 is at 13h
  // and the border at 20h.
  r = {.ax = 0x1009, .dx = 0x10, .es = kSeg};
  VideoBiosInt10(r);
  EXPECT_EQ(PeekByte(kSeg, 0x13), 9);
  EXPECT_EQ(PeekByte(kSeg, 0x20), 0x2A);
  // Colour plane enable 07h: plane 3 takes no part, so light red (12) shows as red (4).
  r = {.ax = 0x1000, .bx = 0x0712};
  // Register 12h masks the colour number before the palette is consulted: 1100b and 0111b leave
  // 0100b, colour 4.
  VideoBiosInt10(r);
  EXPECT_EQ(ShownColour(12).r, 0xAA);
  EXPECT_EQ(ShownColour(12).g, 0x00);
  // AX still names the service from the call before; only the mask changes back to all four
  // planes.
  r.bx = 0x0F12;
  VideoBiosInt10(r);
  EXPECT_EQ(ShownColour(12).g, 0x55);

  // On the EGA, the palette register's own rgbRGB bits are the colour shown.
  Start("ega");
  ASSERT_EQ(SetDisplayMode(kMode640x350), ErrorCode::None);
  r = {.ax = 0x1000,
       .bx = 0x3C01};  // colour 1 shows light red
  VideoBiosInt10(r);
  // 3Ch sets r, g, b and R: red gets both its thirds and shows as FFh, while green and blue get
  // one third each, 55h.
  EXPECT_EQ(ShownColour(1).r, 0xFF);
  EXPECT_EQ(ShownColour(1).g, 0x55);
  // The EGA has no DAC service: registers stay as they were.
  r = {.ax = 0x1015, .bx = 1, .cx = 0x4444, .dx = 0x5555};
  VideoBiosInt10(r);
  EXPECT_EQ(r.cx, 0x4444);
  EXPECT_EQ(r.dx, 0x5555);
}

uint32_t CountColour(uint8_t colour, int lines) {
  uint32_t n = 0;
  // Reads pixel by pixel, independently of how a fill writes whole bytes. Each comparison adds 1
  // or 0.
  for (int y = 0; y < lines; ++y)
    for (int x = 0; x < 640; ++x) n += PixelColour(x, y) == colour;
  return n;
}

TEST_F(VideoBios, FloodFillOfTheWholeScreen) {
  for (auto [machine, mode, pixels] :
       {std::tuple{"vga", kMode640x480, 307200u}, std::tuple{"ega", kMode640x350, 224000u}}) {
    SCOPED_TRACE(machine);
    Start(machine);
    ASSERT_EQ(SetDisplayMode(mode), ErrorCode::None);
    ClearScreen();
    // Paint and border are both 8. On a screen without any 8 nothing stops the fill but the edges,
    // so the count must be 640 times the height.
    FloodFill(320, 150, 8, 8);
    EXPECT_EQ(CountColour(8, ScreenHeight()), pixels);
    // The first offset after the last visible line; a fill that runs one line too far would change
    // it.
    EXPECT_EQ(gAdapter.cell[ScreenHeight() * 80], 0u);  // below the screen: untouched
    ExpectNormalRegisters();
  }
}

// A picture of border lines: a closed ring with a hole, a diagonal wall, and pixels that
// already have the paint colour inside.
void DrawPixel(int x, int y, uint8_t colour) {
  Registers r{.ax = uint16_t(0x0C00 | colour), .cx = uint16_t(x), .dx = uint16_t(y)};
  VideoBiosInt10(r);
}

// A pixel's colour put straight into the planes (no access, no latch).
void SetPixelColour(int x, int y, uint8_t colour) {
  // Eight pixels share a byte and the leftmost is its top bit: (320, 240) is offset 240 * 80 + 40
  // = 19240, bit 80h.
  const uint16_t offset = uint16_t(y * CurrentMode().bytesPerLine + x / 8);
  const uint8_t bit = uint8_t(0x80 >> (x & 7));
  // Each plane holds one bit of the colour. Both branches are needed, since the bit must be
  // cleared where the colour has a 0, and the seven other pixels stay.
  for (int p = 0; p < 4; ++p) {
    const uint8_t byte = PlaneByte(p, offset);
    SetPlaneByte(p, offset, (colour >> p & 1) ? uint8_t(byte | bit) : uint8_t(byte & ~bit));
  }
}

// The reference: a plain pixel-by-pixel fill over a copy of the screen; `seen` marks the pixels
// it reached.
std::vector<uint8_t> ReferenceFill(int x0, int y0, uint8_t paint, uint8_t border, std::vector<bool>& seen) {
  std::vector<uint8_t> want(640 * 480);
  for (int y = 0; y < 480; ++y)
    for (int x = 0; x < 640; ++x) want[size_t(y * 640 + x)] = PixelColour(x, y);
  seen.assign(want.size(), false);
  // A list of its own in place of recursion, which could go hundreds of thousands of calls deep on
  // an open screen.
  std::vector<std::pair<int, int>> stack{{x0, y0}};
  while (!stack.empty()) {
    // `auto` copies the pair; a reference would dangle after the pop_back that follows.
    auto [x, y] = stack.back();
    stack.pop_back();
    // Neighbours are pushed unchecked, so positions off the screen are dropped here, before they
    // are used as an index.
    if (x < 0 || y < 0 || x >= 640 || y >= 480) continue;
    const size_t i = size_t(y * 640 + x);
    // `seen` and not the colour marks a visited pixel. Pixels that had the paint colour from the
    // start must be walked through, and testing for paint would stop at them.
    if (seen[i] || want[i] == border) continue;
    seen[i] = true;
    want[i] = paint;
    // Four neighbours and no diagonals, so a wall whose pixels touch only at their corners is
    // tight.
    stack.insert(stack.end(), {{x + 1, y}, {x - 1, y}, {x, y + 1}, {x, y - 1}});
  }
  return want;
}

// Scattered border pixels, sparse to dense, and long open stretches between walls of varying
// length on every row: the fill matches the reference pixel for pixel.
TEST_F(VideoBios, FloodFillAmongScatteredBorderPixels) {
  for (const unsigned density : {2u, 25u, 45u}) {  // border pixels per 100
    SCOPED_TRACE(density);
    ASSERT_EQ(SetDisplayMode(kMode640x480), ErrorCode::None);
    // A fixed start for each density repeats the same picture in each run; the unsigned arithmetic
    // may wrap.
    uint32_t random = 12345 + density;
    for (int y = 0; y < 480; ++y)
      for (int x = 0; x < 640; ++x) {
        random = random * 1103515245u + 12345u;
        // The first part guarantees one wall on each row, at a place that shifts by 37: 0 on row
        // 0, 37 on row 1, 26 on row 18. The stretches between walls thus start at changing bits
        // within a byte.
        const bool wall = x == (y * 37) % 640 || (random >> 16) % 100 < density;
        if (wall) SetPixelColour(x, y, 9);
        else if ((random >> 8 & 31) == 0) SetPixelColour(x, y, 4);
      }
    // Makes sure that the start is no border pixel, or the fill would do nothing. It also has the
    // paint colour already, which must not end the fill at once.
    SetPixelColour(320, 240, 4);
    std::vector<bool> seen;
    // Must run before FloodFill, because it takes its copy from the screen as it stands.
    const std::vector<uint8_t> want = ReferenceFill(320, 240, 4, 9, seen);
    FloodFill(320, 240, 4, 9);
    for (int y = 0; y < 480; ++y)
      for (int x = 0; x < 640; ++x) ASSERT_EQ(PixelColour(x, y), want[size_t(y * 640 + x)]) << x << "," << y;
    ExpectNormalRegisters();
  }
}

TEST_F(VideoBios, FloodFillOfABoundedRegion) {
  ASSERT_EQ(SetDisplayMode(kMode640x480), ErrorCode::None);
  const uint8_t border = 12, paint = 3;
  // Ring: rectangle 100..300 x 50..250 outline; an inner box 150..170 x 100..120 outline; a
  // diagonal wall from (200, 50) to (300, 150) closes off the upper right corner.
  for (int x = 100; x <= 300; ++x) DrawPixel(x, 50, border), DrawPixel(x, 250, border);
  for (int y = 50; y <= 250; ++y) DrawPixel(100, y, border), DrawPixel(300, y, border);
  for (int x = 150; x <= 170; ++x) DrawPixel(x, 100, border), DrawPixel(x, 120, border);
  for (int y = 100; y <= 120; ++y) DrawPixel(150, y, border), DrawPixel(170, y, border);
  // Each pixel touches the next at a corner only. A fill that also moved diagonally would leak
  // through into the upper right corner.
  for (int i = 0; i <= 100; ++i) DrawPixel(200 + i, 50 + i, border);
  // Has the paint colour already and must not act as a wall, while the neighbour of colour 5 is
  // simply painted over.
  DrawPixel(120, 200, paint);
  DrawPixel(121, 200, 5);
  DrawPixel(160, 110, 5);  // inside the inner box: not reached
  std::vector<bool> seen;
  const std::vector<uint8_t> want = ReferenceFill(110, 240, paint, border, seen);
  FloodFill(110, 240, paint, border);
  int painted = 0;
  for (int y = 0; y < 480; ++y)
    for (int x = 0; x < 640; ++x) {
      ASSERT_EQ(PixelColour(x, y), want[size_t(y * 640 + x)]) << x << "," << y;
      painted += seen[size_t(y * 640 + x)];
    }
  // Agreement alone would also hold if both fills did nothing, so a large painted area is required
  // too.
  EXPECT_GT(painted, 20000);
  EXPECT_EQ(PixelColour(160, 110), 5);
  EXPECT_EQ(PixelColour(250, 60), 0);  // beyond the diagonal
  ExpectNormalRegisters();

  // Starting on the border colour, or off the screen, changes nothing.
  const uint64_t writes = gAdapter.count.writes;
  // (100, 50) is a corner of the ring. The two other starts lie one pixel beyond the left edge and
  // one line below the bottom.
  FloodFill(100, 50, 7, border);
  FloodFill(-1, 10, 7, border);
  FloodFill(10, 480, 7, border);
  // An unchanged count rules out even writes that store what was there.
  EXPECT_EQ(gAdapter.count.writes, writes);
}

TEST_F(VideoBios, PowerOnState) {
  ASSERT_EQ(SetDisplayMode(kMode640x480), ErrorCode::None);
  // A mark in ordinary memory, to show that powering on clears it.
  PokeByte(0x5000, 0, 0x77);
  // Drops the entry of the mode switch above, so that the list can show what the restart itself
  // reports.
  host_.modeChanges.clear();
  Start("ega");
  // The mode goes from graphics to text here, but as part of starting and without a report to the
  // host.
  EXPECT_THAT(host_.modeChanges, IsEmpty());
  EXPECT_EQ(CurrentVideoMode(), kTextMode);
  EXPECT_EQ(gTextColour, 7);
  EXPECT_EQ(PeekByte(0x5000, 0), 0);
  EXPECT_EQ(gAdapter.family, AdapterFamily::Ega);
  EXPECT_EQ(PeekWord(kBiosDataSegment, kBiosFontHeight), 14);
  EXPECT_EQ(TextRows(), 25);
  EXPECT_EQ(std::string_view(CurrentMachine().name), "ega");
  // Both fonts are in the ROM on the EGA as well, although its text mode uses the 14-line one.
  // sizeof covers the entire array.
  EXPECT_EQ(std::memcmp(&gMemory[Linear(kVideoRomSegment, kRomFont8x16Offset)], kFont8x16, sizeof kFont8x16), 0);
  EXPECT_EQ(std::memcmp(&gMemory[Linear(kVideoRomSegment, kRomFont8x14Offset)], kFont8x14, sizeof kFont8x14), 0);
}

}  // namespace
