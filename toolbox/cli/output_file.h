// Every file a qvl command writes goes through here. An OUT that exists must be a regular file;
// a symbolic link is followed to the file it names, which is replaced in its own folder (the
// link stays a link); an OUT whose name does not end in the extension of what is written is
// refused unless forced. The new file is complete and on the disk before it takes the name, and
// a signal at any moment leaves no temporary file: the file has no name at all until then where
// the file system allows (O_TMPFILE), otherwise a hidden name that the signal's cleanup removes.
// A replaced file keeps its permissions and, where the program may give it, its owner.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

struct OutputRules {
  std::string_view extension;  // ".BMP", compared without regard to case
  std::string_view what;       // "a bitmap": what the refusal of another name says is written
  bool force = false;          // any name will do
  // A file a BASIC program or the converter opens by its name, which must then be a DOS name
  // (8.3); --force writes it whatever its name.
  bool dosName = false;
  // "-" is standard output (else it is a file of that name); refused when that is a terminal.
  bool standardOutput = false;
};

// Why OUT cannot take the file now, or empty. The commands ask before their work, so that a
// wrong OUT costs nothing; SaveOutput asks again.
std::string OutputRefusal(const std::filesystem::path& out, const OutputRules& rules);

// `bytes` as OUT. False with the reason (OUT as it was).
bool SaveOutput(const std::filesystem::path& out, std::span<const uint8_t> bytes, const OutputRules& rules,
                std::string& error);

// A complete file that is on the disk already (`from`, on OUT's file system or not) takes OUT's
// place, renamed where it can be, else copied (and then removed). False with the reason (OUT as
// it was).
// With `folderToFlush`, a renamed file's folder is not flushed to the disk but named there, so
// that a batch flushes each of its folders once (FlushFolder).
bool MoveToOutput(const std::filesystem::path& from, const std::filesystem::path& out, const OutputRules& rules,
                  std::string& error, std::filesystem::path* folderToFlush = nullptr);
void FlushFolder(const std::filesystem::path& folder);

// What a file that is not a regular file is, for a refusal: "a FIFO (a named pipe)".
std::string KindOfFile(unsigned mode);

// A command's arguments without "--force"; `force` says whether it was there.
std::vector<std::string_view> WithoutForce(std::span<const std::string_view> args, bool& force);
