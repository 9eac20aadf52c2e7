// Fuzzes qxdtool run's reading of a script's log section: any bytes give a
// verdict of the known ones, one summary per failing line, "passed" only for
// a section that started and has no failing line, and a progress text.
#include <stddef.h>
#include <stdint.h>

#include <string>

#include "tools/qxdtool/run/runner.h"
#include "tools/qxdtool/run/script_log.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string section(reinterpret_cast<const char*>(data), size);
    const qxdtool::run::log_outcome outcome = qxdtool::run::read_script_log(section);
    const std::string verdict = outcome.verdict();
    if (verdict != "passed" && verdict != "failed" && verdict != "cannot open" && verdict != "incompatible")
        __builtin_trap();
    if (outcome.failures.size() != outcome.failure_summaries.size()) __builtin_trap();
    if (verdict == "passed" && (!outcome.started || !outcome.failures.empty())) __builtin_trap();
    for (const auto& c : outcome.comparisons)
        if (c.lines.empty() || (c.kind != "screen" && c.kind != "palette")) __builtin_trap();
    qxdtool::run::script_result result;
    result.plan.name = "FUZZ.QXD";
    result.verdict = verdict;
    result.section = result.log = section;
    result.outcome = outcome;
    if (qxdtool::run::progress_text(result).find("FUZZ.QXD: " + verdict) != 0) __builtin_trap();
    qxdtool::run::single_script_form(section, "FUZZ.QXD");
    return 0;
}
