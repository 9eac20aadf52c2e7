// Screen file and log names from a script's path and the noted directory.
#include "script/companion_names.h"

#include <gtest/gtest.h>

namespace script {
namespace {

TEST(CompanionNames, FollowTheNotedDirectoryOrThePathItself) {
    const struct {
        const char* path;
        const char* noted;
        const char* extension;
        const char* expected;
    } cases[] = {
        // The root's name keeps its backslash: the program under test may
        // change the current directory of the drive.
        {"DEMO1.QXD", "C:", "scn", "C:\\DEMO1.scn"},
        {"DEMO1.QXD", "C:\\", "scn", "C:\\DEMO1.scn"},
        {"DEMO1.QXD", "C:\\SCRIPTS", "scn", "C:\\SCRIPTS\\DEMO1.scn"},
        {"DEMO1.QXD", "C:\\SCRIPTS", "log", "C:\\SCRIPTS\\DEMO1.log"},
        {"C:\\TESTS\\LOGIN.QXD", "D:\\ELSEWHERE", "scn", "C:\\TESTS\\LOGIN.scn"},
        {"SUB\\X.QXD", "C:\\SCRIPTS", "log", "SUB\\X.log"},
        {"A:DEMO.QXD", "C:\\SCRIPTS", "scn", "A:DEMO.scn"},
        {"NIGHT.QXB", "C:\\RUNS", "log", "C:\\RUNS\\NIGHT.log"},
        {"X.QXD", "", "scn", "X.scn"},
        // A batch list's extension, of any length, is replaced whole.
        {"NIGHTLY.BL", "C:", "log", "C:\\NIGHTLY.log"},
        {"C:\\RUNS.D\\N.B", "C:", "log", "C:\\RUNS.D\\N.log"},
        {"X.", "C:", "log", "C:\\X.log"},
    };
    for (const auto& c : cases) {
        char out[80];
        EXPECT_TRUE(make_companion_name(out, sizeof out, c.path, c.noted, c.extension)) << c.path;
        EXPECT_STREQ(c.expected, out) << c.path << " in " << c.noted;
    }
}

TEST(CompanionNames, RefuseNamesThatCannotBeFormed) {
    char out[16] = "junk";
    EXPECT_FALSE(make_companion_name(out, sizeof out, "AB", "C:", "scn"));
    EXPECT_STREQ("", out);
    EXPECT_FALSE(make_companion_name(out, sizeof out, "SUB.D\\AB", "C:", "scn"));
    EXPECT_FALSE(make_companion_name(out, sizeof out, "VERYLONGNAME.QXD", "C:\\SCRIPTS", "scn"));
    EXPECT_STREQ("", out);
    // Exactly filling the buffer, terminator included, still fits.
    EXPECT_TRUE(make_companion_name(out, 14, "ABCDEF.QXD", "C:", "scn"));
    EXPECT_STREQ("C:\\ABCDEF.scn", out);
    EXPECT_FALSE(make_companion_name(out, 13, "ABCDEF.QXD", "C:", "scn"));
}

// Wild cards are refused in the directory part too. Devices are matched without regard to case, on
// the name before its extension, so CONSOLE passes and con.qxd does not. CON alone counts as a
// device, not as lacking an extension, so the device result takes precedence. The extension is
// what follows the last dot of the final name: "A.B.C" has one letter and the dots in "..\\X" do
// not count.
TEST(CompanionNames, PlayableNamesHaveAThreeLetterExtensionAndNameNoDeviceOrPattern) {
    const struct {
        const char* path;
        name_problem problem;
    } cases[] = {
        {"DEMO.QXD", name_problem::none},
        {"C:\\TESTS\\SUITE.QXB", name_problem::none},
        {"..\\UP\\A.LST", name_problem::none},
        {"CONSOLE.QXD", name_problem::none},
        {"*.QXD", name_problem::wild_cards},
        {"DEMO?.QXD", name_problem::wild_cards},
        {"C:\\T*\\A.QXD", name_problem::wild_cards},
        {"X.", name_problem::no_extension},
        {"X.AB", name_problem::no_extension},
        {"X.ABCD", name_problem::no_extension},
        {"..\\X", name_problem::no_extension},
        {".QXD", name_problem::no_extension},
        {"A.B.C", name_problem::no_extension},
        {"CON", name_problem::device},
        {"con.qxd", name_problem::device},
        {"NUL.QXB", name_problem::device},
        {"C:\\TESTS\\PRN.QXD", name_problem::device},
        {"AUX", name_problem::device},
        {"CLOCK$.QXD", name_problem::device},
        {"COM4.QXD", name_problem::device},
        {"LPT1", name_problem::device},
        {"A:LPT3.QXB", name_problem::device},
    };
    for (const auto& c : cases) EXPECT_EQ(check_playable_name(c.path), c.problem) << c.path;
}

}  // namespace
}  // namespace script
