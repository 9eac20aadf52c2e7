// The recording runs in DOSBox's own shell exactly as a run plays it: the
// same drives, start screen and environment, from VELLIMAR.EXE started with
// RECORD in its variable. Its script goes to the tool drive, so the
// program's folder holds nothing of it while the tester works, and the
// runner ends DOSBox once the end record is in the file.
#include "tools/qxdtool/run/record_command.h"

#include <CLI/CLI.hpp>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <system_error>
#include <vector>

#include "script/records.h"
#include "script/script_file.h"
#include "tools/qxdtool/commands.h"
#include "tools/qxdtool/host/cp437.h"
#include "tools/qxdtool/run/boot_session.h"
#include "tools/qxdtool/run/dosbox_session.h"
#include "tools/qxdtool/run/host_names.h"
#include "tools/qxdtool/run/run_command.h"
#include "tools/qxdtool/run/run_ends.h"

namespace qxdtool {

namespace fs = std::filesystem;

namespace {

// The same file as `recording_word`, here as its name in the tool drive and there as the DOS path
// VELLIMAR gets; the two must change together.
const char recording_file[] = "RECORD.QXD";
const char recording_word[] = "D:\\RECORD.QXD";
const char resident_failure_file[] = "NOTRES.TXT";

// The BIOS tick rate: 1,573,040 ticks a day.
constexpr double ticks_per_second = 1573040.0 / 86400.0;

// 1 gives "1 record", while 0 and 2 give "0 records" and "2 records".
std::string count_of(size_t count, const char* word) {
    return std::to_string(count) + " " + word + (count == 1 ? "" : "s");
}

// Returns the status it is given, so that a caller can report and leave in one statement.
int fail(std::ostream& err, const std::string& message, int status = exit_usage) {
    err << "qxdtool: record: " << message << "\n";
    return status;
}

// The description as the header holds it: code page 437, at most its width.
bool encode_description(const std::string& text, std::string& encoded, std::string& error) {
    // The loop has no step of its own: utf8_to_cp437 moves `at` past the character it read.
    for (size_t at = 0; at < text.size();) {
        uint8_t byte;
        // A zero byte is refused because the description is later handed to init_header as a C
        // string, which would end there.
        if (!utf8_to_cp437(text, at, byte) || byte == 0) {
            error = "--description holds a character that code page 437 does not have";
            return false;
        }
        encoded += char(byte);
    }
    // Measured after the conversion, so the limit counts characters: an e with an acute accent is
    // two bytes in UTF-8 but one here.
    if (encoded.size() > script::description_length) {
        error = "--description holds at most " + std::to_string(script::description_length) + " characters";
        return false;
    }
    return true;
}

// Needs the drives to be prepared already. The file VELLIMAR writes to is also the watched file,
// so the session counts as over once ends_with_end_record accepts its content.
run::session_result record_in_dosbox(const run::run_setup& setup, const run::session_drives& drives) {
    run::session_request request;
    request.dosbox = setup.dosbox;
    request.folder = setup.scratch;
    request.program_drive = drives.program;
    request.tool_drive = drives.tool;
    request.commands = run::vellimar_start("RECORD", recording_word, resident_failure_file);
    request.startup_commands = setup.startup_commands;
    request.dosbox_settings = setup.dosbox_settings;
    request.watched_name = recording_file;
    request.over = ends_with_end_record;
    request.watched_role = "the recording";
    request.resident_failure = resident_failure_file;
    // No time limit: the tester decides how long the recording takes.
    request.timeout_seconds = 0;
    request.display = run::session_display::tester_window;
    request.interrupted = &run::stop_requested;
    return run::play_in_dosbox(request);
}

// Under the tester's DOS the recording stays in the image until the
// emulator has ended: the tester closes its window after Exit Recording.
run::session_result record_on_image(const run::run_setup& setup, const run::session_drives& drives) {
    // A new result already says `cannot_start`, so the early returns below need to set only the
    // message.
    run::session_result session;
    const fs::path copy = setup.scratch / "disk.img";
    std::error_code ec;
    // The emulator writes to this copy, so the tester's own image stays as it was.
    fs::copy_file(setup.boot_image, copy, ec);
    if (ec) {
        session.message = "cannot copy " + setup.boot_image.string() + ": " + ec.message();
        return session;
    }
    const run::disk_image image(copy, setup.boot_layout);
    const std::string word = run::image_dos_path(setup.boot_layout, run::image_tool_folder, recording_file);
    // The program, the tool files and the start lines must be on the image before it boots. An
    // empty message means that worked.
    session.message = run::install_on_image(image, drives.program, drives.tool,
                                            run::booted_vellimar_start(setup.boot_layout, "RECORD", word));
    if (!session.message.empty()) return session;
    run::boot_request request;
    request.emulator = setup.emulator;
    request.program = setup.emulator_program;
    request.image = copy;
    request.layout = setup.boot_layout;
    request.folder = setup.scratch;
    request.watched_role = "the recording";
    request.timeout_seconds = 0;
    request.display = run::session_display::tester_window;
    request.interrupted = &run::stop_requested;
    session = run::play_booted(request);
    // Here `closed` tells only of the emulator; whether the recording is complete is decided below
    // from the file itself.
    if (session.end != run::session_end::closed) return session;
    // Copied to the tool drive, where a recording made in DOSBox leaves its files too, so
    // run_record finds the screens in one place for both.
    for (const char* name : {recording_file, "RECORD.SCN"})
        image.copy_out(std::string(run::image_tool_folder) + "/" + name, drives.tool / name);
    bytes recorded;
    read_file((drives.tool / recording_file).string(), recorded);
    session.watched.assign(recorded.begin(), recorded.end());
    // Closing the window before Exit Recording leaves a script without its end record, which turns
    // `closed` into `ended_early`.
    if (!ends_with_end_record(session.watched)) {
        session.end = run::session_end::ended_early;
        session.message = "the emulator ended before the recording was complete";
    }
    return session;
}

}  // namespace

// Accepts a header followed by whole records, the last of them of the kind `end`, which is read
// from its first byte. The size test comes first because the subtraction would wrap on a shorter
// text. If the header had 100 bytes and a record 10, 125 bytes would stop in the middle of a
// record and be refused, while with 130 the byte at 120 would decide. A true result also means the
// text holds a full header, which run_record relies on when it overwrites it.
bool ends_with_end_record(const std::string& script) {
    const size_t size = script.size();
    return size >= script::header_size + script::record_size &&
           (size - script::header_size) % script::record_size == 0 &&
           uint8_t(script[size - script::record_size]) == uint8_t(script::record_kind::end);
}

// Reads the script from memory, counting records by kind and adding up their delays. It does not
// look at whether the script opened, so it is meant for one that is known to be complete.
std::string recording_summary(const std::string& name, const bytes& script) {
    file_source file(script);
    script::script_reader reader;
    script::script_header header;
    script::open_script(reader, file.source(), header);
    size_t records = 0, keys = 0, screens = 0, palettes = 0;
    uint64_t ticks = 0;
    script::script_record r;
    while (script::read_record(reader, r)) {
        ++records;
        // Each comparison adds 0 or 1, so a record of another kind counts only in `records`.
        keys += script::kind_of(r) == script::record_kind::key;
        screens += script::kind_of(r) == script::record_kind::screen;
        palettes += script::kind_of(r) == script::record_kind::palette;
        ticks += script::delay_of(r);
    }
    char duration[64];
    // 182 ticks at about 18.2 a second print as "10.0 s (182 ticks)".
    std::snprintf(duration, sizeof duration, "%.1f s (%llu ticks)", double(ticks) / ticks_per_second,
                  static_cast<unsigned long long>(ticks));
    // Two screens and one palette read "3 captures (2 screens, 1 palette)".
    return name + ": " + count_of(records, "record") + ", " + count_of(keys, "key record") + ", " +
           count_of(screens + palettes, "capture") + " (" + count_of(screens, "screen") + ", " +
           count_of(palettes, "palette") + "), " + duration + "\n";
}

// CLI11 keeps references to the members of `o` and fills them while parsing, so `o` must outlive
// the parse.
CLI::App* add_record_command(CLI::App& app, record_options& o) {
    CLI::App* record = app.add_subcommand("record", "record a script in a DOSBox window, set up as run plays it");
    record->set_help_flag("-h,--help", "this help");
    record->add_option("script", o.script, "the script to write, with its screen file beside it")
        ->required()
        ->type_name("SCRIPT.QXD");
    record->add_option("--description", o.description, "the script's description (at most 70 characters)")
        ->type_name("TEXT");
    record->add_flag("--force", o.force, "replace an existing script");
    add_program_options(*record, o.program);
    record->add_flag("--keep-scratch", o.keep_scratch, "keep the scratch copy and say where it is");
    record->footer(
        "DOSBox opens on $DISPLAY with VELLIMAR recording; the hot key (hotkey.dat in the\n"
        "program's folder, else Ctrl+Left Shift+T) opens the popup, and Exit Recording ends the\n"
        "recording and DOSBox. Exit status: 0 recorded; 1 the recording did not end;\n"
        "2 usage error, no display, an existing script without --force, or no DOSBox.\n"
        "See docs/runner.md.");
    return record;
}

int record_usage_error(const std::string& message) {
    std::cerr << "qxdtool: record: " << message
              << "\nusage: qxdtool record SCRIPT.QXD [options]; qxdtool record --help\n";
    return exit_usage;
}

// Goes from the checks that need no scratch copy, through setting up the drives and the session,
// to writing the script. Until replace_files runs, nothing beside the target script is touched, so
// each earlier return leaves an existing script as it was.
int run_record(const record_options& o, std::ostream& out, std::ostream& err) {
    std::string description, error;
    if (!encode_description(o.description, description, error)) return fail(err, error);
    // Made absolute so that a bare name such as SCRIPT.QXD has a parent folder to check and to
    // search later.
    const fs::path script = fs::absolute(o.script);
    std::error_code ec;
    if (fs::exists(script, ec) && !o.force) return fail(err, o.script + " exists; --force replaces it");
    if (!fs::is_directory(script.parent_path(), ec)) return fail(err, script.parent_path().string() + ": not a folder");
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display) return fail(err, "no display: DOSBox opens its window on $DISPLAY, which is not set");

    run::run_setup setup;
    if (!prepare_program_setup(o.program, script, "record", setup, error)) return fail(err, error);
    run::session_drives drives;
    if (!run::prepare_drives(setup, setup.scratch, drives, error)) {
        // Nothing has been recorded yet, so the scratch copy is of no use and goes.
        fs::remove_all(setup.scratch, ec);
        return fail(err, error);
    }

    const bool booted = !setup.boot_image.empty();
    // Stop requests are watched for only during the session; what came of them is read after the
    // watch has ended.
    run::watch_for_run_ends();
    err << "qxdtool: record: recording into " << o.script << "; Exit Recording in the hot key's popup ends it"
        << (booted ? ", then close the emulator's window" : "") << "\n";
    const run::session_result session = booted ? record_on_image(setup, drives) : record_in_dosbox(setup, drives);
    run::stop_watching();
    std::string stop_reason;
    const int interrupted_status = run::stop_requested ? run::stop_status(stop_reason) : 1;

    // What was recorded is never lost: a recording that did not end stays in the scratch copy.
    const std::string so_far =
        booted ? (setup.scratch / "disk.img").string() + " (" + run::image_tool_folder + "\\" + recording_file + ")"
               : (setup.scratch / "D").string();
    // Leaves the scratch copy in place and says where the recording is. The status is the stop
    // request's when the session was interrupted, otherwise 1.
    auto keep_scratch = [&](const std::string& why) {
        return fail(err, why + "; nothing was written to " + o.script + ", the recording so far is in " + so_far,
                    session.end == run::session_end::interrupted ? interrupted_status : 1);
    };
    // A display that is set but answers no one shows only as DOSBox's own error.
    if (session.end == run::session_end::fatal_error && session.message.find("Can't init SDL") != std::string::npos) {
        fs::remove_all(setup.scratch, ec);
        return fail(err, std::string("no display: DOSBox cannot open its window on ") + display);
    }
    // The same failure under QEMU shows as an emulator that ended early with GTK's message. In
    // both cases no recording began, so the scratch copy goes and the status is that of a usage
    // error.
    if (session.end == run::session_end::ended_early &&
        session.message.find("gtk initialization failed") != std::string::npos) {
        fs::remove_all(setup.scratch, ec);
        return fail(err, std::string("no display: QEMU cannot open its window on ") + display);
    }
    // Past this point the watched file was accepted as complete, so `recorded` holds at least a
    // full header.
    if (session.end != run::session_end::closed) return keep_scratch(session.message);

    bytes recorded(session.watched.begin(), session.watched.end());
    script::script_header header;
    script::init_header(header, description.c_str());
    // Only the header is replaced, to carry the description; the records after it stay as VELLIMAR
    // wrote them.
    std::copy(header.bytes, header.bytes + script::header_size, recorded.begin());
    const fs::path recorded_screens = run::find_ignoring_case(drives.tool, "RECORD.SCN");
    bytes screens;
    // A recording without a screen file is valid: the script is then written alone.
    const bool have_screens = fs::exists(recorded_screens, ec);
    if (have_screens && read_file(recorded_screens.string(), screens) != 0)
        return keep_scratch(recorded_screens.string() + ": cannot read");

    const fs::path screen_file = screen_file_path(script.string());
    // The list holds pointers to `recorded` and `screens`, which must stay unchanged until
    // replace_files returns.
    std::vector<file_contents> files = {{script.string(), &recorded}};
    if (have_screens) files.push_back({screen_file.string(), &screens});
    // Both or neither, as build and accept write them: a failed write leaves
    // an old script and its screen file whole.
    if (!replace_files(files, err)) return keep_scratch("the copy failed");
    // The old script's companions would pair with the new records, as Record BEGIN knows.
    for (const char* extension : {"LOG", "ACT"}) run::remove_ignoring_case(run::companion_file(script, extension));
    // An old screen file in another letter case would stand beside the new one.
    std::vector<fs::path> old_screens;
    // The names are collected first and removed after the loop, because changing a folder while it
    // is being listed leaves open which entries still appear.
    for (const auto& entry : fs::directory_iterator(script.parent_path(), ec)) {
        const fs::path name = entry.path().filename();
        // The file just written is spared by its exact name. When nothing was captured no name is
        // spared, since a screen file found there belongs to the replaced script.
        const bool kept = have_screens && name == screen_file.filename();
        if (!kept && equal_ignoring_case(name.string(), screen_file.filename().string()))
            old_screens.push_back(entry.path());
    }
    for (const fs::path& old : old_screens) fs::remove(old, ec);
    if (o.keep_scratch)
        err << "qxdtool: record: the scratch copy is in " << setup.scratch.string() << "\n";
    else
        fs::remove_all(setup.scratch, ec);
    // The summary goes to `out` and the messages to `err`, so the two can be redirected apart.
    out << recording_summary(o.script, recorded);
    return exit_ok;
}

}  // namespace qxdtool
