// The printed listing: a line label per record kind, key records in words with their shift flags; the printer's status
// checked at every step.
#include "qxdedit/print_listing.h"

#include "files/file_stream.h"
#include "platform/pc.h"
#include "qxdedit/display_modes.h"
#include "qxdedit/file_actions.h"
#include "qxdedit/screen_io.h"
#include "qxdedit/work_area.h"
#include "text/format.h"

namespace qxdedit {

namespace {

using script::record_kind;
using script::script_record;

// INT 17h status bits.
constexpr uint8_t status_time_out = 0x01;
constexpr uint8_t status_io_error = 0x08;
constexpr uint8_t status_selected = 0x10;
constexpr uint8_t status_out_of_paper = 0x20;
// Not busy, selected, no error: the status masked with F9h.
constexpr uint8_t status_ready = 0x90;
constexpr uint16_t busy_reads = 11 * 21;

enum class printer_fault : uint8_t { none, not_ready, out_of_paper, time_out };
printer_fault fault = printer_fault::none;

uint8_t printer_call(uint8_t function, uint8_t character) {
    platform::biosregs r = platform::service_registers(uint16_t(function << 8 | character));
    r.dx = 0;  // the first printer
    platform::intcall(0x17, r, r);
    return r.ah;
}

// A status that stops the listing; merely busy is not one of them, since
// the BIOS waits for a busy printer before it sends.
printer_fault fault_of(uint8_t status) {
    if (status & status_out_of_paper) return printer_fault::out_of_paper;
    if (status & status_time_out) return printer_fault::time_out;
    if ((status & status_io_error) || !(status & status_selected)) return printer_fault::not_ready;
    return printer_fault::none;
}

// Once the printer has failed nothing more is sent: a BIOS without a
// printer makes every character wait for its time-out.
void prnt_char(char c) {
    if (fault != printer_fault::none) return;
    fault = fault_of(printer_call(0x00, uint8_t(c)));  // INT 17h AH=00h: print AL
}

void print_text(const char* text) {
    for (; *text; ++text) prnt_char(*text);
}

// Waits for the printer to be ready, 231 status reads at most.
void test_busy() {
    if (fault != printer_fault::none) return;
    uint8_t status = 0;
    for (uint16_t i = 0; i < busy_reads; ++i) {
        status = printer_call(0x02, 0);  // INT 17h AH=02h: status
        if ((status & 0xF9) == status_ready) return;
    }
    fault = fault_of(status);
}

const char* const key_labels[] = {" F1 ", " F2 ", " F3 ", " F4 ", " F5 ", " F6 ", " F7 ", " F8 ", " F9 ", " F10",
                                  " HM ", " CU ", " PU ", " CL ", " CR ", " EN ", " DN ", " PD ", " IN ", " DE "};
constexpr int8_t no_label = -1;

// The key-name label of an extended key's scan code, or no_label.
int8_t special_fun_cur_code(uint8_t scan) {
    if (scan >= 0x3B && scan <= 0x44) return int8_t(scan - 0x3B);
    if (scan >= 0x54 && scan <= 0x71) return int8_t((scan - 0x54) % 10);
    if (scan >= 0x47 && scan <= 0x49) return int8_t(10 + scan - 0x47);
    if (scan == 0x4B) return 13;
    if (scan == 0x4D) return 14;
    if (scan >= 0x4F && scan <= 0x53) return int8_t(15 + scan - 0x4F);
    return no_label;
}

void print_label(const char* label) {
    for (; *label; ++label) {
        prnt_char(*label);
        test_busy();
    }
}

// " c  ", the way a typed character is listed.
void print_character(char c) {
    const char text[] = {' ', c, ' ', ' ', 0};
    print_text(text);
}

// An extended key without a label of its own: F11 and F12 by name, an Alt
// combination by its letter or digit (the flags say Alt), others by scan code.
void print_unlabelled(uint8_t scan) {
    if (scan >= 0x85 && scan <= 0x8C) return print_label(scan % 2 == 1 ? " F11" : " F12");
    if (const char c = alt_character(scan)) return print_character(c);
    char text[5];
    text::format_text(text, sizeof text, " #%02X", scan);
    print_label(text);
}

void keybdp_status(uint8_t flags) {
    static const char* const flag_labels[] = {" ShL ", " ShR ", " Cnt ", " Alt ", " Scl ", " Num ", " Cap ", " Ins "};
    // Left Shift (bit 1) before right Shift (bit 0), then bits 2-7.
    static const uint8_t bits[] = {1, 0, 2, 3, 4, 5, 6, 7};
    for (uint8_t i = 0; i < 8; ++i)
        if (flags & (1 << bits[i])) print_text(flag_labels[i]);
}

void keycode(const script_record& r) {
    const uint8_t ascii = r.bytes[3];
    const uint8_t scan = r.bytes[4];
    // E0h with a scan code is a grey cursor key, an extended key like 00h.
    if (ascii == 0 || (ascii == 0xE0 && scan != 0)) {
        const int8_t label = special_fun_cur_code(scan);
        if (label == no_label)
            print_unlabelled(scan);
        else
            print_label(key_labels[label]);
    } else if (ascii < 0x20) {
        print_text(" ^");
        test_busy();
        const char rest[] = {char(ascii + 0x40), ' ', 0};
        print_text(rest);
    } else {
        print_character(char(ascii));
    }
    keybdp_status(r.bytes[1]);
}

const char* line_label(const script_record& r) {
    switch (script::kind_of(r)) {
    case record_kind::key: return "Key Code: ";
    case record_kind::screen: return "Capture:  ";
    case record_kind::delay: return "Delay:    ";
    case record_kind::palette: return "Palette:  ";
    case record_kind::reset: return "Reset:    ";
    case record_kind::end: return "File End: ";
    default: return nullptr;
    }
}

// One record's line; a kind no script has prints nothing. True when a
// whole line reached the printer.
bool print_line(const script_record& r) {
    const char* label = line_label(r);
    if (!label) return false;
    test_busy();
    print_text(label);
    if (script::kind_of(r) == record_kind::key) keycode(r);
    print_text("\r\n");
    return fault == printer_fault::none;
}

void report(printer_fault what, uint16_t lines, const char* name) {
    const char* reason = what == printer_fault::out_of_paper ? "Printer out of paper"
                         : what == printer_fault::time_out   ? "Printer time-out"
                                                             : "Printer not ready";
    char message[60];
    text::format_text(message, sizeof message, "%s: %u lines of %s printed", reason, lines, name);
    warning_box(message);
}

}  // namespace

void print() {
    printer_call(0x01, 0);  // INT 17h AH=01h: initialise the printer
    char name[name_size];
    if (!ask_for_name(name, false)) return;
    files::file_stream in;
    // As "ab+": a name that does not exist becomes an empty file and an empty listing.
    const file_result opened = result_of_open(files::open_for_reading(in, name));
    if (opened != file_result::ok) {
        warn(opened, name, false);
        return;
    }
    fault = printer_fault::none;
    uint16_t lines = 0;
    script::script_header header;
    if (read_stream(in, header.bytes, script::header_size) == script::header_size) {
        script_record r;
        while (fault == printer_fault::none && read_stream(in, r.bytes, script::record_size) == script::record_size)
            if (print_line(r)) ++lines;
    }
    close_stream(in);
    test_busy();
    prnt_char('\f');
    if (fault != printer_fault::none) report(fault, lines, name);
}

}  // namespace qxdedit
