#include "services/runtime/file_statements.h"

#include "services/pc/files.h"
#include "services/runtime/program_end.h"

void OpenBinary(std::string_view name, int fileNumber, SourceLocation where) {
  Check(TryOpenBinary(name, fileNumber), where);
}

void ReadAt(int fileNumber, int32_t position, uint8_t* destination, uint16_t count, SourceLocation where) {
  Check(TryReadAt(fileNumber, position, destination, count), where);
}

int32_t FileLength(int fileNumber, SourceLocation where) {
  int32_t length = 0;
  Check(TryFileLength(fileNumber, length), where);
  return length;
}

void DeleteFile(std::string_view name, SourceLocation where) { Check(TryDeleteFile(name), where); }
