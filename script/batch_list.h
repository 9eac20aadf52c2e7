// Batch lists: one script path per line, read byte by byte as the batch player reads them.
#pragma once

#include <stdint.h>

#include "script/byte_stream.h"

namespace script {

constexpr uint16_t batch_name_max = 79;

// What one byte of a list does. A plain editor may leave the last line
// unended or close the file with Ctrl-Z, as DOS text files often are.
enum class batch_byte : uint8_t {
    ignored,   // carriage return
    line_end,  // line feed
    name_end,  // zero byte: ends a name even when it is empty
    list_end,  // Ctrl-Z (1Ah): nothing after it is read
    text,
};
batch_byte classify_batch_byte(uint8_t byte);

struct batch_reader {
    byte_source source;
    bool exhausted;
};

enum class batch_read : uint8_t {
    name,       // `name` holds the next script path without trailing blanks (empty after a zero byte)
    exhausted,  // the end of the file or a Ctrl-Z, after the name collected before it
};

void start_batch_list(batch_reader& reader, const byte_source& source);
batch_read read_batch_name(batch_reader& reader, char (&name)[batch_name_max + 1]);

}  // namespace script
