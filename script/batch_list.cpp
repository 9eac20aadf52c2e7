// Batch list reading and writing.
#include "script/batch_list.h"

namespace script {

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
        if (reader.source.read(reader.source.context, &byte, 1) != 1) {
            reader.exhausted = true;
            break;
        }
        if (byte == '\r') continue;
        if (byte == '\n' && length == 0) continue;
        if (byte == '\n' || byte == 0) return name_without_trailing_blanks(name, length);
        name[length++] = char(byte);
        if (length == batch_name_max) return name_without_trailing_blanks(name, length);
    }
    name[0] = 0;
    return batch_read::exhausted;
}

}  // namespace script
