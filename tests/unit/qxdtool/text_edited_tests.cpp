// A script that the editor saves on the simulated PC, kept byte for byte through text and build.
#include <gtest/gtest.h>

#include "tests/unit/qxdedit/editor_fixture.h"
#include "tests/unit/qxdtool/round_trip.h"

namespace {

using namespace qxdedit_test;

class edited_text : public editor_fixture {};

// Typed keys, and the Special popup's records with the keyboard status and item numbers in the bytes the player
// does not use, from a script that was recorded first.
TEST_F(edited_text, an_edited_script_builds_back_from_its_text) {
    std::vector<script::script_record> recorded = typed("ok");
    recorded.push_back(script::make_screen_record(80, 4096, 3, 4, 12));
    write_host("WORK.QXD", script_bytes("recorded first", 1, recorded));
    keys({key_of('f'), key_of('o')});
    type("work");
    keys({enter, escape, key_of('d'), key_of('e'), end_key});
    type("dir");
    keys({shift_flags(0x20), escape, key_of('p'), key_of('d'), key_of('c'), key_of('a'), escape, shift_flags(0), escape,
          key_of('f'), key_of('c'), enter, escape, key_of('x'), key_of('y')});
    EXPECT_TRUE(run_editor());
    const std::vector<uint8_t> script = read_host("WORK.QXD");
    ASSERT_GT(script.size(), 256u);
    const std::string text = qxdtool_test::expect_round_trip(script, nullptr, "edited");
    EXPECT_NE(text.find("delay 0 unused=20,00,03\n"), std::string::npos) << text;
    EXPECT_NE(text.find("screen 0 columns=32 cursor=0,0 page=512 nocapture\n"), std::string::npos) << text;
    EXPECT_NE(text.find("reset 0 unused=20,00,01,00,00\n"), std::string::npos) << text;
}

}  // namespace
