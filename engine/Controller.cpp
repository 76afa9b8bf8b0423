/*
 * Keeps the selection, solo state and edits of the melody collection, and saves it to and restores
 * it from stamped text files. The collection is reached through the melodies pointer, the
 * selection is the iterator current into it, and solo, when set, overrides that selection. Public
 * entry points take the application's lock through collectionLock. Helpers such as searchDn,
 * selectNext, removeSelected and highlightSelected take no lock and expect a locked caller, a
 * non-empty list and a valid current. setImage supplies the picture and the application object
 * used by mapping, messages and dumps.
 */
#include "Controller.h"

#include "CollectionApp.h"
#include "DrumInfo.h"
#include "DrumKit.h"
#include "Melody.h"
#include "MelodyRestorer.h"
#include "MidiControl.h"
#include "PatternSet.h"
#include "Scale.h"
#include "StringTrim.h"
#include "platform/ofAppRunner.h"
#include "platform/ofConsole.h"
#include "platform/ofFileUtils.h"
#include "platform/ofImage.h"
#include "platform/ofKeys.h"
#include "platform/ofxIniSettings.h"
#include "platform/ofxMidiMessage.h"
#include "playback/MidiFile.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <locale>
#include <memory>
#include <sstream>
#include <vector>

// Besides the controller's own fields, this sets Melody statics shared by every melody; an empty
// "stored" keeps the existing storedFile.
void Controller::init(ofxIniSettings& settings) {
    qualityControl.init(settings, "quality", &qualityValue);
    meloKnob = settings.get("meloKnob", 15, MidiControl::controllerNumbers);
    duration.init(settings);
    std::string stored = settings.get("stored", "");
    if (!stored.empty())
        storedFile = stored;
    autoplay = settings.get("autoplay", false);
    Melody::echoDelay = settings.get("echoDelay", 2000);
    Melody::echoVelocity = settings.get("echoVelocity", -10);
    Melody::echoPitch = settings.get("echoPitch", 0);
    Melody::multiPause = settings.get("multipause", true);
    Melody::pauseDuration = settings.get("pauseduration", 50, {0, INT_MAX});
    Melody::historyOn = settings.get("history", true);
}

void Controller::setImage(ofImage* picture, CollectionApp* application) {
    image = picture;
    app = application;
    ofConsoleOut() << "Controller::setImage " << image->getWidth() << " x " << image->getHeight()
                   << std::endl;
    // Pictures are held as 8-bit RGB whatever their file held.
    ofConsoleOut() << "pix bpchannel " << 8 << " bpp " << 3 << std::endl;
}

// Null until setImage supplies the application object.
RecursiveMutex* Controller::collectionLock() {
    return app ? &app->getAppLock() : nullptr;
}

void Controller::publish(const std::string& text, ofColor color) {
    if (app)
        app->publishInfo(text, color, 2000);
}

// The melody is rendered under the lock; the disk write is handed to AppLockGuard::afterRelease,
// and the shared_ptr keeps the file alive for that deferred call.
void Controller::exportMidi(Melody* m) {
    auto file = std::make_shared<MidiFile>();
    std::string name = m->writeMidi(*file);
    AppLockGuard::afterRelease([this, file, name] {
        if (file->writeToFile(name))
            publish("exported to " + name, ofColor::white);
        else
            publish("cannot write " + name, ofColor::red);
    });
}

void Controller::reportSolo() {
    publish("solo " + std::to_string(solo->id), ofColor::yellow);
}

void Controller::highlightSelected(int frames) {
    (*current)->highlight = frames;
}

Melody* Controller::getCurrentMelody() {
    AppLockGuard lock(collectionLock());
    if (solo)
        return solo;
    return hasMelodies() ? *current : nullptr;
}

Melody* Controller::getMelody(int id) {
    AppLockGuard lock(collectionLock());
    if (!melodies)
        return nullptr;
    for (Melody* m : *melodies)
        if (m->id == id)
            return m;
    return nullptr;
}

void Controller::setCurrentMelody(int id) {
    AppLockGuard lock(collectionLock());
    if (melodies) {
        for (Position it = melodies->begin(); it != melodies->end(); ++it) {
            if ((*it)->id == id) {
                current = it;
                highlightSelected(10);
                return;
            }
        }
    }
    ofConsoleOut() << "not selected melody " << id << std::endl;
    publish("not selected melody " + std::to_string(id) + ": not found", ofColor::yellow);
}

Controller::Position Controller::nearestMelody() {
    AppLockGuard lock(collectionLock());
    int w = ofGetWidth(), h = ofGetHeight();
    if (w == 0 || h == 0 || !hasMelodies() || !image || !app)
        return current;
    // Window pixels scale to picture pixels: with an 800-wide window and a 400-wide picture, mouse
    // x 200 maps to 100.
    float x = image->getWidth() * (static_cast<float>(app->getMouseX()) / w);
    float y = image->getHeight() * (static_cast<float>(app->getMouseY()) / h);
    Position nearest = current;
    float best = 1e38f;
    for (Position it = melodies->begin(); it != melodies->end(); ++it) {
        float dx = (*it)->center.x - x;
        float dy = (*it)->center.y - y;
        // Squared distance is enough to compare; on a tie the earlier melody stays.
        float d = dx * dx + dy * dy;
        if (d < best) {
            best = d;
            nearest = it;
        }
    }
    return nearest;
}

// Walks forward circularly from the one after current and selects the first melody whose playing
// state shares a bit with mask; current itself is tested last, and with no match the selection
// stays. E.g. with A,B,C, current B and only A matching, C is tested, then A is selected.
void Controller::searchDn(int mask) {
    Position it = current;
    do {
        if (++it == melodies->end())
            it = melodies->begin();
        if ((*it)->getPlayingState() & mask) {
            current = it;
            return;
        }
    } while (it != current);
}

// The backward twin of searchDn.
void Controller::searchUp(int mask) {
    Position it = current;
    do {
        if (it == melodies->begin())
            it = melodies->end();
        --it;
        if ((*it)->getPlayingState() & mask) {
            current = it;
            return;
        }
    } while (it != current);
}

void Controller::prevPlaying(int mask) {
    AppLockGuard lock(collectionLock());
    if (hasMelodies())
        searchUp(mask);
}

void Controller::nextPlaying(int mask) {
    AppLockGuard lock(collectionLock());
    if (hasMelodies())
        searchDn(mask);
}

void Controller::stopAll() {
    AppLockGuard lock(collectionLock());
    if (!melodies)
        return;
    for (Melody* m : *melodies)
        m->stop(nullptr);
}

void Controller::mouse(int x, int y, int) {
    AppLockGuard lock(collectionLock());
    int w = ofGetWidth(), h = ofGetHeight();
    if (w == 0 || h == 0 || !hasMelodies() || !image)
        return;
    Melody* m = *current;
    m->stop(nullptr);
    // The click is mapped into picture coordinates, and the selected melody is stopped before it
    // jumps there.
    m->goTo(static_cast<float>(image->getWidth()) / w * x,
            static_cast<float>(image->getHeight()) / h * y);
}

void Controller::mouseDbl(int, int, int) {
    AppLockGuard lock(collectionLock());
    if (!hasMelodies())
        return;
    Position nearest = nearestMelody();
    // In solo mode only a melody with bit 1 in its playing state may become the soloist; otherwise
    // the selection flashes longer and the solo is reported.
    if (solo && !((*nearest)->getPlayingState() & 1)) {
        highlightSelected(15);
        reportSolo();
        return;
    }
    if (solo)
        solo = *nearest;
    current = nearest;
    highlightSelected(10);
}

void Controller::selectPrevious() {
    if (current == melodies->begin())
        current = melodies->end();
    --current;
}

void Controller::selectNext() {
    if (++current == melodies->end())
        current = melodies->begin();
}

void Controller::control(int key) {
    AppLockGuard lock(collectionLock());
    if (!hasMelodies())
        return;
    // Remembered so that the panels refresh only when the key changed the selection or its
    // destination.
    Melody* before = *current;
    std::string destBefore = before->getDestName();
    switch (key) {
    case 'M':
        exportMidi(before);
        break;
    case 'd':
        highlightSelected(20);
        break;
    case 'n': {
        Position nearest = nearestMelody();
        if (!solo) {
            current = nearest;
        } else if ((*nearest)->getPlayingState() != 0) {
            current = nearest;
            solo = *nearest;
        } else {
            reportSolo();
        }
        highlightSelected(10);
        break;
    }
    case 'o':
        if (solo) {
            solo = nullptr;
        } else {
            // Entering solo stops every melody; stopAll takes the lock again while it is held,
            // which the RecursiveMutex allows.
            solo = *current;
            stopAll();
        }
        break;
    case OF_KEY_DEL:
        removeSelected();
        break;
    case OF_KEY_LEFT:
    case OF_KEY_UP:
    case OF_KEY_RIGHT:
    case OF_KEY_DOWN:
        // Arrows are refused in solo mode. Left and Right jump to the next melody with bit 1 or 2
        // set (mask 3), while Up and Down step one place.
        if (solo)
            reportSolo();
        else if (key == OF_KEY_LEFT)
            searchUp(3);
        else if (key == OF_KEY_UP)
            selectPrevious();
        else if (key == OF_KEY_RIGHT)
            searchDn(3);
        else
            selectNext();
        highlightSelected(10);
        break;
    case OF_KEY_HOME:
        current = melodies->begin();
        break;
    case OF_KEY_END:
        // The hasMelodies check above keeps the list non-empty here.
        current = std::prev(melodies->end());
        break;
    case OF_KEY_INSERT:
        // Marks the melody exactly when its playing state lacks bit 4.
        before->marked = !(before->getPlayingState() & 4);
        break;
    default:
        // Group edits come first, then the melody's own keys; a key that neither takes is only
        // logged.
        if (!controlGroup(key) && !(*current)->control(key))
            ofConsoleOut() << "controller " << key << std::endl;
    }
    if (app && (*current != before || (*current)->getDestName() != destBefore))
        app->updateInstruments(*current);
}

void Controller::removeSelected() {
    Melody* m = *current;
    // A melody that copies were made from stays; so does the last melody, as the collection
    // always has a selected one.
    if (m->copied || melodies->size() == 1)
        return;
    if (m == solo)
        solo = nullptr;
    m->stop(nullptr);
    if (app)
        app->getDrumKit().remove(m);
    Position removed = current;
    // The selection moves on before the node leaves the list, so current never refers to it.
    selectNext();
    if (removedMelodies)
        removedMelodies->splice(removedMelodies->end(), *melodies, removed);
    else
        melodies->erase(removed);
}

namespace {
// Keys that leave a playing melody playing while the edits run: they change nothing that a
// sounding note depends on.
bool keepsPlaying(int key) {
    // F11, F12 and these characters; any other key pauses a playing melody around the edit.
    static const std::string keys = "HJVKLN()fuvij:;";
    if (key == OF_KEY_F11 || key == OF_KEY_F12)
        return true;
    // The range check comes before the cast, so keys above 255 never alias a listed character.
    return key > 0 && key < 256 && keys.find(static_cast<char>(key)) != std::string::npos;
}

bool isEditKey(int key) {
    static const std::string keys = "YyZmrsxz";
    return key > 0 && key < 256 && keys.find(static_cast<char>(key)) != std::string::npos;
}
} // namespace

// 'p' is left to the melody's own handling. A playing melody gets 'p' before and after any edit
// key that keepsPlaying does not list. The result is whether the key is an edit key, not whether
// it changed anything, so an edit that changed nothing is still consumed.
bool Controller::control(Melody* m, int key) {
    if (key == 'p')
        return false;
    bool pausing = !m->paused && !keepsPlaying(key);
    if (pausing)
        m->control('p');
    bool edit = isEditKey(key);
    bool applied = edit && applyEdit(m, key);
    if (pausing)
        m->control('p');
    // An edit that found no notes, or would grow the melody past its bound, changed nothing,
    // and is kept out of the history so that a replay does the same.
    if (applied)
        m->storeKey(key);
    return edit;
}

// Y regenerates without a pattern and y with the next one, both counting as applied; the other
// keys need notes, and s and z report whether they changed the melody.
bool Controller::applyEdit(Melody* m, int key) {
    if (key == 'Y' || key == 'y') {
        nextPattern(m, key == 'Y');
        return true;
    }
    if (!m->hasNotes())
        return false;
    switch (key) {
    case 'Z':
        m->removePauses();
        break;
    case 'm':
        m->merge();
        break;
    case 'r':
        m->reduce();
        break;
    case 's':
        return m->split();
    case 'x':
        m->extreme();
        break;
    case 'z':
        return m->addPauses();
    }
    return true;
}

// The group is the selected melody alone, or empty when there is none.
void Controller::getGroup(Melody** group, int& count) {
    count = 0;
    if (hasMelodies())
        group[count++] = *current;
}

bool Controller::controlGroup(int key) {
    Melody* group[maxGroup];
    int count;
    getGroup(group, count);
    for (int i = 0; i < count; ++i) {
        // The first melody that does not take the key as an edit ends the loop with false, which
        // leaves the key to the melody's own control.
        if (!control(group[i], key))
            return false;
        group[i]->highlight = 10;
    }
    return count > 0;
}

void Controller::nextPattern(Melody* m, bool reset) {
    int slots = patterns ? patterns->count : 0;
    // patternIdx wraps: with 3 slots, 2 becomes 0, and with no pattern set every step gives 0.
    if (!reset && ++m->patternIdx >= slots)
        m->patternIdx = 0;
    m->stop(nullptr);
    bool hadNotes = m->hasNotes();
    ofVec3f at;
    if (hadNotes) {
        const ofVec3f& pt = (*m->current)->pt;
        // The current note's point is kept in whole pixels so that the regenerated melody can
        // resume there.
        at = ofVec3f(static_cast<int>(pt.x), static_cast<int>(pt.y));
    }
    Ptrn* pattern = reset || !patterns ? nullptr : patterns->slots[m->patternIdx];
    // Without a picture, the melody's own size is used.
    int w = image ? image->getWidth() : m->width;
    int h = image ? image->getHeight() : m->height;
    m->generate(w, h, pattern, &duration);
    if (hadNotes)
        m->goTo(at.x, at.y);
}

bool Controller::handle(ofxMidiMessage& message, int sliderIndex, bool editMode) {
    // Messages for a slider belong elsewhere.
    if (sliderIndex >= 0)
        return false;
    // qualityValue, whose address init gave to qualityControl, is then copied into every melody of
    // the group.
    if (editMode && qualityControl.handle(message)) {
        AppLockGuard lock(collectionLock());
        Melody* group[maxGroup];
        int count;
        getGroup(group, count);
        for (int i = 0; i < count; ++i)
            group[i]->quality = qualityValue;
        return true;
    }
    if (message.control != meloKnob)
        return false;
    AppLockGuard lock(collectionLock());
    // Returns true even with nothing to select, so the knob's message is consumed.
    if (!hasMelodies())
        return true;
    if (solo) {
        reportSolo();
        highlightSelected(15);
    } else {
        selectByKnob(message.value);
    }
    return true;
}

void Controller::selectByKnob(int value) {
    // A peer may send values beyond the knob's range; they select the ends of the list.
    int position = std::max(0, std::min(value, 127));
    int count = static_cast<int>(melodies->size());
    // E.g. with 5 melodies and value 64, 4*64/127 = 2 selects the third; 127 gives the last and 0
    // the first.
    current = std::next(melodies->begin(), (count - 1) * position / 127);
    highlightSelected(5);
}

std::string Controller::info(float seconds) {
    char buffer[256];
    AppLockGuard lock(collectionLock());
    Melody* m = getCurrentMelody();
    if (!m)
        return "";
    std::string status = m->info(seconds);
    std::string pitch = m->hasNotes() ? Note::noteString((*m->current)->played) : "";
    // At most 254 characters, whatever the status holds.
    std::snprintf(buffer, sizeof buffer - 1, "%s [%s] ", status.c_str(), pitch.c_str());
    return buffer;
}

namespace {
// Whether the name is that of a file saved under the prefix's name at some time:
// name-YYYYmmdd-HHMMSS.txt.
bool isStampedName(const std::string& name, const std::string& prefixName) {
    // A '9' in the template stands for any digit and every other character must match, so the name
    // is the prefix name plus exactly twenty characters.
    const std::string shape = prefixName + "-99999999-999999.txt";
    if (name.size() != shape.size() || name.compare(0, prefixName.size(), prefixName) != 0)
        return false;
    for (size_t i = prefixName.size(); i < shape.size(); ++i) {
        bool digit = std::isdigit(static_cast<unsigned char>(name[i]));
        if (shape[i] == '9' ? !digit : name[i] != shape[i])
            return false;
    }
    return true;
}
} // namespace

bool Controller::writeStamped(const char* prefix, const std::string& stamp,
                              const std::string& text) {
    // A save killed half-way leaves its temporary file; the next save of the same kind into
    // the folder clears such leftovers of earlier saves.
    std::filesystem::path path(prefix);
    std::string prefixName = path.filename().string();
    // A bare prefix means the working folder.
    std::string folder = path.has_parent_path() ? path.parent_path().string() : ".";
    ofRemoveLeftoverTemporaries(
        folder, [&](const std::string& name) { return isStampedName(name, prefixName); });
    std::string fileName = std::string(prefix) + "-" + stamp + ".txt";
    if (ofReplaceFile(fileName, text))
        return true;
    // A failed write is reported on the console and on the info line.
    ofConsoleOut() << "cannot write " << fileName << std::endl;
    publish("cannot write " + fileName, ofColor::red);
    return false;
}

bool Controller::dumpMelodies(const char* prefix, const std::string& stamp) {
    std::ostringstream text;
    // The classic locale keeps numbers in plain form, with '.' as the decimal point and no
    // grouping, whatever the global locale.
    text.imbue(std::locale::classic());
    {
        // Gathered under the lock; written once it is released.
        AppLockGuard lock(collectionLock());
        if (Scale::m_NumNotes != 0)
            text << "!scale=" << oneLine(Scale::m_ScaleFile) << '\n';
        if (app && !app->getImageName().empty())
            text << "!image=" << oneLine(app->getImageName()) << '\n';
        if (app)
            text << "!bpm=" << app->getBpm() << "\n!tick=" << app->getBaseTick() << '\n';
        // Only melodies with an instrument or drums are saved; the header lines before them start
        // with '!'.
        if (melodies)
            for (Melody* m : *melodies)
                if (m->instrument != -1 || m->isDrumming())
                    dumpMelody(m, text);
    }
    return writeStamped(prefix, stamp, text.str());
}

// Writes one line per melody: the id, an optional origin id after a comma, '=', the key history
// and '?', then name=value pairs that each end with ';'.
void Controller::dumpMelody(Melody* m, std::ostream& out) {
    out << m->id;
    if (m->originId >= 0)
        out << ',' << m->originId;
    out << '=' << m->history << '?';
    if (m->portamento)
        out << "port=on;";
    if (m->modWheel)
        out << "vibr=on;";
    out << "vol=" << m->veloOffset << ";ch=" << m->instrument << ';';
    if (m->isDrumming())
        out << "drtype=" << m->drumState->typeIndex << ";drcnt=" << m->drumState->hits << ';';
    if (m->echo != 0)
        out << "echo=" << m->echo << ';';
    out << "dd=" << m->dynamic << ";quality=" << m->quality << ";chord=" << m->getChordName()
        << ";dest=" << m->getDestName() << ";offset=" << m->center.y << ";positionx=" << m->center.x
        << ";legato=" << m->legato << ";playing=" << m->getPlayingState() << ";cc=" << m->ccFlags
        << ";\n";
}

std::string Controller::restoreMelodies(const char* name) {
    // A given name also replaces storedFile for later restores.
    if (name)
        storedFile = name;
    if (storedFile.empty() || !app)
        return "";
    ofConsoleOut() << "restoring melodies from " << storedFile << std::endl;
    std::ifstream in(storedFile);
    std::vector<std::string> lines;
    for (std::string line; in && std::getline(in, line);) {
        // Lines lose a trailing carriage return, so files with CRLF line ends read the same.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        lines.push_back(line);
    }
    // The loop ends at end of file or on a read error; only the error stops here.
    if (!in.eof()) {
        ofConsoleOut() << "cannot read " << storedFile << std::endl;
        publish("cannot read " + storedFile, ofColor::red);
        return "";
    }
    in.close();
    MelodyRestorer pass(*this, *app);
    // Nothing is applied unless every picture and tuning of the header can be loaded.
    bool restoring = pass.canLoad(lines);
    for (size_t i = 0; restoring && i < lines.size(); ++i) {
        // A signal ends the program: the rest of a long restore must not hold it up.
        if (ofExitRequested())
            return "";
        // Lines apply in order and the first one that fails ends the restore; lines applied before
        // it stay applied.
        restoring = pass.line(lines[i]);
    }
    if (!restoring) {
        publish("cannot restore " + storedFile, ofColor::red);
        return "";
    }
    // On success melody 0 is selected and the file name returned; every failure returns an empty
    // string.
    app->select(0);
    return storedFile;
}

bool Controller::dumpRoutes(const char* prefix, const std::string& stamp, const char* imageName) {
    std::ostringstream text;
    text.imbue(std::locale::classic());
    {
        AppLockGuard lock(collectionLock());
        // The first line is the picture's width,height | image name; then each saved melody gets
        // id|centre|colour|point count|points.
        text << (image ? image->getWidth() : 0) << ',' << (image ? image->getHeight() : 0) << " | "
             << oneLine(imageName ? imageName : "") << '\n';
        if (melodies) {
            for (Melody* m : *melodies) {
                if (m->instrument == -1 && !m->isDrumming())
                    continue;
                text << m->id << '|' << m->center.x << ',' << m->center.y << '|'
                     << colourAt(m->center) << '|' << m->points.size() << '|';
                for (const ofVec3f& p : m->points)
                    text << '(' << p.x << ',' << p.y << ')';
                text << '\n';
            }
        }
    }
    return writeStamped(prefix, stamp, text.str());
}

int Controller::colourAt(const ofVec3f& point) {
    // A centre moved far off the picture has no pixel, and no int to truncate to.
    double x = std::trunc(point.x), y = std::trunc(point.y);
    // Without a picture, or off it, the result is 0, the same as black.
    if (!image || !(x >= 0 && x < image->getWidth() && y >= 0 && y < image->getHeight()))
        return 0;
    ofColor c = image->getColor(static_cast<int>(x), static_cast<int>(y));
    // Packs RGB into one int: r=1, g=2 and b=3 give 65536+512+3 = 66051.
    return 65536 * c.r + 256 * c.g + c.b;
}
