#include "PassGrid.h"

#include <algorithm>
#include <cmath>
#include <map>

namespace {
constexpr size_t referenceNotes = 15;
constexpr long anchorPasses = 10;

double quantile(std::vector<double> values, double q) {
    std::sort(values.begin(), values.end());
    size_t index = static_cast<size_t>(std::ceil(q * values.size()));
    return values[index == 0 ? 0 : index - 1];
}

double mean(const std::vector<double>& values) {
    double sum = 0;
    for (double v : values)
        sum += v;
    return values.empty() ? 0 : sum / values.size();
}

double median(std::vector<double> values) {
    std::nth_element(values.begin(), values.begin() + values.size() / 2, values.end());
    return values[values.size() / 2];
}
} // namespace

PassGrid::PassGrid(const std::vector<NoteOnArrival>& arrivals, double tick) : tickMs(tick) {
    notes = arrivals.size();
    if (arrivals.empty() || tickMs <= 0)
        return;
    double tickNs = tickMs * 1e6;
    int64_t anchor = arrivals.front().atNs;
    std::vector<double> at(notes), deviation(notes);
    std::vector<long> passOf(notes);
    std::vector<double> recent;       // the last notes' deviations, ns
    std::map<int, long> nextByMelody; // the pass of each melody's next note
    long lastPass = 0;
    for (size_t i = 0; i < notes; ++i) {
        const NoteOnArrival& note = arrivals[i];
        double sinceAnchor = double(note.atNs - anchor);
        long pass;
        double reference = recent.empty() ? 0 : median(recent);
        auto next = nextByMelody.find(note.melody);
        // A count that puts the note more than half a tick off its neighbours missed a note
        // of the melody: one whose grid point a stall let pass.
        if (next != nextByMelody.end() &&
            std::fabs(sinceAnchor - next->second * tickNs - reference) <= tickNs / 2) {
            pass = next->second;
            ++counted;
        } else {
            pass = std::lround((sinceAnchor - reference) / tickNs);
        }
        double ticks = note.durationMs / tickMs;
        if (ticks >= 0 && std::fabs(ticks - std::round(ticks)) < 1e-6)
            nextByMelody[note.melody] = pass + std::lround(ticks) + 1;
        else
            nextByMelody.erase(note.melody);
        double late = sinceAnchor - pass * tickNs;
        if (recent.size() == referenceNotes)
            recent.erase(recent.begin());
        recent.push_back(late);
        lastPass = std::max(lastPass, pass);
        passOf[i] = pass;
        at[i] = sinceAnchor / 1e6;
        deviation[i] = late / 1e6;
    }
    std::vector<double> start;
    for (size_t i = 0; i < notes && passOf[i] < anchorPasses; ++i)
        start.push_back(deviation[i]);
    anchorMs = median(start);
    for (double& d : deviation)
        d -= anchorMs;
    passesSpanned = lastPass + 1;
    seconds = at.back() / 1000;

    std::vector<double> magnitude(notes);
    for (size_t i = 0; i < notes; ++i)
        magnitude[i] = std::fabs(deviation[i]);
    medianAbsMs = quantile(magnitude, 0.5);
    p99AbsMs = quantile(magnitude, 0.99);
    maxAbsMs = *std::max_element(magnitude.begin(), magnitude.end());
    meanMs = mean(deviation);
    std::vector<double> first, last;
    for (size_t i = 0; i < notes; ++i) {
        if (at[i] < 10000)
            first.push_back(deviation[i]);
        if (at[i] > at.back() - 10000)
            last.push_back(deviation[i]);
    }
    firstMeanMs = mean(first);
    lastMeanMs = mean(last);

    double meanAt = mean(at), covariance = 0, variance = 0;
    for (size_t i = 0; i < notes; ++i) {
        covariance += (at[i] - meanAt) * (deviation[i] - meanMs);
        variance += (at[i] - meanAt) * (at[i] - meanAt);
    }
    double slope = variance > 0 ? covariance / variance : 0; // ms per ms
    driftMsPerMinute = slope * 60000;
    driftTotalMs = slope * at.back();
    std::vector<double> aboutTrend(notes);
    for (size_t i = 0; i < notes; ++i)
        aboutTrend[i] = std::fabs(deviation[i] - meanMs - slope * (at[i] - meanAt));
    p99AboutTrendMs = quantile(aboutTrend, 0.99);
}

void PassGrid::print(std::FILE* out) const {
    if (notes == 0) {
        std::fprintf(out, "  no notes\n");
        return;
    }
    std::fprintf(out,
                 "  note-ons %zu over %.1f s, %zu placed by their melody's count of passes; "
                 "passes %ld (tick %.0f ms), the first %.3f ms after the first note\n",
                 notes, seconds, counted, passesSpanned, tickMs, anchorMs);
    std::fprintf(out, "  |deviation from the pass deadline|, ms: median %.3f  p99 %.3f  max %.3f\n",
                 medianAbsMs, p99AbsMs, maxAbsMs);
    std::fprintf(out, "  deviation, ms: mean %+.3f  first 10 s %+.3f  last 10 s %+.3f\n", meanMs,
                 firstMeanMs, lastMeanMs);
    std::fprintf(out, "  drift (linear trend): %+.3f ms per minute, %+.3f ms over the run\n",
                 driftMsPerMinute, driftTotalMs);
    std::fprintf(out, "  |deviation about the trend| p99 %.3f ms\n", p99AboutTrendMs);
}
