// The speaker's tone events and the printer's output.
#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

#include "platform/pc.h"
#include "platform/sim/machine.h"

using namespace platform;
using platform::sim::pc;

namespace {

class devices : public ::testing::Test {
protected:
    void SetUp() override { pc().reset(); }

    static void set_divisor(uint16_t divisor) {
        outb(0x43, 0xB6);  // channel 2, low then high byte, square wave
        outb(0x42, uint8_t(divisor));
        outb(0x42, uint8_t(divisor >> 8));
    }
};

TEST_F(devices, speaker_records_tones_as_the_gate_and_divisor_change) {
    set_divisor(1193);  // 1000 Hz, speaker still off
    EXPECT_TRUE(pc().tones().empty());
    outb(0x61, inb(0x61) | 0x03);
    set_divisor(795);  // 1500 Hz while sounding
    outb(0x61, inb(0x61) | 0x03);  // already on: nothing new
    outb(0x61, inb(0x61) & ~0x03);
    outb(0x61, 0x01);  // the gate without the data bit stays silent
    const std::vector<sim::tone_event> expected = {{1000, true}, {1500, true}, {1500, false}};
    EXPECT_EQ(pc().tones(), expected);
}

TEST_F(devices, printer_prints_on_lpt1_and_reports_ready) {
    struct printer_case {
        uint16_t ax;
        uint16_t dx;
        uint8_t status;
    };
    const printer_case printer_table[] = {
        {0x0141, 0, 0x90}, {0x0041, 0, 0x90}, {0x000D, 0, 0x90}, {0x0200, 0, 0x90}, {0x0042, 1, 0x01},
    };
    for (const auto& p : printer_table) {
        biosregs r;
        initregs(r);
        r.ax = p.ax;
        r.dx = p.dx;
        intcall(0x17, r, r);
        EXPECT_EQ(r.ah, p.status) << std::hex << p.ax;
    }
    EXPECT_EQ(pc().printer_output(), "A\r");

    biosregs r;
    initregs(r);
    r.ah = 0x03;
    EXPECT_THROW(intcall(0x17, r, r), std::runtime_error);
}

}  // namespace
