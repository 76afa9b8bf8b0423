#include "PassGrid.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <tuple>
#include <utility>

namespace {
constexpr long anchorPasses = 10;
// The notes of a melody its first point is chosen by, at most.
constexpr size_t choosingNotes = 200;
// Steps a walk along a loop takes at most: more than any run holds.
constexpr size_t longestWalk = 10000000;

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
    if (values.empty())
        return 0;
    std::nth_element(values.begin(), values.begin() + values.size() / 2, values.end());
    return values[values.size() / 2];
}

// A note of a melody's loop: its place in the picture and its duration (its pitch may change
// from one round of the loop to the next).
struct NoteKey {
    float x, y, durationMs;
    bool operator<(const NoteKey& other) const {
        return std::tie(x, y, durationMs) < std::tie(other.x, other.y, other.durationMs);
    }
    bool operator==(const NoteKey& other) const {
        return x == other.x && y == other.y && durationMs == other.durationMs;
    }
};

NoteKey keyOf(const NoteOnArrival& a) {
    return {a.x, a.y, a.durationMs};
}

// The note that follows a note of the loop, and the passes from the one to the other.
struct Successor {
    NoteKey key;
    long passes;
};
using Loop = std::map<NoteKey, Successor>;

// Each melody's loop as the run shows it: each note's most frequent successor, with the most
// frequent number of passes to it.
std::map<int, Loop> loopsOf(const std::vector<NoteOnArrival>& arrivals, double tickNs) {
    std::map<int, std::map<NoteKey, std::map<std::pair<NoteKey, long>, long>>> seen;
    std::map<int, const NoteOnArrival*> last;
    for (const NoteOnArrival& a : arrivals) {
        auto before = last.find(a.melody);
        if (before != last.end()) {
            long passes = std::lround(double(a.atNs - before->second->atNs) / tickNs);
            ++seen[a.melody][keyOf(*before->second)][{keyOf(a), passes}];
        }
        last[a.melody] = &a;
    }
    std::map<int, Loop> loops;
    for (const auto& melody : seen)
        for (const auto& from : melody.second) {
            auto most =
                std::max_element(from.second.begin(), from.second.end(),
                                 [](const auto& a, const auto& b) { return a.second < b.second; });
            loops[melody.first][from.first] = {most->first.first, most->first.second};
        }
    return loops;
}

// One melody's notes on the grid, its first note at the point first.
struct Placement {
    enum How { loop, time, doubled };
    std::vector<How> how;
    std::vector<long> pass; // of the notes not doubled
    size_t skipped = 0, lost = 0, doubledCount = 0;
    double medianAbsNs = 0; // of the notes not doubled
};

// Walks the melody's notes (indices into arrivals, in order) along its loop; origin is the
// time of pass 0.
Placement place(const std::vector<NoteOnArrival>& arrivals, const std::vector<size_t>& mine,
                size_t count, const Loop& loop, int64_t originNs, double tickNs, long first) {
    const double catchUpNs = PassGrid::catchUpMs * 1e6;
    // The latest a pass plays a point it missed, the pass itself up to a tick late.
    const double latestNs = catchUpNs + tickNs;
    Placement result;
    result.how.resize(count);
    result.pass.resize(count);
    std::vector<double> deviations;
    NoteKey lastKey{};
    long lastPass = 0;
    for (size_t n = 0; n < count; ++n) {
        const NoteOnArrival& note = arrivals[mine[n]];
        NoteKey key = keyOf(note);
        double since = double(note.atNs - originNs);
        auto late = [&](long pass) { return since - double(pass) * tickNs; };
        Placement::How how = Placement::time;
        long pass = n == 0 ? first : std::lround(since / tickNs);
        std::vector<long> missed;
        if (n > 0) {
            // Along the loop from the melody's note before until a point of the note not later
            // than a pass may play it late is found, or until the points come after the note's
            // time; then one more round, to see whether its note comes later.
            std::vector<long> walked;
            NoteKey at = lastKey;
            long point = lastPass;
            size_t beyond = 0, steps = 0;
            for (auto next = loop.find(at); next != loop.end() && ++steps <= longestWalk;
                 next = loop.find(at)) {
                at = next->second.key;
                point += next->second.passes;
                if (late(point) < -tickNs / 2) {
                    if (how == Placement::loop || ++beyond > loop.size())
                        break;
                    if (at == key) {
                        how = Placement::doubled;
                        break;
                    }
                    continue;
                }
                if (at == key) {
                    how = Placement::loop;
                    pass = point;
                    missed = walked;
                    if (late(point) < latestNs)
                        break;
                }
                walked.push_back(point);
            }
        }
        result.how[n] = how;
        if (how == Placement::doubled) {
            ++result.doubledCount;
            continue;
        }
        for (long point : missed)
            ++(late(point) >= catchUpNs ? result.skipped : result.lost);
        result.pass[n] = pass;
        deviations.push_back(std::fabs(late(pass)));
        lastKey = key;
        lastPass = pass;
    }
    result.medianAbsNs = median(deviations);
    return result;
}

// The melody placed with the first point that leaves the fewest notes doubled and, of those,
// the least median deviation: its first note's own point, or one up to a catch-up earlier
// (that note came late, and the notes after it would come early for the nearer point).
Placement placeMelody(const std::vector<NoteOnArrival>& arrivals, const std::vector<size_t>& mine,
                      const Loop& loop, int64_t originNs, double tickNs) {
    long nearest = std::lround(double(arrivals[mine.front()].atNs - originNs) / tickNs);
    long earliest = std::lround(PassGrid::catchUpMs * 1e6 / tickNs) + 1;
    size_t choosing = std::min(mine.size(), choosingNotes);
    long best = nearest;
    Placement chosen;
    for (long back = 0; back <= earliest; ++back) {
        Placement tried = place(arrivals, mine, choosing, loop, originNs, tickNs, nearest - back);
        if (back == 0 || std::make_pair(tried.doubledCount, tried.medianAbsNs) <
                             std::make_pair(chosen.doubledCount, chosen.medianAbsNs)) {
            chosen = tried;
            best = nearest - back;
        }
    }
    return place(arrivals, mine, mine.size(), loop, originNs, tickNs, best);
}
} // namespace

PassGrid::PassGrid(const std::vector<NoteOnArrival>& arrivals, double tick) : tickMs(tick) {
    notes = arrivals.size();
    if (arrivals.empty() || tickMs <= 0)
        return;
    double tickNs = tickMs * 1e6;
    int64_t origin = arrivals.front().atNs;
    std::map<int, Loop> loops = loopsOf(arrivals, tickNs);
    std::map<int, std::vector<size_t>> byMelody;
    for (size_t i = 0; i < notes; ++i)
        byMelody[arrivals[i].melody].push_back(i);

    // The notes placed, in arrival order: their pass and their time from the origin, ns.
    std::vector<std::pair<long, double>> placed(notes, {0, NAN});
    for (const auto& melody : byMelody) {
        const std::vector<size_t>& mine = melody.second;
        Placement p = placeMelody(arrivals, mine, loops[melody.first], origin, tickNs);
        skipped += p.skipped;
        lost += p.lost;
        doubled += p.doubledCount;
        for (size_t n = 0; n < mine.size(); ++n) {
            if (p.how[n] == Placement::doubled)
                continue;
            ++(p.how[n] == Placement::loop ? byLoop : byTime);
            placed[mine[n]] = {p.pass[n], double(arrivals[mine[n]].atNs - origin)};
        }
    }

    std::vector<double> at, deviation;
    long firstPass = 0, lastPass = 0;
    bool any = false;
    for (const auto& note : placed) {
        if (std::isnan(note.second))
            continue;
        firstPass = any ? std::min(firstPass, note.first) : note.first;
        lastPass = any ? std::max(lastPass, note.first) : note.first;
        any = true;
        at.push_back(note.second / 1e6);
        deviation.push_back((note.second - double(note.first) * tickNs) / 1e6);
    }
    if (!any)
        return;
    std::vector<double> start;
    for (const auto& note : placed)
        if (!std::isnan(note.second) && note.first < firstPass + anchorPasses)
            start.push_back((note.second - double(note.first) * tickNs) / 1e6);
    anchorMs = median(start);
    for (double& d : deviation)
        d -= anchorMs;
    passesSpanned = lastPass - firstPass + 1;
    seconds = (arrivals.back().atNs - origin) / 1e9;

    size_t count = at.size();
    std::vector<double> magnitude(count);
    for (size_t i = 0; i < count; ++i)
        magnitude[i] = std::fabs(deviation[i]);
    medianAbsMs = quantile(magnitude, 0.5);
    p99AbsMs = quantile(magnitude, 0.99);
    maxAbsMs = *std::max_element(magnitude.begin(), magnitude.end());
    meanMs = mean(deviation);
    std::vector<double> first, last;
    for (size_t i = 0; i < count; ++i) {
        if (at[i] < 10000)
            first.push_back(deviation[i]);
        if (at[i] > at.back() - 10000)
            last.push_back(deviation[i]);
    }
    firstMeanMs = mean(first);
    lastMeanMs = mean(last);

    double meanAt = mean(at), covariance = 0, variance = 0;
    for (size_t i = 0; i < count; ++i) {
        covariance += (at[i] - meanAt) * (deviation[i] - meanMs);
        variance += (at[i] - meanAt) * (at[i] - meanAt);
    }
    double slope = variance > 0 ? covariance / variance : 0; // ms per ms
    driftMsPerMinute = slope * 60000;
    driftTotalMs = slope * at.back();
    std::vector<double> aboutTrend(count);
    for (size_t i = 0; i < count; ++i)
        aboutTrend[i] = std::fabs(deviation[i] - meanMs - slope * (at[i] - meanAt));
    p99AboutTrendMs = quantile(aboutTrend, 0.99);
}

void PassGrid::print(std::FILE* out) const {
    if (notes == 0) {
        std::fprintf(out, "  no notes\n");
        return;
    }
    std::fprintf(out,
                 "  note-ons %zu over %.1f s, %zu placed by their melody's loop, %zu by their "
                 "time; passes %ld (tick %.0f ms), the first %.3f ms after the first note\n",
                 notes, seconds, byLoop, byTime, passesSpanned, tickMs, anchorMs);
    std::fprintf(out,
                 "  notes lost %zu, doubled %zu; skipped %zu (their point fell %.0f ms or more "
                 "before their melody's next note: a stall)\n",
                 lost, doubled, skipped, catchUpMs);
    std::fprintf(out, "  |deviation from the pass deadline|, ms: median %.3f  p99 %.3f  max %.3f\n",
                 medianAbsMs, p99AbsMs, maxAbsMs);
    std::fprintf(out, "  deviation, ms: mean %+.3f  first 10 s %+.3f  last 10 s %+.3f\n", meanMs,
                 firstMeanMs, lastMeanMs);
    std::fprintf(out, "  drift (linear trend): %+.3f ms per minute, %+.3f ms over the run\n",
                 driftMsPerMinute, driftTotalMs);
    std::fprintf(out, "  |deviation about the trend| p99 %.3f ms\n", p99AboutTrendMs);
}
