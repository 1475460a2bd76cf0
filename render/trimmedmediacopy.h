// Trimmed copies of a project's media: for a save with copied media, each
// part of an audio file that the project's events use (widened by the extra
// head and tail the user chose) is written as a wave file of its own beside
// the saved project, and the events play those copies instead. Media this
// does not trim (video, several streams, sub-clips' sources with video)
// travel as whole copies (render/projectmediacopy.h).
#pragma once

#include <windows.h>

#include <cstdint>
#include <vector>

#include "render/projectmediacopy.h"

struct QZPROJECT;

// The parts to write, as copy items with their ranges: the used ranges of
// every online audio file of one audio stream and no other stream, widened by
// `handles` (100-ns units) each side and held within the stream. The ranges
// are kept on the media records for the switch; TrimmedMediaCopy_Forget
// lets go of them. S_FALSE when nothing is trimmed.
HRESULT TrimmedMediaCopy_Plan(QZPROJECT* project, const wchar_t* folder, int64_t handles,
                              std::vector<ProjectMediaCopyItem>* items);

// The name a trimmed part takes in `folder`: "<file> - Trimmed <n>.wav" for
// part n (from 1) of the file, with " - <counter>" before ".wav" for a
// counter above 0.
HRESULT TrimmedMediaCopy_MakeTargetName(const wchar_t* folder, const wchar_t* source, int part, int counter,
                                        wchar_t* out, int capacity);

// Writes the item's range of its source's audio stream into a new wave file
// `target` in the samples the reader gives. A failure leaves no file under
// the target's name (the writer renders beside it first).
HRESULT TrimmedMediaCopy_WriteRange(const ProjectMediaCopyItem& item, const wchar_t* target,
                                    const ProjectMediaCopyProgress* progress, int firstPercent, int sharePercent);

// Moves every event onto the copies written (the items whose target is
// set), in the open undo step: the events and the media pool are recorded,
// the copies' records added, and the media no take plays any more leave the
// project. A take that could not be moved stays on its media, told by a
// detail line. Lets go of the ranges. `kept` (may be null) gets the files
// trimmed that stay listed (another part of the program still holds them)
// though no take plays them: they need no whole copy.
HRESULT TrimmedMediaCopy_SwitchProject(QZPROJECT* project, const std::vector<ProjectMediaCopyItem>& items,
                                       std::vector<QZMEDIA*>* kept);

// Lets go of the used ranges the plan kept on the project's media.
void TrimmedMediaCopy_Forget(QZPROJECT* project);
