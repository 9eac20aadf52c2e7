// Files, directories, drives and child programs through DOS (INT 21h).
#include "vellimar/kernel/dos_services.h"

#include "platform/image.h"
#include "platform/pc.h"

namespace kernel {

uint16_t dos_error = 0;

namespace {

using platform::biosregs;
using platform::far_ptr;
using platform::to_far;

constexpr uint16_t error_invalid_drive = 0x0F;
constexpr uint16_t error_invalid_data = 0x0D;

// DOS keeps the command tail at PSP:0080h: a length byte, up to 126
// characters and the CR.
constexpr uint8_t longest_tail = 126;
constexpr size_t fcb_size = 16;

// The parameter block of INT 21h AX=4B00h.
struct exec_parameters {
    uint16_t environment_segment;
    far_ptr tail;
    far_ptr first_fcb;
    far_ptr second_fcb;
};
static_assert(sizeof(exec_parameters) == 14, "exec_parameters is the DOS load block");

// Both halves of the address, so the call reaches the object wherever it is.
void point_ds_dx(biosregs& r, const void* object) {
    far_ptr p = to_far(object);
    r.ds = p.seg;
    r.dx = p.off;
}

// INT 21h; AX as DOS left it, with dos_error from the carry flag.
uint16_t call_dos(biosregs& r) {
    platform::intcall(0x21, r, r);
    dos_error = r.carry() ? r.ax : 0;
    return r.ax;
}

uint16_t call_dos_with_name(uint8_t ah, const char* name) {
    biosregs r = platform::service_registers(uint16_t(ah << 8));
    point_ds_dx(r, name);
    return call_dos(r);
}

char upper(char c) { return c >= 'a' && c <= 'z' ? char(c - ('a' - 'A')) : c; }
bool is_drive_letter(char c) { return c >= 'A' && c <= 'Z'; }

far_ptr get_transfer_area() {
    biosregs r = platform::service_registers(0x2F00);  // INT 21h AH=2Fh: get DTA
    platform::intcall(0x21, r, r);
    return {r.bx, r.es};
}

void set_transfer_area(far_ptr area) {
    biosregs r = platform::service_registers(0x1A00);  // INT 21h AH=1Ah: set DTA
    r.ds = area.seg;
    r.dx = area.off;
    platform::intcall(0x21, r, r);
}

// A search writes its result into the transfer area; the caller's own
// (often a child's PSP after an exec, or the engine's) must survive it.
// Inlined, so that the resident find first does not keep a routine that it
// shares only with the front end's find next.
[[gnu::always_inline]] inline uint16_t search_in(find_result* result, biosregs& r) {
    far_ptr previous = get_transfer_area();
    set_transfer_area(to_far(result));
    uint16_t ax = call_dos(r);
    uint16_t error = dos_error;
    set_transfer_area(previous);
    dos_error = error;
    return ax;
}

// INT 21h AX=2901h: parses one name at DS:SI into the FCB, skipping leading
// separators; DS:SI is left after the name for the next parse.
far_ptr parse_name(far_ptr text, uint8_t* fcb) {
    biosregs r = platform::service_registers(0x2900);
    r.al = 0x01;
    r.ds = text.seg;
    r.si = text.off;
    far_ptr into = to_far(fcb);
    r.es = into.seg;
    r.di = into.off;
    platform::intcall(0x21, r, r);
    return {r.si, r.ds};
}

}  // namespace

uint16_t open_file(const char* name) {
    biosregs r = platform::service_registers(0x3D00);  // INT 21h AH=3Dh: open
    r.al = 0x02;                       // read/write
    point_ds_dx(r, name);
    return call_dos(r);
}

uint16_t open_file_for_reading(const char* name) {
    biosregs r = platform::service_registers(0x3D00);  // INT 21h AX=3D00h: open, read access
    point_ds_dx(r, name);
    return call_dos(r);
}

uint16_t create_file(const char* name, uint16_t attribute) {
    biosregs r = platform::service_registers(0x3C00);  // INT 21h AH=3Ch: create or truncate
    r.cx = attribute;
    point_ds_dx(r, name);
    return call_dos(r);
}

uint16_t close_file(uint16_t handle) {
    biosregs r = platform::service_registers(0x3E00);  // INT 21h AH=3Eh: close
    r.bx = handle;
    return call_dos(r);
}

uint16_t read_file(uint16_t handle, void* buffer, uint16_t count) {
    biosregs r = platform::service_registers(0x3F00);  // INT 21h AH=3Fh: read
    r.bx = handle;
    r.cx = count;
    point_ds_dx(r, buffer);
    return call_dos(r);
}

uint16_t write_file(uint16_t handle, const void* buffer, uint16_t count) {
    biosregs r = platform::service_registers(0x4000);  // INT 21h AH=40h: write
    r.bx = handle;
    r.cx = count;
    point_ds_dx(r, buffer);
    return call_dos(r);
}

uint32_t seek_file(uint16_t handle, uint16_t offset_low, uint16_t offset_high, uint8_t method) {
    biosregs r = platform::service_registers(0x4200);  // INT 21h AH=42h: move file pointer
    r.al = method;
    r.bx = handle;
    r.cx = offset_high;
    r.dx = offset_low;
    uint16_t ax = call_dos(r);
    return dos_error ? ax : uint32_t(r.dx) << 16 | ax;
}

uint16_t find_first(const char* pattern, uint16_t attribute, find_result* result) {
    biosregs r = platform::service_registers(0x4E00);  // INT 21h AH=4Eh: find first
    r.cx = attribute;
    point_ds_dx(r, pattern);
    return search_in(result, r);
}

STARTUP_ONLY uint16_t find_next(find_result* result) {
    biosregs r = platform::service_registers(0x4F00);  // INT 21h AH=4Fh: find next
    return search_in(result, r);
}

STARTUP_ONLY uint16_t rename_file(const char* old_name, const char* new_name) {
    biosregs r = platform::service_registers(0x5600);  // INT 21h AH=56h: rename
    point_ds_dx(r, old_name);
    far_ptr to = to_far(new_name);
    r.es = to.seg;
    r.di = to.off;
    return call_dos(r);
}

uint16_t delete_file(const char* name) { return call_dos_with_name(0x41, name); }  // INT 21h AH=41h

STARTUP_ONLY uint16_t change_directory(const char* path) { return call_dos_with_name(0x3B, path); }  // INT 21h AH=3Bh

STARTUP_ONLY uint8_t dos_major_version() {
    biosregs r = platform::service_registers(0x3000);  // INT 21h AH=30h: DOS version, major in AL
    platform::intcall(0x21, r, r);
    return r.al;
}

void free_memory_block(uint16_t segment) {
    biosregs r = platform::service_registers(0x4900);  // INT 21h AH=49h: free the block at ES
    r.es = segment;
    platform::intcall(0x21, r, r);
}

STARTUP_ONLY bool resize_memory_block(uint16_t segment, uint16_t& paragraphs) {
    biosregs r = platform::service_registers(0x4A00);  // INT 21h AH=4Ah: resize the block at ES; BX = largest on failure
    r.es = segment;
    r.bx = paragraphs;
    platform::intcall(0x21, r, r);
    if (!r.carry()) return true;
    paragraphs = r.bx;
    return false;
}

uint16_t current_psp() {
    biosregs r = platform::service_registers(0x5100);  // INT 21h AH=51h: current PSP in BX
    platform::intcall(0x21, r, r);
    return r.bx;
}

void set_current_psp(uint16_t psp) {
    biosregs r = platform::service_registers(0x5000);  // INT 21h AH=50h: set the current PSP from BX
    r.bx = psp;
    platform::intcall(0x21, r, r);
}

STARTUP_ONLY void set_break_checking(bool on) {
    biosregs r = platform::service_registers(0x3301);  // INT 21h AX=3301h: Ctrl-Break checking from DL
    r.dl = on ? 1 : 0;
    platform::intcall(0x21, r, r);
}

STARTUP_ONLY platform::far_ptr in_dos_address() {
    biosregs r = platform::service_registers(0x3400);  // INT 21h AH=34h: InDOS byte at ES:BX
    platform::intcall(0x21, r, r);
    return {r.bx, r.es};
}

STARTUP_ONLY void terminate_program(uint8_t code) {
    biosregs r = platform::service_registers(uint16_t(0x4C00 | code));  // INT 21h AH=4Ch: terminate with AL
    platform::intcall(0x21, r, r);
    __builtin_unreachable();
}

void terminate_and_stay_resident(uint8_t code, uint16_t paragraphs) {
    biosregs r = platform::service_registers(uint16_t(0x3100 | code));  // INT 21h AH=31h: stay resident, DX paragraphs
    r.dx = paragraphs;
    platform::intcall(0x21, r, r);
    __builtin_unreachable();
}

STARTUP_ONLY char current_drive() {
    biosregs r = platform::service_registers(0x1900);  // INT 21h AH=19h: current drive, 0 = A:
    platform::intcall(0x21, r, r);
    dos_error = 0;
    return char('A' + r.al);
}

STARTUP_ONLY void select_drive(char letter) {
    letter = upper(letter);
    dos_error = 0;
    if (!is_drive_letter(letter)) return;
    biosregs r = platform::service_registers(0x0E00);  // INT 21h AH=0Eh: select drive, 0 = A:
    r.dl = uint8_t(letter - 'A');
    platform::intcall(0x21, r, r);
}

STARTUP_ONLY char* current_directory(char drive_letter, char* buffer) {
    buffer[0] = '\\';
    // Written before the call, so a failed call leaves a terminated "\".
    buffer[1] = 0;
    char letter = upper(drive_letter);
    if (letter != 0 && !is_drive_letter(letter)) {
        dos_error = error_invalid_drive;
        return buffer + 1;
    }
    biosregs r = platform::service_registers(0x4700);  // INT 21h AH=47h: current directory, DL 0 = default, 1 = A:
    r.dl = letter == 0 ? 0 : uint8_t(letter - 'A' + 1);
    far_ptr path = to_far(buffer + 1);
    r.ds = path.seg;
    r.si = path.off;
    call_dos(r);
    if (dos_error) {
        buffer[1] = 0;
        return buffer + 1;
    }
    char* end = buffer + 1;
    while (*end) ++end;
    if (end != buffer + 1) {
        *end++ = '\\';
        *end = 0;
    }
    return end;
}

STARTUP_ONLY int16_t run_program(const char* path, char* tail) {
    // An empty tail is passed as a length of 0; this copy keeps DOS from
    // reading past the caller's one byte.
    static const char empty_tail[2] = {0, '\r'};
    const char* dos_tail = empty_tail;
    if (tail[0] != 0) {
        uint8_t length = 0;
        while (tail[1 + length] != 0 && tail[1 + length] != '\r') {
            if (length == longest_tail) {
                dos_error = error_invalid_data;
                return -int16_t(error_invalid_data);
            }
            ++length;
        }
        tail[0] = char(length);
        // DOS and the child expect the CR; it takes the NUL's place.
        tail[1 + length] = '\r';
        dos_tail = tail;
    }

    far_ptr previous_area = get_transfer_area();
    uint8_t first_fcb[fcb_size] = {};
    uint8_t second_fcb[fcb_size] = {};
    far_ptr rest = parse_name(to_far(dos_tail + 1), first_fcb);
    parse_name(rest, second_fcb);

    exec_parameters parameters = {platform::environment_segment(), to_far(dos_tail), to_far(first_fcb),
                                  to_far(second_fcb)};
    biosregs r = platform::service_registers(0x4B00);  // INT 21h AX=4B00h: load and execute
    r.al = 0x00;
    point_ds_dx(r, path);
    far_ptr block = to_far(&parameters);
    r.es = block.seg;
    r.bx = block.off;
    uint16_t ax = call_dos(r);
    uint16_t error = dos_error;
    int16_t result = -int16_t(ax);
    if (!error) {
        biosregs code = platform::service_registers(0x4D00);  // INT 21h AH=4Dh: child's termination word
        platform::intcall(0x21, code, code);
        result = int16_t(code.ax);
    }
    // DOS leaves the transfer area in the child's PSP.
    set_transfer_area(previous_area);
    dos_error = error;
    return result;
}

}  // namespace kernel
