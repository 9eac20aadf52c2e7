// The resident check, both ways out (exit and terminate-and-stay-resident)
// and the unload that gives every vector back and frees the copy.
#include "vellimar/kernel/residency.h"

#include "platform/image.h"
#include "platform/pc.h"
#include "vellimar/kernel/dos_services.h"
#include "vellimar/kernel/hooks.h"
#include "vellimar/kernel/resident_header.h"
#include "vellimar/kernel/tasks.h"

namespace kernel {

namespace {

bool stay_resident = false;
resident_part kept_part = resident_part::player_with_options;
uint8_t** lead_owner = nullptr;
uint8_t** rest_owner = nullptr;
tail_sizes tail_bytes = {0, 0};
tail_sizes largest_tail_bytes = {0, 0};
bool keep_low = false;
bool own_size = false;

constexpr uint16_t upper_memory_low = 0xC001;
constexpr uint16_t upper_memory_start = 0xC011;
constexpr uint16_t upper_memory_high = 0xEFDF;
// DOSBox loads programs from segment 0192h, below the 0201h where a search
// for copies on older machines could stop; the search goes down to just
// above the BIOS data area, which no header can occupy.
constexpr uint16_t conventional_low = 0x0050;
constexpr uint16_t conventional_high = 0x8001;

STARTUP_ONLY bool is_live_header(uint16_t segment, const char id[4]) {
    if (platform::peek16({header_magic, segment}) != resident_magic) return false;
    for (uint16_t i = 0; i < 4; ++i)
        if (platform::peek8({uint16_t(header_program_id + i), segment}) != uint8_t(id[i])) return false;
    return uint16_t(platform::peek16({header_scan_segment, segment}) + 8) == segment;
}

STARTUP_ONLY uint16_t search_down(uint16_t from, uint16_t to, const char id[4]) {
    for (uint32_t segment = from; segment >= to; --segment)
        if (is_live_header(uint16_t(segment), id)) return platform::peek16({header_tag, uint16_t(segment)});
    return 0;
}

uint16_t round_up_16(uint16_t offset) { return uint16_t((uint32_t(offset) + 15) & ~15u); }

}  // namespace

STARTUP_ONLY uint16_t find_resident_copy(const char id[4]) {
    uint16_t own = uint16_t(platform::code_segment() - 0x10);
    uint16_t tag;
    if (platform::code_segment() < upper_memory_start) {
        tag = search_down(own, conventional_low, id);
        return tag != 0 ? tag : search_down(upper_memory_high, upper_memory_low, id);
    }
    tag = search_down(own, upper_memory_low, id);
    return tag != 0 ? tag : search_down(conventional_high, conventional_low, id);
}

STARTUP_ONLY void keep_resident(void* pool_start, uint16_t size, resident_part part) {
    set_task_pool(pool_start, size);
    stay_resident = true;
    kept_part = part;
}

STARTUP_ONLY bool stay_resident_requested() { return stay_resident; }

STARTUP_ONLY void keep_resident_tail(uint8_t** lead, uint8_t** rest, tail_sizes bytes, tail_sizes largest) {
    lead_owner = lead;
    rest_owner = rest;
    tail_bytes = bytes;
    largest_tail_bytes = largest;
}

STARTUP_ONLY void choose_residency(bool low, bool own) {
    keep_low = low;
    own_size = own;
}

STARTUP_ONLY void exit_program(uint8_t code) {
    platform::poke16(header_field(header_magic), 0);
    restore_vectors();
    terminate_program(code);
}

namespace {

// The code room that a layout keeps but does not use, as data offsets once
// the data segment follows the kept code: the player and the recorder share
// a place as wide as the wider of them, and a layout that keeps code behind
// it leaves the narrower one's rest unused. Empty where there is none.
STARTUP_ONLY void unused_code_room(const platform::image_layout& image, resident_part part, uint16_t kept_code,
                                   uint16_t data_start, uint16_t& start, uint16_t& end) {
    const uint16_t slot_end =
        image.player_code_end > image.recorder_code_end ? image.player_code_end : image.recorder_code_end;
    const uint16_t used_end = part == resident_part::recorder ? image.recorder_code_end : image.player_code_end;
    start = end = 0;
    if (part == resident_part::player) return;
    const int32_t room_start = int32_t(round_up_16(used_end)) + data_start - kept_code;
    const int32_t room_end = int32_t(slot_end & ~15u) + data_start - kept_code;
    // Below the data segment's start, or as far down as the null guard, no
    // datum can be placed.
    if (room_start < 16 || room_end <= room_start) return;
    start = uint16_t(room_start);
    end = uint16_t(room_end);
}

STARTUP_ONLY resident_layout layout_of(resident_part part, tail_sizes tail) {
    platform::image_layout image = platform::read_image_layout();
    uint16_t kept_code = round_up_16(part == resident_part::player                ? image.player_code_end
                                     : part == resident_part::player_with_options ? image.options_code_end
                                     : part == resident_part::recorder            ? image.recording_code_end
                                                                                  : image.debug_code_end);
    // The data's offsets must survive the move, so it starts on a paragraph.
    const uint16_t data_start = uint16_t(image.resident_data_start & ~15u);
    uint16_t data_end = round_up_16(part == resident_part::player                ? image.core_data_end
                                    : part == resident_part::player_with_options ? image.options_data_end
                                    : part == resident_part::recorder            ? image.recording_data_end
                                                                                 : image.debug_data_end);
    uint16_t moved = uint16_t(data_end - data_start);
    uint16_t room_start, room_end;
    unused_code_room(image, part, kept_code, data_start, room_start, room_end);
    const bool lead_in_code = tail.lead != 0 && tail.lead <= uint16_t(room_end - room_start);
    const uint16_t lead_start = lead_in_code ? room_start : data_end;
    const uint16_t tail_start = lead_in_code ? data_end : uint16_t(data_end + tail.lead);
    const uint16_t behind_data = uint16_t(tail_start - data_end + tail.rest);
    uint16_t paragraphs = uint16_t(0x10 + kept_code / 16 + moved / 16 + round_up_16(behind_data) / 16);
    return {kept_code, data_start, moved,     task_pool_bytes, lead_start,
            tail.lead, tail_start, tail.rest, paragraphs,      paragraphs};
}

}  // namespace

STARTUP_ONLY resident_layout compute_resident_layout() {
    // Both tail sizes stay 0 until keep_resident_tail names the tail.
    resident_layout layout = layout_of(kept_part, tail_bytes);
    if (!own_size) {
        constexpr resident_part parts[] = {resident_part::player, resident_part::debug_player,
                                           resident_part::player_with_options, resident_part::recorder};
        for (resident_part other : parts) {
            const uint16_t paragraphs = layout_of(other, largest_tail_bytes).paragraphs;
            if (paragraphs > layout.conventional_paragraphs) layout.conventional_paragraphs = paragraphs;
        }
    }
    return layout;
}

namespace {

struct data_move {
    platform::far_ptr target;
    platform::far_ptr source;
    uint16_t bytes;
};

// The data, the tail's lead and its rest, in that order.
using data_moves = data_move[3];

// Kept code, never inlined into its caller: it runs on while the copy
// overwrites the start-up code that called it. Every move goes down, the
// tail's from above the data's and its rest from above its lead, so none
// overwrites what a later one has still to read; a lead placed in unused
// code room goes below all of them.
[[gnu::noinline, noreturn]] void move_data_and_stay_resident(const data_moves& moves, uint8_t code,
                                                             uint16_t paragraphs) {
    for (const data_move& move : moves) platform::far_copy(move.target, move.source, move.bytes);
    terminate_and_stay_resident(code, paragraphs);
}

}  // namespace

namespace {

constexpr uint16_t psp_parent_handle_table = 0x34;  // far pointer to the handle table
constexpr uint16_t psp_handle_table = 0x18;
constexpr uint16_t psp_environment = 0x2C;
constexpr uint16_t mcb_owner = 1;
constexpr uint16_t mcb_name = 8;

}  // namespace

// The block becomes a process of its own: a copy of the PSP, whose handle
// table keeps the files open once the original's block is gone (a process
// that stays resident closes none), owning its block under the program's
// name.
STARTUP_ONLY void make_process_of(uint16_t block, uint16_t original_psp) {
    platform::far_copy({0, block}, {0, original_psp}, 0x100);
    const platform::far_ptr handles{psp_parent_handle_table, block};
    if (platform::peek32(handles) == (uint32_t(original_psp) << 16 | psp_handle_table))
        platform::poke32(handles, uint32_t(block) << 16 | psp_handle_table);
    // The environment went before going resident.
    platform::poke16({psp_environment, block}, 0);
    const uint16_t header = uint16_t(block - 1);
    platform::poke16({mcb_owner, header}, block);
    platform::far_copy({mcb_name, header}, {mcb_name, uint16_t(original_psp - 1)}, 8);
    place_substitute_break_handlers(block);
}

namespace {

// PSP, kept code and moved data go into the upper block with the layout
// they have in conventional memory; the hooks run from the copy from the
// moment their vectors point into it, so nothing may change the data
// after it is copied. The original's block is freed while this code still
// runs in it: nothing allocates memory before the termination.
[[noreturn]] STARTUP_ONLY void stay_resident_in(uint16_t block, const resident_layout& layout, uint16_t lead_source,
                                                uint16_t tail_source, uint8_t code) {
    const uint16_t original_psp = platform::psp_segment();
    const uint16_t code_segment = uint16_t(block + 0x10);
    make_process_of(block, original_psp);
    platform::far_copy({0, code_segment}, {0, platform::code_segment()}, layout.kept_code);
    const uint16_t data_segment = uint16_t(code_segment + layout.kept_code / 16 - layout.data_start / 16);
    platform::poke16({header_data_segment, code_segment}, data_segment);
    platform::poke16({header_scan_segment, code_segment}, uint16_t(block + 8));
    platform::far_copy({layout.data_start, data_segment}, {layout.data_start, platform::data_segment()},
                       layout.moved_data);
    // After the code, which holds the room a lead may take.
    platform::far_copy({layout.lead_start, data_segment}, {lead_source, platform::data_segment()}, layout.lead_bytes);
    platform::far_copy({layout.tail_start, data_segment}, {tail_source, platform::data_segment()}, layout.tail_bytes);
    move_vectors(platform::code_segment(), code_segment);
    set_current_psp(block);
    free_memory_block(original_psp);
    terminate_and_stay_resident(code, layout.paragraphs);
}

}  // namespace

namespace {

// The owner's room's offset now; the owner points at `target` from here on.
STARTUP_ONLY uint16_t repoint(uint8_t** owner, uint16_t target) {
    if (owner == nullptr) return 0;
    const uint16_t source = uint16_t(reinterpret_cast<uintptr_t>(*owner));
    *owner = reinterpret_cast<uint8_t*>(uintptr_t(target));
    return source;
}

}  // namespace

STARTUP_ONLY void go_resident(uint8_t code) {
    const resident_layout layout = compute_resident_layout();
    const uint16_t data_start = layout.data_start;

    hook_dos_service();
    hook_dos_idle();
    hook_timer();
    const uint16_t upper_block = keep_low ? 0 : allocate_upper_block(layout.paragraphs);

    platform::disable_interrupts();
    write_active_mask(0);
    // The tail's owners point at its new places before the data that holds
    // them is copied.
    const uint16_t lead_source = repoint(lead_owner, layout.lead_start);
    const uint16_t tail_source = repoint(rest_owner, layout.tail_start);
    if (upper_block != 0) stay_resident_in(upper_block, layout, lead_source, tail_source, code);
    // The new data segment puts the first kept datum right behind the kept
    // code while every datum keeps its offset.
    uint16_t new_data_segment = uint16_t(platform::code_segment() + layout.kept_code / 16 - data_start / 16);
    const data_moves moves = {
        {{data_start, new_data_segment}, {data_start, platform::data_segment()}, layout.moved_data},
        {{layout.lead_start, new_data_segment}, {lead_source, platform::data_segment()}, layout.lead_bytes},
        {{layout.tail_start, new_data_segment}, {tail_source, platform::data_segment()}, layout.tail_bytes}};
    platform::poke16(header_field(header_data_segment), new_data_segment);

    // From here only the stack is read: the copy overwrites the dropped
    // code and data.
    move_data_and_stay_resident(moves, code, layout.conventional_paragraphs);
}

uint8_t can_unload() { return all_vectors_point_into(platform::code_segment()) ? 1 : 0; }

void request_unload() {
    platform::interrupt_guard guard;
    write_kernel_requests(uint8_t(read_kernel_requests() | request_unload_bit));
}

void perform_unload() {
    // A handler hooked after a request would be cut off by the exchange;
    // the request waits until that handler has gone again.
    if (!can_unload()) return;
    restore_vectors();
    write_kernel_requests(0);
    platform::poke16({0x100, platform::psp_segment()}, dead_magic);
    // The environment went when the copy became resident.
    free_memory_block(platform::psp_segment());
}

}  // namespace kernel
