// The pack cases and their cell generator, shared by PACKTEST and the host reference.
#include "tests/target/pack_cases.h"

#include "script/cell_packing.h"

namespace target {

const pack_case pack_case_table[] = {
    {"PACK80.BIN", 80, 0},   {"PACK40.BIN", 40, 0}, {"PACK1.BIN", 1, 0},
    {"PACK255.BIN", 255, 0}, {"PACKEQ.BIN", 80, 1}, {"PACKDIST.BIN", 132, 2},
};
const unsigned pack_case_count = sizeof pack_case_table / sizeof pack_case_table[0];

uint16_t case_cells::next() {
    ++index_;
    if (case_.kind == 1) return 0x0720;
    if (case_.kind == 2) return uint16_t(0x1700 + index_ * 3);
    // xorshift32: runs of repeats mixed with literals, so every packet kind occurs.
    state_ ^= state_ << 13;
    state_ ^= state_ >> 17;
    state_ ^= state_ << 5;
    if ((state_ & 7) < 5) return previous_;
    previous_ = uint16_t(state_ >> 8);
    return previous_;
}

namespace {

uint32_t cell_count(const pack_case& c) { return uint32_t(c.columns) * 25; }

// The packer and unpacker hold a 512-byte block each: kept static, not on
// the small DOS stack.
script::cell_packer packer;
script::cell_unpacker unpacker;

}  // namespace

bool pack_case_into(const pack_case& c, const script::byte_sink& sink) {
    script::start_packing(packer, sink);
    case_cells cells(c);
    for (uint32_t i = 0; i < cell_count(c); ++i)
        if (!script::pack_cell(packer, cells.next())) return false;
    return script::finish_packing(packer);
}

bool unpacks_to_case(const pack_case& c, const script::byte_source& source) {
    script::start_unpacking(unpacker, source);
    case_cells cells(c);
    for (uint32_t i = 0; i < cell_count(c); ++i) {
        uint16_t cell = 0;
        if (script::unpack_cell(unpacker, cell) != script::unpack_status::ok || cell != cells.next()) return false;
    }
    return script::check_end_of_cells(unpacker) == script::unpack_status::ok;
}

}  // namespace target
