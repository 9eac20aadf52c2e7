// The machine core: far memory, alias segments of host objects, the vector
// table, INT dispatch, the interrupt flag and the data area after reset.
#include <gtest/gtest.h>

#include <stdexcept>

#include "platform/bios_data_area.h"
#include "platform/pc.h"
#include "platform/sim/machine.h"

using namespace platform;
using platform::sim::pc;

namespace {

// Exercises the simulated PC the way a program would, through peeks and pokes, far copies, ports,
// vectors and INT calls, and then looks at the machine behind them with pc(). The tests share the
// one machine pc() returns, so SetUp resets it before each of them. Handlers are C++ lambdas that
// install_code() turns into far addresses; a vector must point to one before intcall() can reach
// it.
class machine_core : public ::testing::Test {
protected:
    void SetUp() override { pc().reset(); }
};

TEST_F(machine_core, peek_and_poke_are_little_endian_and_wrap_inside_the_segment) {
    poke32({0x0100, 0x2000}, 0x11223344);
    // 2000h * 16 + 0100h is 20100h, and the low byte 44h goes there first.
    EXPECT_EQ(*pc().linear(0x20100), 0x44);
    EXPECT_EQ(*pc().linear(0x20103), 0x11);
    EXPECT_EQ(peek16({0x0102, 0x2000}), 0x1122);
    // The same byte through another segment:offset pair.
    EXPECT_EQ(peek8({0x0000, 0x2010}), 0x44);

    // A word at offset FFFFh wraps to offset 0 of the same segment.
    poke16({0xFFFF, 0x3000}, 0xBEEF);
    // The low byte lands at 3FFFFh. The high byte goes back to 30000h, not on to 40000h, because
    // only the offset wraps.
    EXPECT_EQ(*pc().linear(0x3FFFF), 0xEF);
    EXPECT_EQ(*pc().linear(0x30000), 0xBE);
}

TEST_F(machine_core, to_far_reaches_host_objects_both_ways) {
    uint8_t buffer[40] = {};
    uint32_t word = 0xCAFEF00D;
    far_ptr b = to_far(buffer);
    far_ptr w = to_far(&word);
    EXPECT_GE(b.seg, sim::alias_segment_first + 1);
    EXPECT_LE(b.seg, sim::alias_segment_last);
    // Two pointers into one object share a segment, so far pointers can be advanced inside it like
    // near ones.
    EXPECT_EQ(to_far(buffer + 5), b.advanced(5));

    EXPECT_EQ(peek32(w), 0xCAFEF00Du);
    poke16(b.advanced(3), 0x1234);
    EXPECT_EQ(buffer[3], 0x34);
    EXPECT_EQ(buffer[4], 0x12);

    // Image to host, host to host and host to image.
    poke32({0x0000, 0x5000}, 0xA1B2C3D4);
    // The destination comes first, then the source and the byte count. The dword is stored as D4
    // C3 B2 A1.
    far_copy(b.advanced(10), {0x0000, 0x5000}, 4);
    EXPECT_EQ(buffer[10], 0xD4);
    EXPECT_EQ(buffer[13], 0xA1);
    far_copy(b.advanced(20), b.advanced(10), 4);
    EXPECT_EQ(buffer[23], 0xA1);
    far_copy({0x0010, 0x5000}, w, 4);
    EXPECT_EQ(peek32({0x0010, 0x5000}), 0xCAFEF00Du);
}

TEST_F(machine_core, far_copy_runs_forward_through_an_overlap) {
    for (uint16_t i = 0; i < 8; ++i) poke8({i, 0x6000}, uint8_t(i + 1));
    // Forward over an overlap smears the first byte, as REP MOVSB does.
    far_copy({1, 0x6000}, {0, 0x6000}, 7);
    for (uint16_t i = 0; i < 8; ++i) EXPECT_EQ(peek8({i, 0x6000}), 1) << i;
}

TEST_F(machine_core, the_data_segment_and_unknown_aliases_fail_clearly) {
    uint8_t byte = 0;
    // The offset is right for the byte, but it only means something with the segment to_far()
    // returned for it.
    far_ptr near_only{to_far(&byte).off, data_segment()};
    EXPECT_THROW(peek8(near_only), std::runtime_error);
    EXPECT_THROW(poke8({0, sim::alias_segment_last}, 1), std::runtime_error);
}

TEST_F(machine_core, initregs_presets_carry_and_the_data_segment) {
    biosregs r;
    r.eax = 0x12345678;
    initregs(r);
    EXPECT_EQ(r.eax, 0u);
    // Carry starts set, so a handler has to clear it before the caller sees success.
    EXPECT_TRUE(r.carry());
    EXPECT_EQ(r.ds, data_segment());
    EXPECT_EQ(r.es, data_segment());
}

TEST_F(machine_core, intcall_runs_a_hooked_vector_and_fails_on_an_empty_one) {
    int calls = 0;
    far_ptr handler = pc().install_code([&](biosregs& r) {
        ++calls;
        EXPECT_FALSE(interrupts_enabled()) << "INT clears IF for the handler";
        r.bx = uint16_t(r.ax + 1);
        r.eflags &= ~flag_carry;
    });
    set_vector(0x60, handler);
    EXPECT_EQ(get_vector(0x60), handler);
    // Vector n lies at 0000:n*4 with the offset before the segment, here at 180h and 182h.
    EXPECT_EQ(peek16({0x60 * 4, 0}), handler.off);
    EXPECT_EQ(peek16({0x60 * 4 + 2, 0}), handler.seg);

    biosregs r;
    initregs(r);
    r.ax = 41;
    // One block serves as input and output, so BX and the cleared carry come back in r.
    intcall(0x60, r, r);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(r.bx, 42);
    EXPECT_FALSE(r.carry());
    EXPECT_TRUE(interrupts_enabled()) << "IRET restores the caller's IF";

    try {
        intcall(0x61, r, r);
        FAIL() << "INT 61h has no handler";
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find("INT 61h"), std::string::npos) << e.what();
    }
    EXPECT_THROW(pc().call_far({0x1234, 0x5678}, r), std::runtime_error);
}

TEST_F(machine_core, interrupt_guard_restores_the_flag_as_it_was) {
    ASSERT_TRUE(interrupts_enabled());
    {
        interrupt_guard outer;
        EXPECT_FALSE(interrupts_enabled());
        {
            interrupt_guard inner;
            EXPECT_FALSE(interrupts_enabled());
        }
        EXPECT_FALSE(interrupts_enabled()) << "the inner guard must not re-enable";
    }
    EXPECT_TRUE(interrupts_enabled());
}

TEST_F(machine_core, ports_hold_values_and_words_are_two_bytes) {
    pc().set_port(0x3DA, 0x09);
    EXPECT_EQ(inb(0x3DA), 0x09);
    // The low byte 0Fh goes to the port named and the high byte 0Eh to the next one.
    outw(0x3D4, 0x0E0F);
    EXPECT_EQ(pc().port_value(0x3D4), 0x0F);
    EXPECT_EQ(pc().port_value(0x3D5), 0x0E);
    EXPECT_EQ(inw(0x3D4), 0x0E0F);
}

TEST_F(machine_core, reset_lays_out_an_80_by_25_colour_text_mode) {
    struct bda_field {
        uint16_t offset;
        uint16_t value;
        // False compares one byte only, so the neighbour cannot affect the result.
        bool word;
    };
    const bda_field bda_table[] = {
        {0x49, 3, false},  {0x4A, 80, true},     {0x4C, 0x1000, true}, {0x4E, 0, true},
        {0x50, 0, true},   {0x60, 0x0607, true}, {0x62, 0, false},     {0x63, 0x3D4, true},
        {0x84, 24, false}, {0x85, 16, false},    {0x10, 0x20, true},   {0x00, 0x3F8, true},
    };
    for (const auto& f : bda_table) {
        const far_ptr p = bios_data::at(f.offset);
        EXPECT_EQ(f.word ? peek16(p) : peek8(p), f.value) << std::hex << "0040:" << f.offset;
    }
    EXPECT_EQ(peek16({0, sim::colour_video_segment}), 0x0720);
    // 80 * 25 cells of two bytes make 4000 bytes, so the last cell is at 3998.
    EXPECT_EQ(peek16({3998, sim::colour_video_segment}), 0x0720);
}

TEST_F(machine_core, reset_forgets_hooks_and_memory) {
    set_vector(0x60, pc().install_code([](biosregs&) {}));
    poke8({0, 0x3000}, 0x55);
    pc().reset();
    EXPECT_EQ(get_vector(0x60), (far_ptr{0, 0}));
    EXPECT_EQ(peek8({0, 0x3000}), 0);
}

}  // namespace
