// The program's file statements: the DOS file services (files.h) whose failure ends the program
// with the error report naming the statement's call site.
#pragma once

#include <cstdint>
#include <source_location>
#include <string_view>

#include "services/pc/files.h"

void OpenBinary(std::string_view name, int fileNumber, std::source_location where = std::source_location::current());
void ReadAt(int fileNumber, int32_t position, uint8_t* destination, uint16_t count,
            std::source_location where = std::source_location::current());
int32_t FileLength(int fileNumber, std::source_location where = std::source_location::current());
void DeleteFile(std::string_view name, std::source_location where = std::source_location::current());
