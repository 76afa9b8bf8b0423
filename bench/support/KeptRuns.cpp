/*
 * Forwards every reporter call to the library's default display reporter, so the output looks as
 * usual. It also keeps the last error-free iteration run of each name, so aims can be judged after
 * all runs are done.
 */
#include "KeptRuns.h"

bool KeptRuns::ReportContext(const Context& context) {
    return display->ReportContext(context);
}

void KeptRuns::Finalize() {
    display->Finalize();
}

void KeptRuns::ReportRuns(const std::vector<Run>& runs) {
    display->ReportRuns(runs);
    for (const Run& run : runs)
        if (run.run_type == Run::RT_Iteration && !run.error_occurred)
            kept[run.benchmark_name()] = run;
}

bool KeptRuns::has(const std::string& name) const {
    return kept.count(name) > 0;
}

double KeptRuns::cpuMs(const std::string& name) const {
    auto run = kept.find(name);
    if (run == kept.end())
        return 0;
    // The adjusted CPU time is in the run's own time unit. Dividing by that unit's multiplier
    // gives seconds, and multiplying by 1e3 gives ms: for example, 2.5e6 ns / 1e9 * 1e3 = 2.5 ms.
    return run->second.GetAdjustedCPUTime() /
           benchmark::GetTimeUnitMultiplier(run->second.time_unit) * 1e3;
}

double KeptRuns::counter(const std::string& name, const std::string& counterName) const {
    auto run = kept.find(name);
    if (run == kept.end())
        return 0;
    auto value = run->second.counters.find(counterName);
    return value == run->second.counters.end() ? 0 : double(value->second);
}

void KeptRuns::judgeAgainstBare(Aims& aims, const std::string& measured, const std::string& bare,
                                const std::vector<std::string>& arguments, double aim,
                                const char* what) const {
    for (const std::string& argument : arguments) {
        std::string measuredRun = measured + "/" + argument;
        std::string bareRun = bare + "/" + argument;
        if (!has(measuredRun) || !has(bareRun))
            continue;
        double ratio = cpuMs(measuredRun) / cpuMs(bareRun);
        aims.judge(ratio <= aim, "%s %s at most %.1f x the bare work (%.2f x)", what,
                   argument.c_str(), aim, ratio);
    }
}
