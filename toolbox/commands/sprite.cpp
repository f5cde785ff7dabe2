#include "toolbox/commands/sprite.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <optional>
#include <utility>
#include <string>
#include <vector>

#include "formats/converter_bitmap.h"
#include "formats/memory_image.h"
#include "formats/sheet.h"
#include "toolbox/cli/output_file.h"
#include "toolbox/prep.h"
#include "toolbox/cli/files.h"
#include "toolbox/sprites/sprites.h"

namespace {

constexpr uint32_t kScreenWidth = 640;
// The largest strip: QBasic and QB64 hold integer arrays of up to 32,767 elements, PC-BASIC about
// 60,000 bytes of arrays in all; a strip of at most 32,767 bytes loads in every one of them.
constexpr uint64_t kLargestStrip = 32767;
// NAME9.QVL must still be a DOS name.
constexpr size_t kLongestScreenName = 7;
constexpr uint16_t kDisplaySegment = 0xA000;
// The headers and colour table of a converter bitmap: its pixels start here.
constexpr uint64_t kConverterHeaderBytes = 118;

// qvl prep's options as its help lists them, but for --transparent, which qvl sprite and qvl sheet
// give a meaning of their own.
std::string PrepOptionsButTransparent() {
  const std::string all(kPrepOptionsHelp);
  const size_t start = all.find("  --transparent");
  if (start == std::string::npos) return all;
  const size_t next = all.find("\n  --", start);
  return all.substr(0, start) + (next == std::string::npos ? "" : all.substr(next + 1));
}

const std::string kSpriteUsageText = std::string(
    "usage: qvl sprite IN SPRITE.QVL MASK.QVL [--transparent N] [prep options]\n\n"
    "Makes a sprite and its mask. IN is a 16-colour bitmap as the converter takes it (its pixels of\n"
    "display colour N are transparent; N is 0 unless given) or any picture qvl prep reads (pixels\n"
    "whose alpha is below one half are transparent, and with --transparent N also those prepared\n"
    "to colour N; the picture is prepared as qvl prep does, with its options). SPRITE.QVL holds the\n"
    "picture with colour 0 where it is transparent; MASK.QVL has colour 15 there and 0 elsewhere:\n"
    "  PUT (x, y), M%, AND: PUT (x, y), S%, OR\n"
    "draws the sprite over any background. qvl basic SPRITE.QVL --sprite MASK.QVL writes a program\n"
    "that does it.\n\n"
    "Options:\n"
    "  --transparent N      the display colour (0..15) that is transparent\n"
    "  --force              write the files whatever their names (else they must end in .QVL)\n") +
    PrepOptionsButTransparent();

const std::string kSheetUsageText = std::string(
    "usage: qvl sheet IN OUT.QVL --tile WxH [--count N] [--mask MASK.QVL [--transparent N]]\n"
    "                 [prep options]\n\n"
    "Cuts IN into tiles of W x H pixels, left to right, top to bottom (a last partial column or row\n"
    "is left out), and writes the image arrays of all of them back to back into one file: with n\n"
    "the elements of one tile, tile k starts at element k x n of an integer array. Prints the tile\n"
    "table. IN is read as qvl sprite reads it; a picture that is not a 16-colour bitmap keeps its\n"
    "size unless --size or --fit says otherwise.\n\n"
    "Options:\n"
    "  --tile WxH           the size of a tile\n"
    "  --count N            only the first N tiles\n"
    "  --mask MASK.QVL      also a file of the tiles' masks in the same order (see qvl sprite)\n"
    "  --transparent N      the display colour (0..15) that is transparent\n"
    "  --force              write the files whatever their names (else they must end in .QVL)\n") +
    PrepOptionsButTransparent();

const std::string kScreenUsageText = std::string(
    "usage: qvl screen IN NAME [--planes] [--screen 9|12] [prep options]\n\n"
    "Makes a full screen (640x480 for --screen 12, the default, or 640x350 for --screen 9) from a\n"
    "16-colour bitmap of that size or any picture, prepared to fill as much of the screen as its\n"
    "aspect allows (centred on black). Writes horizontal strips NAME1.QVL, NAME2.QVL, ..., each an\n"
    "image array of at most 32,767 bytes, for qvl basic NAME1.QVL NAME2.QVL ... to PUT one below\n"
    "the other. NAME has at most 7 letters.\n\n"
    "Options:\n"
    "  --planes             write the four planes of display memory instead, NAME.PL0 to\n"
    "                       NAME.PL3, to BLOAD into segment A000h one by one with the\n"
    "                       Sequencer's map mask set\n") +
    std::string(kPrepOptionsHelp);

int BadUsage(const QvlCall& call, std::string_view command, const std::string& message) {
  std::fprintf(call.err, "qvl %.*s: %s\n", int(command.size()), command.data(), Printable(message).c_str());
  std::fprintf(call.err, "usage: see qvl %.*s --help\n", int(command.size()), command.data());
  return kQvlBadUsage;
}

int FileFailed(const QvlCall& call, std::string_view command, const std::string& file, const std::string& reason) {
  std::fprintf(call.err, "qvl %.*s: %s: %s\n", int(command.size()), command.data(), Printable(file).c_str(),
               Printable(reason).c_str());
  return kQvlFileFailed;
}


IndexedImage FromDisplayImage(const DisplayImage& d) {
  return {uint32_t(d.width), uint32_t(d.height), d.colours};
}

// How many display lines a pixel of the screen is tall, in units of its width.
double PixelAspect(int screen) { return screen == 9 ? 480.0 / 350.0 : 1.0; }

// The largest size inside boxWidth x boxHeight that shows a width x height picture (square pixels)
// with its own aspect on the screen.
PictureSize FitInBox(int width, int height, int boxWidth, int boxHeight, int screen) {
  const double aspect = PixelAspect(screen);
  int w = boxWidth;
  int h = int(std::lround(double(boxWidth) * height / (width * aspect)));
  if (h > boxHeight) {
    h = boxHeight;
    w = int(std::lround(double(boxHeight) * aspect * width / height));
  }
  return {std::clamp(w, 1, boxWidth), std::clamp(h, 1, boxHeight)};
}

// What a picture is read into: its display colours and its transparent pixels.
struct SourcePicture {
  IndexedImage image;
  std::vector<uint8_t> transparent;
};

enum class Sizing { Converter, OwnSize };

// What a command keeps of a picture of its final size: the top-left keepWidth x keepHeight of
// plan (all of it when left 0), or a refusal, decided before any pixel is decoded.
using KeepPart = std::function<bool(PicturePlan& plan, std::string& reason)>;

// A file that is a 16-colour bitmap as the converter takes it: its display colours. The header
// says how large the file is before it is read.
std::optional<bool> ReadIfConverterBitmap(const std::string& file, IndexedImage& image, std::string& reason) {
  const std::optional<std::vector<uint8_t>> start = ReadFileStart(file, kConverterHeaderBytes, reason);
  if (!start) return std::nullopt;
  if (!IsConverterBitmap(*start)) return false;
  const uint64_t width = uint32_t((*start)[18] | (*start)[19] << 8 | (*start)[20] << 16 | (*start)[21] << 24);
  const uint64_t height = uint32_t((*start)[22] | (*start)[23] << 8 | (*start)[24] << 16 | (*start)[25] << 24);
  if (width * height > uint64_t(kLargestPicturePixels)) {
    reason = "is a BMP that cannot be read: it declares " + std::to_string(width) + " x " + std::to_string(height) +
             " pixels, more than the " + std::to_string(kLargestPicturePixels) + " read";
    return std::nullopt;
  }
  const std::optional<std::vector<uint8_t>> bytes =
      ReadWholeFile(file, reason, kConverterHeaderBytes + (width + 7) / 8 * 4 * height + (uint64_t(1) << 20));
  if (!bytes || !ReadConverterBitmap(*bytes, image, reason)) return std::nullopt;
  return true;
}

// A 16-colour bitmap as the converter shows it, with colour `transparentColour` (0 when -1)
// transparent; any other picture prepared, transparent where its alpha is below one half or,
// with a colour given, where it was prepared to that colour.
bool ReadSource(const std::string& file, const PrepOptions& options, int transparentColour, Sizing sizing,
                const KeepPart& keep, SourcePicture& source, std::string& reason) {
  const std::optional<bool> converterBitmap = ReadIfConverterBitmap(file, source.image, reason);
  if (!converterBitmap) return false;
  if (*converterBitmap) {
    PicturePlan whole{int(source.image.width), int(source.image.height), 0, 0};
    if (keep && !keep(whole, reason)) return false;
    if (whole.keepWidth || whole.keepHeight)
      source.image = Crop(source.image, 0, 0, uint32_t(whole.keepWidth), uint32_t(whole.keepHeight));
    source.transparent = PixelsOfColour(source.image, uint8_t(std::max(transparentColour, 0)));
    return true;
  }
  const PlanPicture plan = [&](int width, int height, PicturePlan& p, std::string& why) {
    PictureSize size{width, height};
    if (sizing == Sizing::Converter) {
      size = TargetSize(width, height, options);
      if (size.width == 0 || size.height == 0) {
        why = "no size of this picture fits the converter under the options given";
        return false;
      }
    } else if (options.size == SizeRule::Exact) {
      size = {options.width, options.height};
    } else if (options.size == SizeRule::Fit) {
      size = FitInBox(width, height, options.width, options.height, options.screen);
    }
    if (size.width > int(kGetPutLargestSide) || size.height > int(kGetPutLargestSide)) {
      why = "a picture of " + std::to_string(size.width) + " x " + std::to_string(size.height) +
            " pixels is larger than an image array can hold";
      return false;
    }
    p = {size.width, size.height, 0, 0};
    return !keep || keep(p, why);
  };
  LinearPicture sized;
  if (!ReadPicture(file, plan, sized, reason)) return false;
  // The pixels that stay are given their own colours, not the colours they would show over black
  // (a sprite is drawn over any background); the transparent ones count as black, so that they
  // carry no error of their own to their neighbours.
  const size_t pixels = size_t(sized.width) * size_t(sized.height);
  source.transparent.assign(pixels, 0);
  for (size_t i = 0; i < pixels; ++i) {
    uint16_t* px = &sized.rgba[i * 4];
    source.transparent[i] = px[3] < 0x8000;
    if (source.transparent[i]) px[0] = px[1] = px[2] = 0;
    px[3] = 0xFFFF;
  }
  PrepOptions colourOptions = options;
  colourOptions.transparent = -1;
  source.image = FromDisplayImage(ChooseColours(sized, colourOptions));
  if (transparentColour >= 0)
    for (size_t i = 0; i < pixels; ++i) source.transparent[i] |= source.image.pixels[i] == transparentColour;
  return true;
}

// Parses the options every command shares; NotMine leaves the argument to the command.
struct CommonOptions {
  PrepOptions prep;
  int transparent = -1;
};

OptionParse ParseCommonOption(std::span<const std::string_view> args, size_t& i, CommonOptions& options,
                              std::string& error) {
  if (args[i] == "--transparent") {
    const std::optional<long> n = i + 1 < args.size() ? ParseNumber(args[i + 1], 0, 15) : std::nullopt;
    if (!n) {
      error = "--transparent needs a display colour from 0 to 15";
      return OptionParse::Bad;
    }
    options.transparent = int(*n);
    i += 2;
    return OptionParse::Taken;
  }
  return ParsePrepOption(args, i, options.prep, error);
}

// A command's arguments in any order: the options it shares with prep (the sprite commands
// with their own --transparent before prep's), its own options through `own` (given an
// argument and the index of the next, it says Taken, Bad with the reason, or NotMine) and the
// file names. False, with the reason, for bad usage.
template <typename Own>
bool ReadArguments(std::span<const std::string_view> args, bool spriteTransparent, CommonOptions& options,
                   std::vector<std::string>& files, std::string& error, Own own) {
  for (size_t i = 0; i < args.size();) {
    const OptionParse shared = spriteTransparent ? ParseCommonOption(args, i, options, error)
                                                 : ParsePrepOption(args, i, options.prep, error);
    if (shared == OptionParse::Taken) continue;
    if (shared == OptionParse::Bad) return false;
    const std::string_view arg = args[i++];
    const OptionParse mine = own(arg, i, error);
    if (mine == OptionParse::Taken) continue;
    if (mine == OptionParse::Bad) return false;
    if (arg.size() > 1 && arg[0] == '-') {
      error = "unknown option " + std::string(arg);
      return false;
    }
    files.emplace_back(arg);
  }
  return true;
}

OutputRules ImageFileOutput(bool force) { return {".QVL", "an image file", force}; }

bool WriteImageArray(const std::string& file, std::span<const uint8_t> array, bool force, std::string& reason) {
  const std::vector<uint8_t> bytes = WriteMemoryImage(array);
  if (bytes.empty()) {
    reason = std::to_string(array.size()) + " array bytes do not fit a memory image (at most 65,535)";
    return false;
  }
  return SaveOutput(file, bytes, ImageFileOutput(force), reason);
}

// The first of `files` that cannot take an image file, with its reason; a wrong OUT is refused
// before any work.
std::optional<std::pair<std::string, std::string>> OutputsRefused(std::initializer_list<std::string> files,
                                                                  bool force) {
  for (const std::string& file : files) {
    if (file.empty()) continue;
    std::string refusal = OutputRefusal(file, ImageFileOutput(force));
    if (!refusal.empty()) return std::make_pair(file, std::move(refusal));
  }
  return std::nullopt;
}

// The size and the DIM line of one array: indices 0 to bytes / 2 hold it, as the converter's
// information box shows it.
std::string ArrayLine(const IndexedImage& image, uint64_t bytes) {
  return std::to_string(image.width) + " x " + std::to_string(image.height) + ", " + std::to_string(bytes) +
         " array bytes, DIM A%(" + std::to_string(bytes / 2) + ")";
}

}  // namespace

const std::string_view kSpriteSummary = "a sprite and its mask, to draw over any background";
const std::string_view kSpriteUsage = kSpriteUsageText;
const std::string_view kSheetSummary = "many tiles of one size in one file, with their table";
const std::string_view kSheetUsage = kSheetUsageText;
const std::string_view kScreenSummary = "a full screen as strips of image arrays, or as planes";
const std::string_view kScreenUsage = kScreenUsageText;

int RunSpriteCommand(const QvlCall& given) {
  constexpr std::string_view kName = "sprite";
  bool force = false;
  const std::vector<std::string_view> args = WithoutForce(given.args, force);
  const QvlCall call{args, given.host, given.out, given.err};
  CommonOptions options;
  std::vector<std::string> files;
  std::string error;
  const auto noneOfItsOwn = [](std::string_view, size_t&, std::string&) { return OptionParse::NotMine; };
  if (!ReadArguments(call.args, true, options, files, error, noneOfItsOwn)) return BadUsage(call, kName, error);
  if (files.size() != 3) return BadUsage(call, kName, "give a picture to read, the sprite and the mask to write");
  if (const auto refused = OutputsRefused({files[1], files[2]}, force))
    return FileFailed(call, kName, refused->first, refused->second);
  SourcePicture source;
  std::string reason;
  if (!ReadSource(files[0], options.prep, options.transparent, Sizing::Converter, nullptr, source, reason))
    return FileFailed(call, kName, files[0], reason);
  const Sprite sprite = MakeSprite(source.image, source.transparent);
  const std::vector<uint8_t> picture = EncodeGetPutArray(sprite.picture);
  const std::vector<uint8_t> mask = EncodeGetPutArray(sprite.mask);
  if (!WriteImageArray(files[1], picture, force, reason)) return FileFailed(call, kName, files[1], reason);
  if (!WriteImageArray(files[2], mask, force, reason)) return FileFailed(call, kName, files[2], reason);
  std::fprintf(call.out, "%s: %s\n", Printable(files[1]).c_str(), ArrayLine(sprite.picture, picture.size()).c_str());
  std::fprintf(call.out, "%s: %s\n", Printable(files[2]).c_str(), ArrayLine(sprite.mask, mask.size()).c_str());
  const size_t clear = size_t(std::count_if(source.transparent.begin(), source.transparent.end(),
                                            [](uint8_t t) { return t != 0; }));
  std::fprintf(call.out, "transparent pixels: %zu of %zu\n", clear, source.transparent.size());
  return kQvlOk;
}

int RunSheetCommand(const QvlCall& given) {
  constexpr std::string_view kName = "sheet";
  bool force = false;
  const std::vector<std::string_view> args = WithoutForce(given.args, force);
  const QvlCall call{args, given.host, given.out, given.err};
  CommonOptions options;
  std::vector<std::string> files;
  std::string maskFile;
  uint32_t tileWidth = 0, tileHeight = 0, count = 0;
  const auto sheetOption = [&](std::string_view arg, size_t& i, std::string& error) {
    const bool hasValue = i < call.args.size();
    if (arg == "--tile") {
      if (hasValue && ParseSize(call.args[i++], tileWidth, tileHeight)) return OptionParse::Taken;
      error = "--tile needs a size WxH, such as 16x16";
    } else if (arg == "--count") {
      const std::optional<long> n = hasValue ? ParseNumber(call.args[i++], 1, 0x7FFFFFFF) : std::nullopt;
      if (n) {
        count = uint32_t(*n);
        return OptionParse::Taken;
      }
      error = "--count needs a number of tiles, 1 or more";
    } else if (arg == "--mask") {
      if (hasValue) {
        maskFile = std::string(call.args[i++]);
        return OptionParse::Taken;
      }
      error = "--mask needs the file to write the masks to";
    } else {
      return OptionParse::NotMine;
    }
    return OptionParse::Bad;
  };
  std::string error;
  if (!ReadArguments(call.args, true, options, files, error, sheetOption)) return BadUsage(call, kName, error);
  if (files.size() != 2) return BadUsage(call, kName, "give a picture to read and the sheet to write");
  if (tileWidth == 0) return BadUsage(call, kName, "give the size of a tile with --tile WxH");
  if (const auto refused = OutputsRefused({files[1], maskFile}, force))
    return FileFailed(call, kName, refused->first, refused->second);

  // How many tiles there are is known from the picture's size, before a pixel is decoded; only
  // the rows and columns of the tiles taken are prepared.
  uint64_t taken = 0, elements = GetPutArrayElements(tileWidth, tileHeight), bytes = 0;
  const KeepPart tilesTaken = [&](PicturePlan& plan, std::string& why) {
    const uint64_t across = uint64_t(plan.width) / tileWidth, whole = across * (uint64_t(plan.height) / tileHeight);
    taken = count ? std::min<uint64_t>(count, whole) : whole;
    if (taken == 0) {
      why = "its " + std::to_string(plan.width) + " x " + std::to_string(plan.height) +
            " pixels hold no whole tile of " + std::to_string(tileWidth) + " x " + std::to_string(tileHeight);
      return false;
    }
    bytes = 2 * elements * taken;
    if (bytes > kMemoryImageLargestLength) {
      why = std::to_string(taken) + " tiles of " + std::to_string(2 * elements) + " bytes take " +
            std::to_string(bytes) + ", one file holds at most 65,535 (give fewer with --count)";
      return false;
    }
    plan.keepWidth = int(across * tileWidth);
    plan.keepHeight = int((taken + across - 1) / across * tileHeight);
    return true;
  };
  SourcePicture source;
  std::string reason;
  if (!ReadSource(files[0], options.prep, options.transparent, Sizing::OwnSize, tilesTaken, source, reason))
    return FileFailed(call, kName, files[0], reason);
  const std::vector<IndexedImage> tiles = CutTiles(source.image, tileWidth, tileHeight, uint32_t(taken));
  if (!WriteImageArray(files[1], EncodeSheet(tiles), force, reason))
    return FileFailed(call, kName, files[1], reason);
  if (!maskFile.empty()) {
    const IndexedImage mask = MakeSprite(source.image, source.transparent).mask;
    if (!WriteImageArray(maskFile, EncodeSheet(CutTiles(mask, tileWidth, tileHeight, uint32_t(taken))), force,
                         reason))
      return FileFailed(call, kName, maskFile, reason);
  }
  std::fprintf(call.out, "%s: %zu tiles of %u x %u, %llu elements each, %llu array bytes, DIM A%%(%llu)\n",
               Printable(files[1]).c_str(), tiles.size(), tileWidth, tileHeight,
               static_cast<unsigned long long>(elements), static_cast<unsigned long long>(bytes),
               static_cast<unsigned long long>(bytes / 2));
  if (!maskFile.empty()) std::fprintf(call.out, "%s: their masks, in the same order\n", Printable(maskFile).c_str());
  for (const std::string& line : SheetTable(uint32_t(tiles.size()), uint32_t(elements)))
    std::fprintf(call.out, "%s\n", line.c_str());
  std::fprintf(call.out,
               "GW-BASIC and PC-BASIC PUT a whole array: copy a tile's %llu elements into an array of its own "
               "first (qvl basic %s writes such a program)\n",
               static_cast<unsigned long long>(elements), Printable(files[1]).c_str());
  return kQvlOk;
}

int RunScreenCommand(const QvlCall& call) {
  constexpr std::string_view kName = "screen";
  CommonOptions options;
  bool planes = false;
  std::vector<std::string> files;
  const auto screenOption = [&](std::string_view arg, size_t&, std::string&) {
    if (arg != "--planes") return OptionParse::NotMine;
    planes = true;
    return OptionParse::Taken;
  };
  std::string error;
  if (!ReadArguments(call.args, false, options, files, error, screenOption)) return BadUsage(call, kName, error);
  if (files.size() != 2) return BadUsage(call, kName, "give a picture to read and the NAME of the files to write");
  const std::string& in = files[0];
  const std::string& name = files[1];
  const size_t slash = name.find_last_of('/');
  const std::string base = name.substr(slash == std::string::npos ? 0 : slash + 1);
  if (base.empty() || base.size() > kLongestScreenName ||
      !std::all_of(base.begin(), base.end(), [](char c) {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
      }))
    return BadUsage(call, kName, "NAME '" + base + "' must be 1 to 7 letters, digits, _ or -, so that NAME9.QVL is a DOS name");
  const uint32_t height = options.prep.screen == 9 ? 350 : 480;

  std::string reason;
  IndexedImage screen{kScreenWidth, height, std::vector<uint8_t>(size_t(kScreenWidth) * height, 0)};
  IndexedImage picture;
  const std::optional<bool> converterBitmap = ReadIfConverterBitmap(in, picture, reason);
  if (!converterBitmap) return FileFailed(call, kName, in, reason);
  if (*converterBitmap && picture.width == kScreenWidth && picture.height == height) {
    screen = picture;
  } else {
    // The size is chosen, and a size larger than the screen refused, before a pixel is decoded.
    bool tooLarge = false;
    const PlanPicture plan = [&](int width, int tall, PicturePlan& p, std::string& why) {
      PictureSize size = FitInBox(width, tall, int(kScreenWidth), int(height), options.prep.screen);
      if (options.prep.size == SizeRule::Exact) size = {options.prep.width, options.prep.height};
      if (options.prep.size == SizeRule::Fit)
        size = FitInBox(width, tall, options.prep.width, options.prep.height, options.prep.screen);
      if (size.width > int(kScreenWidth) || size.height > int(height)) {
        tooLarge = true;
        why = std::to_string(size.width) + "x" + std::to_string(size.height) + " is larger than the screen (" +
              std::to_string(kScreenWidth) + "x" + std::to_string(height) + ")";
        return false;
      }
      p = {size.width, size.height, 0, 0};
      return true;
    };
    LinearPicture decoded;
    if (!ReadPicture(in, plan, decoded, reason))
      return tooLarge ? BadUsage(call, kName, reason) : FileFailed(call, kName, in, reason);
    const IndexedImage prepared = FromDisplayImage(ChooseColours(decoded, options.prep));
    const uint32_t left = (kScreenWidth - prepared.width) / 2, top = (height - prepared.height) / 2;
    for (uint32_t y = 0; y < prepared.height; ++y)
      std::copy_n(prepared.pixels.begin() + ptrdiff_t(size_t(y) * prepared.width), prepared.width,
                  screen.pixels.begin() + ptrdiff_t(size_t(top + y) * kScreenWidth + left));
  }

  if (planes) {
    const auto planeBytes = ScreenPlanes(screen);
    for (int p = 0; p < 4; ++p) {
      const std::string file = name + ".PL" + std::to_string(p);
      const std::string extension = ".PL" + std::to_string(p);
      if (!SaveOutput(file, WriteMemoryImage(planeBytes[p], kDisplaySegment, 0),
                      OutputRules{extension, "a plane of display memory", false}, reason))
        return FileFailed(call, kName, file, reason);
      std::fprintf(call.out, "%s: plane %d, %zu bytes for segment A000h\n", Printable(file).c_str(), p,
                   planeBytes[p].size());
    }
    std::fprintf(call.out, "qvl basic %s.PL0 %s.PL1 %s.PL2 %s.PL3 writes a program that loads them\n",
                 Printable(name).c_str(), Printable(name).c_str(), Printable(name).c_str(), Printable(name).c_str());
    return kQvlOk;
  }
  const std::vector<Strip> strips = CutStrips(screen, kLargestStrip);
  for (size_t k = 0; k < strips.size(); ++k) {
    const std::string file = name + std::to_string(k + 1) + ".QVL";
    const std::vector<uint8_t> array = EncodeGetPutArray(strips[k].image);
    if (!WriteImageArray(file, array, false, reason)) return FileFailed(call, kName, file, reason);
    std::fprintf(call.out, "%s: rows %u to %u, %s\n", Printable(file).c_str(), strips[k].top,
                 strips[k].top + strips[k].image.height - 1, ArrayLine(strips[k].image, array.size()).c_str());
  }
  std::string command = "qvl basic";
  for (size_t k = 0; k < strips.size(); ++k) command += " " + Printable(name) + std::to_string(k + 1) + ".QVL";
  std::fprintf(call.out, "%s writes a program that PUTs them one below the other\n", command.c_str());
  return kQvlOk;
}
