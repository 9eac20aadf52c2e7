// Building and decoding header and record bytes (all numbers little-endian).
#include "script/records.h"

namespace script {

namespace {

// Storing byte by byte keeps the layout independent of the host's byte order and lets p be odd, as
// it is for the key word at offset 3.
void put16(uint8_t* p, uint16_t v) {
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
}

void put32(uint8_t* p, uint32_t v) {
    put16(p, uint16_t(v));
    put16(p + 2, uint16_t(v >> 16));
}

uint16_t get16(const uint8_t* p) { return uint16_t(p[0] | (p[1] << 8)); }

// The high half is widened before the shift, because shifting the promoted 16-bit value could
// overflow int.
uint32_t get32(const uint8_t* p) { return get16(p) | (uint32_t(get16(p + 2)) << 16); }

script_record make_empty_record(record_kind kind) {
    // Zeroing first means bytes a kind does not use, such as 1 to 5 of a palette record, are
    // written as zero.
    script_record r{};
    r.bytes[0] = uint8_t(kind);
    return r;
}

script_record make_short_delay_record(record_kind kind, uint16_t delay) {
    script_record r = make_empty_record(kind);
    put16(r.bytes + 6, delay);
    return r;
}

// The 32-bit delay takes bytes 4 to 7, so it suits only kinds that keep nothing else there; a
// screen record has its cursor in 4 and 5.
script_record make_long_delay_record(record_kind kind, uint32_t delay) {
    script_record r = make_empty_record(kind);
    put32(r.bytes + 4, delay);
    return r;
}

}  // namespace

void init_header(script_header& header, const char* description) {
    // This also supplies the terminator, the zero at offset 70 and the zero count of missing
    // records; the later steps never write those bytes.
    for (uint16_t i = 0; i < header_size; ++i) header.bytes[i] = 0;
    uint16_t length = 0;
    while (length < description_length && description[length] != 0) ++length;
    while (length > 0 && description[length - 1] == ' ') --length;
    // "AB  " has length 2: A and B are copied, offset 2 stays zero and blanks fill 3 to 69. With
    // 70 characters the blank loop has nothing to do.
    for (uint16_t i = 0; i < length; ++i) header.bytes[i] = uint8_t(description[i]);
    // The entry field's blanks stay behind the terminator, as the recorder
    // writes them.
    for (uint16_t i = uint16_t(length + 1); i < description_length; ++i) header.bytes[i] = ' ';
    set_header_revision(header, supported_revision);
}

uint16_t header_revision(const script_header& header) { return get16(header.bytes + revision_offset); }

void set_header_revision(script_header& header, uint16_t revision) { put16(header.bytes + revision_offset, revision); }

void copy_description(const script_header& header, char (&out)[description_length + 1]) {
    uint16_t i = 0;
    for (; i < description_length && header.bytes[i] != 0; ++i) out[i] = char(header.bytes[i]);
    out[i] = 0;
}

bool is_description_terminated(const script_header& header) {
    // The bound is inclusive, so a full 70-character description with its zero at offset 70 still
    // counts as terminated.
    for (uint16_t i = 0; i <= description_length; ++i)
        if (header.bytes[i] == 0) return true;
    return false;
}

bool is_known_kind(uint8_t kind) {
    // Kind 0 falls to the default, so a caller that accepts empty slots must test for zero itself.
    switch (record_kind(kind)) {
    case record_kind::key:
    case record_kind::screen:
    case record_kind::palette:
    case record_kind::delay:
    case record_kind::reset:
    case record_kind::end: return true;
    default: return false;
    }
}

script_record make_key_record(uint8_t shift_flags, uint8_t shift_flags_2, uint16_t key_word, uint16_t delay) {
    script_record r = make_short_delay_record(record_kind::key, delay);
    r.bytes[1] = shift_flags;
    r.bytes[2] = shift_flags_2;
    // Key word 0x1E61 puts 0x61 at offset 3 and 0x1E at offset 4; byte 5 stays zero.
    put16(r.bytes + 3, key_word);
    return r;
}

script_record make_screen_record(uint8_t columns, uint16_t page_length, uint8_t cursor_column, uint8_t cursor_row,
                                 uint16_t delay) {
    script_record r = make_short_delay_record(record_kind::screen, delay);
    r.bytes[1] = columns;
    put16(r.bytes + 2, page_length);
    r.bytes[4] = cursor_column;
    r.bytes[5] = cursor_row;
    return r;
}

script_record make_palette_record(uint16_t delay) { return make_short_delay_record(record_kind::palette, delay); }

script_record make_delay_record(uint32_t delay) { return make_long_delay_record(record_kind::delay, delay); }

script_record make_reset_record(uint16_t delay) { return make_short_delay_record(record_kind::reset, delay); }

script_record make_end_record(uint32_t delay) { return make_long_delay_record(record_kind::end, delay); }

// The choice of width must match the make functions. A delay record of 70000 holds 70 11 01 00
// (hexadecimal) from offset 4; reading only offset 6 would give 1.
uint32_t delay_of(const script_record& r) {
    if (kind_of(r) == record_kind::delay || kind_of(r) == record_kind::end) return get32(r.bytes + 4);
    return get16(r.bytes + 6);
}

}  // namespace script
