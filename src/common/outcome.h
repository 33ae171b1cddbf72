#pragma once

// Every command answers an Outcome; the vocabulary lives in result.h.
#include "result.h"
