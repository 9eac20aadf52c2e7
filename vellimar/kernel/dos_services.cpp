// Memory blocks, the PSP, termination, drives, directories and child programs through DOS (INT 21h).
#include "vellimar/kernel/dos_services.h"

#include "files/dos_files.h"
#include "platform/image.h"
#include "platform/pc.h"

namespace kernel {

namespace {

using files::call_dos;
using files::get_transfer_area;
using files::is_drive_letter;
using files::point_ds_dx;
using files::set_transfer_area;
using files::upper;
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

// INT 21h AX=2901h: parses one name at DS:SI into the FCB, skipping leading
// separators; DS:SI is left after the name for the next parse.
STARTUP_ONLY far_ptr parse_name(far_ptr text, uint8_t* fcb) {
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
    biosregs r =
        platform::service_registers(0x4A00);  // INT 21h AH=4Ah: resize the block at ES; BX = largest on failure
    r.es = segment;
    r.bx = paragraphs;
    platform::intcall(0x21, r, r);
    if (!r.carry()) return true;
    paragraphs = r.bx;
    return false;
}

namespace {

constexpr uint16_t upper_memory_start = 0xA000;
constexpr uint16_t strategy_upper_only_first_fit = 0x40;

}  // namespace

STARTUP_ONLY uint16_t allocate_upper_block(uint16_t paragraphs) {
    // DOSBox answers 5800h and 5802h without touching the carry flag: only
    // the link's answer tells whether DOS has upper memory.
    biosregs r = platform::service_registers(0x5800);  // INT 21h AX=5800h: allocation strategy in AX
    platform::intcall(0x21, r, r);
    const uint16_t strategy = r.ax;
    r = platform::service_registers(0x5802);  // INT 21h AX=5802h: upper blocks linked? in AL
    platform::intcall(0x21, r, r);
    const uint8_t linked = r.al & 1;
    r = platform::service_registers(0x5803);  // INT 21h AX=5803h: link the upper blocks (BX=1); fails without any
    r.bx = 1;
    platform::intcall(0x21, r, r);
    if (r.carry()) return 0;
    r = platform::service_registers(0x5801);  // INT 21h AX=5801h: strategy from BX
    r.bx = strategy_upper_only_first_fit;
    platform::intcall(0x21, r, r);
    r = platform::service_registers(0x4800);  // INT 21h AH=48h: allocate BX paragraphs, segment in AX
    r.bx = paragraphs;
    platform::intcall(0x21, r, r);
    uint16_t block = r.carry() ? 0 : r.ax;
    r = platform::service_registers(0x5801);
    r.bx = strategy;
    platform::intcall(0x21, r, r);
    r = platform::service_registers(0x5803);
    r.bx = linked;
    platform::intcall(0x21, r, r);
    // A DOS that knows the calls but not the strategy may answer from
    // conventional memory, which gains nothing.
    if (block != 0 && block < upper_memory_start) {
        free_memory_block(block);
        block = 0;
    }
    return block;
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

STARTUP_ONLY char* current_directory(char drive_letter, char* buffer) {
    buffer[0] = '\\';
    // Written before the call, so a failed call leaves a terminated "\".
    buffer[1] = 0;
    char letter = upper(drive_letter);
    if (letter != 0 && !is_drive_letter(letter)) {
        files::dos_error = error_invalid_drive;
        return buffer + 1;
    }
    biosregs r = platform::service_registers(0x4700);  // INT 21h AH=47h: current directory, DL 0 = default, 1 = A:
    r.dl = letter == 0 ? 0 : uint8_t(letter - 'A' + 1);
    far_ptr path = to_far(buffer + 1);
    r.ds = path.seg;
    r.si = path.off;
    call_dos(r);
    if (files::dos_error) {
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
                files::dos_error = error_invalid_data;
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
    uint16_t error = files::dos_error;
    int16_t result = -int16_t(ax);
    if (!error) {
        biosregs code = platform::service_registers(0x4D00);  // INT 21h AH=4Dh: child's termination word
        platform::intcall(0x21, code, code);
        result = int16_t(code.ax);
    }
    // DOS leaves the transfer area in the child's PSP.
    set_transfer_area(previous_area);
    files::dos_error = error;
    return result;
}

}  // namespace kernel
