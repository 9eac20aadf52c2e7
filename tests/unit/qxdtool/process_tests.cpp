// qxdtool as a user runs it: command lines in a scratch folder, their exit status and exact output.
#include <gtest/gtest.h>

#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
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

// One row of the table below. Setup and command run one after the other in the same shell and
// folder, so files, variables and a changed folder from the setup are still there for the command.
// A failed setup ends the case with status 99, which no case expects, so it cannot be taken for an
// answer of the tool.
struct tool_case {
    // Printed with a failed check and used for nothing else.
    const char* name;
    // bash lines run in a fresh folder holding src.txt (the text above);
    // $Q is the tool. The last command's status is the case's status.
    const char* setup;
    // Where the files must be looked at after the tool has failed, the command saves the status
    // first: "s=$?; cmp ...; exit $s". Without it the status of the last cmp or ls would be
    // compared instead of the tool's.
    const char* command;
    // For a pipeline this is the status of the last part that failed, as pipefail is set: "$Q frob
    // 2>&1 | sed -n 1,2p" gives the tool's 2 and not sed's 0.
    int status;
    // Compared byte for byte. A command with 2>&1 sends the tool's messages here, so its `err` is
    // "".
    const char* out;
    // Standard error of the command alone; what the setup prints is thrown away.
    const char* err;
};

// What a case left behind, to be held against the last three fields of its tool_case. The status
// is -1 when the shell did not end by exiting.
struct run_result {
    int status;
    std::string out, err;
};

// Binary mode keeps the output exact. A file that does not exist reads as "", which is what a case
// stopped in its setup gives, because out.txt and err.txt are made only when the command starts.
std::string read_text(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Runs one case from nothing: clears the folders, writes src.txt and a bash script, runs the
// script and reads back its two output files. The case works in `folder`, while the script and the
// outputs lie in its parent, so a case that ends in "ls" prints its own files and none of the
// test's.
run_result run_case(const fs::path& folder, const tool_case& c) {
    // Removes the parent with everything in it, also the outputs of the case before. `folder` must
    // therefore lie in a folder that belongs to this test alone, never directly in the temporary
    // folder.
    fs::remove_all(folder.parent_path());
    fs::create_directories(folder);
    // Every case finds the same source here. The temporary stream closes at once, so the file is
    // complete before bash starts.
    std::ofstream(folder / "src.txt") << source_text;
    // LC_ALL=C makes ls sort in byte order, with MENU.SCN before src.txt, and keeps system
    // messages in English. The ":" is there because bash allows no empty group, and some cases
    // have no setup. Both groups are braces and not parentheses, so they run in this shell: the
    // setup's variables last, and an "exit" in the command ends the whole script with that status.
    std::ofstream(folder.parent_path() / "case.sh")
        << "set -o pipefail\nexport LC_ALL=C\nQ=" << QXDTOOL_PATH << "\ncd " << folder.string() << "\n{\n:\n"
        << c.setup << "\n} >/dev/null 2>&1 || exit 99\n"
        << "{\n"
        << c.command << "\n} >../out.txt 2>../err.txt\n";
    // Names bash because std::system uses sh, while the cases need pipefail and <(...). The call
    // returns when the script has ended, so both output files are complete when they are read.
    int status = std::system(("bash " + (folder.parent_path() / "case.sh").string()).c_str());
    // Takes the exit status out of the wait status that std::system returns. The -1 for any other
    // end matches no case.
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, read_text(folder.parent_path() / "out.txt"),
            read_text(folder.parent_path() / "err.txt")};
}

// Many setups leave a decoy that makes a wrong choice fail. In "exact name preferred over a case
// variant" MENU.SCN is cut to 100 bytes, so the check can say ok only if it took MENU.scn. In the
// case after it menu.scn is the cut one, and MENU.SCN must win because 'M' comes before 'm' in
// byte order. Commands shorten output with "sed -n 1p" where only the start matters; sed still
// reads to the end, so the tool is not stopped by a closed pipe.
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

    // Numbers are decimal, or hexadecimal after 0x; lines end in LF, CR LF or CR.
    {"a leading zero is no octal", R"(printf 'key a 010\nkey b 08\nkey c 0x10\nend\n' >k.txt)",
     "$Q build k.txt -o K.QXD && $Q dump K.QXD | grep -o 'delay [0-9]* ticks' | head -3", 0,
     "delay 10 ticks\ndelay 8 ticks\ndelay 16 ticks\n", ""},
    {"a sign is no number", R"(printf 'key a +5\nend\n' >s.txt)", "$Q build s.txt -o S.QXD", 2, "",
     "s.txt:1: offset 0: key delay must be 0 to 65535 ticks\n"},
    {"lines ended by a carriage return alone", R"(printf 'description CR only\rkey a 5\rend\r' >cr.txt)",
     "$Q build cr.txt -o CR.QXD && $Q dump CR.QXD | sed -n '1p;$p'", 0, "description \"CR only\"\n2 records\n", ""},
    {"a byte-order mark before the first line", R"(printf '\357\273\277description B\nend\n' >bom.txt)",
     "$Q build bom.txt -o B.QXD && $Q dump B.QXD | sed -n 1p", 0, "description \"B\"\n", ""},
    {"a long unknown command is quoted cut", "head -c 100000 /dev/zero | tr '\\0' x >long.txt",
     "$Q build long.txt -o L.QXD", 2, "",
     "long.txt:1: offset 0: unknown command 'xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx...'\n"},

    // build replaces both files or neither, each with its mode; b.txt shows "Ho".
    {"build keeps the modes of the files it replaces",
     "$Q build src.txt -o S.QXD && chmod 640 S.QXD && chmod 600 S.scn && sed 's/|Hi/|Ho/' src.txt >b.txt",
     "$Q build b.txt -o S.QXD && stat -c '%a %n' S.QXD S.scn && $Q screens S.QXD | grep -c Ho", 0,
     "640 S.QXD\n600 S.scn\n1\n", ""},
    {"build refuses a read-only script and writes neither file",
     "$Q build src.txt -o S.QXD && chmod 444 S.QXD && cp S.QXD old.QXD && cp S.scn old.scn && "
     "sed 's/|Hi/|Ho/' src.txt >b.txt",
     "$Q build b.txt -o S.QXD; s=$?; cmp S.QXD old.QXD && cmp S.scn old.scn && ls; exit $s", 2,
     "S.QXD\nS.scn\nb.txt\nold.QXD\nold.scn\nsrc.txt\n", "S.QXD: is read-only; nothing written\n"},
    {"build over a folder as screen file leaves the script as it was",
     "$Q build src.txt -o S.QXD && cp S.QXD old.QXD && rm S.scn && mkdir S.scn && sed 's/|Hi/|Ho/' src.txt >b.txt",
     "$Q build b.txt -o S.QXD; s=$?; cmp S.QXD old.QXD && ls; exit $s", 2, "S.QXD\nS.scn\nb.txt\nold.QXD\nsrc.txt\n",
     "S.scn: cannot write: Is a directory\n"},
    {"build follows a linked screen file and keeps the link",
     "mkdir kept && $Q build src.txt -o S.QXD && mv S.scn kept/S.scn && ln -s kept/S.scn S.scn && "
     "sed 's/|Hi/|Ho/' src.txt >b.txt",
     "$Q build b.txt -o S.QXD && readlink S.scn && $Q screens S.QXD | grep -c Ho && ls kept", 0,
     "kept/S.scn\n1\nS.scn\n", ""},
    {"build writes over a NAME.new an interrupted run left", "$Q build src.txt -o S.QXD && echo junk >S.scn.new",
     "$Q build src.txt -o S.QXD && ls && $Q check S.QXD", 0, "S.QXD\nS.scn\nsrc.txt\nS.QXD: ok\n", ""},

    // Companion names.
    {"output without an extension", "", "$Q build src.txt -o MENU && ls && $Q check MENU", 0,
     "MENU\nMENU.scn\nsrc.txt\nMENU: ok\n", ""},
    {"output with a dot only in its folder", "mkdir v1.0", "$Q build src.txt -o v1.0/MENU && ls v1.0", 0,
     "MENU\nMENU.scn\n", ""},
    {"output with a short extension", "", "$Q build src.txt -o T.QX && ls", 0, "T.QX\nT.scn\nsrc.txt\n", ""},
    {"output that is the source", "cp src.txt S.QXD", "$Q build S.QXD -o S.QXD; s=$?; cmp src.txt S.QXD && exit $s", 2,
     "", "S.QXD: is the source S.QXD itself; nothing written\n"},
    {"screen file that is the source", "cp src.txt S.scn",
     "$Q build S.scn -o S.QXD; s=$?; cmp src.txt S.scn && exit $s", 2, "",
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
    {"named keys",
     "printf '%s\\n' 'key Alt+F4' 'key Alt+1' 'key Ctrl+Left' 'key Shift+F10' 'key 0x0082' 'key Pad5' >k.txt",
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
     R"(t.txt:1: offset 0: bad escape at column 8; use \\, \" or \xHH)"
     "\n"},
    {"typed text with a character outside code page 437", R"(echo 'type "a€"' >t.txt)", "$Q build t.txt -o T.QXD", 2,
     "",
     R"(t.txt:1: offset 0: not a code page 437 character in UTF-8 at column 8; write it as \xHH)"
     "\n"},

    // Text written back.
    {"text of a script with a screen and a palette", "$Q build src.txt -o S.QXD", "$Q text S.QXD", 0,
     "description Process test\nkey Enter 5\nscreen 0 columns=80 cursor=0,0 page=4096\n  text 0 |Hi\nendscreen\n"
     "palette 5 00 01 02 03 04 05 14 07 38 39 3A 3B 3C 3D 3E 3F 00\nend 0\n",
     ""},
    {"source is another name for text", "$Q build src.txt -o S.QXD",
     "$Q source S.QXD | cmp - <($Q text S.QXD) && echo same", 0, "same\n", ""},
    {"text builds back the same files", R"(cat >r.txt <<'END'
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
     "$Q build r.txt -o A.QXD && $Q text A.QXD >b.txt && $Q build b.txt -o B.QXD && cmp A.QXD B.QXD && "
     "cmp A.scn B.scn && sed -n '1,3p;/text 0/p' b.txt",
     0,
     "description Round trip \\x0D\ntype \"say \\\"hi\\\" \\\\ é½\" 3\nkey 0x0001 3\n  text 0 |Login: ║\\x07\\\\ "
     "\\\"q\\\"\n",
     ""},
    {"text keeps a mask byte past the last row",
     "$Q build src.txt -o S.QXD && printf '\\000' | dd of=S.scn bs=1 seek=1023 conv=notrunc",
     "$Q text S.QXD >t.txt && $Q build t.txt -o T.QXD && cmp S.scn T.scn && grep mask t.txt", 0,
     "  mask-bytes 1023 00\n", ""},
    {"text of a script cut inside its end record", "$Q build src.txt -o S.QXD && truncate -s -3 S.QXD",
     "$Q text S.QXD >t.txt && $Q build t.txt -o T.QXD && cmp S.QXD T.QXD && tail -2 t.txt", 0,
     "# The file ends inside this record.\nrecord 5A 00 00 00 00\n", ""},
    {"text without the screen file", "$Q build src.txt -o S.QXD && rm S.scn", "$Q text S.QXD", 0,
     "# Without the screen file: screen and palette records are written without their captures.\n"
     "description Process test\nkey Enter 5\nscreen 0 columns=80 cursor=0,0 page=4096 nocapture\npalette 5 nocapture\n"
     "end 0\n",
     ""},
    {"text --records and text of standard input leave the screen file out", "$Q build src.txt -o S.QXD",
     "$Q text --records S.QXD | cmp - <($Q text - <S.QXD) && $Q text --records S.QXD | grep capture", 0,
     "# Without the screen file: screen and palette records are written without their captures.\n"
     "screen 0 columns=80 cursor=0,0 page=4096 nocapture\npalette 5 nocapture\n",
     ""},
    {"text refuses cells not packed as the recorder packs them",
     "$Q build src.txt -o S.QXD && printf '\\001' | dd of=S.scn bs=1 seek=1535 conv=notrunc", "$Q text S.QXD", 1, "",
     "S.QXD: offset 264: capture 1: the cells are not packed as the recorder packs them, so no text builds these "
     "bytes; no text written\n"},
    {"text refuses a header cut short", "$Q build src.txt -o S.QXD && head -c 100 S.QXD >T.QXD", "$Q text T.QXD", 1, "",
     "T.QXD: offset 0: the file is shorter than its 256-byte header; no text written\n"},
    {"text refuses bytes after the last capture that are no capture", "$Q build src.txt -o S.QXD && printf abc >>S.scn",
     "$Q text S.QXD", 1, "",
     "S.scn: offset 2048: capture 3: the bytes after the last record's capture are no capture the recorder writes; no "
     "text written\n"},
    {"text as git's textconv shows a changed key",
     R"(git init -q . && printf '*.QXD diff=qxd\n*.scn binary\n' >.gitattributes
git config diff.qxd.textconv "$Q text --records"
$Q build src.txt -o S.QXD && git add . && git -c user.name=t -c user.email=t@t commit -qm one
sed 's/key Enter/key Esc 40/' src.txt >b.txt && $Q build b.txt -o S.QXD)",
     "git diff -- S.QXD | sed 1,4d", 0,
     "@@ -1,6 +1,6 @@\n # Without the screen file: screen and palette records are written without their captures.\n"
     " description Process test\n-key Enter 5\n+key Esc 40  # 2.20 s\n screen 0 columns=80 cursor=0,0 page=4096 "
     "nocapture\n palette 5 nocapture\n end 0\n",
     ""},
    {"text of a screen file alone as git's textconv shows the changed row",
     R"(git init -q . && printf '*.QXD diff=qxd\n*.scn diff=qxdscreens\n' >.gitattributes
git config diff.qxd.textconv "$Q text --records" && git config diff.qxdscreens.textconv "$Q text"
$Q build src.txt -o S.QXD && git add . && git -c user.name=t -c user.email=t@t commit -qm one
sed 's/|Hi/|Ho/' src.txt >b.txt && $Q build b.txt -o S.QXD)",
     // Once as the working file, once with both sides the temporary copies git makes of stored files.
     "git diff -- S.scn | sed 1,4d && git add S.scn && git diff --cached -- S.scn | sed 1,4d", 0,
     "@@ -1,4 +1,4 @@\n # A screen file without its script: each capture's rows as a script's text writes them.\n"
     " screen #1: 80 columns\n-  text 0 |Hi\n+  text 0 |Ho\n palette #1: 00 01 02 03 04 05 14 07 38 39 3A 3B 3C 3D 3E "
     "3F"
     " 00\n"
     "@@ -1,4 +1,4 @@\n # A screen file without its script: each capture's rows as a script's text writes them.\n"
     " screen #1: 80 columns\n-  text 0 |Hi\n+  text 0 |Ho\n palette #1: 00 01 02 03 04 05 14 07 38 39 3A 3B 3C 3D 3E "
     "3F"
     " 00\n",
     ""},
    {"a comment after a record line", R"(printf '%s\n' 'key # 5 # the key' 'type "a" 7 # typed' 'end # done' >c.txt)",
     "$Q build c.txt -o C.QXD && $Q text C.QXD", 0, "type \"#\" 5\ntype \"a\" 7\nend 0\n", ""},

    // Two scripts compared.
    {"diff of equal scripts", "$Q build src.txt -o A.QXD && $Q build src.txt -o B.QXD", "$Q diff A.QXD B.QXD", 0, "",
     ""},
    {"diff of scripts with a changed key and screen",
     "$Q build src.txt -o A.QXD && sed 's/key Enter/key Esc 40/; s/|Hi/|Ho/' src.txt >b.txt && $Q build b.txt -o B.QXD",
     "$Q diff A.QXD B.QXD", 1,
     "--- A.QXD\n+++ B.QXD\n@@ -1,7 +1,7 @@\n description Process test\n-key Enter 5\n+key Esc 40  # 2.20 s\n"
     " screen 0 columns=80 cursor=0,0 page=4096\n-  text 0 |Hi\n+  text 0 |Ho\n endscreen\n palette 5 00 01 02 03 04 "
     "05 "
     "14 07 38 39 3A 3B 3C 3D 3E 3F 00\n end 0\n",
     ""},
    {"diff with a missing script", "$Q build src.txt -o A.QXD", "$Q diff A.QXD missing.QXD", 2, "",
     "missing.QXD: cannot read: No such file or directory\n"},
    {"diff with a script no text builds", "$Q build src.txt -o A.QXD && head -c 100 A.QXD >T.QXD",
     "$Q diff A.QXD T.QXD", 2, "", "T.QXD: offset 0: the file is shorter than its 256-byte header; cannot compare\n"},
    {"diff of three missing scripts", "", "$Q diff a.QXD b.QXD c.QXD", 1,
     "A.QXD: cannot open: no such file\nB.QXD: cannot open: no such file\nC.QXD: cannot open: no such file\n", ""},

    // Actual screens kept by playback.
    // No actual screens are a pass only when the last run here passed the script.
    {"diff without actual screens of a script never played", "$Q build src.txt -o S.QXD", "$Q diff S.QXD", 1,
     "S.QXD: no actual screens, and the last run here (.qxdtool-last-run.json) did not play it\n", ""},
    {"diff without actual screens of a script that passed",
     "$Q build src.txt -o S.QXD && printf '{\"version\":1,\"scripts\":[{\"target\":\"%s/S.QXD\",\"list\":false,"
     "\"index\":0,\"name\":\"S.QXD\",\"script\":\"%s/S.QXD\",\"verdict\":\"passed\"}]}' \"$PWD\" \"$PWD\" "
     ">.qxdtool-last-run.json",
     "$Q diff S.QXD", 0, "S.QXD: passed in the last run; nothing to review\n", ""},
    {"diff without actual screens of a script that timed out",
     "$Q build src.txt -o S.QXD && printf '{\"version\":1,\"scripts\":[{\"target\":\"%s/S.QXD\",\"list\":false,"
     "\"index\":0,\"name\":\"S.QXD\",\"script\":\"%s/S.QXD\",\"verdict\":\"timed out\"}]}' \"$PWD\" \"$PWD\" "
     ">.qxdtool-last-run.json",
     "$Q diff S.QXD", 1, "S.QXD: no actual screens, and it did not pass in the last run (timed out): see its log\n",
     ""},
    {"diff of a faulty actual-screens file", "$Q build src.txt -o S.QXD && printf x >S.ACT", "$Q diff S.QXD", 2, "",
     "S.ACT: offset 0: the capture is cut short\n"},
    // An endless file is refused, not read until memory runs out.
    {"diff with an endless actual-screens file", "$Q build src.txt -o S.QXD && ln -s /dev/zero S.ACT", "$Q diff S.QXD",
     2, "", "S.ACT: cannot read: File too large\n"},
    {"accept with an endless actual-screens file", "$Q build src.txt -o S.QXD && ln -s /dev/zero S.ACT",
     "$Q accept S.QXD; s=$?; $Q check S.QXD; exit $s", 2, "S.QXD: ok\n", "S.ACT: cannot read: File too large\n"},
    {"check of an endless script", "ln -s /dev/zero Z.QXD", "$Q check Z.QXD", 2, "",
     "Z.QXD: cannot read: File too large\n"},
    {"accept without actual screens", "$Q build src.txt -o S.QXD", "$Q accept S.QXD", 2, "",
     "S.act: cannot read: No such file or directory; nothing to accept\n"},
    {"accept with a bad screen number", "", "$Q accept S.QXD --screen 0 2>&1 | sed -n 1p", 2,
     "qxdtool: --screen needs a number from 1 to 65535\n", ""},
    {"accept of two scripts without actual screens", "$Q build src.txt -o A.QXD && $Q build src.txt -o B.QXD",
     "$Q accept A.QXD B.QXD", 2, "", "qxdtool: accept: the scripts have no actual screens; nothing to accept\n"},
    {"accept of numbered screens of two scripts", "$Q build src.txt -o A.QXD && $Q build src.txt -o B.QXD",
     "$Q accept A.QXD B.QXD --screen 1", 2, "",
     "qxdtool: accept: --screen and --palette name the captures of one script\n"},
    {"accept of the last run with no run made", "", "$Q accept --failed", 2, "",
     "qxdtool: accept: .qxdtool-last-run.json: cannot read: No such file or directory (no run was made in this "
     "folder)\n"},
    {"accept of targets and the last run at once", "", "$Q accept --failed S.QXD 2>&1 | sed -n 1p", 2,
     "qxdtool: accept needs scripts, lists or folders, or --failed (not both)\n", ""},

    // run's option checks, before any DOSBox starts (/bin/true stands for it).
    {"run with a negative shard count", "$Q build src.txt -o S.QXD",
     "$Q run S.QXD --shard 1/-1 --dosbox /bin/true --vellimar S.QXD", 2, "",
     "qxdtool: run: --shard needs I/N with 1 <= I <= N, not '1/-1'\n"},
    {"run with a timeout that is no number", "$Q build src.txt -o S.QXD",
     "$Q run S.QXD --timeout nan --dosbox /bin/true --vellimar S.QXD", 2, "",
     "qxdtool: run: --timeout needs seconds above 0 and up to 86400, not nan\n"},
    {"run with a timeout beyond a day", "$Q build src.txt -o S.QXD",
     "$Q run S.QXD --timeout 1e10 --dosbox /bin/true --vellimar S.QXD", 2, "",
     "qxdtool: run: --timeout needs seconds above 0 and up to 86400, not 1e+10\n"},
    {"run with no job at once", "$Q build src.txt -o S.QXD",
     "$Q run S.QXD -j 0 --dosbox /bin/true --vellimar S.QXD 2>&1 | sed -n 1p", 2,
     "qxdtool: run: --jobs: Value 0 not in range 1 to 256\n", ""},
    {"run with thousands of DOSBoxes at once", "$Q build src.txt -o S.QXD",
     "$Q run S.QXD -j 10000 --dosbox /bin/true --vellimar S.QXD 2>&1 | sed -n 1p", 2,
     "qxdtool: run: --jobs: Value 10000 not in range 1 to 256\n", ""},
    {"run's JSON pointed at the list", "$Q build src.txt -o S.QXD && printf 'S.QXD\\r\\n' >L.QXB && cp L.QXB old",
     "$Q run L.QXB --json L.QXB --dosbox /bin/true --vellimar S.QXD; s=$?; cmp L.QXB old && exit $s", 2, "",
     "qxdtool: run: L.QXB: is L.QXB, which the run reads; nothing played\n"},
    {"run's JUnit pointed at a script", "$Q build src.txt -o S.QXD && printf 'S.QXD\\r\\n' >L.QXB && cp S.QXD old",
     "$Q run L.QXB --junit S.QXD --dosbox /bin/true --vellimar S.QXD 2>&1 | sed 's|is /.*/S.QXD|is S.QXD|'; s=$?; "
     "cmp S.QXD old && exit $s",
     2, "qxdtool: run: S.QXD: is S.QXD, which the run reads; nothing played\n", ""},
    {"run in place in a folder of a 600-character path",
     "d=$(printf 'd%.0s' $(seq 200)) && mkdir -p $d/$d/$d && $Q build src.txt -o $d/$d/$d/S.QXD",
     "d=$(printf 'd%.0s' $(seq 200)); $Q run $d/$d/$d/S.QXD --in-place --dosbox /bin/true --vellimar src.txt 2>&1 | "
     "sed 's|.*: DOSBox|DOSBox|'",
     2, "DOSBox cannot mount a folder whose path is longer than 255 bytes\n", ""},

    // Standard input.
    {"dump from standard input", "$Q build src.txt -o S.QXD", "$Q dump - <S.QXD | sed -n 1,3p", 0,
     "description \"Process test\"\nrevision 1\n   256  K key Enter (0x1C0D), shift 00/00 none, delay 5 ticks (0.27 "
     "s)\n",
     ""},
    {"build from standard input", "", "$Q build - -o S.QXD <src.txt && $Q check S.QXD", 0, "S.QXD: ok\n", ""},
    {"source error from standard input", "", "echo 'key Nokey' | $Q build - -o S.QXD", 2, "",
     "-:1: offset 0: unknown key 'Nokey'\n"},
    {"check refuses standard input", "", "$Q check - 2>&1 | sed -n 1p", 2,
     "qxdtool: check needs the script's file name, to find its screen file beside it\n", ""},
    {"build refuses standard output", "", "$Q build src.txt -o - 2>&1 | sed -n 1p", 2,
     "qxdtool: build writes a script and its screen file; -o needs a file name\n", ""},
};

// The checks are EXPECTs, so one run lists every case that fails. Cases do not depend on each
// other, since each starts in a folder made anew.
TEST(Process, CommandLinesGiveTheirStatusAndExactOutput) {
    // The process number keeps two test programs running at once from clearing each other's
    // folders.
    fs::path base = fs::temp_directory_path() / ("qxdtool_process_" + std::to_string(::getpid()));
    for (const auto& c : cases) {
        // run_case clears the parent of the folder it is given. The extra level "case" makes that
        // parent `base` and not the shared temporary folder.
        run_result r = run_case(base / "case", c);
        // Shows both streams with a wrong status, because the tool's own message mostly tells why.
        // Status 99 here means that the setup failed and the command never ran.
        EXPECT_EQ(c.status, r.status) << c.name << "\nstdout:\n" << r.out << "stderr:\n" << r.err;
        EXPECT_EQ(c.out, r.out) << c.name;
        EXPECT_EQ(c.err, r.err) << c.name;
    }
    // Needed for the last case only; the files of the others went when the next case began.
    fs::remove_all(base);
}

// On a full disk build writes neither file: the old script and screen file
// stay byte for byte, also when the script's new copy fitted and the screen
// file's did not, and no NAME.new is left.
TEST(Process, BuildOnAFullDiskKeepsTheOldScriptAndScreenFile) {
    // Only the mount point: once the small disk is mounted over it, all files below this path live
    // on that disk.
    const fs::path disk = fs::temp_directory_path() / ("qxdtool_full_" + std::to_string(::getpid()));
    fs::create_directories(disk);
    // A tmpfs of 64 KB runs out of space for real after a few small files, without filling a disk
    // of the machine. Mounting needs root, so elsewhere the test is skipped and not failed.
    if (::mount("tmpfs", disk.c_str(), "tmpfs", 0, "size=64k") != 0) {
        // Nothing was mounted, so this is still the empty folder made above.
        fs::remove(disk);
        GTEST_SKIP() << "cannot mount a small tmpfs here (needs root): " << std::strerror(errno);
    }
    std::ofstream(disk / "src.txt") << source_text;
    // Many screens make a screen file of several blocks; the script stays within one.
    std::string big = "description Bigger\n";
    // Each screen's capture has 1024 bytes of mask and tail before its cells, so twelve need more
    // than 12 KB, or at least four blocks of 4096. The script gains only a short record for each
    // screen.
    for (int i = 0; i < 12; ++i)
        big += "screen\n  text " + std::to_string(i) + " |screen " + std::to_string(i) + "\nendscreen\n";
    // Both sources must be on the disk before it is filled, as there would be no room for them
    // later.
    std::ofstream(disk / "big.txt") << big << "end\n";
    const std::string q = std::string(QXDTOOL_PATH) + " build ";
    // Makes the pair of files that must survive. If this build fails there is nothing to compare
    // with, so the test stops here.
    ASSERT_EQ(0, std::system((q + (disk / "src.txt").string() + " -o " + (disk / "S.QXD").string()).c_str()));
    // Kept in memory, since a copy on the disk would take up space that the test counts block by
    // block.
    const std::string old_script = read_text(disk / "S.QXD"), old_screens = read_text(disk / "S.scn");
    // Filled to the last block, then one block given back: room for the script's copy only.
    std::ofstream(disk / "SPARE") << "x";
    {
        // The inner scope closes the file before the next step, so nothing more is written to it
        // after the spare block is given back.
        std::ofstream filler(disk / "FILLER", std::ios::binary);
        const std::string block(4096, 'x');
        // Flushes after each block, so that a full disk shows at the block that no longer fits and
        // not some blocks later out of the stream's buffer. The loop ends when a write or a flush
        // fails.
        while (filler.write(block.data(), long(block.size())) && filler.flush()) {}
    }
    // SPARE had one byte but held a whole block. With it gone exactly one block is free: enough
    // for the new copy of the script, too little for that of the screen file.
    fs::remove(disk / "SPARE");
    // Standard error goes to a file beside the mount point and not below it, because the full disk
    // might have no room for the message.
    const int status = std::system(
        (q + (disk / "big.txt").string() + " -o " + (disk / "S.QXD").string() + " 2>" + (disk.string() + ".err"))
            .c_str());
    EXPECT_EQ(2, WIFEXITED(status) ? WEXITSTATUS(status) : -1);
    // The message names S.scn and not S.QXD. This shows that the script's copy did fit and that
    // the build failed at the second file, the case in which an old script could end up beside a
    // new one.
    EXPECT_EQ((disk / "S.scn").string() + ": cannot write: No space left on device; nothing written\n",
              read_text(disk.string() + ".err"));
    // The script's new copy was already written, so this holds only if the build puts neither file
    // in place until both copies are complete.
    EXPECT_EQ(old_script, read_text(disk / "S.QXD"));
    EXPECT_EQ(old_screens, read_text(disk / "S.scn"));
    // The extension of "S.scn.new" is ".new", so this finds a left-over copy of either file. It
    // has to run before the disk is unmounted.
    for (const auto& entry : fs::directory_iterator(disk)) EXPECT_NE(entry.path().extension(), ".new") << entry.path();
    ::umount(disk.c_str());
    // Unmounting drops the files with the tmpfs and uncovers the empty folder, so a plain remove
    // is enough.
    fs::remove(disk);
    // Lies outside the mounted disk, so it did not go with it.
    fs::remove(disk.string() + ".err");
}

}  // namespace
