// The project layers' side of nested projects as media: loading a project
// file into a detached project, the facts the reader needs, and the render
// of its frames.
#pragma once

#include "media/readers/nestedproject.h"

INestedProjectHost* NestedProject_RenderHost();
