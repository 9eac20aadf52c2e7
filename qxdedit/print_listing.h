// Special > Print: a script file listed on the first printer, one line per record in words, through the BIOS printer
// service.
#pragma once

#include <stdint.h>

namespace qxdedit {

// Asks for a script's name in the Print box and prints the file, not the
// work area. A printer that is not ready, out of paper or timed out stops
// the listing and says how many lines were printed.
void print();

}  // namespace qxdedit
