#include "MelodyRestorer.h"

#include "Analyzer.h"
#include "CollectionApp.h"
#include "Controller.h"
#include "DrumKit.h"
#include "Melody.h"
#include "MelodyLine.h"
#include "PeerText.h"
#include "Scale.h"
#include "platform/AppLockGuard.h"
#include "platform/ofAppRunner.h"
#include "platform/ofConsole.h"
#include "platform/ofKeys.h"
#include "platform/ofUtils.h"

#include <algorithm>
#include <iostream>
#include <iterator>

namespace {
// A file's text as the console shows it: whole, with its control characters escaped, so that
// a stray escape sequence in the file cannot steer the terminal.
std::string shown(const std::string& text) {
    return peerText(text, std::string::npos);
}
} // namespace

MelodyRestorer::MelodyRestorer(Controller& controller, CollectionApp& app)
    : controller(controller), app(app) {}

bool MelodyRestorer::canLoad(const std::vector<std::string>& lines) {
    for (const std::string& text : lines) {
        size_t equals = text.find('=');
        if (equals == std::string::npos)
            continue;
        if (text[0] != '!')
            return true;
        std::string key = text.substr(1, equals - 1), value = text.substr(equals + 1);
        bool loads = value.empty() || (key == "scale" ? Scale::canLoad(value.c_str())
                                                      : key != "image" || app.canOpenImage(value));
        if (!loads)
            return refuse(value);
    }
    return true;
}

bool MelodyRestorer::line(const std::string& text) {
    size_t equals = text.find('=');
    if (equals == std::string::npos)
        return true;
    if (inHeader && text[0] == '!')
        return header(text.substr(1, equals - 1), text.substr(equals + 1));
    inHeader = false;
    melodyLine(text);
    return true;
}

bool MelodyRestorer::header(const std::string& key, const std::string& value) {
    if (key == "scale") {
        if (!value.empty() && !app.loadFileScale(value))
            return refuse(value);
    } else if (key == "image") {
        if (!value.empty() && !app.loadFileImage(value))
            return refuse(value);
        position = 0;
        atEnd = false;
    } else if (key == "bpm") {
        app.setValue(bpmId, static_cast<float>(ofToInt(value)), -1, true);
    } else if (key == "tick") {
        app.setValue(tickId, static_cast<float>(ofToInt(value)), -1, true);
    } else {
        ofConsoleOut() << "Unknown " << shown(key) << " : " << shown(value) << std::endl;
    }
    return true;
}

bool MelodyRestorer::refuse(const std::string& name) {
    ofConsoleOut() << "cannot load " << shown(name) << ", melodies not restored" << std::endl;
    return false;
}

void MelodyRestorer::melodyLine(const std::string& text) {
    ofConsoleOut() << shown(text) << std::endl;
    MelodyLine line;
    if (!line.parse(text))
        return;
    if (line.parentId != -1)
        makeCopy(line.id, line.parentId);
    if (!find(line.id)) {
        ofConsoleOut() << "not found melody " << line.id << std::endl;
        return;
    }
    app.select(line.id);
    press('Y');
    replay(line);
    if (line.form == MelodyLine::settings)
        applySettings(line);
    else if (line.form == MelodyLine::numbers)
        applyNumbers(line);
}

void MelodyRestorer::makeCopy(int id, int parentId) {
    auto registered = parents.find(parentId);
    if (registered == parents.end() || !registered->second) {
        // Kept empty, so that a later line cannot become this parent.
        parents.emplace(parentId, nullptr);
        ofConsoleOut() << "not found parent " << parentId << std::endl;
        return;
    }
    AppLockGuard guard(&app.getAppLock());
    std::list<Melody*>* list = controller.melodies;
    Melody* parent = registered->second;
    // A copy restored before is used again rather than made twice; a parent deleted meanwhile
    // makes none.
    if (!list || controller.getMelody(id) ||
        std::find(list->begin(), list->end(), parent) == list->end())
        return;
    Melody* copy = parent->copy(id);
    if (!copy)
        return;
    copy->generate(parent->width, parent->height, nullptr, &controller.duration);
    list->push_back(copy);
    // Copies made later get ids of their own.
    app.getAnalyzer().shapeCount = std::max(app.getAnalyzer().shapeCount, id + 1);
}

bool MelodyRestorer::find(int id) {
    AppLockGuard guard(&app.getAppLock());
    std::list<Melody*>* list = controller.melodies;
    if (!list || atEnd) {
        atEnd = true;
        return false;
    }
    size_t index = 0;
    for (Melody* m : *list) {
        if (index >= position && m->id == id) {
            position = index;
            if (m->originId < 0)
                parents.emplace(id, m);
            return true;
        }
        ++index;
    }
    atEnd = true;
    return false;
}

void MelodyRestorer::replay(const MelodyLine& line) {
    for (const MelodyLine::HistoryKey& k : line.historyKeys()) {
        if (ofExitRequested())
            return;
        // 'U' pads every playing melody at once: it is no key of this melody to repeat.
        if (k.key == 'U')
            continue;
        if (Melody::storedKeys.find(k.key) == std::string::npos) {
            ofConsoleOut() << "ignored " << shown(k.text) << std::endl;
            continue;
        }
        if (k.noteIndex < 0) {
            press(k.key);
            continue;
        }
        // Held until the key is pressed, so that the melody player cannot move the position
        // in between. The index written is that of the note after the new rest.
        AppLockGuard guard(&app.getAppLock());
        if (Melody* m = controller.getMelody(line.id))
            m->setCurrentIdx(k.noteIndex - 1);
        press(k.key);
    }
}

void MelodyRestorer::applySettings(const MelodyLine& line) {
    bool portamento = false, modWheel = false;
    std::string channel;
    for (const std::string& item : line.items) {
        std::string key, value;
        if (!MelodyLine::splitItem(item, key, value)) {
            ofConsoleOut() << "ignored " << shown(item) << std::endl;
            continue;
        }
        if (key == "port")
            portamento = value == "on";
        else if (key == "vibr")
            modWheel = value == "on";
        else if (key == "ch")
            channel = value;
        applyItem(line.id, key, value);
    }
    // Written only when on: a line without them means off.
    setState(line.id, &Melody::portamento, portamento, ';');
    setState(line.id, &Melody::modWheel, modWheel, ':');
    // Which channel numbers a melody takes depends on its destination, written after it.
    if (!channel.empty())
        setChannel(line.id, ofToInt(channel));
}

void MelodyRestorer::setChannel(int id, int channel) {
    {
        // Set directly, as the controller flags are: neither mirrored nor recorded.
        AppLockGuard guard(&app.getAppLock());
        Melody* m = controller.getMelody(id);
        if (!m || m->takesChannel(channel)) {
            if (m)
                m->instrument = channel;
            return;
        }
    }
    ofConsoleOut() << "ignored ch=" << channel << std::endl;
}

void MelodyRestorer::applyItem(int id, const std::string& key, const std::string& value) {
    static const std::map<std::string, int> wholeValues = {{"vol", volumeId},
                                                           {"drcnt", drumCountId},
                                                           {"drtype", drumTypeId},
                                                           {"echo", echoId},
                                                           {"quality", qualityId}};
    // The centre is read back as written, so that a restore puts the melody where it was.
    static const std::map<std::string, int> realValues = {
        {"dd", dynamicId}, {"legato", legatoId}, {"offset", offsetId}, {"positionx", positionXId}};
    static const std::map<std::string, int> textValues = {{"dest", destId}, {"chord", chordId}};
    static const std::string direct[] = {"cc", "playing"};
    bool whole = wholeValues.count(key) != 0;
    bool real = realValues.count(key) != 0;
    bool own = std::find(std::begin(direct), std::end(direct), key) != std::end(direct);
    if (textValues.count(key)) {
        app.setStrValue(textValues.at(key), value, id, true);
    } else if (key == "port" || key == "vibr" || key == "ch") {
        // Set once the whole line is read.
    } else if (!(whole || real || own)) {
        ofConsoleOut() << "ignored " << shown(key) << " : " << shown(value) << std::endl;
    } else if (whole) {
        app.setValue(wholeValues.at(key), static_cast<float>(ofToInt(value)), id, true);
    } else if (real) {
        app.setValue(realValues.at(key), ofToFloat(value), id, true);
    } else if (key == "playing") {
        setState(id, nullptr, (ofToInt(value) & 1) != 0, 'p');
    } else {
        AppLockGuard guard(&app.getAppLock());
        if (Melody* m = controller.getMelody(id))
            m->ccFlags = ofToInt(value);
    }
}

void MelodyRestorer::applyNumbers(const MelodyLine& line) {
    if (line.valuesRead == 0)
        return;
    {
        AppLockGuard guard(&app.getAppLock());
        if (Melody* m = controller.getMelody(line.id))
            m->veloOffset = line.values[0];
    }
    setChannel(line.id, line.values[1]);
    if (line.valuesRead >= 3) {
        // The key cycles the drum types and the count stops at its most: more presses than
        // those change nothing further.
        int types = std::max(DrumKit::numDrumTypes, 1);
        int dots = std::max(line.values[2], 0) % types;
        int pageUps = std::min(std::max(line.values[3], 0), static_cast<int>(DrumKit::maxHits));
        for (int i = 0; i < dots; ++i)
            press('.');
        for (int i = 0; i < pageUps; ++i)
            press(OF_KEY_PAGE_UP);
    } else if (controller.autoplay) {
        setState(line.id, nullptr, true, 'p');
    }
}

void MelodyRestorer::setState(int id, bool Melody::*flag, bool wanted, int key) {
    bool now;
    {
        AppLockGuard guard(&app.getAppLock());
        Melody* m = controller.getMelody(id);
        if (!m)
            return;
        now = flag ? m->*flag : (m->getPlayingState() & 1) != 0;
    }
    if (now != wanted)
        press(key);
}

void MelodyRestorer::press(int key) {
    app.keyPressed(key);
}
