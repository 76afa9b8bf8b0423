#include "PassGrid.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <map>
#include <tuple>
#include <utility>

namespace {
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

// Each melody's loop as the run shows it: each note's most frequent pair of successor and
// passes to it, when that pair came at least twice.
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
            if (most->second >= 2)
                loops[melody.first][from.first] = {most->first.first, most->first.second};
        }
    return loops;
}

// The passes from a note to a later one along the loop, and the passes from the first to each
// note between them; none when the loop does not lead from the one to the other. Of the rounds
// of the loop the one whose passes lie nearest the passes the times put between the two notes:
// a stall longer than a round lets rounds go by, while a note placed a few passes late (late,
// with nothing after it to tell) stays in its round.
struct Path {
    bool found = false;
    long passes = 0;
    std::vector<long> between;
};

Path pathOf(const Loop& loop, const NoteKey& from, const NoteKey& to, long timed) {
    long round = 0;
    for (const auto& note : loop)
        round += note.second.passes;
    Path path, best;
    NoteKey at = from;
    // Steps that moved no pass on, in a row: a loop of such steps alone never ends.
    size_t still = 0;
    while (path.passes <= std::max(timed, 0L) + round && still <= loop.size()) {
        auto next = loop.find(at);
        if (next == loop.end())
            break;
        at = next->second.key;
        path.passes += next->second.passes;
        still = next->second.passes > 0 ? 0 : still + 1;
        if (at == to &&
            (!best.found || std::labs(path.passes - timed) < std::labs(best.passes - timed))) {
            best = path;
            best.found = true;
        }
        path.between.push_back(path.passes);
    }
    return best;
}
} // namespace

PassGrid::PassGrid(const std::vector<NoteOnArrival>& arrivals, double tick) : tickMs(tick) {
    notes = arrivals.size();
    if (arrivals.empty() || tickMs <= 0)
        return;
    const double tickNs = tickMs * 1e6;
    const int64_t origin = arrivals.front().atNs;
    std::map<int, Loop> loops = loopsOf(arrivals, tickNs);
    std::map<int, std::vector<size_t>> byMelody;
    for (size_t i = 0; i < notes; ++i)
        byMelody[arrivals[i].melody].push_back(i);
    // The most passes a note comes late by: played late by a pass itself up to a tick late.
    const long latestPasses = std::lround(std::ceil(catchUpMs / tickMs)) + 1;
    auto sinceNs = [&](size_t i) { return double(arrivals[i].atNs - origin); };
    auto ownPoint = [&](size_t i) { return std::lround(sinceNs(i) / tickNs); };
    // Each note's point, going back from each melody's last note; doubled notes have none.
    // The points of the notes that never came.
    std::vector<long> pointOf(notes, 0);
    std::vector<long> missed;
    std::vector<bool> placed(notes, false);
    for (const auto& melody : byMelody) {
        const Loop& loop = loops[melody.first];
        std::vector<size_t> mine;
        for (size_t i : melody.second) {
            // A note right after itself is doubled when it came sooner than a round of its loop
            // (a pass at the least, when the loop is not known) after itself.
            NoteKey key = keyOf(arrivals[i]);
            if (!mine.empty() && key == keyOf(arrivals[mine.back()])) {
                Path round = pathOf(loop, key, key, 0);
                double soonest = round.found ? double(round.passes) * tickNs : tickNs;
                if (sinceNs(i) - sinceNs(mine.back()) < soonest - tickNs / 2) {
                    ++doubled;
                    continue;
                }
            }
            mine.push_back(i);
        }
        for (size_t n = mine.size(); n-- > 0;) {
            size_t i = mine[n];
            long point = ownPoint(i);
            Path path;
            long next = n + 1 < mine.size() ? pointOf[mine[n + 1]] : 0;
            if (n + 1 < mine.size())
                path = pathOf(loop, keyOf(arrivals[i]), keyOf(arrivals[mine[n + 1]]), next - point);
            // A loop that would make the note later than a pass plays a missed point is not
            // this melody's (a note of its picture twice in it): the note keeps its own point.
            if (path.found && next - path.passes >= point - latestPasses) {
                point = std::min(point, next - path.passes);
                for (long passes : path.between)
                    missed.push_back(next - path.passes + passes);
                ++byLoop;
            } else {
                ++byTime;
            }
            pointOf[i] = point;
            placed[i] = true;
        }
    }

    // The first pass at or after a missed point sounded when the first note meant for that
    // point or a later one came (a note of an earlier point sent late tells nothing of it).
    std::vector<std::pair<long, int64_t>> sounded; // point, and the first note at it or after
    for (size_t i = 0; i < notes; ++i)
        if (placed[i])
            sounded.push_back({pointOf[i], arrivals[i].atNs});
    std::sort(sounded.begin(), sounded.end());
    for (size_t k = sounded.size(); k-- > 1;)
        sounded[k - 1].second = std::min(sounded[k - 1].second, sounded[k].second);
    for (long point : missed) {
        auto pass =
            std::lower_bound(sounded.begin(), sounded.end(), std::make_pair(point, INT64_MIN));
        double after =
            pass == sounded.end() ? 0 : double(pass->second - origin) - double(point) * tickNs;
        ++(after >= catchUpMs * 1e6 ? skipped : lost);
    }

    std::vector<double> at, deviation;
    long firstPass = 0, lastPass = 0;
    for (size_t i = 0; i < notes; ++i) {
        if (!placed[i])
            continue;
        firstPass = at.empty() ? pointOf[i] : std::min(firstPass, pointOf[i]);
        lastPass = at.empty() ? pointOf[i] : std::max(lastPass, pointOf[i]);
        at.push_back(sinceNs(i) / 1e6);
        deviation.push_back((sinceNs(i) - double(pointOf[i]) * tickNs) / 1e6);
    }
    if (at.empty())
        return;
    // No note comes early: the grid lies at the first note, or before it at the earliest notes
    // when they came sooner (the first percentile, so that a stray note does not move it).
    anchorMs = std::min(0.0, quantile(deviation, 0.01));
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
    std::fprintf(
        out,
        "  note-ons %zu over %.1f s, %zu placed also by their melody's loop, %zu by their "
        "time alone; passes %ld (tick %.0f ms), the grid %.3f ms after the first note's point\n",
        notes, seconds, byLoop, byTime, passesSpanned, tickMs, anchorMs);
    std::fprintf(out,
                 "  notes lost %zu, doubled %zu; skipped %zu (no pass sounded within %.0f ms "
                 "after their point: a stall)\n",
                 lost, doubled, skipped, catchUpMs);
    std::fprintf(out, "  |deviation from the pass deadline|, ms: median %.3f  p99 %.3f  max %.3f\n",
                 medianAbsMs, p99AbsMs, maxAbsMs);
    std::fprintf(out, "  deviation, ms: mean %+.3f  first 10 s %+.3f  last 10 s %+.3f\n", meanMs,
                 firstMeanMs, lastMeanMs);
    std::fprintf(out, "  drift (linear trend): %+.3f ms per minute, %+.3f ms over the run\n",
                 driftMsPerMinute, driftTotalMs);
    std::fprintf(out, "  |deviation about the trend| p99 %.3f ms\n", p99AboutTrendMs);
}

void PassGrid::judgeNotes(Aims& aims) const {
    aims.judge(notes > 0 && lost == 0 && doubled == 0,
               "note-ons came (%zu), none lost (%zu) or doubled (%zu)", notes, lost, doubled);
}

void PassGrid::judgeTiming(Aims& aims) const {
    double tenMinutes = std::fabs(driftMsPerMinute) * 10;
    aims.judge(notes > 0 && medianAbsMs <= 0.5, "median |deviation| <= 0.5 ms (%.3f)", medianAbsMs);
    aims.judge(notes > 0 && p99AbsMs <= 2, "p99 |deviation| <= 2 ms (%.3f)", p99AbsMs);
    aims.judge(notes > 0 && tenMinutes <= 1, "drift <= 1 ms over 10 minutes (%.3f at this trend)",
               tenMinutes);
}
