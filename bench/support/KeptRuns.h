#pragma once

#include "Aims.h"

#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <vector>

// The benchmark library's report as its flags ask for it, which also keeps each run's figures
// so that a benchmark can judge them against its aims once the runs are done.
class KeptRuns : public benchmark::BenchmarkReporter {
public:
    bool ReportContext(const Context& context) override;
    void ReportRuns(const std::vector<Run>& runs) override;
    void Finalize() override;

    // Whether the run of that name (as printed: "analysis/1920/1080") came, without an error.
    bool has(const std::string& name) const;
    // Its processor time per iteration in ms (the time of a busy machine's waits left out); 0 when
    // it did not come.
    double cpuMs(const std::string& name) const;
    // Its counter of that name; 0 when either is missing.
    double counter(const std::string& name, const std::string& counterName) const;
    // For each argument text ("1920/1080"), judges that "<measured>/<argument>" took at most
    // aim times the processor time of "<bare>/<argument>" (runs left out by a filter, or
    // failed, are not judged); what names the measured work.
    void judgeAgainstBare(Aims& aims, const std::string& measured, const std::string& bare,
                          const std::vector<std::string>& arguments, double aim,
                          const char* what) const;

private:
    // The library's own, which it keeps.
    benchmark::BenchmarkReporter* display = benchmark::CreateDefaultDisplayReporter();
    std::map<std::string, Run> kept;
};
