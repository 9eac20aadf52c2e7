// Batch playback: the scripts of a batch list, one after the other, into one log named after the list.
#pragma once

#include <stdint.h>

#include "vellimar/engine/settings.h"

namespace engine {

extern char batch_list_name[path_capacity];

// Puts the next name of the list that names an existing file into
// file_name: 1, or 0 when the list is exhausted.
uint8_t next_batch_script();

// Opens the list named by file_name and starts its first playable script.
// False when the list yields none (the closing line is logged then).
bool start_batch();

// Starts the next playable script of the list, logging "Can't open" for
// each refused one; when the list is exhausted, logs the closing line, closes
// the list and returns false.
bool start_next_batch_script();

}  // namespace engine
