// The screen file's packed cell data: the recorder's canonical packer and a tolerant, bounds-checked unpacker.
#pragma once

#include <stdint.h>

#include "script/byte_stream.h"
#include "script/records.h"

namespace script {

constexpr uint8_t end_of_block = 0x80;
constexpr uint16_t max_packet_cells = 128;
// A literal word, its repeat packet (header and word) and the end-of-block
// byte can still follow the last word while this many bytes remain; with
// fewer the packer writes the block out. So every block of a capture but its
// last has its packets end within this many bytes of the block's end.
constexpr uint16_t flush_margin = 5;

// Packs cell words into packets in 512-byte blocks, byte for byte as the
// recorder does, so that screen files written anywhere compare equal.
struct cell_packer {
    byte_sink sink;
    uint8_t block[block_size];
    uint16_t packet_start;   // header byte of the open packet
    uint16_t literal_count;  // L: literal words in the open packet
    uint16_t repeat_count;   // R: extra copies of the last literal word
    uint16_t previous;       // V, valid when has_previous
    bool has_previous;
    bool failed;
};

void start_packing(cell_packer& packer, const byte_sink& sink);
bool pack_cell(cell_packer& packer, uint16_t cell);
// Closes the last packet and writes the last block unless it is empty.
bool finish_packing(cell_packer& packer);

enum class unpack_status : uint8_t {
    ok,
    truncated,             // the data ended before the cell, or inside a packet
    packet_crosses_block,  // a packet claims bytes past its block's 512th byte
    excess_cells,          // the last packet holds cells past the end of the screen
    trailing_packets,      // packets follow the last cell in its block
};

const char* describe(unpack_status status);

// Reads cells back from any stream that follows the packet table. Every
// packet is checked against its block and the bytes actually read before
// one of its cells is handed out.
struct cell_unpacker {
    byte_source source;
    uint8_t block[block_size];
    uint16_t block_length;  // bytes the source supplied for this block
    uint16_t position;
    uint16_t cells_left;  // in the current packet
    bool repeating;
    uint32_t blocks_read;
    uint32_t fault_offset;  // from the start of the cell data
};

void start_unpacking(cell_unpacker& unpacker, const byte_source& source);
unpack_status unpack_cell(cell_unpacker& unpacker, uint16_t& cell);
// After the screen's last cell: whether the cell data ends there, as the
// packer would have ended it, in a complete block.
unpack_status check_end_of_cells(cell_unpacker& unpacker);

}  // namespace script
