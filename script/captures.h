// Whole captures of the screen file: a palette block, or a mask followed by packed cells.
#pragma once

#include <stdint.h>

#include "script/blockout_mask.h"
#include "script/byte_stream.h"
#include "script/cell_packing.h"

namespace script {

constexpr uint16_t palette_registers = 17;  // sixteen palette registers and the overscan
constexpr uint16_t palette_capture_size = block_size;

struct palette_capture {
    uint8_t registers[palette_registers];
};

// The block's other bytes are zero, but for its last 8, which are
// `block_end` when given.
bool write_palette_capture(const byte_sink& sink, const palette_capture& palette, const uint8_t* block_end = nullptr);
constexpr uint16_t palette_block_end_size = 8;
// False when the block is not all there.
bool read_palette_capture(const byte_source& source, palette_capture& palette);

// The packer and unpacker hold a whole block, too much for the resident
// task stack, so callers keep them where they keep their other buffers.

// Writes the mask and the 25 x columns cells from `cells`.
bool write_screen_capture(cell_packer& packer, const byte_sink& sink, const blockout_mask& mask, const uint16_t* cells,
                          uint16_t columns);

enum class capture_status : uint8_t {
    ok,
    bad_columns,
    mask_truncated,
    cells_faulty,  // see `cells` and `fault_offset`
};

struct screen_capture_result {
    capture_status status;
    unpack_status cells;    // when status is cells_faulty
    uint32_t fault_offset;  // from the start of the capture
    uint32_t size;          // bytes the capture occupies, mask included
};

// Reads a screen capture of 25 x `columns` cells into `cells` (which must
// hold that many) and checks that its cell data ends as the packer ends it.
screen_capture_result read_screen_capture(cell_unpacker& unpacker, const byte_source& source, uint16_t columns,
                                          blockout_mask& mask, uint16_t* cells);

}  // namespace script
