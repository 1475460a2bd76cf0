// Our layer of the kernel library: every kernel service in one include.
#pragma once

#include "kernel/qzcpu.h"
#include "kernel/qzerrorhandler.h"
#include "kernel/qzlang.h"
#include "kernel/qzlist.h"
#include "kernel/qzprintf.h"
#include "kernel/qzresult.h"
