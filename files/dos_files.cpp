// Files, directory search, directories and drives through DOS (INT 21h).
#include "files/dos_files.h"

#include "platform/image.h"
#include "platform/pc.h"

namespace files {

uint16_t dos_error = 0;

using platform::biosregs;
using platform::far_ptr;
using platform::to_far;

namespace {

uint16_t call_dos_with_name(uint8_t ah, const char* name) {
    biosregs r = platform::service_registers(uint16_t(ah << 8));
    point_ds_dx(r, name);
    return call_dos(r);
}

// A search writes its result into the transfer area; the caller's own
// (often a child's PSP after an exec, or the engine's) must survive it.
// Inlined, so that the resident find first keeps no routine it shares only
// with the front end's find next.
[[gnu::always_inline]] inline uint16_t search_in(find_result* result, biosregs& r) {
    far_ptr previous = get_transfer_area();
    set_transfer_area(to_far(result));
    uint16_t ax = call_dos(r);
    uint16_t error = dos_error;
    set_transfer_area(previous);
    dos_error = error;
    return ax;
}

}  // namespace

void point_ds_dx(biosregs& r, const void* object) {
    far_ptr p = to_far(object);
    r.ds = p.seg;
    r.dx = p.off;
}

uint16_t call_dos(biosregs& r) {
    platform::intcall(0x21, r, r);
    dos_error = r.carry() ? r.ax : 0;
    return r.ax;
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

uint16_t open_file(const char* name) {
    biosregs r = platform::service_registers(0x3D00);  // INT 21h AH=3Dh: open
    r.al = 0x02;                                       // read/write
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

bool is_device(uint16_t handle) {
    biosregs r = platform::service_registers(0x4400);  // INT 21h AX=4400h: device information in DX
    r.bx = handle;
    call_dos(r);
    // Bit 7: a character device; a handle DOS cannot describe is no file either.
    return dos_error != 0 || (r.dx & 0x80) != 0;
}

uint16_t find_first(const char* pattern, uint16_t attribute, find_result* result) {
    biosregs r = platform::service_registers(0x4E00);  // INT 21h AH=4Eh: find first
    r.cx = attribute;
    point_ds_dx(r, pattern);
    return search_in(result, r);
}

// Only the menus list a directory: find next goes when going resident.
STARTUP_ONLY uint16_t find_next(find_result* result) {
    biosregs r = platform::service_registers(0x4F00);  // INT 21h AH=4Fh: find next
    return search_in(result, r);
}

uint32_t file_length(const char* name) {
    const uint16_t handle = open_file_for_reading(name);
    if (dos_error != 0) return 0;
    const uint32_t length = seek_file(handle, 0, 0, seek_from_end);
    const uint16_t error = dos_error;
    close_file(handle);
    if (error != 0) dos_error = error;
    return dos_error == 0 ? length : 0;
}

uint16_t get_file_attributes(const char* name) {
    biosregs r = platform::service_registers(0x4300);  // INT 21h AX=4300h: attributes in CX
    point_ds_dx(r, name);
    const uint16_t ax = call_dos(r);
    return dos_error != 0 ? ax : r.cx;
}

uint16_t set_file_attributes(const char* name, uint16_t attributes) {
    biosregs r = platform::service_registers(0x4301);  // INT 21h AX=4301h: attributes from CX
    r.cx = attributes;
    point_ds_dx(r, name);
    return call_dos(r);
}

STARTUP_ONLY uint16_t rename_file(const char* old_name, const char* new_name) {
    biosregs r = platform::service_registers(0x5600);  // INT 21h AH=56h: rename
    point_ds_dx(r, old_name);
    far_ptr to = to_far(new_name);
    r.es = to.seg;
    r.di = to.off;
    return call_dos(r);
}

OPTIONAL_RESIDENT_SHARED uint16_t delete_file(const char* name) {
    return call_dos_with_name(0x41, name);
}  // INT 21h AH=41h

STARTUP_ONLY uint16_t change_directory(const char* path) { return call_dos_with_name(0x3B, path); }  // INT 21h AH=3Bh

STARTUP_ONLY char current_drive() {
    biosregs r = platform::service_registers(0x1900);  // INT 21h AH=19h: current drive, 0 = A:
    platform::intcall(0x21, r, r);
    dos_error = 0;
    return char('A' + r.al);
}

STARTUP_ONLY void current_path(char (&out)[current_path_size]) {
    out[0] = current_drive();
    out[1] = ':';
    out[2] = '\\';
    out[3] = 0;
    biosregs r = platform::service_registers(0x4700);  // INT 21h AH=47h: current directory of drive DL, 0 = current
    point_ds_dx(r, out + 3);
    r.si = r.dx;
    call_dos(r);
    uint16_t end = 3;
    while (dos_error == 0 && out[end] != 0) ++end;
    if (end > 3) out[end++] = '\\';
    out[end] = 0;
}

STARTUP_ONLY void select_drive(char letter) {
    letter = upper(letter);
    dos_error = 0;
    if (!is_drive_letter(letter)) return;
    biosregs r = platform::service_registers(0x0E00);  // INT 21h AH=0Eh: select drive, 0 = A:
    r.dl = uint8_t(letter - 'A');
    platform::intcall(0x21, r, r);
}

}  // namespace files
