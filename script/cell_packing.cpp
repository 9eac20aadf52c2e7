// Packet writing and reading for screen captures.
#include "script/cell_packing.h"

namespace script {

namespace {

// Low byte first whatever the host's byte order: 0x1234 is stored as 34 12, which is how
// unpack_cell puts it together again.
void put_word(uint8_t* p, uint16_t w) {
    p[0] = uint8_t(w);
    p[1] = uint8_t(w >> 8);
}

// The bytes after the end marker go out with the block, so they are zeroed to keep the output the
// same for the same cells.
void clear_block(cell_packer& packer) {
    for (uint16_t i = 0; i < block_size; ++i) packer.block[i] = 0;
    packer.packet_start = 0;
}

// Writes the header(s) of the open packet; its literal words are already
// in place after the header byte.
void close_packet(cell_packer& packer) {
    uint16_t l = packer.literal_count;
    uint16_t r = packer.repeat_count;
    uint8_t* start = packer.block + packer.packet_start;
    if (l == 0) {
        // nothing open
    } else if (r == 0) {
        // A header holds the cell count less one: three literals give 02, and the next packet
        // starts 1 + 6 = 7 bytes on.
        start[0] = uint8_t(l - 1);
        packer.packet_start = uint16_t(packer.packet_start + 1 + 2 * l);
    } else if (l == 1) {
        // The only literal already lies where a repeat packet keeps its word, so the header is all
        // that is missing. Four extra copies give 0x84, which unpacks to five cells.
        start[0] = uint8_t(0x80 + r);
        packer.packet_start = uint16_t(packer.packet_start + 3);
    } else {
        // The last literal moves into the repeat packet, and its word shifts up one byte to make
        // room for the second header. With l = 3 and r = 2 the bytes are 01, two words, 82 and the
        // repeated word, 8 in all.
        start[0] = uint8_t(l - 2);
        uint8_t* repeat = start + 1 + 2 * (l - 1);
        repeat[0] = uint8_t(0x80 + r);
        put_word(repeat + 1, packer.previous);
        packer.packet_start = uint16_t(packer.packet_start + 1 + 2 * (l - 1) + 3);
    }
    packer.literal_count = 0;
    packer.repeat_count = 0;
    // An equal cell that comes next must start a new packet as a literal, since the closed one can
    // no longer grow.
    packer.has_previous = false;
}

// Needs the open packet closed first, because the end marker goes at packet_start. A failed write
// stays noted in `failed`, and pack_cell and finish_packing then refuse to go on.
bool write_block(cell_packer& packer) {
    packer.block[packer.packet_start] = end_of_block;
    if (!packer.sink.write(packer.sink.context, packer.block, block_size)) packer.failed = true;
    clear_block(packer);
    return !packer.failed;
}

}  // namespace

void start_packing(cell_packer& packer, const byte_sink& sink) {
    packer.sink = sink;
    packer.literal_count = 0;
    packer.repeat_count = 0;
    packer.previous = 0;
    packer.has_previous = false;
    packer.failed = false;
    clear_block(packer);
}

bool pack_cell(cell_packer& packer, uint16_t cell) {
    if (packer.failed) return false;
    // Comes before the repeat test, so a cell equal to the 128th literal opens a new packet
    // instead of extending the full one.
    if (packer.literal_count == max_packet_cells) close_packet(packer);
    if (packer.has_previous && cell == packer.previous) {
        // The literal counts as one of the cells, so 127 extra copies make the full 128 and the
        // header 0xFF, the most its seven count bits hold.
        if (++packer.repeat_count == max_packet_cells - 1) close_packet(packer);
        return true;
    }
    if (packer.repeat_count > 0) close_packet(packer);
    uint16_t word_at = uint16_t(packer.packet_start + 1 + 2 * packer.literal_count);
    put_word(packer.block + word_at, cell);
    ++packer.literal_count;
    packer.previous = cell;
    packer.has_previous = true;
    // A word ending at offset 507 leaves 5 bytes and the block stays open. A repeat packet may
    // then end at 508 and one more literal packet at 511, which leaves the last byte for the end
    // marker.
    if (block_size - (word_at + 2) < flush_margin) {
        close_packet(packer);
        return write_block(packer);
    }
    return true;
}

bool finish_packing(cell_packer& packer) {
    if (packer.failed) return false;
    close_packet(packer);
    // Nothing was packed since the last block went out, so writing now would add a block without
    // cells.
    if (packer.packet_start == 0) return true;
    return write_block(packer);
}

const char* describe(unpack_status status) {
    switch (status) {
    case unpack_status::ok: return "ok";
    case unpack_status::truncated: return "cell data ends early";
    case unpack_status::packet_crosses_block: return "packet runs past the end of its block";
    case unpack_status::excess_cells: return "last packet holds cells past the end of the screen";
    case unpack_status::trailing_packets: return "packets follow the last cell";
    }
    return "unknown fault";
}

namespace {

unpack_status fail(cell_unpacker& u, unpack_status status, uint16_t at) {
    // `at` is relative to the current block, which blocks_read already counts: offset 10 in the
    // third block gives 2 x 512 + 10 = 1034.
    u.fault_offset = (u.blocks_read == 0 ? 0 : (u.blocks_read - 1) * block_size) + at;
    return status;
}

void read_block(cell_unpacker& u) {
    u.block_length = read_fully(u.source, u.block, block_size);
    // Clears what the previous block left behind a short read.
    for (uint16_t i = u.block_length; i < block_size; ++i) u.block[i] = 0;
    u.position = 0;
    // An empty read leaves the count alone, which is how find_header recognizes the end of the
    // source.
    if (u.block_length > 0) ++u.blocks_read;
}

// Moves to the next packet header, across as many end-of-block markers and
// block ends as it takes; the source's end bounds the walk.
unpack_status find_header(cell_unpacker& u) {
    for (;;) {
        // A position of 512 means that packets filled the block to its last byte, so the next
        // block follows without an end marker.
        if (u.blocks_read > 0 && u.position < block_size) {
            if (u.position >= u.block_length) return fail(u, unpack_status::truncated, u.position);
            if (u.block[u.position] != end_of_block) return unpack_status::ok;
        }
        uint32_t before = u.blocks_read;
        read_block(u);
        if (u.blocks_read == before) {
            u.fault_offset = before * block_size;
            return unpack_status::truncated;
        }
    }
}

}  // namespace

void start_unpacking(cell_unpacker& unpacker, const byte_source& source) {
    unpacker.source = source;
    unpacker.block_length = 0;
    unpacker.position = 0;
    // With no cells left and no block read, the first unpack_cell goes through find_header, which
    // loads the first block.
    unpacker.cells_left = 0;
    unpacker.repeating = false;
    unpacker.blocks_read = 0;
    unpacker.fault_offset = 0;
}

unpack_status unpack_cell(cell_unpacker& u, uint16_t& cell) {
    if (u.cells_left == 0) {
        unpack_status found = find_header(u);
        if (found != unpack_status::ok) return found;
        uint16_t header_at = u.position;
        uint8_t header = u.block[header_at];
        u.repeating = (header & 0x80) != 0;
        u.cells_left = uint16_t((header & 0x7F) + 1);
        uint16_t bytes = uint16_t(u.repeating ? 2 : 2 * u.cells_left);
        uint16_t end = uint16_t(header_at + 1 + bytes);
        if (end > block_size) {
            // Drops the rejected packet's count, so that another call examines the header again
            // instead of handing out its cells.
            u.cells_left = 0;
            return fail(u, unpack_status::packet_crosses_block, header_at);
        }
        if (end > u.block_length) {
            u.cells_left = 0;
            return fail(u, unpack_status::truncated, u.block_length);
        }
        u.position = uint16_t(header_at + 1);
    }
    cell = uint16_t(u.block[u.position] | (u.block[u.position + 1] << 8));
    --u.cells_left;
    // A repeat packet's word is stepped over once its last copy is out.
    if (!u.repeating || u.cells_left == 0) u.position = uint16_t(u.position + 2);
    return unpack_status::ok;
}

unpack_status check_end_of_cells(cell_unpacker& u) {
    if (u.cells_left > 0) return fail(u, unpack_status::excess_cells, u.position);
    // A capture occupies whole blocks; a short last block means the file
    // was cut, even where only padding is missing.
    if (u.block_length < block_size) return fail(u, unpack_status::truncated, u.block_length);
    // A block filled to its last byte has no room for a marker and is accepted without one.
    if (u.position < block_size && u.position < u.block_length && u.block[u.position] != end_of_block)
        return fail(u, unpack_status::trailing_packets, u.position);
    return unpack_status::ok;
}

}  // namespace script
