// The DOSBox configuration and start shared by qxdtool run and the
// end-to-end tests: what DOSBox reads and how it is started, without DOSBox.
#include <gtest/gtest.h>

#include "tools/qxdtool/run/dosbox_session.h"

namespace {

using qxdtool::run::dosbox_configuration;
using qxdtool::run::session_display;

// The whole text expected for a headless run, up to its [autoexec] section. The other tests build
// on it, so a changed default must be changed here and in the spelled-out text of the overrides
// test.
const char headless_settings[] =
    "[sdl]\nfullscreen=false\noutput=surface\n"
    "[dosbox]\nmachine=svga_s3\nmemsize=16\n"
    "[render]\nframeskip=0\n"
    "[cpu]\ncore=normal\ncputype=386\ncycles=fixed 20000\n"
    "[mixer]\nnosound=true\n"
    "[speaker]\npcspeaker=false\n"
    "[serial]\nserial1=disabled\nserial2=disabled\n"
    "[dos]\nkeyboardlayout=none\n";

// The settings end in LF alone, but the start-up lines end in CR LF, as DOS runs them as a batch
// file.
TEST(DosboxConfiguration, TheRunnersSettingsThenTheStartUpLinesEachEndedForDos) {
    EXPECT_EQ(dosbox_configuration(session_display::headless, {}, {"mount c \"/tmp/C\"", "c:", "exit"}),
              std::string(headless_settings) + "[autoexec]\nmount c \"/tmp/C\"\r\nc:\r\nexit\r\n");
}

TEST(DosboxConfiguration, OverridesReplaceInPlaceOrJoinTheirSectionInDosboxsOrder) {
    // A later override of the same key wins; one DOSBox has no section for
    // is left out, as dosbox_setting_problem refuses it before.
    const std::string text = dosbox_configuration(
        session_display::headless,
        {"serial.serial1=nullmodem server:127.0.0.1 port:9 transparent:1", "dos.umb=false", "gus.gus=false",
         "cpu.cycles=fixed 3000", "cpu.cycles=fixed 4000", "no setting", "nosuch.key=1"},
        {});
    // serial1 and cycles are replaced where they stand, with 4000 winning over 3000. umb is new
    // and goes to the end of [dos]. [gus] is not among the defaults, so it appears as a section of
    // its own between [mixer] and [speaker]. "no setting" and "nosuch.key=1" leave no trace.
    EXPECT_EQ(text,
              "[sdl]\nfullscreen=false\noutput=surface\n"
              "[dosbox]\nmachine=svga_s3\nmemsize=16\n"
              "[render]\nframeskip=0\n"
              "[cpu]\ncore=normal\ncputype=386\ncycles=fixed 4000\n"
              "[mixer]\nnosound=true\n"
              "[gus]\ngus=false\n"
              "[speaker]\npcspeaker=false\n"
              "[serial]\nserial1=nullmodem server:127.0.0.1 port:9 transparent:1\nserial2=disabled\n"
              "[dos]\nkeyboardlayout=none\numb=false\n"
              "[autoexec]\n");
}

TEST(DosboxConfiguration, FastForwardTakesTheRecompilingCoreUnlessAnOverrideSaysOtherwise) {
    const std::string fast = dosbox_configuration(session_display::fast_forward, {}, {});
    EXPECT_NE(fast.find("[cpu]\ncore=dynamic\n"), std::string::npos) << fast;
    // With the core set back to normal the text equals the headless one, which proves that the
    // core is all that fast forward changes.
    EXPECT_EQ(dosbox_configuration(session_display::fast_forward, {"cpu.core=normal"}, {}),
              dosbox_configuration(session_display::headless, {}, {}));
    // The tester's window shares the headless settings to the byte. What sets it apart is the
    // environment, checked in the next test.
    EXPECT_EQ(dosbox_configuration(session_display::tester_window, {}, {}),
              dosbox_configuration(session_display::headless, {}, {}));
}

TEST(DosboxStart, HeadlessRunsHaveNoDisplayAndTheWindowUsesTheTesters) {
    // What the child's environment gains and loses. Without a window, DISPLAY is removed and SDL's
    // dummy video driver is set; with one, DISPLAY must stay, because the x11 driver finds the
    // screen through it.
    struct start_case {
        session_display display;
        std::vector<std::string> variables, removed;
    };
    const start_case cases[] = {
        {session_display::headless, {"SDL_VIDEODRIVER=dummy", "SDL_AUDIODRIVER=dummy"}, {"DISPLAY"}},
        {session_display::fast_forward, {"SDL_VIDEODRIVER=dummy", "SDL_AUDIODRIVER=dummy"}, {"DISPLAY"}},
        {session_display::tester_window, {"SDL_VIDEODRIVER=x11", "SDL_AUDIODRIVER=dummy"}, {}},
    };
    for (const auto& c : cases) {
        // The cases have no names, so a failure is marked with the display's number.
        SCOPED_TRACE(int(c.display));
        const auto start = qxdtool::run::dosbox_start_for("/usr/bin/dosbox", "/tmp/run/dosbox.conf", c.display);
        EXPECT_EQ(start.argv,
                  (std::vector<std::string>{"/usr/bin/dosbox", "-conf", "/tmp/run/dosbox.conf", "-noconsole"}));
        EXPECT_EQ(start.variables, c.variables);
        EXPECT_EQ(start.removed, c.removed);
    }
}

TEST(DosboxSetting, OnlyAKnownSectionAWordKeyAndASingleLineValueAreTaken) {
    // A setting's text with the answer expected for it: "" when it is taken, otherwise how the
    // problem begins.
    struct setting_case {
        const char* text;
        const char* problem;  // the start of the problem; "" for none
    };
    // "dos=umb.false" has both a dot and an equals sign, but the dot comes after the equals sign,
    // so no key stands between them. "autoexec" is refused as a section though the configuration
    // writes one: its lines come from the start-up list.
    const setting_case cases[] = {
        {"dos.umb=false", ""},
        {"cpu.cycles=fixed 3000", ""},
        {"serial.serial1=nullmodem server:127.0.0.1 port:9", ""},
        {"umb=false", "'umb=false' is not SECTION.KEY=VALUE"},
        {"dos=umb.false", "'dos=umb.false' is not SECTION.KEY=VALUE"},
        {".umb=false", "'.umb=false' is not SECTION.KEY=VALUE"},
        {"dos.u-mb=false", "'dos.u-mb=false': a key is made of letters"},
        {"autoexec.x=1", "'autoexec.x=1': DOSBox has no section 'autoexec'"},
        {"dos.umb=a\nexit", "'dos.umb=a\nexit': a value holds no line end"},
    };
    for (const auto& c : cases) {
        const std::string problem = qxdtool::run::dosbox_setting_problem(c.text);
        // The empty problem needs its own comparison. Looking for "" finds it at position 0 of
        // every text, so a setting refused by mistake would pass the check below.
        if (*c.problem == 0)
            EXPECT_EQ(problem, "") << c.text;
        else
            EXPECT_EQ(problem.find(c.problem), 0u) << c.text << ": " << problem;
    }
}

}  // namespace
