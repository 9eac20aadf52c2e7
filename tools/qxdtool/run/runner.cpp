/*
 * Plays the planned scripts, each in a numbered scratch folder of its own, and turns the logs they
 * leave into verdicts and text. play_suites flattens the plans into one list that worker threads
 * take entries from; play_one prepares the drives and the one-entry list, runs DOSBox or boots a
 * disk image under a watchdog, and hands the log to finish_from_log. The workers share the next
 * index, the results and the done flags under one mutex, while the calling thread reports results
 * in plan order. merged_log and progress_text then work from the finished results alone.
 */
#include "tools/qxdtool/run/runner.h"

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <fstream>
#include <iterator>
#include <mutex>
#include <system_error>
#include <thread>

#include "tools/qxdtool/host/host_files.h"
#include "tools/qxdtool/run/dosbox_session.h"
#include "tools/qxdtool/run/host_names.h"
#include "tools/qxdtool/run/scratch_copy.h"

namespace qxdtool::run {

namespace fs = std::filesystem;

namespace {

// The tool drive's files: the list names the one script, and its log is the
// list's, so the program's folder gets no file of ours.
const char list_file[] = "RUN.QXB";
// The same file as list_file, as DOS sees it on the tool drive. The closing line that ends a
// DOSBox session is built from this word, so the two must change together.
const char list_word[] = "D:\\RUN.QXB";
const char log_file[] = "RUN.LOG";
const char resident_failure_file[] = "NOTRES.TXT";

// A log that closed without the script's starting line: DOS never opened it.
std::string not_started_note(const std::string& name) {
    std::string note = "DOS did not open it (its log has no \"Starting playback\" line)";
    // Plain char may be signed; without the cast a byte such as 82h would be negative and never
    // reach 80h.
    for (char c : name)
        if (static_cast<unsigned char>(c) >= 0x80)
            return note + "; its name holds bytes above 7Fh, which DOS may change";
    return note;
}

// Fills the result from a finished session. `list` must be the very word VELLIMAR was started
// with, because the closing line is recognised by it: D:\RUN.QXB under DOSBox, another path on a
// booted image.
void finish_from_log(script_result& r, const session_result& session, const std::string& list) {
    r.seconds = session.seconds;
    r.section = session.watched;
    // The closing line is the one-entry list's, not part of the script's section;
    // a DOSBox failure may come after it.
    const std::string closing = closing_line(list);
    // Cut before the log is read, so that neither the outcome nor a merged log holds the inner
    // list's closing line.
    if (r.section.ends_with(closing)) r.section.erase(r.section.size() - closing.size());
    r.outcome = read_script_log(r.section);
    // Only a closed log is judged by its content. After any other end the verdict comes from how
    // the session ended, though the outcome read so far is kept.
    if (session.end == session_end::closed) {
        r.verdict = r.outcome.verdict();
        if (r.verdict == "cannot open") r.note = not_started_note(r.plan.name);
        return;
    }
    r.verdict = session.end == session_end::timed_out ? "timed out" : "failed";
    r.note = session.message;
}

// Keeps the actual screens beside the original script, where diff and
// accept look for them; a script that left none has none beside it either.
void bring_back_actual_screens(const fs::path& scratch_script, const fs::path& host_script) {
    const fs::path fresh = companion_file(scratch_script, "ACT");
    const fs::path kept = companion_file(host_script, "ACT");
    // Removed whatever the case of its name, and before looking for a fresh one: screens from an
    // earlier run must not pass for this one's, and copy_file does not overwrite. The new file is
    // named in capitals, so a script with the stem menu gets MENU.ACT.
    remove_ignoring_case(kept);
    std::error_code error;
    if (fs::exists(fresh, error))
        fs::copy_file(fresh, kept.parent_path() / (upper_case(host_script.stem().string()) + ".ACT"), error);
}

// For failures before any log exists: section and log stay empty, so progress_text prints the note
// and then says that the log so far is empty.
script_result failed_before_playing(script_result r, const std::string& note) {
    r.verdict = "failed";
    r.note = note;
    return r;
}

// The script drive of a script from outside the program's folder: it and its
// screen file, with their dates; "" or what went wrong.
std::string prepare_script_drive(const fs::path& drive_e, const planned_script& script) {
    const fs::path target = drive_e / script.relative;
    std::error_code error;
    fs::create_directories(target.parent_path(), error);
    if (error) return "cannot make " + target.parent_path().string() + ": " + error.message();
    // The screen file is optional: it joins the list only when it exists, and its absence is no
    // error.
    std::vector<fs::path> files = {script.host};
    if (const std::string screen = find_screen_file(script.host.string()); fs::exists(screen, error))
        files.push_back(screen);
    for (const fs::path& file : files) {
        const fs::path copy = target.parent_path() / file.filename();
        if (int failed = copy_file_checked(file, copy); failed != 0)
            return "cannot copy " + file.string() + ": " + std::strerror(failed);
        fs::last_write_time(copy, fs::last_write_time(file, error), error);
    }
    return "";
}

// Writes the scratch folder's tool drive; "" or what went wrong.
std::string prepare_tool_drive(const fs::path& drive_d, const run_setup& setup) {
    std::error_code error;
    // This also makes the script's own scratch folder when the program is played in place, since
    // no copy of drive C has been put there first.
    fs::create_directories(drive_d, error);
    if (error) return "cannot make " + drive_d.string() + ": " + error.message();
    if (int failed = copy_file_checked(setup.vellimar, drive_d / "VELLIMAR.EXE"); failed != 0)
        return "cannot copy " + setup.vellimar.string() + " to " + drive_d.string() + ": " + std::strerror(failed);
    return "";
}

// The session stops when the run is stopped, and at once when the scratch
// disk fills: VELLIMAR's log could not be written and would never close.
template <typename request_kind, typename player>
session_result play_watched(request_kind request, player play, const run_setup& setup, const fs::path& folder,
                            bool& disk_full) {
    // `stop` is what the session watches, `done` ends the watchdog, and `full` remembers that the
    // disk was the reason. Once the run itself is interrupted the disk is no longer tested.
    std::atomic<bool> stop{false}, done{false}, full{false};
    std::thread watchdog([&] {
        while (!done) {
            if (setup.interrupted && setup.interrupted->load())
                stop = true;
            else if (disk_is_full(folder))
                full = stop = true;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    });
    // Points into this frame, which is why the request is taken by value and the session must be
    // over before the function returns.
    request.interrupted = &stop;
    session_result session = play(request);
    done = true;
    // Joined before `full` is read: the watchdog sets `stop` first and `full` just after, so the
    // session can end between the two.
    watchdog.join();
    // A disk that fills as the log closes does not spoil the result; it counts only when it cut
    // the session short.
    disk_full = full && session.end == session_end::interrupted;
    return session;
}

}  // namespace

// Sets both drive paths, then fills them; on false `problem` says why, and the folder may be
// partly made. The caller removes it.
bool prepare_drives(const run_setup& setup, const fs::path& folder, session_drives& drives, std::string& problem) {
    // In place, the program drive is the original folder itself, so whatever the script writes
    // there stays.
    drives.program = setup.in_place ? setup.drive_c : folder / "C";
    drives.tool = folder / "D";
    if (disk_is_full(setup.scratch)) {
        problem = "cannot prepare: the disk of " + setup.scratch.string() + " is full";
        return false;
    }
    std::vector<std::string> skipped;
    std::string error;
    if (!setup.in_place && !copy_program_folder(setup.drive_c, drives.program, setup.left_out, skipped, error)) {
        problem = "cannot prepare the scratch copy: " + error;
        return false;
    }
    // Runs on the thread that prepares the drives, so with several jobs the callback can be
    // entered by more than one worker at once.
    if (!skipped.empty() && setup.skipped_files) setup.skipped_files(skipped);
    if (const std::string failure = prepare_tool_drive(drives.tool, setup); !failure.empty()) {
        problem = "cannot prepare: " + failure;
        return false;
    }
    return true;
}

namespace {

// Under the tester's DOS the drives become folders of a scratch copy of the
// image, and the log and actual screens come back out of it at the end.
void play_on_image(script_result& r, const run_setup& setup, const fs::path& folder, const session_drives& drives,
                   const fs::path& scratch_script) {
    const fs::path copy = folder / "disk.img";
    std::error_code error;
    fs::copy_file(setup.boot_image, copy, fs::copy_options::overwrite_existing, error);
    if (error) {
        r = failed_before_playing(r, "cannot copy " + setup.boot_image.string() + ": " + error.message());
        return;
    }
    const disk_image image(copy, setup.boot_layout);
    const disk_layout& layout = setup.boot_layout;
    // The list's path inside the image. It takes the place of list_word here, for the start
    // command and for each closing line looked for below.
    const std::string word = image_dos_path(layout, image_tool_folder, list_file);
    if (const std::string failure =
            install_on_image(image, drives.program, drives.tool, booted_vellimar_start(layout, setup.variable, word));
        !failure.empty()) {
        r = failed_before_playing(r, "cannot prepare the image: " + failure);
        return;
    }
    boot_request request;
    request.emulator = setup.emulator;
    request.program = setup.emulator_program;
    request.image = copy;
    request.layout = layout;
    request.folder = folder;
    request.over = [closing = closing_line(word)](const std::string& log) { return log.ends_with(closing); };
    // Tells whether the log on a copy of the image is already whole. copy_out returns an empty
    // string on success, so a log that is not there yet gives false, as does one without its
    // closing line.
    request.on_image = [&](const fs::path& image_copy) {
        const fs::path seen = folder / "settled.log";
        if (!disk_image(image_copy, layout).copy_out(std::string(image_tool_folder) + "/" + log_file, seen).empty())
            return false;
        std::string text;
        {
            std::ifstream in(seen, std::ios::binary);
            text.assign(std::istreambuf_iterator<char>(in), {});
        }
        // The extracted log is only a probe; it is removed after the block above has closed the
        // stream.
        std::error_code ignored;
        fs::remove(seen, ignored);
        return text.ends_with(closing_line(word));
    };
    request.timeout_seconds = setup.timeout;
    request.display = setup.fast ? session_display::fast_forward : session_display::headless;
    bool disk_full = false;
    session_result session = play_watched(request, play_booted, setup, folder, disk_full);
    // The log on the disk is the one the program's tester reads; the serial
    // copy stands in only where DOS could not write it.
    const fs::path log = drives.tool / log_file;
    std::string written;
    if (image.copy_out(std::string(image_tool_folder) + "/" + log_file, log).empty()) {
        std::ifstream in(log, std::ios::binary);
        written.assign(std::istreambuf_iterator<char>(in), {});
    }
    const bool whole_on_disk = written.ends_with(closing_line(word));
    // The disk's log replaces the watched text only when it is complete; otherwise the verdict is
    // first drawn from what the session saw.
    if (whole_on_disk) session.watched = written;
    finish_from_log(r, session, word);
    // The session saw the closing line but the disk's log lacks it, so even a script that passed
    // by the watched text becomes failed.
    if (session.end == session_end::closed && !whole_on_disk) {
        r.verdict = "failed";
        r.note = "the log on the image is not complete: DOS could not write it";
    }
    // Cannot coincide with the case above: disk_full needs a session that ended as interrupted,
    // not closed.
    if (disk_full) {
        r.verdict = "failed";
        r.note = "the log cannot be written: the disk of " + setup.scratch.string() + " is full";
    }
    r.log = r.section;
    const fs::path actual = companion_file(scratch_script, "ACT");
    // Maps the scratch path to the image: the part below the program drive is put under
    // image_program_folder, with forward slashes.
    const fs::path inside = fs::path(image_program_folder) / fs::relative(actual, drives.program, error);
    // The returned message is dropped, because a script may well have left no actual screens.
    image.copy_out(inside.generic_string(), actual);
}

// Plays one script from start to verdict on a worker's thread. Expected failures come back as a
// result with a note; exceptions are left to the worker in play_suites. `index` counts over all
// suites and names the folder, so index 0 plays in scratch/1 and no two scripts share one.
script_result play_one(const planned_script& script, size_t index, const run_setup& setup) {
    script_result r;
    r.plan = script;
    if (setup.interrupted && setup.interrupted->load()) return failed_before_playing(r, "interrupted");
    // An empty host path marks a script refused in planning. Nothing is prepared or played, but
    // its refusal becomes the section, so that merged_log still shows it in its place.
    if (script.host.empty()) {
        r.verdict = "cannot open";
        r.note = script.problem;
        r.section = script.refused_log;
        r.log = r.section;
        return r;
    }
    const fs::path folder = setup.scratch / std::to_string(index + 1);
    // Each copy goes as its script ends: a long list at -j 1 must not need
    // the room of every copy at once.
    struct remover {
        const fs::path& folder;
        bool keep;
        ~remover() {
            std::error_code error;
            if (!keep) fs::remove_all(folder, error);
        }
    } remove_copy{folder, setup.keep_scratch};

    session_drives drives;
    std::string problem;
    if (!prepare_drives(setup, folder, drives, problem)) return failed_before_playing(r, problem);
    const fs::path& drive_c = drives.program;
    const fs::path& drive_d = drives.tool;
    fs::path drive_e;
    if (script.drive == script_drive) {
        drive_e = folder / std::string(1, script_drive);
        if (const std::string failure = prepare_script_drive(drive_e, script); !failure.empty())
            return failed_before_playing(r, "cannot prepare: " + failure);
    }
    // The tool drive must exist by now, and the list must be written before either way of playing:
    // install_on_image takes the tool folder as it finds it.
    const std::string list = script.word + "\r\n";
    if (int failed = write_file((drive_d / list_file).string(), bytes(list.begin(), list.end())); failed != 0)
        return failed_before_playing(r,
                                     "cannot prepare: " + file_error((drive_d / list_file).string(), "write", failed));
    const fs::path scratch_script = (drive_e.empty() ? drive_c : drive_e) / script.relative;
    // A copy of the program's folder may bring along actual screens from an earlier run; left
    // there, they would be taken for this play's.
    remove_ignoring_case(companion_file(scratch_script, "ACT"));
    if (!setup.boot_image.empty()) {
        play_on_image(r, setup, folder, drives, scratch_script);
        bring_back_actual_screens(scratch_script, script.host);
        return r;
    }

    session_request request;
    request.dosbox = setup.dosbox;
    request.folder = folder;
    request.program_drive = drive_c;
    request.tool_drive = drive_d;
    request.script_drive = drive_e;
    request.dosbox_settings = setup.dosbox_settings;
    request.commands = vellimar_start(setup.variable, list_word, resident_failure_file);
    request.startup_commands = setup.startup_commands;
    if (request.commands.empty())
        return failed_before_playing(r, "the VELLIMAR variable's words are too long: " + setup.variable);
    request.watched_name = log_file;
    request.over = [closing = closing_line(list_word)](const std::string& log) { return log.ends_with(closing); };
    request.resident_failure = resident_failure_file;
    request.timeout_seconds = setup.timeout;
    request.clock = setup.clock;
    request.display = setup.fast ? session_display::fast_forward : session_display::headless;
    bool disk_full = false;
    finish_from_log(r, play_watched(request, play_in_dosbox, setup, folder, disk_full), list_word);
    // finish_from_log has set failed with the session's own message; the full disk is the real
    // cause and replaces it.
    if (disk_full) {
        r.verdict = "failed";
        r.note = "the log cannot be written: the disk of " + setup.scratch.string() + " is full";
    }
    r.log = r.section;
    // In place, a script of the program's folder already has its screens beside it, and bringing
    // them back would begin by deleting them. A script on its own drive was copied, so its screens
    // are fetched in either case.
    if (!setup.in_place || !drive_e.empty()) bring_back_actual_screens(scratch_script, script.host);
    return r;
}

std::string plural(size_t count, const std::string& word) {
    return std::to_string(count) + " " + word + (count == 1 ? "" : "s");
}

}  // namespace

// Plays every script of all the plans and returns when the last is done. The results form one flat
// list in plan order, each with its suite's index. `report` is called on the caller's thread, once
// for each script in that order. The entries point into `plans`, which must not change meanwhile.
std::vector<script_result> play_suites(const std::vector<suite>& plans, const run_setup& setup,
                                       const std::function<void(const script_result&)>& report) {
    struct entry {
        size_t suite;
        const planned_script* script;
    };
    std::vector<entry> entries;
    for (size_t i = 0; i < plans.size(); ++i)
        for (const auto& s : plans[i].scripts) entries.push_back({i, &s});
    const size_t count = entries.size();
    std::vector<script_result> results(count);
    // Guarded by `lock` along with `next` and `results`. vector<bool> packs its flags into shared
    // words, so even different elements may not be written without it.
    std::vector<bool> done(count, false);
    std::mutex lock;
    std::condition_variable finished;
    size_t next = 0;

    auto worker = [&] {
        while (true) {
            size_t index;
            {
                std::lock_guard<std::mutex> guard(lock);
                if (next == count) return;
                index = next++;
            }
            const planned_script& script = *entries[index].script;
            script_result r;
            // Whatever goes wrong stays this script's failure: an exception
            // out of a worker would end qxdtool with its children running.
            try {
                r = play_one(script, index, setup);
            } catch (const std::exception& e) {
                r = script_result{};
                r.plan = script;
                r.verdict = "failed";
                r.note = std::string("cannot play: ") + e.what();
            }
            r.suite = entries[index].suite;
            // A script given by itself gets its log in the single-script form; `section` stays as
            // played, since merged_log joins sections for lists.
            if (!plans[r.suite].is_list) r.log = single_script_form(r.section, r.plan.word);
            std::lock_guard<std::mutex> guard(lock);
            results[index] = std::move(r);
            done[index] = true;
            finished.notify_all();
        }
    };
    std::vector<std::thread> workers;
    // At least one worker, even for 0 jobs, and no more than there are scripts: 8 jobs for 3
    // scripts start 3 threads, and an empty plan starts none.
    for (unsigned i = 0; i < std::max(1u, setup.jobs) && i < count; ++i) workers.emplace_back(worker);
    for (size_t reported = 0; reported < count; ++reported) {
        std::unique_lock<std::mutex> guard(lock);
        // Waits for this very script, so one that ends early is held back: if the third finishes
        // first, it is still reported after the first two.
        finished.wait(guard, [&] { return bool(done[reported]); });
        // Copied under the lock and reported after its release, so a slow `report` does not hold
        // up the workers.
        const script_result r = results[reported];
        guard.unlock();
        report(r);
    }
    for (auto& w : workers) w.join();
    return results;
}

namespace {

// Whether the log's last line is a refusal, which has no line end of its own.
bool ends_in_refusal(const std::string& log) {
    // Compares the 11 characters of "Can't open " with the start of the last line. In "A\r\nCan't
    // open X" the line end is at 1, so the comparison starts at 3. A log that ends in a line end,
    // or is empty, leaves nothing to compare and gives false.
    const size_t line_end = log.rfind("\r\n");
    return log.compare(line_end == std::string::npos ? 0 : line_end + 2, 11, "Can't open ") == 0;
}

}  // namespace

// `results` must be this plan's own, in order: all of them are joined for a list, and for a lone
// script only the first one's log is used. A list without results gives just its closing line.
std::string merged_log(const suite& plan, const std::vector<script_result>& results) {
    if (!plan.is_list) return results.empty() ? std::string() : results.front().log;
    std::string log;
    for (const auto& r : results) {
        // As VELLIMAR does: a refusal ends the one before it; every other line
        // begins with the line end that ends it.
        if (r.section.starts_with("Can't open ") && ends_in_refusal(log)) log += "\r\n";
        log += r.section;
    }
    return log + closing_line(plan.word);
}

// The first matching case decides the text after the verdict: a pass counts its comparisons, as in
// "MENU: passed (1 comparison)"; a note comes next; the failure summaries are listed only for a
// failure without a note.
std::string progress_text(const script_result& r) {
    std::string line = r.plan.name + ": " + r.verdict;
    if (r.verdict == "passed") {
        line += " (" + plural(r.outcome.comparisons.size(), "comparison") + ")";
    } else if (r.verdict == "cannot open" || r.verdict == "timed out" || !r.note.empty()) {
        line += r.note.empty() ? "" : ": " + r.note;
    } else if (r.verdict == "failed") {
        std::string list;
        for (const auto& s : r.outcome.failure_summaries) list += (list.empty() ? "" : ", ") + s;
        line += ": " + list;
    }
    line += "\n";
    // The log is shown when the play itself went wrong. A failure with no note came from a log
    // that closed, and its summaries already tell what failed.
    if (r.verdict == "timed out" || (r.verdict == "failed" && !r.note.empty())) {
        line += r.log.empty() ? "  the log so far is empty\n" : "  the log so far:\n";
        size_t start = 0;
        // Splits at line ends, and a last line without one is still printed: "A\r\nB" gives A from
        // 0 to 1 and B from 3 to 4, then start becomes 6 and the loop stops. A closing line end
        // adds no empty line.
        while (start < r.log.size()) {
            size_t end = r.log.find("\r\n", start);
            if (end == std::string::npos) end = r.log.size();
            line += "  | " + r.log.substr(start, end - start) + "\n";
            start = end + 2;
        }
    }
    return line;
}

}  // namespace qxdtool::run
