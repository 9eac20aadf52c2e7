// Batch list reading and writing.
#include "script/batch_list.h"

namespace script {

batch_byte classify_batch_byte(uint8_t byte) {
    switch (byte) {
    case '\r': return batch_byte::ignored;
    case '\n': return batch_byte::line_end;
    case 0: return batch_byte::name_end;
    case 0x1A: return batch_byte::list_end;
    default: return batch_byte::text;
    }
}

void start_batch_list(batch_reader& reader, const byte_source& source) {
    reader.source = source;
    reader.exhausted = false;
}

namespace {

// DOS ignores blanks after a name; left in, they would make a name that no
// longer ends in its extension.
batch_read name_without_trailing_blanks(char* name, uint16_t length) {
    while (length > 0 && name[length - 1] == ' ') --length;
    name[length] = 0;
    return batch_read::name;
}

}  // namespace

batch_read read_batch_name(batch_reader& reader, char (&name)[batch_name_max + 1]) {
    uint16_t length = 0;
    name[0] = 0;
    while (!reader.exhausted) {
        uint8_t byte;
        if (reader.source.read(reader.source.context, &byte, 1) != 1) byte = 0x1A;
        switch (classify_batch_byte(byte)) {
        case batch_byte::ignored: continue;
        case batch_byte::line_end:
            if (length == 0) continue;
            return name_without_trailing_blanks(name, length);
        case batch_byte::name_end: return name_without_trailing_blanks(name, length);
        case batch_byte::list_end:
            reader.exhausted = true;
            // An unended last line still names a script.
            if (length != 0) return name_without_trailing_blanks(name, length);
            continue;
        case batch_byte::text: break;
        }
        name[length++] = char(byte);
        if (length == batch_name_max) return name_without_trailing_blanks(name, length);
    }
    name[0] = 0;
    return batch_read::exhausted;
}

}  // namespace script
