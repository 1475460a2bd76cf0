// A saved project rendered by tavro.exe from the command line, as a user
// renders one: the program opened on the project, handed "-RENDERAS
// <file>|<template> -EXIT", and left to end on its own (a question whether to
// save the project answered No).
#pragma once

#include <gtest/gtest.h>

#include <string>

namespace journey {

// Success once the program has rendered `project` to `rendered` with the
// template named `renderTemplate` and ended with exit code 0; otherwise the
// step that failed and the program's failure text.
::testing::AssertionResult RenderProjectInProgram(const std::wstring& project, const std::wstring& rendered,
                                                  const std::wstring& renderTemplate);

}  // namespace journey
