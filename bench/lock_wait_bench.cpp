// How long the timing threads wait for appLock, and which thread holds it meanwhile. The
// application object runs in a real window (under tools/with-testbench.sh), drawing up to 60
// frames a second, with 200 melodies playing and drawn, keys pressed and OSC commands sent to it
// meanwhile, beside busy loops twice the processors. Every lock call of this process passes
// through the benchmark first (it defines pthread_mutex_lock and its kin, so it is built
// without a sanitizer): for each pass of the melody and drum players (each takes appLock once)
// it notes how long the pass waited and which thread held the lock when it began to wait, for
// every thread how long it held appLock, and every wait of a timing thread (the scheduler too)
// for another mutex.
//
// In the same window 24 paused melodies drum once a beat each (MIDI+OSC, so every hit leaves
// the scheduler as "/te/note/on" to a socket of the benchmark): how late each hit arrives after
// its slot began, and how many due hits never came, beside a plain timer thread (sleep_until at
// ordinary priority) in the same process.
//
// With --before, the same benchmark built from another tree (say main's) runs first under the
// same load, so that both stand in one run. The aim: no timing thread waits more than 2 ms for
// appLock held by another thread. The exit status is 1 when this build misses it.
//
//   lock_wait_bench [--seconds N, 20] [--before <this benchmark built from another tree>]
//                   [--title <the run's name in the report>]
#include "app/testApp.h"
#include "engine/Melody.h"
#include "platform/AppLockGuard.h"
#include "platform/ofAppRunner.h"
#include "platform/ofClock.h"
#include "platform/ofKeys.h"
#include "playback/NoteMaster.h"
#include "support/BenchProgram.h"
#include "support/MachineLoad.h"
#include "support/NoteOnReceiver.h"
#include "support/SleepProbe.h"

#include <arpa/inet.h>
#include <dlfcn.h>
#include <netinet/in.h>
#include <osc/OscOutboundPacketStream.h>
#include <pthread.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <thread>
#include <vector>

namespace {
constexpr int melodyCount = 200;
constexpr int drummerCount = 24;
constexpr int bpm = 120;
constexpr int beatMs = 60000 / bpm;
constexpr double aimMs = 2;
// Whether the longest wait met the aim; set by the report.
bool aimMet = false;

int64_t nowNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// ---- the locks as the threads meet them -----------------------------------------------------

using MutexCall = int (*)(pthread_mutex_t*);

// Set before any thread of the application may take the lock; constant-initialised, so the
// calls made during static initialisation find them empty.
std::atomic<pthread_mutex_t*> watched{nullptr};
// The takes are noted from the end of the set-up on.
std::atomic<bool> measuring{false};
std::atomic<pid_t> lastTaker{0};

struct Wait {
    pthread_mutex_t* mutex;
    int64_t atNs;   // when the thread asked for it
    int64_t waitNs; // 0 when it was free
    pid_t waiter;
    pid_t holder; // who held it when the wait began
};
// Every take of appLock by a timing thread (one a pass), and every wait of a timing thread for
// another mutex.
constexpr size_t maxWaits = 1 << 18;
Wait waits[maxWaits];
std::atomic<size_t> waitCount{0};

// How long each thread held appLock (outermost take to last release); written by that thread
// only.
struct Holds {
    std::atomic<pid_t> tid{0};
    std::atomic<long> count{0};
    std::atomic<long> over1ms{0};
    std::atomic<int64_t> longestNs{0};
};
Holds holds[64];

thread_local int depth = 0;           // of this thread's takes of appLock
thread_local int64_t heldSinceNs = 0; // 0 for a hold taken before the measuring began
thread_local pid_t ownTid = 0;
thread_local int role = 0; // 0 not yet known, 1 a timing thread, 2 another

bool isTimingThread() {
    if (role == 0) {
        ownTid = static_cast<pid_t>(gettid());
        char name[17] = {};
        prctl(PR_GET_NAME, name);
        role = std::strcmp(name, "MidiPlayer") == 0 || std::strcmp(name, "DrumPlayer") == 0 ||
                       std::strcmp(name, "NoteMaster") == 0
                   ? 1
                   : 2;
    }
    return role == 1;
}

MutexCall realCall(std::atomic<MutexCall>& cached, const char* name) {
    MutexCall call = cached.load(std::memory_order_relaxed);
    if (!call) {
        call = reinterpret_cast<MutexCall>(dlsym(RTLD_NEXT, name));
        cached.store(call, std::memory_order_relaxed);
    }
    return call;
}
std::atomic<MutexCall> realLock{nullptr}, realTryLock{nullptr}, realUnlock{nullptr};

void noteWait(const Wait& wait) {
    size_t at = waitCount.fetch_add(1, std::memory_order_relaxed);
    if (at < maxWaits)
        waits[at] = wait;
}

void noteReleased() {
    if (heldSinceNs == 0)
        return;
    int64_t held = nowNs() - heldSinceNs;
    for (Holds& h : holds) {
        pid_t tid = h.tid.load();
        if (tid == 0 && h.tid.compare_exchange_strong(tid, ownTid))
            tid = ownTid;
        if (tid != ownTid)
            continue;
        h.count.fetch_add(1, std::memory_order_relaxed);
        if (held > 1000000)
            h.over1ms.fetch_add(1, std::memory_order_relaxed);
        if (held > h.longestNs.load(std::memory_order_relaxed))
            h.longestNs.store(held, std::memory_order_relaxed);
        return;
    }
}

// appLock: every take, waited or not, and who held it (the thread that took it last).
int lockWatched(pthread_mutex_t* m, bool tryOnly) {
    bool timing = isTimingThread();
    if (depth > 0) {
        // Held by this thread already: a recursive take never waits.
        ++depth;
        return 0;
    }
    bool counted = measuring.load(std::memory_order_relaxed);
    int64_t asked = nowNs();
    int result = realCall(realTryLock, "pthread_mutex_trylock")(m);
    int64_t waited = 0;
    pid_t holder = 0;
    if (result == EBUSY && !tryOnly) {
        holder = lastTaker.load(std::memory_order_relaxed);
        result = realCall(realLock, "pthread_mutex_lock")(m);
        waited = nowNs() - asked;
    }
    if (result != 0)
        return result;
    depth = 1;
    lastTaker.store(ownTid, std::memory_order_relaxed);
    heldSinceNs = counted ? nowNs() : 0;
    if (timing && counted)
        noteWait({m, asked, waited, ownTid, holder});
    return 0;
}

// Another mutex a timing thread found taken: the wait, and its owner as glibc keeps it.
int lockTimed(pthread_mutex_t* m) {
    int result = realCall(realTryLock, "pthread_mutex_trylock")(m);
    if (result != EBUSY)
        return result;
    pid_t holder = m->__data.__owner;
    int64_t asked = nowNs();
    result = realCall(realLock, "pthread_mutex_lock")(m);
    noteWait({m, asked, nowNs() - asked, ownTid, holder});
    return result;
}
} // namespace

// The process's own lock calls come here first. appLock's recursive takes are counted here and
// reach the mutex once, so the holding thread's outermost take and last release bound each
// hold; of the other mutexes only the timing threads' waits are noted.
extern "C" int pthread_mutex_lock(pthread_mutex_t* m) {
    if (m == watched.load(std::memory_order_relaxed))
        return lockWatched(m, false);
    if (measuring.load(std::memory_order_relaxed) && isTimingThread())
        return lockTimed(m);
    return realCall(realLock, "pthread_mutex_lock")(m);
}

extern "C" int pthread_mutex_trylock(pthread_mutex_t* m) {
    if (m != watched.load(std::memory_order_relaxed))
        return realCall(realTryLock, "pthread_mutex_trylock")(m);
    return lockWatched(m, true);
}

extern "C" int pthread_mutex_unlock(pthread_mutex_t* m) {
    if (m == watched.load(std::memory_order_relaxed) && depth > 0 && --depth > 0)
        return 0;
    if (m == watched.load(std::memory_order_relaxed))
        noteReleased();
    return realCall(realUnlock, "pthread_mutex_unlock")(m);
}

namespace {
std::string threadName(pid_t tid) {
    if (tid == 0)
        return "nobody (let go meanwhile)";
    if (tid == getpid())
        return "main";
    std::ifstream comm("/proc/self/task/" + std::to_string(tid) + "/comm");
    std::string name;
    if (!std::getline(comm, name))
        name = "thread " + std::to_string(tid) + " (ended)";
    return name;
}

// ---- the load: busy loops, keys and OSC commands --------------------------------------------

// Processes that spin until stopped.
class BusyLoops {
public:
    explicit BusyLoops(long count) {
        for (long i = 0; i < count; ++i) {
            pid_t pid = fork();
            if (pid == 0) {
                // Also ended when the benchmark dies.
                prctl(PR_SET_PDEATHSIG, SIGKILL);
                for (volatile unsigned long spin = 0;; spin = spin + 1) {
                }
            }
            if (pid > 0)
                loops.push_back(pid);
        }
    }
    ~BusyLoops() {
        for (pid_t pid : loops)
            kill(pid, SIGKILL);
        for (pid_t pid : loops)
            waitpid(pid, nullptr, 0);
    }
    size_t size() const { return loops.size(); }

private:
    std::vector<pid_t> loops;
};

// Sends the program OSC commands that take appLock on its main thread: select a melody, set
// its volume and quality, move it to a point; about 100 a second, until destroyed.
class OscCommander {
public:
    explicit OscCommander(int port) {
        fd = socket(AF_INET, SOCK_DGRAM, 0);
        to.sin_family = AF_INET;
        to.sin_port = htons(static_cast<uint16_t>(port));
        to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        sender = std::thread([this] { run(); });
    }
    ~OscCommander() {
        running = false;
        sender.join();
        close(fd);
    }
    long sent() const { return count.load(); }

private:
    void run() {
        char buffer[256];
        for (int i = 0; running; ++i) {
            osc::OutboundPacketStream packet(buffer, sizeof buffer);
            int id = (i * 7) % melodyCount;
            switch (i % 4) {
            case 0:
                packet << osc::BeginMessage("/te/select") << osc::int32(id) << osc::EndMessage;
                break;
            case 1:
                packet << osc::BeginMessage("/te/value") << osc::int32(8) << osc::int32(-1)
                       << float(i % 20) << osc::EndMessage;
                break;
            case 2:
                packet << osc::BeginMessage("/te/value") << osc::int32(9) << osc::int32(-1)
                       << float(i % 50) << osc::EndMessage;
                break;
            default:
                packet << osc::BeginMessage("/te/goto") << float(100 + i % 800)
                       << float(100 + i % 500) << osc::EndMessage;
            }
            sendto(fd, packet.Data(), packet.Size(), 0, reinterpret_cast<sockaddr*>(&to),
                   sizeof to);
            ++count;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }

    int fd = -1;
    sockaddr_in to{};
    std::atomic<bool> running{true};
    std::atomic<long> count{0};
    std::thread sender;
};

int freeUdpPort() {
    int fd = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in at{};
    at.sin_family = AF_INET;
    at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof at;
    bind(fd, reinterpret_cast<sockaddr*>(&at), sizeof at);
    getsockname(fd, reinterpret_cast<sockaddr*>(&at), &size);
    close(fd);
    return ntohs(at.sin_port);
}

// ---- the program ------------------------------------------------------------------------------

double quantile(std::vector<double> values, double q) {
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[static_cast<size_t>(q * double(values.size() - 1))];
}

// The application with 200 melodies playing (copies make up what the picture lacks, as the
// copy key would), the first 24 of them paused and drumming once a beat to MIDI+OSC; keys are
// pressed every 100 ms. After the given seconds it reports and ends its frame loop.
class LoadedApp : public testApp {
public:
    LoadedApp(int seconds, NoteOnReceiver& receiver, const char* title)
        : testApp(""), seconds(seconds), receiver(receiver), title(title) {
        watched = appLock.native_handle();
    }

    void setup() override {
        testApp::setup();
        ofSetFrameRate(60);
        std::vector<int> drummers;
        {
            AppLockGuard guard(&appLock);
            std::vector<Melody*> originals(analyzer.melodies.begin(), analyzer.melodies.end());
            for (size_t i = 0; analyzer.melodies.size() < size_t(melodyCount); ++i) {
                Melody* original = originals[i % originals.size()];
                Melody* copy = original->copy(static_cast<int>(analyzer.melodies.size()));
                copy->generate(original->width, original->height, nullptr, &controller.duration);
                analyzer.melodies.push_back(copy);
            }
            for (Melody* m : analyzer.melodies) {
                m->paused = drummers.size() < size_t(drummerCount);
                if (m->paused)
                    drummers.push_back(m->id);
            }
        }
        for (int id : drummers) {
            setValue(3, 1, id, false); // one drum hit a beat
            setStrValue(10, "MIDI+OSC", id, false);
        }
        std::printf("melodies: %zu, drumming: %zu\n", analyzer.melodies.size(), drummers.size());
        std::fflush(stdout);
        startNs = nowNs();
        measuring = true;
    }

    void update() override {
        testApp::update();
        ++frames;
        int64_t now = nowNs();
        if (now - lastKeyNs > 100000000) {
            // Select another melody, show and hide the list overlay.
            static const int keys[] = {OF_KEY_DOWN, OF_KEY_TAB, OF_KEY_UP, OF_KEY_TAB};
            keyPressed(keys[keysPressed++ % (sizeof keys / sizeof keys[0])]);
            lastKeyNs = now;
        }
        if (now - startNs > int64_t(seconds) * 1000000000 && !ending) {
            ending = true;
            report();
            ofSetFrameLimit(ofGetFrameNum());
        }
    }

    void exit() override {
        testApp::exit();
        // The threads that took appLock have ended; the lock goes with the application.
        watched = nullptr;
    }

private:
    void report();
    void reportDrums(const std::vector<NoteOnArrival>& notes);

    int seconds;
    NoteOnReceiver& receiver;
    const char* title;
    int64_t startNs = 0;
    int64_t lastKeyNs = 0;
    long frames = 0;
    long keysPressed = 0;
    bool ending = false;
};

void LoadedApp::report() {
    size_t count = std::min(waitCount.load(), maxWaits);
    std::vector<Wait> taken;
    for (size_t i = 0; i < count; ++i)
        if (waits[i].waiter != 0) // else still being written
            taken.push_back(waits[i]);
    std::printf("%s: %ld frames (%.1f a second), %ld keys pressed\n", title, frames,
                double(frames) / seconds, keysPressed);
    std::map<pid_t, std::string> names;
    auto nameOf = [&](pid_t tid) -> const std::string& {
        auto found = names.find(tid);
        if (found == names.end())
            found = names.emplace(tid, threadName(tid)).first;
        return found->second;
    };
    // A mutex is named by the part of the program it lies in.
    struct Part {
        const char* name;
        const void* at;
        size_t size;
    };
    const Part parts[] = {{"the scheduler", &master, sizeof master},
                          {"the drum kit", &drumKit, sizeof drumKit},
                          {"the envelope", &envelope, sizeof envelope},
                          {"the MIDI output", &midiOut, sizeof midiOut},
                          {"the OSC sender", &oscSender, sizeof oscSender},
                          {"the application", this, sizeof *this}};
    auto lockName = [&](const pthread_mutex_t* m) -> std::string {
        if (m == appLock.native_handle())
            return "appLock";
        for (const Part& part : parts) {
            auto* at = static_cast<const char*>(part.at);
            auto* mutex = reinterpret_cast<const char*>(m);
            if (mutex >= at && mutex < at + part.size)
                return part.name;
        }
        char text[32];
        std::snprintf(text, sizeof text, "mutex %p", static_cast<const void*>(m));
        return text;
    };
    // appLock: per waiting thread its passes; per lock and holder the waits.
    std::map<std::string, std::vector<double>> passes;
    std::map<std::string, std::vector<double>> byHolder;
    double longestAppLockMs = 0, longestOtherMs = 0;
    for (const Wait& w : taken) {
        double ms = double(w.waitNs) / 1e6;
        bool isAppLock = w.mutex == appLock.native_handle();
        if (isAppLock)
            passes[nameOf(w.waiter)].push_back(ms);
        if (w.waitNs == 0)
            continue;
        byHolder[lockName(w.mutex) + " held by " + nameOf(w.holder)].push_back(ms);
        double& longest = isAppLock ? longestAppLockMs : longestOtherMs;
        longest = std::max(longest, ms);
    }
    for (auto& [name, ms] : passes) {
        long waited = std::count_if(ms.begin(), ms.end(), [](double v) { return v > 0; });
        std::printf("  %-10s %6zu passes, %5ld found appLock held; wait ms: p99 %.3f, "
                    "p99.9 %.3f, max %.3f\n",
                    name.c_str(), ms.size(), waited, quantile(ms, 0.99), quantile(ms, 0.999),
                    quantile(ms, 1));
    }
    std::printf("  waits of the timing threads:\n");
    for (auto& [name, ms] : byHolder) {
        long over = std::count_if(ms.begin(), ms.end(), [](double v) { return v > aimMs; });
        std::printf("    %-40s %5zu, %4ld over %.0f ms; median %.3f, max %.3f ms\n", name.c_str(),
                    ms.size(), over, aimMs, quantile(ms, 0.5), quantile(ms, 1));
    }
    std::sort(taken.begin(), taken.end(),
              [](const Wait& a, const Wait& b) { return a.waitNs > b.waitNs; });
    for (size_t i = 0; i < std::min<size_t>(5, taken.size()) && taken[i].waitNs > 0; ++i)
        std::printf("    at %6.3f s %s waited %.3f ms for %s, held by %s\n",
                    double(taken[i].atNs - startNs) / 1e9, nameOf(taken[i].waiter).c_str(),
                    double(taken[i].waitNs) / 1e6, lockName(taken[i].mutex).c_str(),
                    nameOf(taken[i].holder).c_str());
    std::printf("  appLock held:\n");
    for (const Holds& h : holds) {
        pid_t tid = h.tid.load();
        if (tid == 0)
            break;
        std::printf("    by %-12s %7ld times, %5ld over 1 ms, longest %.3f ms\n",
                    nameOf(tid).c_str(), h.count.load(), h.over1ms.load(),
                    double(h.longestNs.load()) / 1e6);
    }
    reportDrums(receiver.taken());
    // Without passes of both players seen taking the lock, nothing was measured.
    bool measured = !passes["MidiPlayer"].empty() && !passes["DrumPlayer"].empty();
    if (!measured)
        std::printf("  no passes of the melody and drum players were seen: nothing measured\n");
    aimMet = measured && longestAppLockMs <= aimMs;
    std::printf("  longest wait of a timing thread for another lock held by another thread: "
                "%.3f ms\n",
                longestOtherMs);
    std::printf("  longest wait of a timing thread for appLock held by another thread: %.3f ms "
                "(aim at most %.0f ms)%s\n",
                longestAppLockMs, aimMs, aimMet ? "" : ": MISSED");
    std::fflush(stdout);
}

// Each drummer strikes once a beat in its slot: a hit is set against the latest start of that
// slot at or before it (times on the program clock, from the envelope's beat). The hits of the
// set-up do not count.
void LoadedApp::reportDrums(const std::vector<NoteOnArrival>& notes) {
    std::map<int, int> slotOf;
    {
        MutexLock<Mutex> guard(drumKit.mutex);
        for (int s = 0; s < DrumKit::numSlots; ++s)
            for (Melody* m : drumKit.slots[s])
                slotOf[m->id] = s;
    }
    uint64_t nowMs = ofGetElapsedTimeMillis();
    int64_t beatStartMs = int64_t(nowMs) - envelope.getTimeInCycle(beatMs, nowMs);
    // The program clock's zero on the steady clock.
    int64_t clockZeroNs = nowNs() - int64_t(ofGetElapsedTimeMicros()) * 1000;
    std::map<int, std::vector<int64_t>> beatsHit; // per drummer, the beats of its hits
    std::vector<double> lateMs;
    std::vector<std::pair<double, double>> latest; // ms late, s into the run
    for (const NoteOnArrival& n : notes) {
        auto slot = slotOf.find(n.melody);
        if (slot == slotOf.end() || n.atNs < startNs)
            continue;
        double atMs = double(n.atNs - clockZeroNs) / 1e6;
        double slotMs = double(beatStartMs + DrumKit::slotStartMs(slot->second, beatMs));
        // Planned on whole ms: a hit may leave within a ms before its start as the clock reads it.
        int64_t beat = int64_t(std::floor((atMs + 1 - slotMs) / beatMs));
        beatsHit[n.melody].push_back(beat);
        lateMs.push_back(std::max(0.0, atMs - (slotMs + double(beat) * beatMs)));
        if (lateMs.back() > aimMs)
            latest.push_back({lateMs.back(), double(n.atNs - startNs) / 1e9});
    }
    long due = 0, fired = 0;
    for (auto& [id, beats] : beatsHit) {
        due += long(beats.back() - beats.front() + 1);
        fired += long(beats.size());
    }
    std::printf("  drum hits: %ld arrived, %ld due between each drummer's first and last, %ld "
                "lost; late after their slot began, ms: median %.3f, p99 %.3f, max %.3f\n",
                fired, due, due - fired, quantile(lateMs, 0.5), quantile(lateMs, 0.99),
                quantile(lateMs, 1));
    std::sort(latest.rbegin(), latest.rend());
    for (size_t i = 0; i < std::min<size_t>(5, latest.size()); ++i)
        std::printf("    at %6.3f s a hit came %.3f ms late\n", latest[i].second, latest[i].first);
}

// The loaded application in its window beside the busy loops; true when the aim was met.
bool runLoaded(const std::string& folder, int seconds, const char* title) {
    int port = freeUdpPort();
    NoteOnReceiver receiver;
    std::ofstream(folder + "/config.ini")
        << "image=many.png\nmidiout=none\nbpm=" << bpm << "\ntick=100\navar=0\noscListen=" << port
        << "\noscHosts=127.0.0.1:" << receiver.port() << "\n";
    BusyLoops loops(2 * sysconf(_SC_NPROCESSORS_ONLN));
    std::printf("%s: %zu busy loops, load average %s\n", title, loops.size(),
                loadAverage().c_str());
    SleepProbe floor;
    OscCommander commands(port);
    ofAppGlutWindow window;
    ofSetupOpenGL(&window, 1280, 800, OF_FULLSCREEN);
    ofRunApp(new LoadedApp(seconds, receiver, title));
    floor.stop();
    floor.print(stdout, "  a plain timer thread meanwhile:");
    std::printf("  OSC commands sent: %ld\n", commands.sent());
    return aimMet;
}

} // namespace

int main(int argc, char** argv) {
    int seconds = 20;
    std::string before;
    std::string title = "this build";
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--seconds") == 0)
            seconds = std::max(1, std::atoi(argv[i + 1]));
        else if (std::strcmp(argv[i], "--before") == 0)
            before = argv[i + 1];
        else if (std::strcmp(argv[i], "--title") == 0)
            title = argv[i + 1];
    }
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    char folder[] = "/tmp/te-lock-wait-bench-XXXXXX";
    if (!mkdtemp(folder))
        return 1;
    writeManyShapesPicture(std::string(folder) + "/many.png");
    if (!before.empty()) {
        std::string command = before + " --seconds " + std::to_string(seconds) + " --title before";
        std::system(command.c_str());
        title = "after";
    }
    bool met = chdir(folder) == 0 && runLoaded(folder, seconds, title.c_str());
    std::error_code error;
    std::filesystem::remove_all(folder, error);
    return met ? 0 : 1;
}
