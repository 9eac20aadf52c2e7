// The record bytes that no field of the text format names, kept in the text as `unused=`.
#pragma once

#include <cstdint>

#include "script/records.h"

namespace qxdtool {

struct byte_range {
    uint8_t first, count;
};

// The recorder writes these bytes as zero and the player ignores them; the
// editor puts its keyboard status and item numbers there.
inline byte_range unused_bytes(script::record_kind kind) {
    switch (kind) {
    case script::record_kind::key: return {5, 1};
    case script::record_kind::palette:
    case script::record_kind::reset: return {1, 5};
    case script::record_kind::delay:
    case script::record_kind::end: return {1, 3};
    default: return {0, 0};
    }
}

}  // namespace qxdtool
