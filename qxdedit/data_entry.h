// Data entry over the work area: every typed key a record at the current line, the Special popup's records, F11 and
// F12, insert, delete and Go to.
#pragma once

#include <stdint.h>

namespace qxdedit {

// The last key read in data entry, as INT 16h AH=00h gave it.
struct key_read {
    uint16_t word = 0;
    uint8_t character = 0;
    uint8_t scan = 0;
};

struct data_entry_state {
    uint16_t all_keys = 0;  // All-Keys mode: the cursor keys are keys to record
    uint16_t started = 0;   // data entry was started and suspended with Esc
    // 0: the data-entry screen is built afresh from line 1 next time.
    uint16_t window_built = 0;
    uint16_t highlighted_special = 1;  // the highlighted item of the Special popup, 1-6
    // The first key after a start or resume repaints the status area.
    bool status_pending = false;
    key_read last_key;
};
extern data_entry_state entry;

// Data > Escape: starts or resumes data entry and returns on Esc.
void DATA();
// Reads and handles keys until Esc; returns 0.
uint16_t data_main();
// 0: asks for a line number first; otherwise that line goes to the top and is current.
void go_to(uint16_t line);

// Ins: a Space key opens a slot at the current line. Refused with a beep
// when the last slot holds a record, which would be pushed out.
void insert();
// Del: the current line's record goes, the lines after it move up.
void delete_line();

// The Special popup's items on the box the Data menu has drawn, until a
// key that is not one of them.
void special();
// The record of a Special popup item at the current line, then the next line.
enum special_entry : uint16_t { alt_c_del = 1, capture, delay, goto_line, escape_entry, palette };
void put_up_special_keys(uint16_t item);

// The scan code of the F11 or F12 record that the Data menu key `key`
// asks for (f, F, Ctrl+F, Alt+F or "!" for F11; n, N, Ctrl+N, Alt+N or
// "1" for F12), or 0 when the key asks for neither.
uint8_t function_key_scan(uint16_t key);
constexpr uint8_t scan_f11 = 0x85;
constexpr uint8_t scan_f12 = 0x86;
// An F11 or F12 record (by `scan`) at the current line, then the next line.
void put_up_function_key(uint8_t scan);

}  // namespace qxdedit
