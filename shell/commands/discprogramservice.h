// The program's answers to disc output (disc/discprogram.h).
#pragma once

#include "disc/discprogram.h"

IDiscProgram* DiscProgram_Service();
