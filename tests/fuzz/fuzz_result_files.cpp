// Fuzzes the JUnit, JSON and HTML writers of qxdtool run with any bytes as
// a list's name, a script's name, its note and its log: each file is
// well-formed UTF-8 (XML without a character XML forbids, JSON that parses
// back, a page whose markup is only the writer's own) and carries the texts.
#include <stddef.h>
#include <stdint.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <pugixml.hpp>
#include <string>

#include "tools/qxdtool/host/cp437.h"
#include "tools/qxdtool/report/report.h"
#include "tools/qxdtool/run/result_files.h"
#include "tools/qxdtool/run/runner.h"

namespace {

// Stream buffer iterators take the bytes as they are, without skipping blanks. A file that cannot
// be opened gives an empty string.
std::string read_text(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// UTF-8 of characters XML 1.0 allows.
bool is_xml_text(const std::string& text) {
    for (size_t at = 0; at < text.size();) {
        const unsigned char lead = static_cast<unsigned char>(text[at]);
        // Lengths come from the lead byte. 0x80 to 0xC1 give 0 and are refused: they are
        // continuation bytes, or leads that could only start an overlong form.
        size_t length = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC2 ? 2 : 0;
        // Checking the whole length here keeps the inner loop inside the text when a sequence is
        // cut off at the end.
        if (length == 0 || lead > 0xF4 || at + length > text.size()) return false;
        // The mask keeps the lead's payload bits: 0x1F, 0x0F or 0x07 for two, three or four bytes.
        // E2 82 AC starts as 2, becomes 0x82 and ends as 0x20AC.
        uint32_t code = length == 1 ? lead : lead & (0x7F >> length);
        for (size_t i = 1; i < length; ++i) {
            const unsigned char next = static_cast<unsigned char>(text[at + i]);
            if ((next & 0xC0) != 0x80) return false;
            code = code << 6 | (next & 0x3F);
        }
        // Indexed by sequence length, the smallest code that needs that many bytes. E0 80 AF
        // decodes to 0x2F, below 0x800, so it is refused as overlong.
        const uint32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
        if (length > 1 && code < least[length]) return false;
        if ((code < 0x20 && code != '\t' && code != '\n' && code != '\r') || (code >= 0xD800 && code <= 0xDFFF) ||
            code == 0xFFFE || code == 0xFFFF || code > 0x10FFFF)
            return false;
        at += length;
    }
    return true;
}

// The input split at its first three zero bytes: list, script, note, log.
std::string part(const uint8_t*& at, const uint8_t* end) {
    const uint8_t* start = at;
    while (at < end && *at != 0) ++at;
    std::string text(start, at);
    // Stepping over the zero starts the next part after it. Once the input is used up, further
    // calls return empty strings.
    if (at < end) ++at;
    return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The process number keeps fuzzers running side by side from overwriting each other's files;
    // within one process every input reuses the same names.
    static const std::string base = "/tmp/fuzz_result_files_" + std::to_string(getpid());
    const uint8_t* at = data;
    const uint8_t* end = data + size;
    qxdtool::run::suite plan;
    plan.is_list = true;
    plan.word = part(at, end);
    qxdtool::run::script_result r;
    r.plan.name = part(at, end);
    r.note = part(at, end);
    // The log takes everything left, so unlike the other three texts it may contain zero bytes.
    r.log = r.section = std::string(at, end);
    r.outcome = qxdtool::run::read_script_log(r.section);
    // An odd input size uses the verdict read from the log; an even one uses a timeout, which the
    // log reader does not produce, so the writers meet both.
    r.verdict = size % 2 ? r.outcome.verdict() : "timed out";
    const std::vector<qxdtool::run::script_result> results{r};

    std::string error;
    if (!qxdtool::run::write_junit(base + ".xml", {plan}, results, error)) __builtin_trap();
    const std::string xml = read_text(base + ".xml");
    // The characters are checked separately because pugixml does not refuse every invalid byte or
    // forbidden character.
    if (!is_xml_text(xml)) __builtin_trap();
    pugi::xml_document document;
    if (!document.load_string(xml.c_str())) __builtin_trap();
    // A missing element gives pugixml's null node, whose attribute reads as an empty string, so
    // the chain needs no checks between steps.
    const pugi::xml_node test = document.child("testsuites").child("testsuite").child("testcase");
    // The expected name is converted too, since the raw bytes need not be UTF-8.
    if (test.attribute("name").value() != qxdtool::host_or_dos_text_to_utf8(r.plan.name)) __builtin_trap();

    if (!qxdtool::run::write_json(base + ".json", {plan}, results, error)) __builtin_trap();
    // With exceptions off, malformed text gives a discarded value, which must be ruled out before
    // the fields are indexed.
    const auto json = nlohmann::json::parse(read_text(base + ".json"), nullptr, false);
    if (json.is_discarded() || json["scripts"][0]["name"] != qxdtool::host_or_dos_text_to_utf8(r.plan.name) ||
        json["scripts"][0]["log"] != qxdtool::dos_text_to_utf8(r.log))
        __builtin_trap();

    // The texts go in raw, leaving conversion and escaping to the report writer.
    const std::vector<qxdtool::report::script_run> runs{{r.plan.name, {}, r.log, r.verdict, r.note}};
    qxdtool::report::write_report(base + "-report", runs, "/nonexistent-font", error);
    const std::string page = read_text(base + "-report/index.html");
    if (!is_xml_text(page)) __builtin_trap();
    // No text of ours opens markup: every '<' is one of the writer's tags.
    for (size_t lt = page.find('<'); lt != std::string::npos; lt = page.find('<', lt + 1)) {
        // A tag the report writer starts to use must be added here, or the check traps. Entries
        // match as prefixes; the blank in "<a " stops it from matching longer names.
        static const char* const tags[] = {
            "<!DOCTYPE", "<html", "</html", "<head", "</head",  "<meta",    "<title", "</title", "<style",
            "</style",   "<body", "</body", "<h1",   "</h1",    "<h2",      "</h2",   "<p",      "</p",
            "<ul",       "</ul",  "<li",    "</li",  "<a ",     "</a",      "<span",  "</span",  "<section",
            "</section", "<pre",  "</pre",  "<br",   "<script", "</script", "<code",  "</code"};
        bool known = false;
        // compare shortens its range at the end of the page, so a '<' among the last characters is
        // handled without reading past it.
        for (const char* tag : tags) known = known || page.compare(lt, std::string(tag).size(), tag) == 0;
        if (!known) __builtin_trap();
    }
    return 0;
}
