// The dotted names of the command ids ("File.Save" for CMD_FILE_SAVE), read
// from the same list that defines the ids, so a name and its id cannot
// disagree. The command table takes its names from here.
#pragma once

#include "kernel/vocabulary/commandids.h"

struct CommandVocabularyEntry {
  unsigned first;
  unsigned last;         // first, for a single command
  const wchar_t* name;   // null where the command has no dotted name
};

inline constexpr CommandVocabularyEntry kCommandVocabulary[] = {
#define TAVRO_COMMAND(id, name) {id, id, name},
#define TAVRO_COMMAND_RANGE(first, last, name) {first, last, name},
#include "kernel/vocabulary/commandlist.h"
#undef TAVRO_COMMAND
#undef TAVRO_COMMAND_RANGE
};

inline constexpr int kCommandVocabularyCount =
    static_cast<int>(sizeof(kCommandVocabulary) / sizeof(kCommandVocabulary[0]));

// The dotted name of a command; null for an id without one.
constexpr const wchar_t* CommandVocabulary_Name(unsigned id) {
  for (const CommandVocabularyEntry& entry : kCommandVocabulary) {
    if (entry.first == id && entry.last == id && entry.name) return entry.name;
  }
  return nullptr;
}

// Whether the id is a command of the vocabulary: one of its own, or inside a block.
constexpr bool CommandVocabulary_Contains(unsigned id) {
  for (const CommandVocabularyEntry& entry : kCommandVocabulary) {
    if (id >= entry.first && id <= entry.last) return true;
  }
  return false;
}
