/*
 * Keeps the verdicts of played scripts in a JSON file and answers from it what to play again.
 * write_last_run merges a run's results into the entries read_last_run finds in the old file;
 * plan_last_failed has plan_suite plan the targets that did not pass and narrows each list to its
 * failed places; last_verdict looks a script up by its path. Within the file an entry is known by
 * its target and index together, not by its name.
 */
#include "tools/qxdtool/run/last_run.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <nlohmann/json.hpp>
#include <set>
#include <system_error>

namespace qxdtool::run {

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

// read_last_run refuses a file with another number, and write_last_run then starts without its
// entries, so raising this drops the earlier results.
constexpr int file_version = 1;

fs::path full_path(const fs::path& path) {
    std::error_code ec;
    // Resolves links and dots in the part of the path that exists, so that two spellings of one
    // script compare equal.
    return fs::weakly_canonical(fs::absolute(path), ec);
}

}  // namespace

bool write_last_run(const fs::path& file, const std::vector<suite>& plans, const std::vector<script_result>& results,
                    std::string& error) {
    std::vector<last_script> played;
    for (const auto& r : results) {
        // `r.suite` is an index into `plans`, so the plans must be the very ones the results were
        // made from, in the same order.
        const suite& plan = plans[r.suite];
        played.push_back({plan.target, plan.is_list, r.plan.index, r.plan.name, r.plan.host, r.verdict});
    }
    // A run of some of the scripts (-k, a shard, --last-failed) keeps what
    // the others did last, so what still fails is not forgotten.
    std::vector<last_script> earlier, kept;
    std::string ignored;
    // A missing or refused old file is no error here: the first run in a folder has none, and the
    // file is written anew.
    if (read_last_run(file, earlier, ignored))
        for (const auto& e : earlier)
            if (std::none_of(played.begin(), played.end(),
                             [&](const last_script& p) { return p.target == e.target && p.index == e.index; }))
                kept.push_back(e);
    kept.insert(kept.end(), played.begin(), played.end());
    json scripts = json::array();
    for (const auto& s : kept) {
        // Host paths are bytes: the file is only read back by the runner.
        scripts.push_back({{"target", s.target.string()},
                           {"list", s.in_list},
                           {"index", s.index},
                           {"name", s.name},
                           {"script", s.script.string()},
                           {"verdict", s.verdict}});
    }
    const json document = {{"version", file_version}, {"scripts", scripts}};
    std::ofstream out(file, std::ios::binary);
    // With `replace`, a name that is not valid UTF-8 gets a substitute character; by default dump
    // would throw on it.
    out << document.dump(1, ' ', false, json::error_handler_t::replace) << "\n";
    // The flush brings a full disk to light here, while it can still be reported, and not in the
    // stream's destructor. EIO stands in when errno was not set.
    if (out.flush()) return true;
    error = file.string() + ": cannot write: " + std::strerror(errno ? errno : EIO);
    return false;
}

// On a false return `scripts` may hold the entries read before the failure, so it must not be used
// then.
bool read_last_run(const fs::path& file, std::vector<last_script>& scripts, std::string& error) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        error = file.string() + ": cannot read: " + std::strerror(errno) + " (no run was made in this folder)";
        return false;
    }
    scripts.clear();
    try {
        const json document = json::parse(in);
        // The version is checked before any entry is read. This throw, a missing key (`at`) and a
        // value of the wrong type (`get`) all end in the handler below.
        if (document.at("version") != file_version) throw std::runtime_error("another version");
        for (const auto& s : document.at("scripts"))
            scripts.push_back({s.at("target").get<std::string>(), s.at("list").get<bool>(), s.at("index").get<size_t>(),
                               s.at("name").get<std::string>(), s.at("script").get<std::string>(),
                               s.at("verdict").get<std::string>()});
    } catch (const std::exception& e) {
        error = file.string() + ": not the runner's last results (" + e.what() + "); a run writes it again";
        return false;
    }
    return true;
}

bool plan_last_failed(const std::vector<last_script>& scripts, const fs::path& drive_c, std::vector<suite>& suites,
                      std::string& error) {
    suites.clear();
    std::vector<fs::path> targets;
    // Each target is taken once, in the order of its first failure in the file.
    for (const auto& s : scripts)
        if (s.verdict != "passed" && std::find(targets.begin(), targets.end(), s.target) == targets.end())
            targets.push_back(s.target);
    for (const fs::path& target : targets) {
        suite plan;
        if (!plan_suite(target, drive_c, {}, plan, error)) return false;
        if (!plan.is_list) {
            // Named as the run that failed it named it.
            for (const auto& s : scripts)
                if (s.target == target && !plan.scripts.empty()) plan.scripts.front().name = s.name;
        } else {
            std::set<size_t> failed;
            for (const auto& s : scripts)
                if (s.target == target && s.verdict != "passed") failed.insert(s.index);
            // Matched by place: with 0 and 2 in `failed`, the planned scripts of index 1 and 3 are
            // dropped. A list left without scripts is not played at all.
            std::erase_if(plan.scripts, [&](const planned_script& p) { return !failed.contains(p.index); });
        }
        if (!plan.scripts.empty()) suites.push_back(std::move(plan));
    }
    return true;
}

std::string last_verdict(const std::vector<last_script>& scripts, const fs::path& script) {
    const fs::path wanted = full_path(script);
    std::string verdict;
    for (const auto& s : scripts)
        if (!s.script.empty() && full_path(s.script) == wanted) {
            // Played more than once, it passed only if it passed every time.
            if (verdict.empty() || s.verdict != "passed") verdict = s.verdict;
        }
    return verdict;
}

}  // namespace qxdtool::run
