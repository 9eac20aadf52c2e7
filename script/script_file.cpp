// Block-wise script reading and writing.
#include "script/script_file.h"

namespace script {

namespace {

void read_block(script_reader& reader) {
    uint16_t got = read_fully(reader.source, reader.block, block_size);
    // Clears what the previous block left behind; otherwise old records would be read again after
    // a short read. A zero kind byte ends the script.
    for (uint16_t i = got; i < block_size; ++i) reader.block[i] = 0;
    reader.position = 0;
}

}  // namespace

open_status open_script(script_reader& reader, const byte_source& source, script_header& header) {
    reader.source = source;
    reader.records_read = 0;
    reader.ended = false;
    reader.position = block_size;  // the first record read fetches a block
    uint16_t got = read_fully(source, header.bytes, header_size);
    // A file shorter than the header thus shows revision 0 and is refused as bad_revision.
    for (uint16_t i = got; i < header_size; ++i) header.bytes[i] = 0;
    return header_revision(header) == supported_revision ? open_status::ok : open_status::bad_revision;
}

bool read_record(script_reader& reader, script_record& record) {
    if (reader.ended) return false;
    // A block holds exactly 64 records, so none straddles two blocks and one check per record is
    // enough.
    if (reader.position >= block_size) read_block(reader);
    for (uint16_t i = 0; i < record_size; ++i) record.bytes[i] = reader.block[reader.position + i];
    if (kind_of(record) == record_kind::none) {
        // Latched, so later calls read no further. `record` has already been overwritten with the
        // zero-kind slot when false is returned.
        reader.ended = true;
        return false;
    }
    reader.position = uint16_t(reader.position + record_size);
    ++reader.records_read;
    return true;
}

uint32_t last_record_offset(const script_reader& reader) {
    // After three records the result is 256 + 2 * 8 = 272. With none read it is 256, the same as
    // after the first.
    uint32_t index = reader.records_read == 0 ? 0 : reader.records_read - 1;
    return header_size + index * record_size;
}

bool create_script(script_writer& writer, const byte_sink& sink, const script_header& header) {
    writer.sink = sink;
    writer.used = 0;
    // The header goes straight to the sink and not through `block`, so blocks hold records only.
    writer.failed = !sink.write(sink.context, header.bytes, header_size);
    return !writer.failed;
}

bool write_record(script_writer& writer, const script_record& record) {
    if (writer.failed) return false;
    for (uint16_t i = 0; i < record_size; ++i) writer.block[writer.used + i] = record.bytes[i];
    writer.used = uint16_t(writer.used + record_size);
    // Written as soon as it is full, so `used` is below 512 on entry and the next record fits.
    // After exactly 64 records flush_script has nothing left to write.
    if (writer.used == block_size) {
        writer.used = 0;
        writer.failed = !writer.sink.write(writer.sink.context, writer.block, block_size);
    }
    return !writer.failed;
}

bool flush_script(script_writer& writer) {
    if (writer.failed) return false;
    if (writer.used > 0) {
        // Only the used bytes go out: three pending records make a write of 24 bytes.
        writer.failed = !writer.sink.write(writer.sink.context, writer.block, writer.used);
        writer.used = 0;
    }
    return !writer.failed;
}

}  // namespace script
