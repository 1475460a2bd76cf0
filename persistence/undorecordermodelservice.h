// The undo buffer's implementation of the model's undo recorder.
#pragma once

#include "model/services/undorecorder.h"

// The undo buffer's recorder (static; start-up installs it).
IModelUndoRecorder* UndoBuffer_ModelService();
