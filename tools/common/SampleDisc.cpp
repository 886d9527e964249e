#include "common/SampleDisc.h"

std::string SampleDiscDir() { return ZOV_SAMPLE_DISC_DIR; }
