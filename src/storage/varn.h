// The box store: named boxes, each a persistent map held fully in memory and appended to
// one file of CRC-checked frames.
#pragma once

#include "storage/box.h"
#include "storage/store.h"
