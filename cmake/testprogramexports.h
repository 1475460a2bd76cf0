// The names in the export table of the program the tests were built with
// (shell/tavro.exe beside the tests' folder in the build), where modules that
// link against the program find its functions.
#pragma once

#include <string>
#include <vector>

// The export directory's names of a program image (empty for an image that is not one).
std::vector<std::string> ProgramImage_ExportedNames(const std::string& image);
// The program's names; false when no program lies beside the tests.
bool TestProgram_ExportedNames(std::vector<std::string>* names);
