// The shell's implementation of the model's question service: the kernel's
// question and error boxes (kernel/ui/qzerrorbox.h), over no owner window.
#pragma once

#include "model/services/userquestions.h"

// The boxes (static; start-up installs it).
IModelQuestions* Questions_ModelService();
