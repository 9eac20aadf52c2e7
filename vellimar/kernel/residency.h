// Finding a resident copy, ending, going resident and unloading.
#pragma once

#include <stdint.h>

namespace kernel {

// The tag of a live copy whose header carries `id`, or 0. Only reads.
uint16_t find_resident_copy(const char id[4]);

// What stays resident besides the core, by operation: plain playback keeps
// the player (code marked PLAYER_CODE); the debug modes the optional part
// too (code and data marked OPTIONAL_RESIDENT); a playback with options,
// besides the player, what the options share of the optional code
// (OPTIONAL_RESIDENT_SHARED) and the options' code and data (OPTIONS_CODE,
// which platform::load_options_code puts over the rest of the optional
// code, and OPTIONS_DATA); recording the recorder (RECORDER_CODE, which
// platform::load_recorder_code puts in the player's place) and the optional
// part without the debug windows' code and data (DEBUG_WINDOWS_CODE,
// _DATA and _TABLE).
enum class resident_part : uint8_t { player, debug_player, player_with_options, recorder };

// The task stack pool's top becomes start + size rounded up to even, and
// the program will stay resident with `part` when the main routine returns.
void keep_resident(void* pool_start, uint16_t size, resident_part part);
bool stay_resident_requested();

// What stays resident of the room (data marked RESIDENT_TAIL_DATA) that
// `*lead` and `*rest` point at: the first `lead` and `rest` bytes of each.
// Going resident moves them and points the owners at their new places: the
// lead into code room the layout keeps but does not use, where it fits
// (recording keeps the player's place, wider than the recorder), else last
// behind the data of the part kept, and the rest behind that. `largest` is
// what the largest layout (recording's) keeps of them, which conventional
// memory reserves unless told otherwise.
struct tail_sizes {
    uint16_t lead;
    uint16_t rest;
};
void keep_resident_tail(uint8_t** lead, uint8_t** rest, tail_sizes bytes, tail_sizes largest);

// Where the copy lives and how much it takes. By default it moves into an
// upper memory block where DOS offers one big enough, and in conventional
// memory every layout takes what the largest (recording's) takes, so that
// a program under test loads at the same segment and finds the same free
// memory in every mode. `keep_low` keeps it in conventional memory (for
// programs that need the upper blocks themselves); `own_size` lets a
// smaller layout take only its own size there.
void choose_residency(bool keep_low, bool own_size);

// Ends the program at once with `code`: the header's magic is destroyed and
// every hooked vector gets its previous handler back.
[[noreturn]] void exit_program(uint8_t code);

// Makes the upper memory block at `block` a process of its own for the
// copy that moves there: the PSP of `original_psp` copied, with its handle
// table and substitute break handlers, owning its block under the
// program's name.
void make_process_of(uint16_t block, uint16_t original_psp);

// Keeps the PSP, the resident code and the resident data (moved down
// behind the code), frees the rest and terminates and stays resident; in
// an upper memory block, as choose_residency allows, the whole of it.
[[noreturn]] void go_resident(uint8_t code);

// 1 when every hooked vector still points into this copy's code, else 0
// (a later program hooked one of them and would be cut off).
uint8_t can_unload();
// Asks the next DOS idle point to give the vectors back and free the copy.
void request_unload();

// Carried out by the idle points: vectors back, magic gone, block freed.
void perform_unload();

// Memory that stays resident, in bytes, with the part keep_resident chose.
struct resident_layout {
    uint16_t kept_code;
    uint16_t data_start;  // offset of the first datum moved
    uint16_t moved_data;
    uint16_t stack_pool;
    uint16_t lead_start;  // where the tail's lead goes: in unused kept code room or behind the moved data
    uint16_t lead_bytes;
    uint16_t tail_start;  // where the rest of the resident tail goes, behind the moved data and the lead
    uint16_t tail_bytes;
    uint16_t paragraphs;               // PSP through the end of the resident tail
    uint16_t conventional_paragraphs;  // what stays in conventional memory: at least `paragraphs`
};
resident_layout compute_resident_layout();

}  // namespace kernel
