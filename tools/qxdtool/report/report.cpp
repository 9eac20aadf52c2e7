// The report page, with the pictures written beside it.
#include "tools/qxdtool/report/report.h"

#include <cctype>
#include <cstdio>
#include <sstream>

#include "tools/qxdtool/cp437.h"
#include "tools/qxdtool/host_files.h"
#include "tools/qxdtool/report/comparisons.h"
#include "tools/qxdtool/report/screen_image.h"

namespace qxdtool::report {

namespace {

const char page_head[] = R"(<!DOCTYPE html>
<html lang="en">
<head>
<meta charset="utf-8">
<title>Playback report</title>
<style>
body { font-family: sans-serif; margin: 1em 2em; }
pre { background: #f2f2f2; padding: 0.5em; overflow-x: auto; }
.passed { color: #070; } .failed, .error { color: #b00; }
figure { display: inline-block; margin: 0 1em 1em 0; }
img { image-rendering: pixelated; border: 1px solid #888; }
td, th { padding: 0 0.6em; text-align: left; }
</style>
</head>
<body>
<h1>Playback report</h1>
<p>In the pictures blocked-out cells are hatched in grey and the cursor is underlined. The difference is the actual
screen with the cells that are as expected dimmed; a red frame marks other text (or a cell the expected screen does
not have), yellow another attribute, cyan a blocked-out cell that differs, magenta the cursor's expected and actual
places. Attribute bit 7 is drawn as blink in its visible phase. An orange frame on the expected screen marks a cell
that changed from run to run.</p>
)";

// Names and messages may hold DOS bytes, which would leave the page no UTF-8.
std::string escaped(const std::string& raw) {
    std::string out;
    for (char c : host_or_dos_text_to_utf8(raw)) {
        if (c == '<') out += "&lt;";
        else if (c == '>') out += "&gt;";
        else if (c == '&') out += "&amp;";
        else if (c == '"') out += "&quot;";
        else out += c;
    }
    return out;
}

// The log is code page 437 with CR LF line ends.
std::string log_as_html(const std::string& log) {
    std::string text;
    for (char c : log) {
        if (c == '\r') continue;
        text += c == '\n' || c == '\t' ? std::string(1, c) : std::string(cp437_to_utf8(uint8_t(c)));
    }
    return escaped(text);
}

std::string file_stem(size_t index, const std::string& name) {
    std::string stem = std::to_string(index) + "-";
    const std::string base = name.substr(0, name.rfind('.'));
    for (char c : base.empty() ? name : base)
        stem += std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_' ? c : '_';
    return stem;
}

std::string verdict_class(const std::string& verdict) { return verdict == "passed" ? "passed" : "failed"; }

struct page_writer {
    std::filesystem::path dir;
    const console_font* font;  // null when it could not be read: no pictures
    std::ostringstream html;
    std::string error;

    void picture(const std::string& file, const rgb_image& image, const char* caption) {
        std::string failure;
        if (!write_png((dir / file).string(), image, failure) && error.empty()) error = failure;
        html << "<figure><img src=\"" << escaped(file) << "\" width=\"" << image.width << "\" height=\""
             << image.height << "\" alt=\"" << caption << "\"><figcaption>" << caption << "</figcaption></figure>\n";
    }

    void expected_picture(const std::string& file, const expected_capture& expected, const script_run& run) {
        const script::palette_capture& palette = expected.palette_before ? expected.palette_before->palette : default_palette;
        rgb_image image = draw_screen(expected.shown, palette, *font);
        if (auto unstable = run.unstable.find(expected.number); unstable != run.unstable.end())
            mark_unstable_cells(image, unstable->second, expected.shown.columns, *font);
        picture(file, image, "expected");
    }

    // A screen that passed in the last run but not in every one.
    void unstable_section(const std::string& stem, const expected_capture& expected, const script_run& run) {
        const std::string name = "screen-" + std::to_string(expected.number);
        html << "<h3 id=\"" << stem << "-" << name << "\">Screen #" << expected.number << "</h3>\n<p>passed in the last "
             << "run; its cells in orange changed from run to run</p>\n";
        if (font) expected_picture(stem + "-" + name + "-expected.png", expected, run);
    }

    void screen_section(const std::string& stem, const script_captures& captures, const expected_capture& expected,
                        const actual_capture& actual, const script_run& run) {
        const screen_difference d = compare_screens(expected.shown, actual.shown);
        const std::string name = "screen-" + std::to_string(expected.number);
        html << "<h3 id=\"" << stem << "-" << name << "\">Screen #" << expected.number << "</h3>\n<p>"
             << escaped(describe_size(expected.shown, actual.shown)) << "<br>\n"
             << escaped(describe_cursor(expected.shown, actual.shown)) << "<br>\ncells: " << d.text
             << " with other text, " << d.attribute << " with another attribute, " << d.blocked_out
             << " blocked out that differ</p>\n";
        if (!font) return;
        const script::palette_capture& expected_palette =
            expected.palette_before ? expected.palette_before->palette : default_palette;
        const actual_capture* live_palette = expected.palette_before ? captures.actual_of(*expected.palette_before) : nullptr;
        const script::palette_capture& actual_palette = live_palette ? live_palette->palette : expected_palette;
        expected_picture(stem + "-" + name + "-expected.png", expected, run);
        picture(stem + "-" + name + "-actual.png", draw_screen(actual.shown, actual_palette, *font), "actual");
        picture(stem + "-" + name + "-difference.png",
                draw_difference(expected.shown, actual.shown, d, actual_palette, *font), "difference");
    }

    void palette_section(const expected_capture& expected, const actual_capture& actual) {
        html << "<h3>Palette #" << expected.number << "</h3>\n<table>\n<tr><th>register</th><th>expected</th>"
             << "<th>actual</th></tr>\n";
        for (const auto& change : compare_palettes(expected.palette, actual.palette)) {
            char row[96];
            std::snprintf(row, sizeof row, "<tr><td>%u</td><td>%02X</td><td>%02X</td></tr>\n", change.index,
                          change.expected, change.actual);
            html << row;
        }
        html << "</table>\n";
    }

    void script_section(size_t index, const script_run& run) {
        const std::string stem = file_stem(index, run.name);
        html << "<section id=\"" << stem << "\">\n<h2>" << escaped(run.name) << ": <span class=\""
             << verdict_class(run.verdict) << "\">" << escaped(run.verdict) << "</span></h2>\n";
        if (!run.note.empty()) html << "<p class=\"error\">" << escaped(run.note) << "</p>\n";
        html << "<pre>" << log_as_html(run.log) << "</pre>\n";
        if (run.verdict != "cannot open") {
            script_captures captures;
            std::string failure;
            if (!load_script_captures(run.script.string(), captures, failure)) {
                html << "<p class=\"error\">" << escaped(failure) << "</p>\n";
            } else {
                for (const auto& actual : captures.actual) {
                    if (actual.kind == script::record_kind::screen)
                        screen_section(stem, captures, *actual.expected, actual, run);
                    else
                        palette_section(*actual.expected, actual);
                }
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

bool write_report(const std::filesystem::path& dir, const std::vector<script_run>& runs, const std::string& font_path,
                  std::string& error) {
    std::error_code failure;
    std::filesystem::create_directories(dir, failure);
    if (failure) {
        error = dir.string() + ": cannot create: " + failure.message();
        return false;
    }
    console_font font;
    std::string font_error;
    const bool have_font = load_console_font(font_path, font, font_error);
    page_writer page{dir, have_font ? &font : nullptr, {}, {}};
    page.html << page_head;
    size_t passed = 0;
    for (const auto& run : runs) passed += run.verdict == "passed";
    page.html << "<p>" << runs.size() << (runs.size() == 1 ? " script: " : " scripts: ") << passed << " passed, "
              << runs.size() - passed << " did not pass</p>\n<ul>\n";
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
    if (int failed = write_file(index, bytes(text.begin(), text.end())); failed != 0) {
        error = file_error(index, "write", failed);
        return false;
    }
    if (!have_font) error = font_error;
    else if (!page.error.empty()) error = page.error;
    return have_font && page.error.empty();
}

}  // namespace qxdtool::report
