// Capture-level reading and writing over the packer and unpacker.
#include "script/captures.h"

#include "platform/image.h"

namespace script {

namespace {

// Small enough for the resident task stack; the rest of a palette block is
// written and skipped in pieces of this size.
constexpr uint16_t filler_chunk = 32;

}  // namespace

OPTIONAL_RESIDENT_SHARED bool write_palette_capture(const byte_sink& sink, const palette_capture& palette,
                                                    const uint8_t* block_end) {
    if (!sink.write(sink.context, palette.registers, palette_registers)) return false;
    uint8_t zeros[filler_chunk] = {};
    // Registers, filler and end always add up to one block: 512 - 17 = 495 zeros without
    // `block_end`, 487 with it.
    const uint16_t filler =
        uint16_t(palette_capture_size - palette_registers - (block_end ? palette_block_end_size : 0));
    for (uint16_t left = filler; left > 0;) {
        uint16_t n = left < filler_chunk ? left : filler_chunk;
        if (!sink.write(sink.context, zeros, n)) return false;
        left = uint16_t(left - n);
    }
    return !block_end || sink.write(sink.context, block_end, palette_block_end_size);
}

bool read_palette_capture(const byte_source& source, palette_capture& palette) {
    uint16_t got = read_fully(source, palette.registers, palette_registers);
    // Registers the source did not supply become zero, so the caller's struct holds defined values
    // even when the result is false.
    for (uint16_t i = got; i < palette_registers; ++i) palette.registers[i] = 0;
    if (got < palette_registers) return false;
    uint8_t skipped[filler_chunk];
    // A byte_source can only read, so the rest of the block is read and dropped. This leaves the
    // source at the next capture and shows that the block is complete.
    for (uint16_t left = palette_capture_size - palette_registers; left > 0;) {
        uint16_t n = left < filler_chunk ? left : filler_chunk;
        if (read_fully(source, skipped, n) != n) return false;
        left = uint16_t(left - n);
    }
    return true;
}

bool write_screen_capture(cell_packer& packer, const byte_sink& sink, const blockout_mask& mask, const uint16_t* cells,
                          uint16_t columns) {
    // Checked before the first write, so a refused count leaves nothing in the sink. It also
    // bounds the cell count at 25 x 255 = 6375, well within 16 bits.
    if (!is_valid_column_count(columns)) return false;
    if (!sink.write(sink.context, mask.bytes, mask_size)) return false;
    start_packing(packer, sink);
    uint16_t count = uint16_t(columns * screen_rows);
    for (uint16_t i = 0; i < count; ++i)
        if (!pack_cell(packer, cells[i])) return false;
    // The last, partly filled block leaves the packer only here; without this call its cells would
    // be lost.
    return finish_packing(packer);
}

screen_capture_result read_screen_capture(cell_unpacker& unpacker, const byte_source& source, uint16_t columns,
                                          blockout_mask& mask, uint16_t* cells) {
    screen_capture_result result{capture_status::ok, unpack_status::ok, 0, 0};
    if (!is_valid_column_count(columns)) {
        result.status = capture_status::bad_columns;
        return result;
    }
    uint16_t got = read_fully(source, mask.bytes, mask_size);
    result.size = got;
    if (got < mask_size) {
        result.status = capture_status::mask_truncated;
        result.fault_offset = got;
        return result;
    }
    start_unpacking(unpacker, source);
    uint16_t count = uint16_t(columns * screen_rows);
    unpack_status status = unpack_status::ok;
    for (uint16_t i = 0; i < count && status == unpack_status::ok; ++i) status = unpack_cell(unpacker, cells[i]);
    if (status == unpack_status::ok) status = check_end_of_cells(unpacker);
    // Cell data comes in whole blocks, so three blocks read give 1024 + 3 x 512 = 2560 bytes. An
    // ok status means that check_end_of_cells found the last one complete.
    result.size = mask_size + unpacker.blocks_read * block_size;
    if (status != unpack_status::ok) {
        result.status = capture_status::cells_faulty;
        result.cells = status;
        // The unpacker counts from the start of the cell data, so its offset 512 becomes 1536 in
        // the capture.
        result.fault_offset = mask_size + unpacker.fault_offset;
    }
    return result;
}

}  // namespace script
