// The run's JUnit, JSON and HTML over a script that failed and two that did not
// play: each failed comparison with diff's rows, each refusal with its reason,
// and files that stay valid whatever bytes the names and logs hold.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <nlohmann/json.hpp>
#include <pugixml.hpp>
#include <sstream>

#include "tests/unit/qxdtool/actual_screens_fixture.h"
#include "tools/qxdtool/commands.h"
#include "tools/qxdtool/report/report.h"
#include "tools/qxdtool/run/result_files.h"
#include "tools/qxdtool/run/script_log.h"

namespace qxdtool {
namespace {

// Binary mode keeps each byte as it was written, so the line ends and the bytes of the names reach
// the checks unchanged.
std::string read_text(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Every byte from 80h to FFh and a control code, as a name from a list may hold them.
std::string dos_bytes() {
    std::string bytes = "\x01";
    // The counter is an int because an eight bit one would wrap from FFh to 0 and the loop would
    // not end.
    for (int b = 0x80; b <= 0xFF; ++b) bytes += char(b);
    return bytes;
}

// The same as Unicode, as the code page's own table gives them.
const std::string dos_bytes_as_unicode =
    "☺ÇüéâäàåçêëèïîìÄÅÉæÆôöòûùÿÖÜ¢£¥₧ƒáíóúñÑªº¿⌐¬½¼¡«»░▒▓│┤╡╢╖╕╣║╗╝╜╛┐└┴┬├─┼╞╟╚╔╩╦╠═╬╧╨╤╥╙╘╒╓╫╪┘┌█▄▌▐▀αßΓπΣσµτΦΘΩδ∞φε∩≡"
    "±≥≤⌠⌡÷≈°∙·√ⁿ²■\u00a0";

// diff's text for each capture, split at the headings ("screen #2").
std::map<std::string, std::string> diff_sections(const testing::suite& s) {
    // The fixture's captures differ from the script's, so diff has to report a failed check; any
    // other code means there is no text to split.
    std::ostringstream out, err;
    EXPECT_EQ(run_diff_actual(s.script_path.string(), false, out, err), exit_check_failed) << err.str();
    std::map<std::string, std::string> sections;
    std::string name;
    std::istringstream lines(out.str());
    for (std::string line; std::getline(lines, line);) {
        // The heading line is both the key and the first line of its section, so a section reads
        // just as diff printed it.
        if (line.starts_with("screen #") || line.starts_with("palette #"))
            name = line;
        else if (line.find(" differ") != std::string::npos && line[0] != ' ')
            continue;
        sections[name] += line + "\n";
    }
    return sections;
}

// Three results that reach the writers with their reasons in different places: one that failed in
// its comparisons, one with the reason in its log only, and one with a note and no log. Names and
// log carry the odd bytes, so each writer has to convert them.
struct run_fixture {
    testing::suite files{"results"};
    run::suite plan;
    std::vector<run::script_result> results;
    std::string odd_name = "ODD" + dos_bytes() + ".QXD";

    run_fixture() {
        files.write_actual(files.every_actual());
        plan.is_list = true;
        plan.word = "SUITE" + dos_bytes() + ".QXB";
        run::script_result failed;
        failed.plan.name = odd_name;
        failed.plan.host = files.script_path;
        failed.verdict = "failed";
        // Screen 3 is logged as passed with a wrong cursor under it, which must still count as a
        // failure. The line about opening a file is an error outside any comparison.
        failed.log = failed.section =
            "\r\nStarting playback of " + odd_name +
            ".\r\n\tComparison of screen #1 - Failed\r\n\tComparison of screen #2 - Failed\r\n"
            "\tComparison of screen #3 - Passed\r\n\t\tCursor location incorrect\r\n"
            "\tComparison of screen #4 - Passed\r\n\tComparison of palette #1 - Failed\r\n"
            "Error opening C:\\X.scn\r\n" +
            dos_bytes() + "\r\n";
        // The outcome is read from the section, so it can be filled in only after the text is set.
        failed.outcome = run::read_script_log(failed.section);
        run::script_result incompatible;
        incompatible.plan.name = "OLD.QXD";
        incompatible.verdict = "incompatible";
        incompatible.log = "File OLD.QXD is not compatible with this revision\r\n";
        run::script_result silent;
        silent.plan.name = "LOOPS.QXD";
        silent.verdict = "timed out";
        silent.note = "the log was not complete after 6 s";
        results = {failed, incompatible, silent};
    }
};

// Reads the file back in two ways: xmllint checks it against the schema, and pugixml gives the
// values to compare. XML 1.0 cannot hold the control code 01h even when escaped, so it has to come
// out as the code page's picture character.
TEST(ResultFiles, JunitNamesEachFailedComparisonWithDiffsRowsAndIsValidWhateverTheBytes) {
    run_fixture f;
    const auto junit = f.files.dir / "junit.xml";
    std::string error;
    ASSERT_TRUE(run::write_junit(junit.string(), {f.plan}, f.results, error)) << error;
    // The paths stand in single quotes for the shell, and the error output is joined to the normal
    // one so that the test's log shows it.
    const std::string validate = "xmllint --noout --schema '" JUNIT_SCHEMA "' '" + junit.string() + "' 2>&1";
    ASSERT_EQ(std::system(validate.c_str()), 0) << validate << "\n" << read_text(junit);

    pugi::xml_document document;
    ASSERT_TRUE(document.load_file(junit.c_str()));
    const auto suite = document.child("testsuites").child("testsuite");
    EXPECT_EQ(std::string(suite.attribute("name").value()), "SUITE" + dos_bytes_as_unicode + ".QXB");
    const auto cases = suite.children("testcase");
    // The cases are walked in the order of f.results: failed, incompatible, timed out.
    auto test = cases.begin();
    EXPECT_EQ(std::string(test->attribute("name").value()), "ODD" + dos_bytes_as_unicode + ".QXD");
    const auto rows = diff_sections(f.files);
    // The expected text is the comparison's own log lines followed by diff's section for it. The
    // playback error has no capture behind it and so has no rows.
    const struct {
        const char* message;
        const char* type;
        std::string text;
    } failures[] = {
        {"screen #1 failed", "comparison", "\tComparison of screen #1 - Failed\n" + rows.at("screen #1")},
        {"screen #2 failed", "comparison", "\tComparison of screen #2 - Failed\n" + rows.at("screen #2")},
        {"screen #3 cursor location incorrect", "comparison",
         "\tComparison of screen #3 - Passed\n\t\tCursor location incorrect\n" + rows.at("screen #3")},
        {"palette #1 failed", "comparison", "\tComparison of palette #1 - Failed\n" + rows.at("palette #1")},
        {"Error opening C:\\X.scn", "playback", "Error opening C:\\X.scn"},
    };
    auto failure = test->children("failure").begin();
    for (const auto& expected : failures) {
        // Checked before the iterator is used, so a missing failure ends the test with its name
        // instead of reading past the last one.
        ASSERT_NE(failure, test->children("failure").end()) << expected.message;
        EXPECT_EQ(std::string(failure->attribute("message").value()), expected.message);
        EXPECT_EQ(std::string(failure->attribute("type").value()), expected.type);
        EXPECT_EQ(std::string(failure->text().get()), expected.text) << expected.message;
        ++failure;
    }
    // No element may be left over, which also shows that screen 4, a passed one, got none.
    EXPECT_EQ(failure, test->children("failure").end());
    EXPECT_NE(std::string(test->child("system-out").text().get()).find(dos_bytes_as_unicode), std::string::npos);

    ++test;
    // A script that did not play is an error and not a failure. The message is the verdict and
    // then the reason, taken from the log here and from the note for the next script.
    EXPECT_EQ(std::string(test->child("error").attribute("message").value()),
              "incompatible: File OLD.QXD is not compatible with this revision");
    ++test;
    EXPECT_EQ(std::string(test->child("error").attribute("message").value()),
              "timed out: the log was not complete after 6 s");
}

TEST(ResultFiles, JsonAndReportSayWhyAScriptDidNotPlayAndShowTheRows) {
    run_fixture f;
    std::string error;
    const auto json_path = f.files.dir / "run.json";
    ASSERT_TRUE(run::write_json(json_path.string(), {f.plan}, f.results, error)) << error;
    const auto data = nlohmann::json::parse(read_text(json_path));
    const auto rows = diff_sections(f.files);
    EXPECT_EQ(data["scripts"][0]["comparisons"][0]["difference"], rows.at("screen #1"));
    // The key has to be there with a null value: data is const, and looking up an absent key in a
    // const object is not allowed by the library.
    EXPECT_EQ(data["scripts"][0]["comparisons"][3]["difference"], nullptr);  // screen #4 passed
    EXPECT_EQ(data["scripts"][0]["note"], "");
    // This result was given no note, so its reason is drawn from the log. The failed script above
    // has a log too, but its note stays empty.
    EXPECT_EQ(data["scripts"][1]["note"], "File OLD.QXD is not compatible with this revision");
    EXPECT_EQ(data["scripts"][2]["note"], "the log was not complete after 6 s");

    std::vector<report::script_run> runs;
    // The values are listed in the order of script_run's fields: name, path, log, verdict, note.
    for (const auto& r : f.results) runs.push_back({r.plan.name, r.plan.host, r.log, r.verdict, r.note});
    const auto dir = f.files.dir / "report";
    ASSERT_TRUE(report::write_report(dir, runs, error)) << error;
    const std::string page = read_text(dir / "index.html");
    // The timed out script has an empty log, which must give a sentence in its place and not an
    // empty box.
    EXPECT_EQ(page.find("<pre></pre>"), std::string::npos);
    for (const std::string& part : {
             std::string("<p class=\"error\">File OLD.QXD is not compatible with this revision</p>"),
             std::string("<p class=\"error\">the log was not complete after 6 s</p>\n<p>It left no log.</p>"),
             std::string("<pre class=\"rows\">  row 3\n    expected |<span class=\"expected\">defghijklmnopqrstuvwxyz"),
             "ODD" + dos_bytes_as_unicode + ".QXD",
         })
        EXPECT_NE(page.find(part), std::string::npos) << part;
}

}  // namespace
}  // namespace qxdtool
