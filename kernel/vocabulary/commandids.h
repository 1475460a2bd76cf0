// The program's command ids (kernel/vocabulary/commandlist.h defines them,
// each beside its dotted name). Every library, and windres for the .rc
// files, includes this header for the ids; commandnames.h looks names up.
#ifndef TAVRO_KERNEL_VOCABULARY_COMMANDIDS_H
#define TAVRO_KERNEL_VOCABULARY_COMMANDIDS_H

#define TAVRO_COMMAND(id, name)
#define TAVRO_COMMAND_RANGE(first, last, name)
#include "kernel/vocabulary/commandlist.h"
#undef TAVRO_COMMAND
#undef TAVRO_COMMAND_RANGE

#endif
