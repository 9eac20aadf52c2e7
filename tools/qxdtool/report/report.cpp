// The report page, with the pictures written beside it.
#include "tools/qxdtool/report/report.h"

#include <cctype>
#include <cstdio>
#include <regex>
#include <sstream>

#include "tools/qxdtool/host/cp437.h"
#include "tools/qxdtool/host/host_files.h"
#include "tools/qxdtool/report/comparisons.h"
#include "tools/qxdtool/report/row_diff.h"
#include "tools/qxdtool/report/screen_image.h"

namespace qxdtool::report {

namespace {

// Builds one HTML page from the results of a run and writes it, with its PNG pictures, into one
// folder. write_report creates the folder, clears out the earlier report, loads the font and hands
// both to page_writer, whose section methods append to one shared stream. Pictures are written
// while their sections are built, and index.html comes last, from the finished stream. A missing
// font or a failed picture does not stop the page, but the result is then false and the error says
// why.
const char page_head[] = R"(<!DOCTYPE html>
<html lang="en">
<head>
<meta charset="utf-8">
<meta name="generator" content="qxdtool">
<title>Playback report</title>
<style>
body { font-family: sans-serif; margin: 1em 2em; }
pre { background: #f2f2f2; padding: 0.5em; overflow-x: auto; }
.passed { color: #070; } .failed, .error { color: #b00; }
.comparison { display: flex; flex-wrap: wrap; align-items: flex-start; gap: 1em; }
figure { margin: 0 0 1em 0; }
img { image-rendering: pixelated; border: 1px solid #888; }
.flip-frame { display: grid; cursor: pointer; }
.flip-frame img { grid-area: 1 / 1; }
.flip .actual-side, .flip.showing-actual .expected-side { visibility: hidden; }
.flip.showing-actual .actual-side { visibility: visible; }
pre.rows .expected { color: #b00; } pre.rows .actual { color: #070; }
td, th { padding: 0 0.6em; text-align: left; }
</style>
<script>
// Shows the other side of a flip view in the same place, so that what moved stands out.
function flip(figure) {
  const actual = figure.classList.toggle('showing-actual');
  figure.querySelector('.side').textContent = actual ? 'actual' : 'expected';
}
</script>
</head>
<body>
<h1>Playback report</h1>
<p>Each screen that differed is shown in one place that flips between the expected and the actual screen (click it,
or its button), beside the difference and the rows that differ, as <code>qxdtool diff</code> prints them. In the
pictures blocked-out cells are hatched in grey and the cursor is underlined. The difference is the actual screen with
the cells that are as expected dimmed; a red frame marks other text (or a cell the expected screen does not have),
yellow another attribute, cyan a blocked-out cell that differs, magenta the cursor's expected and actual places.
Attribute bit 7 is drawn as blink in its visible phase. An orange frame on the expected screen marks a cell
that changed from run to run.</p>
)";

// Works byte by byte, which is sound for UTF-8 because no byte of a multi-byte character equals
// one of these four ASCII characters. The quote is replaced as well, so the result also fits
// inside a double-quoted attribute.
std::string html_escaped(const std::string& utf8) {
    std::string out;
    for (char c : utf8) {
        if (c == '<')
            out += "&lt;";
        else if (c == '>')
            out += "&gt;";
        else if (c == '&')
            out += "&amp;";
        else if (c == '"')
            out += "&quot;";
        else
            out += c;
    }
    return out;
}

// Names and messages may hold DOS bytes, which would leave the page no UTF-8.
std::string escaped(const std::string& raw) { return html_escaped(host_or_dos_text_to_utf8(raw)); }

// The rows as diff prints them, each side in its colour.
std::string rows_as_html(const capture_text& text) {
    std::string html = "<pre class=\"rows\">";
    for (const auto& line : text.body) {
        for (const auto& piece : line) {
            // Escaped before the span goes around it; escaping the finished line would turn the
            // tags into visible text.
            const std::string part = html_escaped(piece.text);
            if (piece.kind == tone::expected)
                html += "<span class=\"expected\">" + part + "</span>";
            else if (piece.kind == tone::actual)
                html += "<span class=\"actual\">" + part + "</span>";
            else
                html += part;
        }
        html += "\n";
    }
    return html + "</pre>\n";
}

// The files a report writes, so that a report written again into the same
// folder takes away what the earlier one left and nothing else.
const std::regex report_file_name(
    R"(index\.html|[0-9]+-[A-Za-z0-9_-]*-screen-[0-9]+-(expected|actual|difference)\.png)");

bool remove_earlier_report(const std::filesystem::path& dir, std::string& error) {
    std::error_code failure;
    for (const auto& entry : std::filesystem::directory_iterator(dir, failure)) {
        // regex_match must cover the whole name, so "index.html" goes but "my-index.html" stays,
        // as do folders.
        if (!entry.is_regular_file() || !std::regex_match(entry.path().filename().string(), report_file_name)) continue;
        // Leaving the loop at once keeps the error code, which the next successful call would
        // clear.
        if (!std::filesystem::remove(entry.path(), failure)) break;
    }
    if (failure) error = dir.string() + ": cannot replace the earlier report: " + failure.message();
    return !failure;
}

// The log is code page 437 with CR LF line ends.
std::string log_as_html(const std::string& log) {
    std::string text;
    for (char c : log) {
        // The page needs only the line feed of each CR LF pair, and the carriage return would
        // otherwise be turned into its code page 437 picture.
        if (c == '\r') continue;
        // Line feed and tab also have pictures in code page 437, so they are passed through
        // unconverted to keep the layout inside the pre element.
        text += c == '\n' || c == '\t' ? std::string(1, c) : std::string(cp437_to_utf8(uint8_t(c)));
    }
    return escaped(text);
}

// Makes the stem that serves as picture file name, section id and link target. Everything but
// letters, digits, '-' and '_' becomes '_', so 3 and "A B.QXD" give "3-A_B". The index keeps two
// scripts apart whose names come out the same.
std::string file_stem(size_t index, const std::string& name) {
    std::string stem = std::to_string(index) + "-";
    const std::string base = name.substr(0, name.rfind('.'));
    // A name such as ".QXD" has nothing before its dot, so the whole name is used and gives
    // "_QXD".
    for (char c : base.empty() ? name : base)
        stem += std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_' ? c : '_';
    return stem;
}

// Every verdict other than "passed" gets the failure colour, "timed out" and "cannot open"
// included.
std::string verdict_class(const std::string& verdict) { return verdict == "passed" ? "passed" : "failed"; }

// Gathers the page in `html` and the first picture failure in `error`. The font is only pointed
// to, so it must outlive the writer.
struct page_writer {
    std::filesystem::path dir;
    const console_font* font;  // null when it could not be read: no pictures
    std::ostringstream html;
    std::string error;

    // Writes the picture; false, with the first failure kept, when it cannot be written.
    bool picture(const std::string& file, const rgb_image& image) {
        std::string failure;
        if (write_png((dir / file).string(), image, failure)) return true;
        if (error.empty()) error = failure;
        return false;
    }

    // The size attributes come from the picture itself. `alt` and `extra` go in unescaped, so they
    // must be fixed markup, and `extra` has to begin with a space to stand apart from the
    // attribute before it.
    static std::string image_tag(const std::string& file, const rgb_image& image, const char* alt,
                                 const char* extra = "") {
        return "<img src=\"" + escaped(file) + "\" width=\"" + std::to_string(image.width) + "\" height=\"" +
               std::to_string(image.height) + "\" alt=\"" + alt + "\"" + extra + ">";
    }

    // Dereferences the font, so callers must have checked that there is one.
    rgb_image expected_image(const expected_capture& expected, const script::palette_capture& palette,
                             const script_run& run) {
        rgb_image image = draw_screen(expected.shown, palette, *font);
        // Screens without an entry in the map are left unframed; find is needed because the run is
        // const and operator[] would insert.
        if (auto unstable = run.unstable.find(expected.number); unstable != run.unstable.end())
            mark_unstable_cells(image, unstable->second, expected.shown.columns, *font);
        return image;
    }

    // A screen that passed in the last run but not in every one.
    void unstable_section(const std::string& stem, const expected_capture& expected, const script_run& run) {
        const std::string name = "screen-" + std::to_string(expected.number);
        // The script's stem is part of the id, so screen 1 of two scripts gets two different ids.
        html << "<h3 id=\"" << stem << "-" << name << "\">Screen #" << expected.number
             << "</h3>\n<p>passed in the last "
             << "run; its cells in orange changed from run to run</p>\n";
        // The heading and the sentence are useful without a picture, so they are written before
        // this test.
        if (!font) return;
        const std::string file = stem + "-" + name + "-expected.png";
        const rgb_image image =
            expected_image(expected, expected.palette_before ? expected.palette_before->palette : default_palette, run);
        picture(file, image);
        html << "<figure>" << image_tag(file, image, "expected") << "<figcaption>expected</figcaption></figure>\n";
    }

    void screen_section(const std::string& stem, const script_captures& captures, const expected_capture& expected,
                        const actual_capture& actual, const script_run& run) {
        // Computed once and used twice, for the counts in the text and for the difference picture,
        // so the two agree.
        const screen_difference d = compare_screens(expected.shown, actual.shown);
        const std::string name = "screen-" + std::to_string(expected.number);
        html << "<h3 id=\"" << stem << "-" << name << "\">Screen #" << expected.number << "</h3>\n<p>"
             << escaped(describe_size(expected.shown, actual.shown)) << "<br>\n"
             << escaped(describe_cursor(expected.shown, actual.shown)) << "<br>\ncells: " << d.text
             << " with other text, " << d.attribute << " with another attribute, " << d.blocked_out
             << " blocked out that differ</p>\n<div class=\"comparison\">\n";
        if (font) {
            const script::palette_capture& expected_palette =
                expected.palette_before ? expected.palette_before->palette : default_palette;
            // The actual screen is drawn with the palette captured for the same palette record.
            // Where there is no such capture, the expected palette stands in, and where no palette
            // came before the screen, both sides use the default one.
            const actual_capture* live_palette =
                expected.palette_before ? captures.actual_of(*expected.palette_before) : nullptr;
            const script::palette_capture& actual_palette = live_palette ? live_palette->palette : expected_palette;
            // Names and pictures run in parallel: 0 is expected, 1 actual, 2 the difference.
            const std::string files[] = {stem + "-" + name + "-expected.png", stem + "-" + name + "-actual.png",
                                         stem + "-" + name + "-difference.png"};
            const rgb_image images[] = {expected_image(expected, expected_palette, run),
                                        draw_screen(actual.shown, actual_palette, *font),
                                        draw_difference(expected.shown, actual.shown, d, actual_palette, *font)};
            // A failure does not end the loop, so the other pictures are still written; picture()
            // keeps the message for write_report.
            for (int i = 0; i < 3; ++i) picture(files[i], images[i]);
            // Both images share one grid cell, and the style sheet hides one of them. The page
            // opens without the showing-actual class, so the label has to start as "expected" to
            // match.
            html << "<figure class=\"flip\" onclick=\"flip(this)\">\n<div class=\"flip-frame\">"
                 << image_tag(files[0], images[0], "expected", " class=\"expected-side\"")
                 << image_tag(files[1], images[1], "actual", " class=\"actual-side\"")
                 << "</div>\n<figcaption><button type=\"button\">flip</button> showing <span class=\"side\">"
                 << "expected</span></figcaption>\n</figure>\n"
                 << "<figure>" << image_tag(files[2], images[2], "difference")
                 << "<figcaption>difference</figcaption></figure>\n";
        }
        // Written with or without a font, and it also closes the comparison div opened above, so
        // it must stay outside the condition.
        html << rows_as_html(describe_difference(actual)) << "</div>\n";
    }

    void palette_section(const expected_capture& expected, const actual_capture& actual) {
        html << "<h3>Palette #" << expected.number << "</h3>\n<table>\n<tr><th>register</th><th>expected</th>"
             << "<th>actual</th></tr>\n";
        for (const auto& change : compare_palettes(expected.palette, actual.palette)) {
            // The fixed markup takes 37 characters, so a ten-digit index and two eight-digit
            // values still fit with the terminating zero: 37 + 10 + 16 + 1 = 64.
            char row[96];
            std::snprintf(row, sizeof row, "<tr><td>%u</td><td>%02X</td><td>%02X</td></tr>\n", change.index,
                          change.expected, change.actual);
            html << row;
        }
        html << "</table>\n";
    }

    void script_section(size_t index, const script_run& run) {
        // The index must be the one the list at the top of the page used, or its link misses this
        // section.
        const std::string stem = file_stem(index, run.name);
        html << "<section id=\"" << stem << "\">\n<h2>" << escaped(run.name) << ": <span class=\""
             << verdict_class(run.verdict) << "\">" << escaped(run.verdict) << "</span></h2>\n";
        // A failed script counts as played only without a note; with one, the note is shown as the
        // reason.
        const bool played = run.verdict == "passed" || (run.verdict == "failed" && run.note.empty());
        if (!played) html << "<p class=\"error\">" << escaped(reason_not_played(run.note, run.log)) << "</p>\n";
        if (run.log.empty())
            html << "<p>It left no log.</p>\n";
        else
            html << "<pre>" << log_as_html(run.log) << "</pre>\n";
        // A script that could not be opened has no captures to load.
        if (run.verdict != "cannot open") {
            script_captures captures;
            std::string failure;
            // The reason goes into this section only; it leaves `error` alone, so it does not make
            // write_report return false.
            if (!load_script_captures(run.script.string(), captures, failure)) {
                html << "<p class=\"error\">" << escaped(failure) << "</p>\n";
            } else {
                // Each actual capture carries a pointer to the expected one it belongs to, which
                // the section methods dereference.
                for (const auto& actual : captures.actual) {
                    if (actual.kind == script::record_kind::screen)
                        screen_section(stem, captures, *actual.expected, actual, run);
                    else
                        palette_section(*actual.expected, actual);
                }
                // Adds the unstable screens that have no actual capture. Those with one were shown
                // by the loop above, with the same orange frames on their expected picture.
                for (const auto& expected : captures.expected)
                    if (expected.kind == script::record_kind::screen && run.unstable.count(expected.number) &&
                        !captures.actual_of(expected))
                        unstable_section(stem, expected, run);
            }
        }
        html << "</section>\n";
    }
};

}  // namespace

bool write_report(const std::filesystem::path& dir, const std::vector<script_run>& runs, std::string& error) {
    return write_report(dir, runs, default_console_font, error);
}

std::string reason_not_played(const std::string& note, const std::string& log) {
    if (!note.empty()) return note;
    // Trailing line ends are skipped first, so that the search finds the last line with content.
    // For "A\r\nFile B\r\n" `end` becomes 9, the line feed before it is at 2, and the line is
    // "File B".
    size_t end = log.size();
    while (end > 0 && (log[end - 1] == '\r' || log[end - 1] == '\n')) --end;
    // Covers a log of nothing but line ends as well, and keeps end - 1 below from wrapping around.
    if (end == 0) return "it left no log";
    const size_t newline = log.rfind('\n', end - 1);
    const size_t start = newline == std::string::npos ? 0 : newline + 1;
    const std::string line = log.substr(start, end - start);
    // Drops leading tabs. For a line of tabs only the search gives npos, which min turns into the
    // line's length, so the result is empty instead of an exception.
    return line.substr(std::min(line.find_first_not_of('\t'), line.size()));
}

bool write_report(const std::filesystem::path& dir, const std::vector<script_run>& runs, const std::string& font_path,
                  std::string& error) {
    std::error_code failure;
    std::filesystem::create_directories(dir, failure);
    // A folder that exists already is no error here.
    if (failure) {
        error = dir.string() + ": cannot create: " + failure.message();
        return false;
    }
    // Has to come before any picture is written, since the new files match the same name pattern.
    if (!remove_earlier_report(dir, error)) return false;
    console_font font;
    std::string font_error;
    // Failure is not fatal: the page is written without pictures and says so, and the message is
    // returned at the end.
    const bool have_font = load_console_font(font_path, font, font_error);
    page_writer page{dir, have_font ? &font : nullptr, {}, {}};
    page.html << page_head;
    size_t passed = 0;
    // The comparison counts as 1 or 0.
    for (const auto& run : runs) passed += run.verdict == "passed";
    page.html << "<p>" << runs.size() << (runs.size() == 1 ? " script: " : " scripts: ") << passed << " passed, "
              << runs.size() - passed << " did not pass</p>\n<ul>\n";
    // Numbers start at 1 here and in the loop that writes the sections; both must pass the same
    // number to file_stem.
    for (size_t i = 0; i < runs.size(); ++i)
        page.html << "<li><a href=\"#" << file_stem(i + 1, runs[i].name) << "\">" << escaped(runs[i].name)
                  << "</a>: <span class=\"" << verdict_class(runs[i].verdict) << "\">" << escaped(runs[i].verdict)
                  << "</span></li>\n";
    page.html << "</ul>\n";
    if (!have_font) page.html << "<p class=\"error\">No pictures: " << escaped(font_error) << "</p>\n";
    for (size_t i = 0; i < runs.size(); ++i) page.script_section(i + 1, runs[i]);
    page.html << "</body>\n</html>\n";
    const std::string text = page.html.str();
    const std::string index = (dir / "index.html").string();
    // An unwritten page outweighs a font or picture failure, so its error is the one returned.
    if (int failed = write_file(index, bytes(text.begin(), text.end())); failed != 0) {
        error = file_error(index, "write", failed);
        return false;
    }
    // Without a font no picture was attempted, so at most one of the two errors exists.
    if (!have_font)
        error = font_error;
    else if (!page.error.empty())
        error = page.error;
    return have_font && page.error.empty();
}

}  // namespace qxdtool::report
