// The start-up: memory, command tail, header and banner, the init
// routines, the main routine, then the exit path or going resident.
#include "vellimar/main/startup.h"

#include "platform/image.h"
#include "platform/pc.h"
#include "vellimar/kernel/dos_services.h"
#include "vellimar/kernel/hooks.h"
#include "vellimar/kernel/keyboard_services.h"
#include "vellimar/kernel/residency.h"
#include "vellimar/kernel/resident_header.h"
#include "vellimar/kernel/tasks.h"
#include "vellimar/kernel/video_init.h"

namespace startup {

namespace {

constexpr uint16_t tail_bytes = 128;
constexpr uint16_t least_stack_bytes = 256;
char tail_copy[tail_bytes];

// Shown in memory listings from the file control block area of the PSP.
constexpr char banner_text[] = "Vellimar regression tester      ";
// write_banner copies exactly 32 bytes without a NUL, so the text must fill them, trailing blanks
// included.
static_assert(sizeof banner_text - 1 == 32);

using init_routine = void (*)();
constexpr init_routine init_table[] = {
    kernel::initialize_video,
    kernel::repair_keyboard_buffer,
    kernel::set_up_break_and_dos_busy,
    kernel::prepare_substitute_break_handlers,
};

}  // namespace

bool size_memory() {
    uint16_t psp = platform::psp_segment();
    uint16_t data = platform::data_segment();
    uint16_t paragraphs = uint16_t(data - psp + 0x1000);
    if (!kernel::resize_memory_block(psp, paragraphs) && !kernel::resize_memory_block(psp, paragraphs)) return false;
    uint32_t top = (uint32_t(psp) + paragraphs - data) * 16;
    if (top > 0x10000) top = 0x10000;
    uint32_t data_end = platform::read_image_layout().data_end;
    return top >= data_end + tail_bytes + least_stack_bytes;
}

const char* copy_command_tail() {
    platform::far_ptr psp{0, platform::psp_segment()};
    // The PSP holds the tail's length at 80h and its text from 81h. The mask limits the length to
    // 127, leaving room for the NUL.
    uint16_t length = platform::peek8(psp.advanced(0x80)) & 0x7F;
    for (uint16_t i = 0; i < length; ++i) tail_copy[i] = char(platform::peek8(psp.advanced(uint16_t(0x81 + i))));
    tail_copy[length] = 0;
    return tail_copy;
}

const char* command_tail() { return tail_copy; }

void write_banner() {
    // The 32 bytes cover 5Ch to 7Bh and so stop short of the command tail at 80h.
    platform::far_ptr fcb_area{0x5C, platform::psp_segment()};
    for (uint16_t i = 0; i < 32; ++i) platform::poke8(fcb_area.advanced(i), uint8_t(banner_text[i]));
}

void run_init_table() {
    for (init_routine routine : init_table) routine();
}

void run_startup(uint8_t (*main_routine)()) {
    if (!size_memory()) kernel::exit_program(1);
    copy_command_tail();
    kernel::write_resident_header();
    write_banner();
    run_init_table();
    uint8_t code = main_routine();
    kernel::write_active_mask(kernel::all_tasks_refused);
    kernel::free_memory_block(platform::environment_segment());
    if (!kernel::stay_resident_requested()) kernel::exit_program(code);
    kernel::go_resident(code);
}

}  // namespace startup
