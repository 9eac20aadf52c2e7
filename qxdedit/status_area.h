// The data window's status area, the key-status rows and the number field of Go to line.
#pragma once

#include <stdint.h>

namespace qxdedit {

// The modes and the open script on rows 4, 5 and 19.
void status_routine();
// Row 19: the shift and lock flags in the high byte of `flags` (byte 1 of
// the current record); row 18: the typed text around the current line.
void keybd_status(uint16_t flags);
// Up to 4 digits typed at (row, column); 0 when cancelled.
uint16_t get_goto_integer(uint8_t row, uint8_t column);

}  // namespace qxdedit
