// Adapter detection, the start-up cursor and the graphics check on the
// simulated PC, with INT 10h answering as each adapter's BIOS would.
#include "vellimar/kernel/video_init.h"

#include <gtest/gtest.h>

#include "platform/bios_data_area.h"
#include "platform/pc.h"
#include "platform/ports.h"
#include "platform/sim/machine.h"
#include "vellimar/screen/screen.h"

using namespace kernel;
using platform::biosregs;
using platform::far_ptr;
using platform::sim::pc;
using screen::display_state;

namespace {

// Negative, so it cannot be mistaken for a display code, which is a byte.
constexpr int no_vga = -1;

// What the simulated BIOS is made to look like to detect_adapter: install_bios turns the first two
// fields into INT 10h answers and the last two into bytes in segment F000h.
struct adapter_bios {
    bool ega;
    int display_code;  // what INT 10h AX=1A00h answers, or no_vga
    bool copyright_co;
    uint8_t machine_id;
};

class video_init : public ::testing::Test {
protected:
    void SetUp() override { pc().reset(); }

    void set_mode(uint8_t mode) {
        biosregs r;
        platform::initregs(r);
        r.ax = mode;  // INT 10h AH=00h
        platform::intcall(0x10, r, r);
        ASSERT_EQ(platform::peek8(platform::bios_data::video_mode), mode);
    }

    void install_bios(const adapter_bios& bios) {
        pc().write8({0xFFEA, 0xF000}, bios.copyright_co ? 'C' : 'I');
        pc().write8({0xFFEB, 0xF000}, bios.copyright_co ? 'O' : 'B');
        pc().write8({0xFFFE, 0xF000}, bios.machine_id);
        // The old handler must be fetched before the vector is replaced, or the wrapper would call
        // itself. It is captured by value because the wrapper outlives this call. Wrappers pile up
        // unless pc().reset() comes first, as it does in the table loops.
        far_ptr video = pc().vector(0x10);
        pc().set_vector(0x10, pc().install_code([bios, video](biosregs& r) {
            // Without an EGA the call returns with BL still 10h, which is how a BIOS lacking the
            // function shows itself; with one, BX is overwritten.
            if (r.ah == 0x12 && r.bl == 0x10) {
                if (bios.ega) r.bx = 0x0003;
                return;
            }
            if (r.ax == 0x1A00) {
                if (bios.display_code != no_vga) {
                    // AL=1Ah says the function exists, and BL then holds the code of the active
                    // display. For no_vga AL stays 0, as the caller set it.
                    r.al = 0x1A;
                    r.bx = uint16_t(bios.display_code);
                }
                return;
            }
            pc().call_far(video, r);
        }));
    }

    uint16_t bios_cursor_shape() {
        biosregs r;
        platform::initregs(r);
        r.ah = 0x03;
        platform::intcall(0x10, r, r);
        return r.cx;
    }
    void set_bios_cursor_shape(uint16_t shape) {
        biosregs r;
        platform::initregs(r);
        r.ah = 0x01;
        r.cx = shape;
        platform::intcall(0x10, r, r);
    }
};

TEST_F(video_init, colour_modes_by_what_the_bios_answers) {
    struct colour_case {
        adapter_bios bios;
        uint8_t adapter;
        uint8_t colour;
        uint8_t retrace_sync;
        uint16_t segment;
    };
    const colour_case colour_table[] = {
        {{false, no_vga, true, 0xFF}, adapter_cga_no_snow, 0, 0, 0xB800},
        {{false, no_vga, false, 0xFF}, adapter_cga, 1, 0xFF, 0xB800},
        {{false, no_vga, false, 0xFE}, adapter_cga, 1, 0xFF, 0xB800},
        {{false, no_vga, false, 0xFB}, adapter_cga, 1, 0xFF, 0xB800},
        {{false, no_vga, false, 0xFC}, adapter_cga_no_snow, 1, 0, 0xB800},
        {{false, no_vga, false, 0xFA}, adapter_cga, 1, 0, 0xB800},
        {{false, 0x0C, false, 0xFA}, adapter_mcga, 1, 0, 0xB800},
        {{true, no_vga, false, 0xFC}, adapter_ega, 1, 0, 0xB800},
        {{true, 0x01, false, 0xFC}, adapter_mda, 0, 0, 0xB000},
        {{true, 0x02, false, 0xFC}, adapter_cga, 1, 0, 0xB800},
        {{true, 0x03, false, 0xFC}, adapter_cga, 0, 0, 0xB800},
        {{true, 0x04, false, 0xFC}, adapter_ega, 1, 0, 0xB800},
        {{true, 0x05, false, 0xFC}, adapter_ega, 0, 0, 0xB800},
        {{true, 0x08, false, 0xFC}, adapter_vga, 1, 0, 0xB800},
        {{true, 0x07, false, 0xFC}, adapter_vga, 0, 0, 0xB800},
        {{true, 0x0B, false, 0xFC}, adapter_mcga, 0, 0, 0xB800},
        {{true, 0x0D, false, 0xFC}, adapter_vga, 0, 0, 0xB800},
        {{true, 0x0E, false, 0xFC}, adapter_vga, 1, 0, 0xB800},
    };
    for (const auto& c : colour_table) {
        pc().reset();
        install_bios(c.bios);
        display_state.retrace_sync = 0x55;
        detect_adapter();
        SCOPED_TRACE(testing::Message() << "ega " << c.bios.ega << " code " << c.bios.display_code << " id "
                                        << int(c.bios.machine_id) << " CO " << c.bios.copyright_co);
        EXPECT_EQ(display_state.adapter_class, c.adapter);
        EXPECT_EQ(display_state.colour != 0, c.colour != 0);
        EXPECT_EQ(screen::attr_table, c.colour ? screen::colour_attributes : screen::mono_attributes);
        EXPECT_EQ(display_state.retrace_sync, c.retrace_sync);
        EXPECT_EQ(display_state.video_segment, c.segment);
        EXPECT_EQ(display_state.status_port, 0x3DA);
        EXPECT_EQ(display_state.video_mode, 3);
        EXPECT_EQ(display_state.normal_cursor, 0x0607);
        EXPECT_EQ(display_state.insert_cursor, 0x0007);
    }
}

TEST_F(video_init, mode_7_by_the_vga_display_code) {
    struct mono_case {
        int display_code;
        uint8_t adapter;
    };
    const mono_case mono_table[] = {
        {0x07, adapter_vga},
        {0x08, adapter_vga},
        {0x09, adapter_mcga},
        {0x0B, adapter_mcga},
        {0x05, adapter_ega},
        {0x06, adapter_ega},
        // No VGA answer, or a display code below 5: the status port never
        // moves here, so no Hercules.
        {0x04, adapter_mda},
        {0x01, adapter_mda},
        {no_vga, adapter_mda},
    };
    for (const auto& c : mono_table) {
        pc().reset();
        set_mode(7);
        install_bios({true, c.display_code, false, 0xFC});
        display_state.colour = 1;
        detect_adapter();
        EXPECT_EQ(display_state.adapter_class, c.adapter) << c.display_code;
        EXPECT_EQ(display_state.colour, 0);
        EXPECT_EQ(screen::attr_table, screen::mono_attributes);
        EXPECT_EQ(display_state.retrace_sync, 0);
        EXPECT_EQ(display_state.video_segment, 0xB000);
        EXPECT_EQ(display_state.status_port, 0x3BA);
        EXPECT_EQ(display_state.video_mode, 7);
        EXPECT_EQ(display_state.normal_cursor, 0x0B0C);
    }
}

TEST_F(video_init, unusable_cursor_shapes_are_replaced) {
    struct cursor_case {
        uint8_t mode;
        uint16_t found;
        uint16_t startup;
        uint16_t bios_after;
    };
    // In mode 3 a bad shape is replaced in startup_cursor while the BIOS keeps its own: 0F0Fh
    // gives 0607h, yet the BIOS still reports 0F0Fh. In mode 7 the BIOS is given the new shape
    // too, so 0607h becomes 0B0Ch in both places. Usable shapes such as 0D0Eh and 010Dh stay as
    // found.
    const cursor_case cursor_table[] = {
        {3, 0x0000, 0x0607, 0x0000}, {3, 0x0F0F, 0x0607, 0x0F0F}, {3, 0x0E0F, 0x0607, 0x0E0F},
        {3, 0x2000, 0x0607, 0x2000}, {3, 0x0607, 0x0607, 0x0607}, {3, 0x0D0E, 0x0D0E, 0x0D0E},
        {7, 0x0000, 0x0B0C, 0x0B0C}, {7, 0x0607, 0x0B0C, 0x0B0C}, {7, 0x0B0C, 0x0B0C, 0x0B0C},
        {7, 0x010D, 0x010D, 0x010D},
    };
    for (const auto& c : cursor_table) {
        pc().reset();
        set_mode(c.mode);
        set_bios_cursor_shape(c.found);
        // Detection runs first; the replacement shapes expected from check_cursor are the ones it
        // leaves in normal_cursor for the mode.
        detect_adapter();
        check_cursor();
        EXPECT_EQ(display_state.startup_cursor, c.startup) << c.mode << " " << c.found;
        EXPECT_EQ(bios_cursor_shape(), c.bios_after) << c.mode << " " << c.found;
    }
}

TEST_F(video_init, initialisation_starts_the_logical_cursor_at_the_bios_cursor) {
    biosregs r;
    platform::initregs(r);
    r.ah = 0x02;  // INT 10h AH=02h: cursor position
    // DH is the row and DL the column: row 5, column 12.
    r.dx = 0x050C;
    platform::intcall(0x10, r, r);
    // Cleared so that the position checked below has to come from initialize_video.
    display_state.column = display_state.row = 0;
    initialize_video();
    EXPECT_EQ(display_state.column, 12);
    EXPECT_EQ(display_state.row, 5);
    // The simulated BIOS answers as a VGA with a colour display.
    EXPECT_EQ(display_state.adapter_class, adapter_vga);
    EXPECT_EQ(display_state.page_segment, 0xB800);
    EXPECT_EQ(display_state.columns, 80);
}

TEST_F(video_init, graphics_by_mode_on_bios_adapters) {
    struct mode_case {
        uint8_t mode;
        uint16_t graphics;
    };
    const mode_case mode_table[] = {{0, 0}, {1, 0}, {2, 0},    {3, 0},    {7, 0},
                                    {4, 1}, {6, 1}, {0x0D, 1}, {0x12, 1}, {0x13, 1}};
    for (uint8_t adapter = adapter_cga; adapter <= adapter_mcga; ++adapter)
        for (const auto& c : mode_table) {
            display_state.adapter_class = adapter;
            pc().write8(platform::bios_data::video_mode, c.mode);
            EXPECT_EQ(graphics_mode_active(), c.graphics) << int(adapter) << " mode " << int(c.mode);
        }
    display_state.adapter_class = adapter_mda;
    pc().write8(platform::bios_data::video_mode, 0x13);
    EXPECT_EQ(graphics_mode_active(), 0);
}

TEST_F(video_init, hercules_graphics_by_the_latched_light_pen_address) {
    struct latch_case {
        uint8_t status;         // a sync bit that never moves must not hang the check
        uint8_t register_byte;  // both light-pen registers read this
        uint16_t graphics;
    };
    const latch_case latch_table[] = {
        {0x80, 0x10, 1}, {0x00, 0x10, 1}, {0x80, 0x1B, 1},  // 1B1Bh is below 1B58h
        {0x80, 0x05, 0}, {0x80, 0x0E, 0}, {0x00, 0x1C, 0},  // 0E0Eh below 0ED8h, 1C1Ch past the end
    };
    display_state.adapter_class = adapter_hercules;
    for (const auto& c : latch_table) {
        pc().set_port(platform::ports::mono_status, c.status);
        pc().set_port(platform::ports::mono_crtc_data, c.register_byte);
        EXPECT_EQ(graphics_mode_active(), c.graphics) << int(c.register_byte);
        EXPECT_TRUE(platform::interrupts_enabled());
    }
}

}  // namespace
