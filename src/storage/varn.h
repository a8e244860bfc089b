// The box store: named boxes, each a persistent map held fully in memory and appended to
// one file of CRC-checked frames. This is the engine's public face: the store, its boxes,
// keys and values, futures, errors, the file system it runs on, the binary reader and writer
// of the record codecs, and the check of a box file. What lies in storage/internal/ is the
// engine's own.
#pragma once

#include "storage/binary_reader.h"
#include "storage/binary_writer.h"
#include "storage/box.h"
#include "storage/env.h"
#include "storage/errors.h"
#include "storage/file_check.h"
#include "storage/future.h"
#include "storage/key.h"
#include "storage/store.h"
#include "storage/value.h"
