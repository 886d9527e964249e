#pragma once
// The tools' all-or-nothing output is the engine's own writer, which the
// program's outputs (the sound's WAV file) share.
#include "core/AtomicFileWriter.h"
