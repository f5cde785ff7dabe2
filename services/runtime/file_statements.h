// The program's file statements: the DOS file services (files.h) whose failure ends the program
// with the error report naming the statement's call site.
#pragma once

#include <cstdint>
#include <string_view>

#include "services/pc/files.h"
#include "services/runtime/source_location.h"

void OpenBinary(std::string_view name, int fileNumber, SourceLocation where = SourceLocation::current());
void ReadAt(int fileNumber, int32_t position, uint8_t* destination, uint16_t count,
            SourceLocation where = SourceLocation::current());
int32_t FileLength(int fileNumber, SourceLocation where = SourceLocation::current());
void DeleteFile(std::string_view name, SourceLocation where = SourceLocation::current());
