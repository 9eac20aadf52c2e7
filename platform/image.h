// Where the link put the parts of the program that going resident keeps or
// drops: offsets in the code and data segments.
#pragma once

#include <stdint.h>

namespace platform {

struct image_layout {
    uint16_t resident_code_end;    // end of header, kernel and engine code
    uint16_t startup_tables_end;   // data below this is start-up only
    uint16_t resident_data_start;  // start of the data that stays
    uint16_t data_end;             // end of the zero-initialised data
};

image_layout read_image_layout();

}  // namespace platform

// Code run only before going resident: the link places it with the
// transient code, which the move of the resident data overwrites, and the
// resident check fails the link if kept code refers to it.
#define STARTUP_ONLY [[gnu::section(".transient.text.startup")]]
