// The converter's entry: the main sequence from start-up to the command loop. Returns only by
// ProgramEnd (errors.h), thrown by EndProgram or FatalError.
#pragma once

void RunConverter();
