// The speaker's tone events, the serial port's and the printer's output.
#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

#include "platform/bios_data_area.h"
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
    set_divisor(795);              // 1500 Hz while sounding
    outb(0x61, inb(0x61) | 0x03);  // already on: nothing new
    outb(0x61, inb(0x61) & ~0x03);
    outb(0x61, 0x01);  // the gate without the data bit stays silent
    const std::vector<sim::tone_event> expected = {{1000, true}, {1500, true}, {1500, false}};
    EXPECT_EQ(pc().tones(), expected);
}

TEST_F(devices, com1_is_named_in_the_bios_data_area_and_sends_while_the_divisor_latch_is_off) {
    EXPECT_EQ(peek16(bios_data::at(0x00)), 0x3F8);
    EXPECT_EQ(inb(0x3FD) & 0x20, 0x20) << "line status: the transmitter is always empty";
    outb(0x3FB, 0x80);  // divisor latch on: 3F8h and 3F9h take the divisor
    outb(0x3F8, 0x01);
    outb(0x3F9, 0x00);
    outb(0x3FB, 0x03);  // eight bits, no parity
    outb(0x3F8, 'O');
    outb(0x3F8, 'K');
    outb(0x2F8, 'x');  // COM2 is not attached
    EXPECT_EQ(pc().serial_output(), "OK");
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

TEST_F(devices, printer_status_set_by_a_test_decides_what_is_printed) {
    auto call = [](uint16_t ax) {
        biosregs r;
        initregs(r);
        r.ax = ax;
        intcall(0x17, r, r);
        return r.ah;
    };
    // Out of paper after two characters: the third times out and is lost.
    pc().set_printer_status(0x30, 2);
    EXPECT_EQ(call(0x0061), 0x90);
    EXPECT_EQ(call(0x0062), 0x90);
    EXPECT_EQ(call(0x0200), 0x30);
    EXPECT_EQ(call(0x0063), 0x31);
    EXPECT_EQ(pc().printer_output(), "ab");

    // As DOSBox answers without a printer: status 00h, every character a time-out.
    pc().set_printer_status(0x00);
    EXPECT_EQ(call(0x0200), 0x00);
    EXPECT_EQ(call(0x0064), 0x01);

    // Busy for three reads, then ready; a character sent while busy waits and is printed.
    pc().set_printer_status(0x90);
    pc().set_printer_busy_for(3);
    const uint32_t before = pc().printer_status_reads();
    EXPECT_EQ(call(0x0200), 0x10);
    EXPECT_EQ(call(0x0200), 0x10);
    EXPECT_EQ(call(0x0065), 0x90);
    EXPECT_EQ(call(0x0200), 0x90);
    EXPECT_EQ(pc().printer_status_reads() - before, 3u);
    EXPECT_EQ(pc().printer_output(), "abe");
}

}  // namespace
