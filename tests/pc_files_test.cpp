// The DOS file services on a scratch folder: the name rules, the case-insensitive lookup, the
// drive's boundary, opening, reading at positions, lengths, deleting, whole-file access and
// the error numbers of the failures the host can produce.
#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

#include "services/pc/files.h"
#include "test_support.h"

using testing::IsEmpty;

namespace {

namespace fs = std::filesystem;
using test_support::ReadBytes;
using test_support::ScratchDir;
using test_support::WriteBytes;

// Runs the DOS file services against a scratch folder that stands in for the drive. Tests lay out
// files with the host's own calls, act through names as a DOS program would give them, and then
// check both the error number and what is on the host. The drive folder and the table of open file
// numbers are shared by the whole process, so the fixture saves the one and empties the other
// around each test. The last two tests need no drive: they exercise the layer below, which writes
// to a host handle and turns host errors into DOS ones.
class FilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Has to be read before the next line replaces it, since TearDown puts this value back.
    previousDrive = DriveFolder();
    SetDriveFolder(drive.path);
  }
  void TearDown() override {
    // A number left open would still be taken in the next test, where opening it again answers
    // FileAlreadyOpen.
    CloseAllFiles();
    SetDriveFolder(previousDrive);
  }
  // Goes round the services, so the name keeps its exact case on the host; a file made through the
  // services would get an upper-cased name. For a name without a folder the parent is the drive
  // folder itself, and nothing is created for it.
  void MakeFile(const std::string& relative, const std::vector<uint8_t>& bytes) {
    fs::create_directories((drive.path / relative).parent_path());
    WriteBytes(drive.path / relative, bytes);
  }
  // Takes away the write bits alone. Reading stays possible, and a folder can still be searched,
  // so refusals come from writing and not from a failed lookup.
  static void MakeReadOnly(const fs::path& path) {
    fs::permissions(path, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                    fs::perm_options::remove);
  }

  // Belongs to the fixture object and so outlasts TearDown, which closes the files inside it.
  ScratchDir drive{"files"};
  fs::path previousDrive;
};

// The byte at position n has the value n, counting from 1, so a read that is off by one shows at
// once.
const std::vector<uint8_t> kTenBytes = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};

struct NameCase {
  const char* name;
  ErrorCode error;
  const char* hostName;  // below the drive's folder, when there is no error
};

TEST_F(FilesTest, NamesAreCheckedAndUpperCasedIn83Parts) {
  // Needed by the rows that go through SUB: a missing folder is PathNotFound, as the NODIR rows
  // show. The files need not exist, because resolving alone neither looks for nor makes the last
  // part.
  fs::create_directory(drive.path / "SUB");
  const NameCase cases[] = {
      {"pic.bmp", ErrorCode::None, "PIC.BMP"},
      {"ABCDEFGH.BMP", ErrorCode::None, "ABCDEFGH.BMP"},
      {"ABCDEFGHI.BMP", ErrorCode::BadFileName, nullptr},  // 9 letters and an extension
      {"abcdefghij", ErrorCode::None, "ABCDEFGH.IJ"},     // a dot after the eighth
      {"ABCDEFGHIJKLM", ErrorCode::None, "ABCDEFGH.IJK"},
      {"A.BMPX", ErrorCode::None, "A.BMP"},                // the extension keeps 3
      {"A.B.C", ErrorCode::BadFileName, nullptr},
      {"PIC  .BMP", ErrorCode::None, "PIC.BMP"},           // blanks before the dot are padding
      {"PIC.", ErrorCode::None, "PIC"},
      {".BMP", ErrorCode::BadFileName, nullptr},
      {"", ErrorCode::BadFileName, nullptr},
      {"C:", ErrorCode::BadFileName, nullptr},
      {"SUB\\", ErrorCode::BadFileName, nullptr},
      {"c:pic.bmp", ErrorCode::None, "PIC.BMP"},
      {"C:\\SUB\\X.BMP", ErrorCode::None, "SUB/X.BMP"},
      {"/sub/x.bmp", ErrorCode::None, "SUB/X.BMP"},
      {"SUB\\.\\..\\Y", ErrorCode::None, "Y"},
      {"D:PIC.BMP", ErrorCode::DeviceUnavailable, nullptr},
      {"a:\\PIC.BMP", ErrorCode::DeviceUnavailable, nullptr},
      {"NODIR\\PIC.BMP", ErrorCode::PathNotFound, nullptr},
      {"..\\PIC.BMP", ErrorCode::PathNotFound, nullptr},
      {"SUB/../../PIC.BMP", ErrorCode::PathNotFound, nullptr},
      {"\xE9T\xC9.BMP", ErrorCode::None, "\xE9T\xC9.BMP"},  // bytes above 127 are plain characters
  };
  for (const NameCase& c : cases) {
    fs::path host;
    // Two traces through the rows: "ABCDEFGHIJKLM" has no dot, so 8 letters form the base, IJK the
    // extension, and LM is dropped. "SUB\.\..\Y" enters SUB, stays, goes back up and ends as Y in
    // the drive folder, while one more ".." would climb above the root and is refused.
    EXPECT_EQ(ResolveDosName(c.name, host), c.error) << c.name;
    if (c.error == ErrorCode::None && c.hostName) {
      EXPECT_EQ(host, drive.path / c.hostName) << c.name;
    }
  }
  for (char bad : std::string("\"+,:;<=>[]|\x01\x1F")) {
    // The character goes in third place on purpose. A colon in second place would mark a drive
    // letter, as in "D:PIC.BMP", and would test something else.
    std::string name = std::string("AB") + bad + "C.BMP";
    fs::path host;
    EXPECT_EQ(ResolveDosName(name, host), ErrorCode::BadFileName) << int(bad);
    // Opening creates a missing file, so the open too must refuse the name before it reaches the
    // host.
    EXPECT_EQ(TryOpenBinary(name, 1), ErrorCode::BadFileName) << int(bad);
  }
  // The folder SUB is there all the same; only files are counted.
  EXPECT_THAT(test_support::FilesIn(drive.path), IsEmpty());  // no failing name created anything
}

TEST_F(FilesTest, LookupIgnoresCaseInEveryPart) {
  // Mixed case in both parts, matching neither the names asked for nor their upper-cased form, so
  // an exact lookup would find nothing.
  MakeFile("Pictures/Sunset.Bmp", kTenBytes);
  fs::path host;
  ASSERT_EQ(ResolveDosName("PICTURES\\SUNSET.BMP", host), ErrorCode::None);
  EXPECT_EQ(host, drive.path / "Pictures" / "Sunset.Bmp");
  ASSERT_EQ(TryOpenBinary("pictures/sunset.bmp", 3), ErrorCode::None);
  uint8_t bytes[3] = {};
  // Positions count from 1: three bytes from position 2 are 2, 3 and 4.
  ASSERT_EQ(TryReadAt(3, 2, bytes, 3), ErrorCode::None);
  EXPECT_EQ(bytes[0], 2);
  EXPECT_EQ(bytes[2], 4);
  // A new file in a folder found without regard to case takes the upper-cased name.
  ASSERT_EQ(TryOpenBinary("pictures\\new.qvl", 4), ErrorCode::None);
  // The open alone made the file, and in the folder already there instead of a second one called
  // PICTURES.
  EXPECT_TRUE(fs::exists(drive.path / "Pictures" / "NEW.QVL"));
}

TEST_F(FilesTest, SymbolicLinksCannotLeaveTheDrive) {
  ScratchDir outside{"outside"};
  WriteBytes(outside / "SECRET.BMP", kTenBytes);
  fs::create_directory_symlink(outside.path, drive.path / "OUT");
  fs::create_symlink(outside / "SECRET.BMP", drive.path / "LINK.BMP");
  // The target does not exist. An open that creates files and follows links would make it outside
  // the drive, which the checks for NEW.BMP below would show.
  fs::create_symlink(outside / "NEW.BMP", drive.path / "DANGLE.BMP");
  fs::create_directory(drive.path / "IN");
  WriteBytes(drive.path / "IN" / "OK.BMP", kTenBytes);
  fs::create_symlink(drive.path / "IN" / "OK.BMP", drive.path / "INLINK.BMP");

  EXPECT_EQ(TryOpenBinary("OUT\\SECRET.BMP", 1), ErrorCode::PathNotFound);
  // The same folder link as above, but with a name to be created: the walk has to stop at the
  // folder, whether or not the last part exists.
  EXPECT_EQ(TryOpenBinary("OUT\\MADE.BMP", 1), ErrorCode::PathNotFound);
  EXPECT_EQ(TryOpenBinary("LINK.BMP", 1), ErrorCode::PathNotFound);
  EXPECT_EQ(TryDeleteFile("LINK.BMP"), ErrorCode::PathNotFound);
  // Any error will do for a dangling link, as long as the open fails and nothing appears at its
  // target.
  EXPECT_NE(TryOpenBinary("DANGLE.BMP", 1), ErrorCode::None);
  uint8_t data[1] = {42};
  EXPECT_NE(TryWriteWholeFile("DANGLE.BMP", data, 1), ErrorCode::None);
  EXPECT_FALSE(fs::exists(outside / "NEW.BMP"));
  EXPECT_FALSE(fs::exists(outside / "MADE.BMP"));
  EXPECT_TRUE(fs::exists(outside / "SECRET.BMP"));
  // A link that stays inside the drive works.
  ASSERT_EQ(TryOpenBinary("INLINK.BMP", 2), ErrorCode::None);
  int32_t length = 0;
  ASSERT_EQ(TryFileLength(2, length), ErrorCode::None);
  // Ten bytes prove that the link's target was opened and not a new, empty file.
  EXPECT_EQ(length, 10);
}

// Another process that can write in the drive folder swaps a folder or a file for a link to
// outside, back and forth, while names through it are opened, made and written: whenever the
// swap falls between a look at a name and its open, nothing may reach outside the drive.
TEST_F(FilesTest, ALinkSwappedInDuringTheWalkNeverLeadsOutside) {
  ScratchDir outside{"outside"};
  WriteBytes(outside / "SECRET.BIN", kTenBytes);
  const std::vector<uint8_t> three = {1, 2, 3};
  fs::create_directory(drive.path / "SUB");
  // Three bytes against the ten of SECRET.BIN: the length alone tells which of the two files an
  // open reached.
  MakeFile("LAST.BIN", three);
  fs::create_directory_symlink(outside.path, drive.path / "SWAPDIR");
  fs::create_symlink(outside / "SECRET.BIN", drive.path / "SWAPFILE");
  std::atomic<bool> stop{false};
  std::atomic<int> swaps{0};
  // RENAME_EXCHANGE trades two names in one step, so SUB and LAST.BIN exist at every moment, each
  // being either the real thing or the link. An open therefore meets one or the other and never a
  // gap.
  std::thread swapper([&] {
    while (!stop) {
      ::renameat2(AT_FDCWD, (drive / "SUB").c_str(), AT_FDCWD, (drive / "SWAPDIR").c_str(), RENAME_EXCHANGE);
      ::renameat2(AT_FDCWD, (drive / "LAST.BIN").c_str(), AT_FDCWD, (drive / "SWAPFILE").c_str(), RENAME_EXCHANGE);
      ++swaps;
    }
  });
  const uint8_t data[4] = {9, 9, 9, 9};
  int lengthTen = 0, tries = 0;
  // Bounded by time and not by a count of tries, since the test depends on how two threads happen
  // to interleave. The results of the writes are ignored: a refusal while the link is in place is
  // as right as a success.
  for (const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(400);
       std::chrono::steady_clock::now() < until; ++tries) {
    (void)TryWriteWholeFile("SUB\\MADE.QVL", data, 4);
    (void)TryWriteWholeFile("LAST.BIN", data, 3);
    // Closed at once, so that number 1 is free again on the next round.
    if (TryOpenBinary("SUB\\OPENED.BIN", 1) == ErrorCode::None) CloseFile(1);
    if (TryOpenBinary("LAST.BIN", 2) == ErrorCode::None) {
      int32_t length = 0;
      // Inside the drive LAST.BIN holds three bytes whenever a write has completed, so a length of
      // ten can only come from the file outside.
      if (TryFileLength(2, length) == ErrorCode::None && length == 10) ++lengthTen;
      CloseFile(2);
    }
  }
  stop = true;
  // Joined before the checks, so nothing moves while they look. The loop above uses no ASSERT,
  // because a return from the test with the thread still joinable would end the whole program.
  swapper.join();
  // Guards against passing for lack of any contest: the swapper must really have been running
  // beside the loop.
  EXPECT_GT(swaps, 100);
  EXPECT_EQ(lengthTen, 0) << "the file outside was opened";
  // SECRET.BIN is the one file allowed there; MADE.QVL or OPENED.BIN reached through the swapped
  // folder would be a second.
  EXPECT_EQ(test_support::FilesIn(outside.path).size(), 1u) << "a file was made outside, in " << tries << " tries";
  EXPECT_EQ(ReadBytes(outside / "SECRET.BIN"), kTenBytes);
}

TEST_F(FilesTest, OpeningAMissingFileLeavesAnEmptyOneUntilDeleted) {
  ASSERT_EQ(TryOpenBinary("nofile.bmp", 1), ErrorCode::None);
  // Starts at -1 so that the 0 expected below must have been stored by the call.
  int32_t length = -1;
  ASSERT_EQ(TryFileLength(1, length), ErrorCode::None);
  EXPECT_EQ(length, 0);
  ASSERT_TRUE(fs::exists(drive.path / "NOFILE.BMP"));
  EXPECT_EQ(fs::file_size(drive.path / "NOFILE.BMP"), 0u);
  // A POSIX host lets an open file be unlinked, so this refusal comes from the services' own
  // record of open files.
  EXPECT_EQ(TryDeleteFile("NOFILE.BMP"), ErrorCode::FileAlreadyOpen);  // still open
  CloseFile(1);
  EXPECT_EQ(TryDeleteFile("NOFILE.BMP"), ErrorCode::None);
  EXPECT_FALSE(fs::exists(drive.path / "NOFILE.BMP"));
  EXPECT_EQ(TryDeleteFile("NOFILE.BMP"), ErrorCode::FileNotFound);
}

TEST_F(FilesTest, EightLetterBaseNameIsAcceptedNineIsError64) {
  EXPECT_EQ(TryOpenBinary("ABCDEFGH.BMP", 1), ErrorCode::None);
  EXPECT_EQ(TryOpenBinary("ABCDEFGHI.BMP", 2), ErrorCode::BadFileName);
  CloseAllFiles();
  // The accepted name made the one file; the refused one left nothing behind.
  EXPECT_EQ(test_support::FilesIn(drive.path).size(), 1u);
}

TEST_F(FilesTest, ReadAtFillsBeyondTheEndWithZeros) {
  MakeFile("TEN.BIN", kTenBytes);
  ASSERT_EQ(TryOpenBinary("TEN.BIN", 7), ErrorCode::None);
  struct ReadCase {
    int32_t position;
    uint16_t count;
    std::vector<uint8_t> expected;
  };
  // The row at 9 asks for four bytes of a ten-byte file: 9 and 10 are there and two zeros follow.
  // The last row starts at the largest position an int32_t can hold, where position plus count no
  // longer fits the type.
  const ReadCase cases[] = {
      {1, 3, {1, 2, 3}},
      {11, 2, {0, 0}},  // just after the end: zeros, no error
      {9, 4, {9, 10, 0, 0}},
      {100000, 2, {0, 0}},
      {INT32_MAX, 1, {0}},
  };
  for (const ReadCase& c : cases) {
    // Filled with 0xAA first, so the zeros expected past the end must have been written by the
    // read.
    std::vector<uint8_t> bytes(c.count, 0xAA);
    ASSERT_EQ(TryReadAt(7, c.position, bytes.data(), c.count), ErrorCode::None) << c.position;
    EXPECT_EQ(bytes, c.expected) << c.position;
  }
  uint8_t byte = 0;
  // Position 1 is the first byte, so 0 and negative positions are bad record numbers, not reads of
  // zeros.
  EXPECT_EQ(TryReadAt(7, 0, &byte, 1), ErrorCode::BadRecordNumber);
  EXPECT_EQ(TryReadAt(7, -1, &byte, 1), ErrorCode::BadRecordNumber);
  EXPECT_EQ(TryReadAt(8, 1, &byte, 1), ErrorCode::BadFileNumber);  // not open
  int32_t length = 0;
  EXPECT_EQ(TryFileLength(8, length), ErrorCode::BadFileNumber);
}

TEST_F(FilesTest, FileNumbersOutside1To255AreError52AndReopeningIsError55) {
  // 0 and 256 lie just outside the two ends of the valid range; 255, its upper end, is opened
  // below.
  for (int n : {0, -1, 256, 1000}) {
    EXPECT_EQ(TryOpenBinary("A.BIN", n), ErrorCode::BadFileNumber) << n;
    uint8_t byte;
    EXPECT_EQ(TryReadAt(n, 1, &byte, 1), ErrorCode::BadFileNumber) << n;
    CloseFile(n);  // ignored
  }
  EXPECT_EQ(TryOpenBinary("A.BIN", 255), ErrorCode::None);
  EXPECT_EQ(TryOpenBinary("B.BIN", 255), ErrorCode::FileAlreadyOpen);
  EXPECT_EQ(TryOpenBinary("A.BIN", 1), ErrorCode::None);  // the same name under another number
  CloseFile(17);                                           // not open: ignored
  CloseAllFiles();
  int32_t length;
  // Closing frees the number completely: it has no length any more, and the next line gives it to
  // another file.
  EXPECT_EQ(TryFileLength(255, length), ErrorCode::BadFileNumber);
  EXPECT_EQ(TryOpenBinary("B.BIN", 255), ErrorCode::None);
}

TEST_F(FilesTest, ReadOnlyFilesOpenForReadingAndRefuseDeletion) {
  MakeFile("RO.BMP", kTenBytes);
  MakeReadOnly(drive.path / "RO.BMP");
  // The open has to make do with read access when the host refuses writing.
  ASSERT_EQ(TryOpenBinary("RO.BMP", 1), ErrorCode::None);
  uint8_t bytes[2];
  ASSERT_EQ(TryReadAt(1, 9, bytes, 2), ErrorCode::None);
  EXPECT_EQ(bytes[1], 10);
  // Closed first, or the deletion below would be refused for an open file and not for a read-only
  // one.
  CloseFile(1);
  // On a POSIX host the folder's permissions decide about deletion, and this folder is writable.
  // The services therefore look at the file's own write permission.
  EXPECT_EQ(TryDeleteFile("RO.BMP"), ErrorCode::PathFileAccessError);
  EXPECT_EQ(TryWriteWholeFile("RO.BMP", bytes, 2), ErrorCode::PathFileAccessError);
  EXPECT_EQ(ReadBytes(drive.path / "RO.BMP"), kTenBytes);
}

TEST_F(FilesTest, ReadOnlyFolderRefusesNewFilesAndDeletions) {
  MakeFile("RO/OLD.BMP", kTenBytes);
  // Set only after OLD.BMP is in place. A folder without write permission admits no new names and
  // gives none up, yet the files in it can still be reached.
  MakeReadOnly(drive.path / "RO");
  EXPECT_EQ(TryOpenBinary("RO\\NEW.BMP", 1), ErrorCode::PathFileAccessError);
  uint8_t data[1] = {0};
  EXPECT_EQ(TryWriteWholeFile("RO\\NEW.QVL", data, 1), ErrorCode::PathFileAccessError);
  EXPECT_EQ(TryDeleteFile("RO\\OLD.BMP"), ErrorCode::PathFileAccessError);
  EXPECT_FALSE(fs::exists(drive.path / "RO" / "NEW.BMP"));
  EXPECT_TRUE(fs::exists(drive.path / "RO" / "OLD.BMP"));
  // The existing file still opens and reads.
  ASSERT_EQ(TryOpenBinary("ro\\old.bmp", 2), ErrorCode::None);
  int32_t length = 0;
  ASSERT_EQ(TryFileLength(2, length), ErrorCode::None);
  // Shows that the old file was opened, since the same call makes an empty file for a name it does
  // not find.
  EXPECT_EQ(length, 10);
}

TEST_F(FilesTest, ANameThatIsAFolderIsError75) {
  fs::create_directory(drive.path / "PICS");
  EXPECT_EQ(TryOpenBinary("PICS", 1), ErrorCode::PathFileAccessError);
  // The lower-case name still finds the folder, so the answer is an access error and not
  // FileNotFound.
  EXPECT_EQ(TryDeleteFile("pics"), ErrorCode::PathFileAccessError);
  std::vector<uint8_t> bytes;
  EXPECT_EQ(TryReadWholeFile("PICS", bytes), ErrorCode::PathFileAccessError);
  uint8_t data[1] = {0};
  EXPECT_EQ(TryWriteWholeFile("PICS", data, 1), ErrorCode::PathFileAccessError);
  EXPECT_TRUE(fs::is_directory(drive.path / "PICS"));
}

TEST_F(FilesTest, DeleteTakesTheNameLiterally) {
  MakeFile("A1.BMP", kTenBytes);
  // Taken as patterns, both this name and the next would match A1.BMP. They are looked up as plain
  // names, find nothing, and do not count as bad names either.
  EXPECT_EQ(TryDeleteFile("A?.BMP"), ErrorCode::FileNotFound);
  EXPECT_EQ(TryDeleteFile("*.BMP"), ErrorCode::FileNotFound);
  // A missing folder and a missing file give different errors, even though A1.BMP exists one level
  // up.
  EXPECT_EQ(TryDeleteFile("NODIR\\A1.BMP"), ErrorCode::PathNotFound);
  EXPECT_TRUE(fs::exists(drive.path / "A1.BMP"));
  EXPECT_EQ(TryDeleteFile("a1.bmp"), ErrorCode::None);
  EXPECT_FALSE(fs::exists(drive.path / "A1.BMP"));
}

TEST_F(FilesTest, NoFreeHostHandleIsError67) {
  rlimit saved;
  ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &saved), 0);
  int lowest = ::dup(0);  // the lowest free descriptor shows how many are in use
  ASSERT_GE(lowest, 0);
  ::close(lowest);
  rlimit tight = saved;
  // The limit is one above the highest descriptor allowed. If the lowest free one is 5, the limit
  // is 8 and at most 5, 6 and 7 can be handed out, hence no more than three files opened below.
  tight.rlim_cur = rlim_t(lowest + 3);
  ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &tight), 0);
  ErrorCode last = ErrorCode::None;
  int opened = 0;
  // Ten tries against at most three handles, stopping at the first failure so that its error is
  // kept in `last`.
  for (int n = 1; n <= 10 && last == ErrorCode::None; ++n) {
    std::string name = "F";
    name.append(std::to_string(n)).append(".BIN");
    last = TryOpenBinary(name, n);
    if (last == ErrorCode::None) ++opened;
  }
  // With no handle at all left, a name in a folder is error 67 too.
  fs::create_directory(drive.path / "SUB");
  // Making the folder takes no descriptor, so this open is where the shortage shows.
  const ErrorCode inFolder = TryOpenBinary("SUB\\F.BIN", 20);
  CloseAllFiles();
  // The limit is put back before the results are judged, so that a failed check leaves no shortage
  // for later tests; until here they only wait in variables.
  ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &saved), 0);
  EXPECT_EQ(last, ErrorCode::TooManyFiles);
  EXPECT_EQ(inFolder, ErrorCode::TooManyFiles);
  EXPECT_GE(opened, 1);
  EXPECT_LE(opened, 3);
}

TEST_F(FilesTest, WholeFileWriteCreatesOrCutsBackAndReadsBack) {
  const std::vector<uint8_t> seven = {0xFD, 0, 0xA0, 0, 0, 2, 0};
  ASSERT_EQ(TryWriteWholeFile("out.qvl", seven.data(), uint32_t(seven.size())), ErrorCode::None);
  EXPECT_EQ(ReadBytes(drive.path / "OUT.QVL"), seven);
  // Three bytes over a file of seven: the old tail has to go, not just the beginning be
  // overwritten.
  ASSERT_EQ(TryWriteWholeFile("OUT.QVL", seven.data(), 3), ErrorCode::None);  // cut back
  std::vector<uint8_t> back;
  ASSERT_EQ(TryReadWholeFile("Out.Qvl", back), ErrorCode::None);
  EXPECT_EQ(back, std::vector<uint8_t>(seven.begin(), seven.begin() + 3));
  EXPECT_EQ(TryReadWholeFile("MISSING.QVL", back), ErrorCode::FileNotFound);
  // `back` still held three bytes from the read before, so a failed read must empty it. Unlike
  // opening, it creates nothing.
  EXPECT_THAT(back, IsEmpty());
  EXPECT_FALSE(fs::exists(drive.path / "MISSING.QVL"));
  EXPECT_EQ(TryWriteWholeFile("NODIR\\OUT.QVL", seven.data(), 7), ErrorCode::PathNotFound);
  EXPECT_EQ(TryWriteWholeFile("TOOLONGNAME.QVL", seven.data(), 7), ErrorCode::BadFileName);
}

TEST_F(FilesTest, AShortWriteIsDiskFullAndLeavesNoFile) {
  // The host refuses to let the file grow beyond 100 bytes, as a full disk would.
  std::vector<uint8_t> big(5000, 0x55);
  // Declared outside the block, so the result can be checked once the size limit has ended with
  // its scope.
  ErrorCode error;
  {
    test_support::FileSizeLimit limit(100);
    ASSERT_TRUE(limit.ok());
    error = TryWriteWholeFile("BIG.QVL", big.data(), uint32_t(big.size()));
  }
  EXPECT_EQ(error, ErrorCode::DiskFull);
  EXPECT_EQ(TryDeleteFile("BIG.QVL"), ErrorCode::FileNotFound);
  // Looks at the whole folder, so a partial file under some other name would be noticed too.
  EXPECT_THAT(test_support::FilesIn(drive.path), IsEmpty());
}

// The whole-file write replaces a file only when the new one is complete, so the replaced
// file's permissions are given to it; a file made new has those of any file the program makes.
TEST_F(FilesTest, AReplacedFileKeepsItsPermissions) {
  const std::vector<uint8_t> seven = {0xFD, 0, 0x20, 0, 0, 0, 0};
  // Three different modes, so a fixed mode given to each new file could satisfy at most one round.
  for (const fs::perms mode : {fs::perms(0640), fs::perms(0604), fs::perms(0777)}) {
    MakeFile("OLD.QVL", kTenBytes);
    fs::permissions(drive.path / "OLD.QVL", mode);
    ASSERT_EQ(TryWriteWholeFile("OLD.QVL", seven.data(), 7), ErrorCode::None);
    EXPECT_EQ(ReadBytes(drive.path / "OLD.QVL"), seven);
    EXPECT_EQ(fs::status(drive.path / "OLD.QVL").permissions(), mode);
  }
  ASSERT_EQ(TryOpenBinary("OPENED.BIN", 1), ErrorCode::None);
  ASSERT_EQ(TryWriteWholeFile("MADE.QVL", seven.data(), 7), ErrorCode::None);
  // Compared with a file made by opening, not with a fixed number, because the process's creation
  // mask has a part in both.
  EXPECT_EQ(fs::status(drive.path / "MADE.QVL").permissions(), fs::status(drive.path / "OPENED.BIN").permissions());
  // OLD.QVL, OPENED.BIN and MADE.QVL; a temporary file left over from replacing would be a fourth.
  EXPECT_EQ(test_support::FilesIn(drive.path).size(), 3u) << "nothing left beside them";
}

// DOS refuses wildcards in a name to open or create, as it does the other characters it
// forbids (error 64, before any other check of the name); a deletion takes them literally.
TEST_F(FilesTest, WildcardsInANameToOpenOrCreateAreError64) {
  const uint8_t data[1] = {1};
  // Two names show the order of the checks: without its wildcard "NODIR\A*.BMP" would be
  // PathNotFound and "D:?" would be DeviceUnavailable.
  for (const char* name : {"A*B", "A?B.BMP", "*.QVL", "PIC.*", "NODIR\\A*.BMP", "D:?", "SUB?\\PIC.BMP"}) {
    std::vector<uint8_t> bytes;
    EXPECT_EQ(TryOpenBinary(name, 1), ErrorCode::BadFileName) << name;
    EXPECT_EQ(TryWriteWholeFile(name, data, 1), ErrorCode::BadFileName) << name;
    EXPECT_EQ(TryReadWholeFile(name, bytes), ErrorCode::BadFileName) << name;
  }
  EXPECT_THAT(test_support::FilesIn(drive.path), IsEmpty());
}

TEST_F(FilesTest, CaseInsensitiveLookupPrefersTheExactNameThenNameOrder) {
  // Two pairs of names that differ in case alone, which takes a host folder that tells case apart.
  MakeFile("pic.bmp", {1});
  MakeFile("PIC.BMP", {2});
  MakeFile("Two.Bmp", {3});
  MakeFile("tWO.bmp", {4});
  fs::path host;
  ASSERT_EQ(ResolveDosName("pic.BMP", host), ErrorCode::None);
  // "pic.BMP" equals neither file as typed. The exact name meant here is the upper-cased one,
  // which wins over pic.bmp.
  EXPECT_EQ(host.filename(), "PIC.BMP");
  ASSERT_EQ(ResolveDosName("two.bmp", host), ErrorCode::None);
  EXPECT_EQ(host.filename(), "Two.Bmp");  // 'T' sorts before 't'
  // A part of the path that is a file is no folder.
  EXPECT_EQ(ResolveDosName("PIC.BMP\\X.BMP", host), ErrorCode::PathNotFound);
  EXPECT_EQ(TryOpenBinary("two.bmp/x", 1), ErrorCode::PathNotFound);
}

// /proc/self/mem reads and writes the test's own memory at the file position; position 0 is
// never mapped, so the host answers EIO, a genuine device error.
TEST_F(FilesTest, AHostReadErrorIsError57) {
  // The lookup finds the host's lower-case "mem" for "MEM", and TearDown returns to the former
  // drive folder.
  SetDriveFolder("/proc/self");
  ASSERT_EQ(TryOpenBinary("MEM", 9), ErrorCode::None);
  uint8_t bytes[4] = {1, 2, 3, 4};
  // Position 1 is the host's offset 0, the unmapped address.
  EXPECT_EQ(TryReadAt(9, 1, bytes, 4), ErrorCode::DeviceIoError);
  std::vector<uint8_t> whole;
  EXPECT_EQ(TryReadWholeFile("mem", whole), ErrorCode::DeviceIoError);
  EXPECT_THAT(whole, IsEmpty());
}

TEST(WriteToHostFile, HostWriteFailuresAreDiskErrors) {
  struct sigaction ignore = {}, saved = {};
  // Writing to a pipe without a reader raises SIGPIPE, which would end the test program; ignored,
  // the write fails with EPIPE instead.
  ignore.sa_handler = SIG_IGN;
  ASSERT_EQ(sigaction(SIGPIPE, &ignore, &saved), 0);
  int pipeEnds[2];
  ASSERT_EQ(::pipe(pipeEnds), 0);
  ::close(pipeEnds[0]);  // nobody reads
  test_support::ScratchDir folder{"write"};
  struct Case {
    const char* what;
    int handle;
    ErrorCode expected;
  };
  // The handles are opened while the table is built. Number 1000 stands for a handle that is not
  // open.
  const Case cases[] = {
      {"a full disk", ::open("/dev/full", O_WRONLY | O_CLOEXEC), ErrorCode::DiskFull},
      {"a write fault", ::open("/proc/self/mem", O_WRONLY | O_CLOEXEC), ErrorCode::DeviceFault},
      {"a broken device", pipeEnds[1], ErrorCode::DeviceIoError},
      {"a closed handle", 1000, ErrorCode::DeviceIoError},
      {"a file", ::open((folder / "F.BIN").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644), ErrorCode::None},
  };
  const std::vector<uint8_t> data(3000, 0x5A);
  for (const Case& c : cases) {
    // A device missing on this host fails its own row and lets the others run.
    if (c.handle < 0) {
      ADD_FAILURE() << c.what << ": cannot open it on this host";
      continue;
    }
    EXPECT_EQ(WriteToHostFile(c.handle, data.data(), uint32_t(data.size())), c.expected) << c.what;
    // 1000 was never opened here; the other handles belong to this test, the pipe's write end
    // among them.
    if (c.handle != 1000) ::close(c.handle);
  }
  sigaction(SIGPIPE, &saved, nullptr);
  EXPECT_EQ(ReadBytes(folder / "F.BIN"), data);
}

TEST(FileErrorFromHost, DiskErrorsWithoutAQuestion) {
  struct Case {
    int error;
    HostFileCall call;
    ErrorCode expected;
  };
  // The error number alone does not decide. EIO is a device fault when writing but an I/O error
  // when reading, EROFS and ENOENT also change with the call, and so the call is part of each row.
  const Case cases[] = {
      {ENOSPC, HostFileCall::Write, ErrorCode::DiskFull},
      {EIO, HostFileCall::Write, ErrorCode::DeviceFault},
      {EIO, HostFileCall::Read, ErrorCode::DeviceIoError},
      {EROFS, HostFileCall::Write, ErrorCode::PermissionDenied},
      {EROFS, HostFileCall::Create, ErrorCode::PathFileAccessError},
      {EBUSY, HostFileCall::Open, ErrorCode::PermissionDenied},
      {ETXTBSY, HostFileCall::Create, ErrorCode::PermissionDenied},
      {ENOMEDIUM, HostFileCall::Open, ErrorCode::DiskNotReady},
      {EMEDIUMTYPE, HostFileCall::Read, ErrorCode::DiskMediaError},
      {ENFILE, HostFileCall::Open, ErrorCode::TooManyFiles},
      {ENOENT, HostFileCall::Create, ErrorCode::PathNotFound},
      {ENOENT, HostFileCall::Delete, ErrorCode::FileNotFound},
      {EPROTO, HostFileCall::Read, ErrorCode::DeviceIoError},
  };
  for (const Case& c : cases) EXPECT_EQ(FileErrorFromHost(c.error, c.call), c.expected) << c.error;
}

}  // namespace
