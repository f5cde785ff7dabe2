#include "toolbox/commands/basic_sprites.h"

#include <cstdio>
#include <filesystem>

#include "toolbox/basic/sprite_programs.h"
#include "toolbox/cli/files.h"

std::optional<int> RunSpriteBasic(const CommandCall& call, const SpriteBasicOptions& options) {
  const auto fail = [&](const std::string& file, const std::string& why) { return FileFailed(call, file, why); };
  std::vector<SpriteBasicFile> files;
  std::optional<SpriteBasicFile> masks;
  std::vector<std::string> names = options.files;
  if (options.masks) names.push_back(*options.masks);
  for (const std::string& name : names) {
    std::string error;
    std::optional<std::vector<uint8_t>> bytes = ReadWholeFile(name, error);
    if (!bytes) return fail(name, "cannot read it: " + error);
    const std::optional<std::string> dosName = DosFileName(std::filesystem::path(name).filename().string());
    if (!dosName) return fail(name, "not a DOS name, which the program could not open");
    files.push_back({*dosName, std::move(*bytes)});
  }
  if (options.masks) {
    masks = std::move(files.back());
    files.pop_back();
  }
  SpriteBasicRequest request;
  request.dialect = options.dialect;
  request.files = std::move(files);
  request.masks = masks ? &*masks : nullptr;
  request.at = options.x.has_value();
  request.x = options.x.value_or(0);
  request.y = options.y.value_or(0);
  request.screen = options.screen;
  request.screenGiven = options.screenGiven;
  std::string program, reason;
  switch (WriteSpriteBasic(request, program, reason)) {
    case SpriteBasic::NotMine: return std::nullopt;
    case SpriteBasic::Failed: return fail("", reason);
    case SpriteBasic::Written: break;
  }
  std::fwrite(program.data(), 1, program.size(), call.out);
  return kExitOk;
}
