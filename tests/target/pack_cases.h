// Screens that PACKTEST packs in DOS and a host reference packs on the host;
// the end-to-end test compares the packed bytes, which must be identical.
#pragma once

#include <stdint.h>

#include "script/byte_stream.h"

namespace target {

struct pack_case {
    const char* file_name;
    uint16_t columns;
    uint8_t kind;  // 0 random runs, 1 all equal, 2 every word distinct
};

extern const pack_case pack_case_table[];
extern const unsigned pack_case_count;

// The cells of a case, in screen order, from a fixed pseudo-random sequence.
class case_cells {
public:
    explicit case_cells(const pack_case& c) : case_(c) {}
    uint16_t next();

private:
    const pack_case& case_;
    uint32_t state_ = 0x2545F491;
    uint16_t previous_ = 0x0720;
    uint16_t index_ = 0;
};

// Packs a case into `sink`; false when the sink failed.
bool pack_case_into(const pack_case& c, const script::byte_sink& sink);
// Unpacks from `source` and compares with the case's cells.
bool unpacks_to_case(const pack_case& c, const script::byte_source& source);

}  // namespace target
