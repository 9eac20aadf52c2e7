// Console, file and text helpers for the DOS test programs.
#include "tests/target/dos_io.h"

#include "platform/bios_data_area.h"
#include "platform/pc.h"

namespace target {

using platform::biosregs;

namespace {

size_t length_of(const char* s) {
    size_t n = 0;
    while (s[n]) ++n;
    return n;
}

// The registers go in and come back in r. DOS reports failure by the carry flag, and the error
// code it leaves in AX is dropped for a plain -1.
int dos_call(biosregs& r) {
    platform::intcall(0x21, r, r);
    return r.carry() ? -1 : r.ax;
}

// Folds only a to z; other characters, accented letters among them, stay as they are.
char upper(char c) { return (c >= 'a' && c <= 'z') ? char(c - 32) : c; }

}  // namespace

void print(const char* text) {
    biosregs r;
    platform::initregs(r);
    r.ah = 0x40;  // INT 21h AH=40h: write to handle 1
    r.bx = 1;
    r.cx = uint16_t(length_of(text));
    // DOS takes the text from DS:DX and only DX is set here, so the text must lie in the segment
    // that initregs leaves in DS. The other calls that pass a name or buffer depend on the same.
    r.dx = platform::to_far(text).off;
    dos_call(r);
}

int create_file(const char* name) {
    biosregs r;
    platform::initregs(r);
    r.ah = 0x3C;  // INT 21h AH=3Ch: create or truncate
    r.dx = platform::to_far(name).off;
    return dos_call(r);
}

int open_file(const char* name, uint8_t mode) {
    biosregs r;
    platform::initregs(r);
    r.ah = 0x3D;  // INT 21h AH=3Dh: open
    r.al = mode;
    r.dx = platform::to_far(name).off;
    return dos_call(r);
}

// When the open fails, create_file supplies an empty file, which needs no seek.
int open_for_append(const char* name) {
    int handle = open_file(name, 1);
    if (handle < 0) return create_file(name);
    biosregs r;
    platform::initregs(r);
    r.ax = 0x4202;  // INT 21h AX=4202h: seek to the end
    r.bx = uint16_t(handle);
    dos_call(r);
    return handle;
}

// Returns the count DOS read, which may be less than asked for; 0 means the end of the file.
int read_file(int handle, void* buffer, uint16_t bytes) {
    biosregs r;
    platform::initregs(r);
    r.ah = 0x3F;  // INT 21h AH=3Fh: read
    r.bx = uint16_t(handle);
    r.cx = bytes;
    r.dx = platform::to_far(buffer).off;
    return dos_call(r);
}

// A full disk is no carry error in DOS: it shows as a returned count below bytes.
int write_file(int handle, const void* buffer, uint16_t bytes) {
    biosregs r;
    platform::initregs(r);
    r.ah = 0x40;  // INT 21h AH=40h: write
    r.bx = uint16_t(handle);
    r.cx = bytes;
    r.dx = platform::to_far(buffer).off;
    return dos_call(r);
}

void write_text(int handle, const char* text) { write_file(handle, text, uint16_t(length_of(text))); }

void close_file(int handle) {
    biosregs r;
    platform::initregs(r);
    r.ah = 0x3E;  // INT 21h AH=3Eh: close
    r.bx = uint16_t(handle);
    dos_call(r);
}

uint16_t last_dos_error() {
    biosregs r;
    platform::initregs(r);
    r.ah = 0x59;  // INT 21h AH=59h: extended error information
    r.bx = 0;
    platform::intcall(0x21, r, r);
    return r.ax;
}

void flush_dos_buffers() {
    biosregs r;
    platform::initregs(r);
    r.ah = 0x0D;  // INT 21h AH=0Dh: disk reset
    dos_call(r);
}

// Gives up silently when the file can be neither opened nor created.
void append_line(const char* name, const char* line) {
    int handle = open_for_append(name);
    if (handle < 0) return;
    write_text(handle, line);
    write_text(handle, "\r\n");
    close_file(handle);
}

void read_command_tail(char* buffer, size_t size) {
    const uint16_t psp = platform::psp_segment();
    size_t length = platform::peek8({0x80, psp}) & 0x7F;
    // Keeps room for the NUL, so size must be at least 1: a tail of 50 characters in a buffer of
    // 32 is cut to 31.
    if (length >= size) length = size - 1;
    for (size_t i = 0; i < length; ++i) {
        char c = char(platform::peek8({uint16_t(0x81 + i), psp}));
        if (c == '\r') {
            length = i;
            break;
        }
        buffer[i] = c;
    }
    buffer[length] = 0;
}

// Returns 0 once only blanks are left, which ends a caller's loop.
size_t next_word(const char** cursor, char* word, size_t size) {
    const char* p = *cursor;
    while (*p == ' ' || *p == '\t') ++p;
    size_t n = 0;
    while (*p && *p != ' ' && *p != '\t') {
        // A word too long for the buffer is cut but still skipped whole, so its rest does not come
        // back as the next word: with size 12, 15 letters give 11.
        if (n + 1 < size) word[n++] = *p;
        ++p;
    }
    word[n] = 0;
    *cursor = p;
    return n;
}

uint32_t parse_count(const char* word) {
    uint32_t n = 0;
    for (; *word >= '0' && *word <= '9'; ++word) n = n * 10 + uint32_t(*word - '0');
    return n;
}

line_buffer& line_buffer::ch(char c) {
    // Characters past the 159th are dropped, and the text stays NUL-terminated after each one.
    if (length_ + 1 < sizeof(buffer_)) {
        buffer_[length_++] = c;
        buffer_[length_] = 0;
    }
    return *this;
}

line_buffer& line_buffer::text(const char* s) {
    while (*s) ch(*s++);
    return *this;
}

// Writes exactly digits digits, highest first, and drops what lies above them: 1A2B3h with 4 gives
// "A2B3". digits may be at most 8, the width of the value.
line_buffer& line_buffer::hex(uint32_t value, int digits) {
    for (int shift = (digits - 1) * 4; shift >= 0; shift -= 4) ch("0123456789ABCDEF"[(value >> shift) & 0xF]);
    return *this;
}

line_buffer& line_buffer::dec(uint32_t value) {
    char digits[12];
    int n = 0;
    // Digits come out lowest first, so 305 is stored as 5, 0, 3 and written backwards. Testing at
    // the end lets 0 give "0".
    do {
        digits[n++] = char('0' + value % 10);
        value /= 10;
    } while (value);
    while (n) ch(digits[--n]);
    return *this;
}

void install_hook(uint8_t vector, platform::hook_id hook, platform::interrupt_handler handler) {
    // The entry stubs load DS from the resident header's word at CS:000Ah.
    platform::poke16({10, platform::code_segment()}, platform::data_segment());
    platform::set_interrupt_handler(hook, handler);
    platform::interrupt_guard guard;
    platform::far_ptr previous = platform::get_vector(vector);
    // The previous handler is stored before the vector changes, because the stub may need it from
    // the first interrupt on. The segment is the high word: 1234:5678 becomes 12345678h.
    platform::poke32(platform::chain_slot(hook), uint32_t(previous.seg) << 16 | previous.off);
    platform::set_vector(vector, platform::hook_entry(hook));
}

// Needs an earlier install_hook with the same vector and hook. Hooks set on this vector since then
// drop out with it, so remove them in reverse order.
void remove_hook(uint8_t vector, platform::hook_id hook) {
    platform::interrupt_guard guard;
    uint32_t previous = platform::peek32(platform::chain_slot(hook));
    platform::set_vector(vector, {uint16_t(previous), uint16_t(previous >> 16)});
    platform::poke32(platform::chain_slot(hook), 0xFFFFFFFFu);
}

platform::far_ptr indos_address() {
    biosregs r;
    platform::initregs(r);
    r.ah = 0x34;  // INT 21h AH=34h: InDOS address in ES:BX
    // Calls the interrupt directly because the answer is in ES:BX, not in the AX that dos_call
    // returns.
    platform::intcall(0x21, r, r);
    return {r.bx, r.es};
}

uint32_t bios_ticks() { return platform::peek32(platform::bios_data::tick_count); }

bool equal_ignoring_case(const char* a, const char* b) {
    while (*a && upper(*a) == upper(*b)) ++a, ++b;
    // Both strings must end together: "CRIT" against "CRITICAL" compares NUL with "I" here and is
    // unequal.
    return upper(*a) == upper(*b);
}

}  // namespace target
