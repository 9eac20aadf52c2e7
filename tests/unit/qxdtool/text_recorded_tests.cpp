// Scripts that the recorder and the editor write on the simulated PC, kept byte for byte through text and build.
#include <gtest/gtest.h>

#include "platform/bios_data_area.h"
#include "platform/pc.h"
#include "tests/unit/engine/recorder_fixture.h"
#include "tests/unit/qxdtool/round_trip.h"
#include "vellimar/engine/recorder.h"

namespace {

using namespace engine_test;

qxdtool::bytes as_bytes(const std::string& s) { return qxdtool::bytes(s.begin(), s.end()); }

class recorded_text : public recorder_fixture {};

// Keys with shift states, a full screen, one with Enable Areas, a palette, a pause long enough for a delay record.
TEST_F(recorded_text, a_recording_builds_back_from_its_text) {
    for (int row = 0; row < 25; ++row)
        for (int column = 0; column < 80; ++column)
            put_live_cell(column, row, uint16_t((row * 80 + column) % 7 == 0 ? 0x4F00 | (0x41 + row) : 0x1F20));
    platform::poke8(platform::bios_data::shift_flags, 0x20);
    key_after(9, 0x1E61);
    platform::poke8(platform::bios_data::shift_flags, 0x00);
    key_after(6, 0x3062);
    wait_ticks(40);
    popup({letter('c'), letter('f')});
    popup({letter('c'), letter('e'), key_space, key_right, key_space, key_enter});
    popup({letter('p')});
    key_after(70000, key_enter);
    engine::exit_recording();

    ASSERT_TRUE(host_exists("REC.SCN"));
    const qxdtool::bytes script = as_bytes(read_host("REC.QXD")), screen = as_bytes(read_host("REC.SCN"));
    const std::string text = qxdtool_test::expect_round_trip(script, &screen, "recording");
    EXPECT_NE(text.find("type \"a\" 9 shift=20,00\ntype \"b\" 6\n"), std::string::npos) << text;
    EXPECT_NE(text.find("  mask-all blocked\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\ndelay "), std::string::npos) << text;
    EXPECT_EQ(text.find("-bytes"), std::string::npos) << "the recorder leaves no byte that needs a patch\n" << text;
}

}  // namespace
