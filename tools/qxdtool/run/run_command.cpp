#include "tools/qxdtool/run/run_command.h"

#include <stdlib.h>

#include <CLI/CLI.hpp>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <mutex>
#include <set>
#include <system_error>
#include <thread>

#include "tools/qxdtool/commands.h"
#include "tools/qxdtool/report/report.h"
#include "tools/qxdtool/run/child_process.h"
#include "tools/qxdtool/run/dosbox_session.h"
#include "tools/qxdtool/run/host_names.h"
#include "tools/qxdtool/run/result_files.h"
#include "tools/qxdtool/run/run_ends.h"
#include "tools/qxdtool/run/runner.h"
#include "tools/qxdtool/run/suite.h"

namespace qxdtool {

namespace fs = std::filesystem;

namespace {

fs::path default_vellimar() {
    if (const char* dir = std::getenv("VELLIMAR_DOS_DIR")) return fs::path(dir) / "VELLIMAR.EXE";
    return fs::path(QXDTOOL_DOS_DIR) / "VELLIMAR.EXE";
}

// Digits only: sscanf's %u took "-1" as 4294967295.
bool parse_count(const std::string& text, unsigned& value) {
    if (text.empty() || text.size() > 9 || text.find_first_not_of("0123456789") != std::string::npos) return false;
    value = unsigned(std::stoul(text));
    return true;
}

bool parse_shard(const std::string& text, run::shard& part) {
    const size_t slash = text.find('/');
    unsigned index = 0, count = 0;
    if (slash == std::string::npos || !parse_count(text.substr(0, slash), index) ||
        !parse_count(text.substr(slash + 1), count))
        return false;
    if (count == 0 || index == 0 || index > count) return false;
    part = {index, count};
    return true;
}

constexpr unsigned max_jobs = 256;
constexpr double max_timeout = 86400;

// The longest folder path DOSBox is given to mount: a 600-character one
// crashed it. Far above what a real folder needs.
constexpr size_t longest_mount_path = 255;

std::string variable_words(const run_options& o) {
    std::string words = "ACTUAL";
    if (!o.speed.empty()) words += " SPEED=" + run::upper_case(o.speed);
    if (o.settle != 0) words += " SETTLE=" + std::to_string(o.settle);
    return words;
}

int fail(std::ostream& err, const std::string& message) {
    err << "qxdtool: run: " << message << "\n";
    return exit_usage;
}

// DOSBox's configuration names the folders it mounts in quotes on a line of
// their own: a quote or a line end in a path would end it early and make
// the rest of the path a command. "" when DOSBox can mount `folder`.
std::string mount_problem(const std::string& folder) {
    if (folder.find_first_of("\"\r\n") != std::string::npos)
        return folder + ": DOSBox cannot mount a folder whose path holds a quote or a line end";
    if (folder.size() > longest_mount_path)
        return folder + ": DOSBox cannot mount a folder whose path is longer than " + std::to_string(longest_mount_path) +
               " bytes";
    return "";
}

// A result file that would overwrite what the run reads.
std::string input_named_by(const std::string& output, const fs::path& target, const run::suite& plan) {
    std::error_code ec;
    if (fs::equivalent(output, target, ec)) return target.string();
    for (const auto& s : plan.scripts) {
        if (s.host.empty()) continue;
        if (fs::equivalent(output, s.host, ec)) return s.host.string();
        const std::string screen = find_screen_file(s.host.string());
        if (fs::equivalent(output, screen, ec)) return screen;
    }
    return "";
}

}  // namespace

void add_program_options(CLI::App& command, program_options& o) {
    command.add_option("--dir", o.dir, "the program's folder, mounted as C: (default: the script's folder)");
    command.add_flag("--in-place", o.in_place, "use the program's folder itself, not a scratch copy of it");
    command.add_option("--vellimar", o.vellimar,
                       "the VELLIMAR.EXE to use (default: $VELLIMAR_DOS_DIR/VELLIMAR.EXE, else the build's)");
    command.add_option("--dosbox", o.dosbox, "the DOSBox program")->capture_default_str();
    command.add_option("--boot", o.boot, "play under the DOS this FAT12/FAT16 floppy or hard-disk image boots")
        ->type_name("IMAGE");
    command.add_option("--emulator", o.emulator, "what boots the --boot image")
        ->check(CLI::IsMember({"dosbox", "qemu"}))
        ->capture_default_str();
    command.add_option("--qemu", o.qemu, "the QEMU program for --emulator qemu")->capture_default_str();
}

namespace {

// The image's checks: it is one DOS boots from, mtools can write it, the
// emulator is there; its program goes into `setup`.
bool prepare_boot_setup(const program_options& o, run::run_setup& setup, std::string& error) {
    if (o.in_place) {
        error = "--in-place cannot be used with --boot: the program's folder is copied into each script's image";
        return false;
    }
    if (!run::have_mtools()) {
        error = "--boot needs mtools (mcopy), which is not installed; scripts/install-dependencies installs it";
        return false;
    }
    setup.emulator = o.emulator == "qemu" ? run::emulator_kind::qemu : run::emulator_kind::dosbox;
    setup.emulator_program = setup.emulator == run::emulator_kind::qemu ? o.qemu : o.dosbox;
    if (error = run::emulator_problem(setup.emulator, setup.emulator_program); !error.empty()) return false;
    setup.boot_image = fs::absolute(o.boot);
    return run::read_disk_layout(setup.boot_image, setup.boot_layout, error);
}

}  // namespace

bool prepare_program_setup(const program_options& o, const fs::path& script, const char* command,
                           run::run_setup& setup, std::string& error) {
    if (!o.boot.empty()) {
        if (!prepare_boot_setup(o, setup, error)) return false;
    } else if (!run::find_program(o.dosbox)) {
        error = "DOSBox (" + o.dosbox + ") is not installed; scripts/install-dependencies installs it";
        return false;
    }
    const fs::path vellimar = o.vellimar.empty() ? default_vellimar() : fs::path(o.vellimar);
    std::error_code ec;
    if (!fs::is_regular_file(vellimar, ec)) {
        error = vellimar.string() + ": no such file (see --vellimar)";
        return false;
    }
    const fs::path drive_c = o.dir.empty() ? fs::absolute(script).parent_path() : fs::absolute(o.dir);
    if (!fs::is_directory(drive_c, ec)) {
        error = drive_c.string() + ": not a folder (see --dir)";
        return false;
    }
    const char* tmp = std::getenv("TMPDIR");
    std::string scratch = std::string(tmp && *tmp ? tmp : "/tmp") + "/qxdtool-" + command + "-XXXXXX";
    // The scratch's own folders add "/N/C" to it.
    for (const std::string& folder : {o.in_place ? drive_c.string() : std::string(), scratch + "/0000/C"}) {
        error = mount_problem(folder);
        if (!folder.empty() && !error.empty()) return false;
    }
    error.clear();
    if (!mkdtemp(scratch.data())) {
        error = "cannot make a scratch folder in " + scratch;
        return false;
    }
    setup.drive_c = fs::weakly_canonical(drive_c, ec);
    setup.in_place = o.in_place;
    setup.vellimar = vellimar;
    setup.dosbox = o.dosbox;
    setup.scratch = scratch;
    return true;
}

CLI::App* add_run_command(CLI::App& app, run_options& o) {
    CLI::App* run = app.add_subcommand("run", "play scripts in DOSBox, headless, with a verdict for CI");
    run->set_help_flag("-h,--help", "this help");
    run->add_option("target", o.target, "the script or batch list to play")->required()->type_name("SCRIPT.QXD|LIST.QXB");
    add_program_options(*run, o.program);
    run->add_option("-j,--jobs", o.jobs, "scripts played at once (default: one per core), 1 to 256")
        ->check(CLI::Range(1u, max_jobs));
    run->add_option("--shard", o.shard, "play only the I-th of every N scripts of the list")->type_name("I/N");
    run->add_option("--timeout", o.timeout, "seconds a script may take, above 0 and up to 86400")->capture_default_str();
    run->add_option("--speed", o.speed, "playback speed (default same; see Speeds below)")
        ->check(CLI::IsMember({"maximum", "four", "two", "same", "half", "slow"}, CLI::ignore_case));
    run->add_option("--settle", o.settle, "ticks a failing screen comparison is retried")->check(CLI::Range(1, 65535));
    run->add_option("--junit", o.junit, "write JUnit XML here")->type_name("FILE");
    run->add_option("--json", o.json, "write JSON here")->type_name("FILE");
    run->add_option("--report", o.report, "write an HTML report with pictures of every screen that differed here")
        ->type_name("DIR");
    run->add_flag("--fast", o.fast, "fast-forward DOSBox under a private Xvfb (needs Xvfb and xdotool)");
    run->add_flag("--keep-scratch", o.keep_scratch, "keep the scratch copies and say where they are");
    run->footer(
        "Speeds, as each scales a record's delay (the ticks since the event before it):\n"
        "  maximum  3 ticks a record whatever its delay (slower than four for delays under 12)\n"
        "  four     a quarter of the delay, at least 1 tick\n"
        "  two      half the delay, at least 1 tick\n"
        "  same     the delay as recorded\n"
        "  half     twice the delay\n"
        "  slow     36 ticks a record whatever its delay\n"
        "The 36-tick pause before each further script of a list is scaled alike; the first\n"
        "record's 8 ticks are not. A tick is 1/18.2 s.\n\n"
        "Exit status: 0 every script ran and every comparison passed; 1 a comparison, size or\n"
        "cursor check failed, or a script was missing, could not be opened, was incompatible\n"
        "or timed out; 2 usage error, unreadable input or no DOSBox. See docs/runner.md.");
    return run;
}

int run_usage_error(const std::string& message) {
    std::cerr << "qxdtool: run: " << message << "\nusage: qxdtool run SCRIPT.QXD|LIST.QXB [options]; qxdtool run --help\n";
    return exit_usage;
}

int run_run(const run_options& o, std::ostream& out, std::ostream& err) {
    run::shard part;
    if (!o.shard.empty() && !parse_shard(o.shard, part))
        return fail(err, "--shard needs I/N with 1 <= I <= N, not '" + o.shard + "'");
    // CLI11 takes "nan" and "inf" for numbers.
    if (!std::isfinite(o.timeout) || o.timeout <= 0 || o.timeout > max_timeout) {
        char text[64];
        std::snprintf(text, sizeof text, "%g", o.timeout);
        return fail(err, std::string("--timeout needs seconds above 0 and up to 86400, not ") + text);
    }
    const fs::path target = o.target;
    run::run_setup setup;
    std::string error;
    if (!prepare_program_setup(o.program, target, "run", setup, error)) return fail(err, error);
    const fs::path scratch = setup.scratch;
    run::suite plan;
    if (!run::plan_suite(target, setup.drive_c, part, plan, error)) {
        std::error_code ec;
        fs::remove_all(scratch, ec);
        return fail(err, error);
    }

    for (const std::string& output : {o.junit, o.json}) {
        if (output.empty()) continue;
        if (const std::string input = input_named_by(output, target, plan); !input.empty()) {
            std::error_code ec;
            fs::remove_all(scratch, ec);
            return fail(err, output + ": is " + input + ", which the run reads; nothing played");
        }
    }

    // An empty shard is a matrix wider than the list; an empty list is more likely a mistake.
    if (plan.scripts.empty() && o.shard.empty()) err << "qxdtool: run: " << target.string() << " names no script\n";

    bool fast = o.fast;
    // QEMU runs ahead of the clock by itself; DOSBox's key needs a display.
    if (fast && setup.emulator == run::emulator_kind::dosbox && !run::can_fast_forward()) {
        err << "qxdtool: run: --fast needs Xvfb and xdotool, which are not installed; playing in real time\n";
        fast = false;
    }
    setup.variable = variable_words(o);
    setup.jobs = o.jobs != 0 ? o.jobs : std::max(1u, std::thread::hardware_concurrency());
    // In place, a script played twice at once would append to one NAME.ACT.
    if (o.program.in_place && setup.jobs > 1) {
        std::set<fs::path> scripts;
        for (const auto& s : plan.scripts)
            if (!s.host.empty() && !scripts.insert(s.host).second) {
                err << "qxdtool: run: --in-place: " << s.name << " is played more than once; playing one script at a time\n";
                setup.jobs = 1;
                break;
            }
    }
    setup.timeout = o.timeout;
    setup.fast = fast;
    setup.keep_scratch = o.keep_scratch;
    std::once_flag skipped_noted;
    setup.skipped_files = [&](const std::vector<std::string>& files) {
        std::call_once(skipped_noted, [&] {
            for (const auto& file : files) err << "qxdtool: run: " << file << ": not a file or folder, left out of the copies\n";
        });
    };
    setup.interrupted = &run::stop_requested;
    run::watch_for_run_ends();

    auto results = run::play_suite(plan, setup, [&](const run::script_result& r) {
        if (!(out << run::progress_text(r) << std::flush)) run::stop_requested = true;
    });
    run::stop_watching();
    std::error_code ec;
    if (o.keep_scratch) err << "qxdtool: run: the scratch copies are in " << scratch.string() << "\n";
    else fs::remove_all(scratch, ec);
    if (run::stop_requested) {
        std::string why;
        const int status = run::stop_status(why);
        err << "qxdtool: run: " << why << "\n";
        return status;
    }

    int status = exit_ok;
    std::ofstream log(plan.log, std::ios::binary);
    log << run::merged_log(plan, results);
    if (!log.flush()) status = fail(err, plan.log.string() + ": cannot write the log");
    if (!o.junit.empty() && !run::write_junit(o.junit, plan, results, error)) status = fail(err, error);
    if (!o.json.empty() && !run::write_json(o.json, plan, results, error)) status = fail(err, error);
    if (!o.report.empty()) {
        std::vector<report::script_run> runs;
        for (const auto& r : results) runs.push_back({r.plan.name, r.plan.host, r.log, r.verdict, r.note});
        if (!report::write_report(o.report, runs, error)) status = fail(err, o.report + ": " + error);
    }

    size_t passed = 0;
    for (const auto& r : results) passed += r.verdict == "passed";
    out << passed << " passed, " << results.size() - passed << " failed\n";
    if (status != exit_ok) return status;
    return passed == results.size() ? exit_ok : exit_check_failed;
}

}  // namespace qxdtool
