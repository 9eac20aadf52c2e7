// qxdtool as a user runs it: command lines in a scratch folder, their exit status and exact output.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace {

namespace fs = std::filesystem;

// A script with one key, one screen (showing "Hi") and one palette record.
const char source_text[] =
    "description Process test\n"
    "key Enter\n"
    "screen\n"
    "  text 0 |Hi\n"
    "endscreen\n"
    "palette 5 00 01 02 03 04 05 14 07 38 39 3A 3B 3C 3D 3E 3F 00\n"
    "end\n";

struct tool_case {
    const char* name;
    // bash lines run in a fresh folder holding src.txt (the text above);
    // $Q is the tool. The last command's status is the case's status.
    const char* setup;
    const char* command;
    int status;
    const char* out;
    const char* err;
};

struct run_result {
    int status;
    std::string out, err;
};

std::string read_text(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

run_result run_case(const fs::path& folder, const tool_case& c) {
    fs::remove_all(folder.parent_path());
    fs::create_directories(folder);
    std::ofstream(folder / "src.txt") << source_text;
    std::ofstream(folder.parent_path() / "case.sh") << "set -o pipefail\nexport LC_ALL=C\nQ=" << QXDTOOL_PATH << "\ncd " << folder.string()
                                      << "\n{\n:\n" << c.setup << "\n} >/dev/null 2>&1 || exit 99\n"
                                      << "{\n" << c.command << "\n} >../out.txt 2>../err.txt\n";
    int status = std::system(("bash " + (folder.parent_path() / "case.sh").string()).c_str());
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, read_text(folder.parent_path() / "out.txt"),
            read_text(folder.parent_path() / "err.txt")};
}

const tool_case cases[] = {
    // Files written by DOS have upper-case names.
    {"screen file in upper case", "$Q build src.txt -o MENU.QXD && mv MENU.scn MENU.SCN", "$Q check MENU.QXD", 0,
     "MENU.QXD: ok\n", ""},
    {"screens finds the upper-case screen file", "$Q build src.txt -o MENU.QXD && mv MENU.scn MENU.SCN",
     "$Q screens MENU.QXD | sed -n 1,2p | sed 's/ *|$/|/'", 0,
     "capture 1 at screen file offset 0, record at script offset 264: screen 80 x 25, cursor 0,0\n  |Hi|\n", ""},
    {"exact name preferred over a case variant",
     "$Q build src.txt -o MENU.QXD && cp MENU.scn MENU.SCN && truncate -s 100 MENU.SCN", "$Q check MENU.QXD", 0,
     "MENU.QXD: ok\n", ""},
    {"case variants: the first in byte order",
     "$Q build src.txt -o MENU.QXD && mv MENU.scn MENU.SCN && cp MENU.SCN menu.scn && truncate -s 100 menu.scn",
     "$Q check MENU.QXD", 0, "MENU.QXD: ok\n", ""},
    {"build writes over the existing case variant", "$Q build src.txt -o MENU.QXD && mv MENU.scn MENU.SCN",
     "$Q build src.txt -o MENU.QXD && ls", 0, "MENU.QXD\nMENU.SCN\nsrc.txt\n", ""},
    {"script given in a folder", "mkdir sub && $Q build src.txt -o sub/A.QXD && mv sub/A.scn sub/A.SCN",
     "$Q check sub/A.QXD", 0, "sub/A.QXD: ok\n", ""},

    // A folder where a file belongs.
    {"folder as script to check", "mkdir D.QXD", "$Q check D.QXD", 2, "", "D.QXD: cannot read: Is a directory\n"},
    {"folder as script to dump", "mkdir D.QXD", "$Q dump D.QXD", 2, "", "D.QXD: cannot read: Is a directory\n"},
    {"folder as screen file", "$Q build src.txt -o S.QXD && rm S.scn && mkdir S.scn", "$Q screens S.QXD", 2, "",
     "S.scn: cannot read: Is a directory\n"},
    {"folder as source", "mkdir d.txt", "$Q build d.txt -o S.QXD", 2, "", "d.txt: cannot read: Is a directory\n"},
    {"folder as output", "mkdir S.QXD", "$Q build src.txt -o S.QXD", 2, "", "S.QXD: cannot write: Is a directory\n"},

    // Companion names.
    {"output without an extension", "", "$Q build src.txt -o MENU && ls && $Q check MENU", 0,
     "MENU\nMENU.scn\nsrc.txt\nMENU: ok\n", ""},
    {"output with a dot only in its folder", "mkdir v1.0", "$Q build src.txt -o v1.0/MENU && ls v1.0", 0,
     "MENU\nMENU.scn\n", ""},
    {"output with a short extension", "", "$Q build src.txt -o T.QX && ls", 0, "T.QX\nT.scn\nsrc.txt\n", ""},
    {"output that is the source", "cp src.txt S.QXD", "$Q build S.QXD -o S.QXD; s=$?; cmp src.txt S.QXD && exit $s", 2, "",
     "S.QXD: is the source S.QXD itself; nothing written\n"},
    {"screen file that is the source", "cp src.txt S.scn", "$Q build S.scn -o S.QXD; s=$?; cmp src.txt S.scn && exit $s", 2, "",
     "S.scn: is the source S.scn itself; nothing written\n"},
    {"output named like its own screen file", "", "$Q build src.txt -o T.SCN", 2, "",
     "T.SCN: a script may not have the name of its own screen file\n"},

    // Command line.
    {"unknown command", "", "$Q frob 2>&1 | sed -n 1,2p", 2,
     "qxdtool: unknown command 'frob'\nusage: qxdtool COMMAND ARGUMENTS\n", ""},
    {"unknown command with arguments", "", "$Q frob a b 2>&1 | sed -n 1,2p", 2,
     "qxdtool: unknown command 'frob'\nusage: qxdtool COMMAND ARGUMENTS\n", ""},
    {"known command, wrong arguments", "", "$Q check a b 2>&1 | sed -n 1p", 2,
     "qxdtool: check needs exactly one script\n", ""},

    // Reasons.
    {"missing script", "", "$Q check missing.QXD", 2, "", "missing.QXD: cannot read: No such file or directory\n"},
    {"script below a file", "$Q build src.txt -o S.QXD", "$Q dump S.QXD/T.QXD", 2, "",
     "S.QXD/T.QXD: cannot read: Not a directory\n"},
    {"screen dump without end", "printf '%s\\n' 'screen dump=/dev/zero' endscreen >z.txt", "$Q build z.txt -o Z.QXD", 2,
     "", "z.txt:1: offset 0: screen dump /dev/zero: cannot read: File too large\n"},
    {"missing source", "", "$Q build none.txt -o S.QXD", 2, "", "none.txt: cannot read: No such file or directory\n"},
    {"missing screen file is a problem of the check", "$Q build src.txt -o S.QXD && rm S.scn", "$Q check S.QXD", 1,
     "S.scn: offset 0: screen file missing; 2 screen or palette records need it\n1 problem\n", ""},

    // Key names and typed text.
    {"named keys", "printf '%s\\n' 'key Alt+F4' 'key Alt+1' 'key Ctrl+Left' 'key Shift+F10' 'key 0x0082' 'key Pad5' >k.txt",
     "$Q build k.txt -o K.QXD && $Q dump K.QXD | grep -o 'key [^,]*'", 0,
     "key Alt+F4 (0x6B00)\nkey Alt+1 (0x7800)\nkey Ctrl+Left (0x7300)\nkey Shift+F10 (0x5D00)\nkey 0x0082 (0x0082)\n"
     "key Pad5 (0x4C35)\n",
     ""},
    {"typed text with quotes, backslashes and code page 437", R"(cat >t.txt <<'END'
type "a\"b\\ é\x01" 3
END)",
     "$Q build t.txt -o T.QXD && $Q dump T.QXD | grep -o 'key [^,]*'", 0,
     "key 'a' (0x1E61)\nkey '\"' (0x2822)\nkey 'b' (0x3062)\nkey '\\' (0x2B5C)\nkey Space (0x3920)\n"
     "key 0x0082 (0x0082)\nkey 0x0001 (0x0001)\n",
     ""},
    {"typed text without its closing quote", R"(echo 'type "ab\" 3' >t.txt)", "$Q build t.txt -o T.QXD", 2, "",
     "t.txt:1: offset 0: text has no closing double quote\n"},
    {"typed text with a bad escape", R"(echo 'type "a\q"' >t.txt)", "$Q build t.txt -o T.QXD", 2, "",
     R"(t.txt:1: offset 0: bad escape at column 8; use \\, \" or \xHH)" "\n"},
    {"typed text with a character outside code page 437", R"(echo 'type "a€"' >t.txt)", "$Q build t.txt -o T.QXD", 2,
     "", R"(t.txt:1: offset 0: not a code page 437 character in UTF-8 at column 8; write it as \xHH)" "\n"},

    // Source text written back.
    {"source builds back the same files", R"(cat >r.txt <<'END'
description  Round trip \x0D
type "say \"hi\" \\ é½\x01" 3
key Alt+F4 7 shift=08,02
delay 70000
reset 3
screen 12 columns=40 cursor=5,3 page=0
  attribute 1F
  text 0 |Login: ║\x07\\ "q"
  legend h=4F .=07
  attr 0 |hhhhhh..
  mask-all blocked
  mask 0 |######.....#
endscreen
palette 5 00 01 02 03 04 05 14 07 38 39 3A 3B 3C 3D 3E 3F 00
end
key Esc
END)",
     "$Q build r.txt -o A.QXD && $Q source A.QXD >b.txt && $Q build b.txt -o B.QXD && cmp A.QXD B.QXD && "
     "cmp A.scn B.scn && sed -n '1,3p;/text 0/p' b.txt",
     0, "description Round trip \\x0D\ntype \"say \\\"hi\\\" \\\\ é½\" 3\nkey 0x0001 3\n  text 0 |Login: ║\\x07\\\\ \\\"q\\\"\n", ""},
    {"source refuses mask bytes it cannot keep",
     "$Q build src.txt -o S.QXD && printf '\\000' | dd of=S.scn bs=1 seek=1023 conv=notrunc", "$Q source S.QXD", 1, "",
     "S.QXD: offset 264: capture 1: the mask bytes outside the screen are neither all set nor all clear; no source "
     "written\n"},
    {"source without the screen file", "$Q build src.txt -o S.QXD && rm S.scn", "$Q source S.QXD", 1, "",
     "S.QXD: offset 264: capture 1: no screen file; no source written\n"},

    // Actual screens kept by playback.
    {"diff without actual screens", "$Q build src.txt -o S.QXD", "$Q diff S.QXD", 0,
     "S.QXD: no actual screens: S.act does not exist\n", ""},
    {"diff of a faulty actual-screens file", "$Q build src.txt -o S.QXD && printf x >S.ACT", "$Q diff S.QXD", 2, "",
     "S.ACT: offset 0: the capture is cut short\n"},
    {"accept without actual screens", "$Q build src.txt -o S.QXD", "$Q accept S.QXD", 2, "",
     "S.act: cannot read: No such file or directory; nothing to accept\n"},
    {"accept with a bad screen number", "", "$Q accept S.QXD --screen 0 2>&1 | sed -n 1p", 2,
     "qxdtool: --screen needs a number from 1 to 65535\n", ""},
    {"accept with two scripts", "", "$Q accept A.QXD B.QXD 2>&1 | sed -n 1p", 2,
     "qxdtool: accept needs one SCRIPT.QXD, then --screen N or --palette N\n", ""},

    // Standard input.
    {"dump from standard input", "$Q build src.txt -o S.QXD", "$Q dump - <S.QXD | sed -n 1,3p", 0,
     "description \"Process test\"\nrevision 1\n   256  K key Enter (0x1C0D), shift 00/00 none, delay 5 ticks (0.27 s)\n",
     ""},
    {"build from standard input", "", "$Q build - -o S.QXD <src.txt && $Q check S.QXD", 0, "S.QXD: ok\n", ""},
    {"source error from standard input", "", "echo 'key Nokey' | $Q build - -o S.QXD", 2, "",
     "-:1: offset 0: unknown key 'Nokey'\n"},
    {"check refuses standard input", "", "$Q check - 2>&1 | sed -n 1p", 2,
     "qxdtool: check needs the script's file name, to find its screen file beside it\n", ""},
    {"build refuses standard output", "", "$Q build src.txt -o - 2>&1 | sed -n 1p", 2,
     "qxdtool: build writes a script and its screen file; -o needs a file name\n", ""},
};

TEST(Process, CommandLinesGiveTheirStatusAndExactOutput) {
    fs::path base = fs::temp_directory_path() / ("qxdtool_process_" + std::to_string(::getpid()));
    for (const auto& c : cases) {
        run_result r = run_case(base / "case", c);
        EXPECT_EQ(c.status, r.status) << c.name << "\nstdout:\n" << r.out << "stderr:\n" << r.err;
        EXPECT_EQ(c.out, r.out) << c.name;
        EXPECT_EQ(c.err, r.err) << c.name;
    }
    fs::remove_all(base);
}

}  // namespace
