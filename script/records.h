// The script header and the six record kinds, as the bytes both programs read and write.
#pragma once

#include <stdint.h>

namespace script {

constexpr uint16_t header_size = 256;
constexpr uint16_t record_size = 8;
constexpr uint16_t block_size = 512;
constexpr uint16_t records_per_block = block_size / record_size;

constexpr uint16_t description_length = 70;
constexpr uint16_t revision_offset = 254;
// In the reserved area, zero in every complete script: a 16-bit count of
// the records the recorder had no room for (keys typed while its blocks
// were full and DOS stayed busy).
constexpr uint16_t missing_records_offset = 71;
constexpr uint16_t supported_revision = 1;

enum class record_kind : uint8_t {
    none = 0,  // an empty slot to the editor, the end of the script to the player
    key = 'K',
    screen = 'S',
    palette = 'P',
    delay = 'D',
    reset = 'R',
    end = 'Z',
};

struct script_header {
    uint8_t bytes[header_size];
};

struct script_record {
    uint8_t bytes[record_size];
};
static_assert(sizeof(script_header) == header_size);
static_assert(sizeof(script_record) == record_size);

// A header as the recorder creates it: the description up to its last
// non-blank character (at most 70 taken), a zero byte, blanks up to offset
// 69, a zero at offset 70, and the supported revision.
void init_header(script_header& header, const char* description);
uint16_t header_revision(const script_header& header);
inline uint16_t missing_records_of(const script_header& header) {
    return uint16_t(header.bytes[missing_records_offset] | header.bytes[missing_records_offset + 1] << 8);
}
void set_header_revision(script_header& header, uint16_t revision);
// Copies the description up to its first zero byte, at most 70 characters,
// and always terminates `out`, because the editor may leave no zero byte.
void copy_description(const script_header& header, char (&out)[description_length + 1]);
// True when a zero byte ends the description at offset 70 at the latest.
bool is_description_terminated(const script_header& header);

inline record_kind kind_of(const script_record& r) { return record_kind(r.bytes[0]); }
bool is_known_kind(uint8_t kind);
// Screen and palette records each own the next capture of the screen file.
inline bool owns_capture(const script_record& r) {
    return kind_of(r) == record_kind::screen || kind_of(r) == record_kind::palette;
}

// Key word: scan code in the high byte, character in the low byte.
script_record make_key_record(uint8_t shift_flags, uint8_t shift_flags_2, uint16_t key_word, uint16_t delay);
script_record make_screen_record(uint8_t columns, uint16_t page_length, uint8_t cursor_column, uint8_t cursor_row,
                                 uint16_t delay);
script_record make_palette_record(uint16_t delay);
script_record make_delay_record(uint32_t delay);
script_record make_reset_record(uint16_t delay);
script_record make_end_record(uint32_t delay);

// The delay in ticks: 32 bits wide in delay and end records, 16 in the rest.
uint32_t delay_of(const script_record& r);

inline uint8_t shift_flags_of(const script_record& r) { return r.bytes[1]; }
inline uint8_t shift_flags_2_of(const script_record& r) { return r.bytes[2]; }
inline uint16_t key_word_of(const script_record& r) { return uint16_t(r.bytes[3] | (r.bytes[4] << 8)); }

inline uint8_t columns_of(const script_record& r) { return r.bytes[1]; }
inline uint16_t page_length_of(const script_record& r) { return uint16_t(r.bytes[2] | (r.bytes[3] << 8)); }
inline uint8_t cursor_column_of(const script_record& r) { return r.bytes[4]; }
inline uint8_t cursor_row_of(const script_record& r) { return r.bytes[5]; }

}  // namespace script
