// Reading and writing a script's header and records in 512-byte blocks.
#pragma once

#include <stdint.h>

#include "script/byte_stream.h"
#include "script/records.h"

namespace script {

enum class open_status : uint8_t {
    ok,
    bad_revision,  // the header was read but its revision word is not 1
};

// Reads records block by block from offset 256. Bytes the file does not
// supply read as zero, so a script without an end record, or one that stops
// inside a record, ends at a zero kind byte.
struct script_reader {
    byte_source source;
    uint8_t block[block_size];
    uint16_t position;      // of the next record in `block`
    uint32_t records_read;  // records handed out so far
    bool ended;             // a zero kind byte has been seen
};

// Reads the header (zero-filled if the file is shorter) and prepares the
// reader for the first record. The header is filled even when refused.
open_status open_script(script_reader& reader, const byte_source& source, script_header& header);
// False once a record of kind 0 has been reached; the end record itself is
// handed out, because what follows it is the caller's business.
bool read_record(script_reader& reader, script_record& record);
// The file offset of the record most recently handed out.
uint32_t last_record_offset(const script_reader& reader);

// Collects records into 512-byte blocks and writes each block as it fills.
struct script_writer {
    byte_sink sink;
    uint8_t block[block_size];
    uint16_t used;
    bool failed;  // a write to the sink has failed; later writes are refused
};

bool create_script(script_writer& writer, const byte_sink& sink, const script_header& header);
bool write_record(script_writer& writer, const script_record& record);
// Writes the final partial block, only as far as records fill it, so that
// the file is 256 + 8 x n bytes long.
bool flush_script(script_writer& writer);

}  // namespace script
