#include "Gui.h"

#include "GuiApp.h"
#include "engine/PeerText.h"
#include "platform/ofDirectory.h"
#include "platform/ofxUIPanelList.h"

#include <algorithm>
#include <filesystem>

namespace {
constexpr float pickerWidth = 300;
} // namespace

ofxUIRadio* Gui::addTextList(ofxUICanvas& panel, const std::string& name,
                             const std::vector<std::string>& texts, ofxUIFontSize size) {
    ofxUIRadio* list = panel.addRadio(name, texts, size);
    // A name from disk or from a peer may hold a line break or other control characters.
    for (ofxUIToggle* entry : list->getToggles())
        entry->setLabel(peerText(entry->getName()));
    // Placed again, the list measures itself by the captions it shows now.
    list->setPosition(list->getRect().x, list->getRect().y);
    return list;
}

ofxUILabelButton* Gui::addCancelButton(ofxUICanvas& panel) {
    ofxUILabelButton* cancel = panel.addLabelButton("CANCEL", true);
    cancel->setLabelCentred(true);
    return cancel;
}

ofxUIRadio* Gui::addFilesRadio(ofxUICanvas* panel, const std::string& folder,
                               const std::string& title, const std::string& extension,
                               const std::string& prefix) {
    panel->addSpacer();
    panel->addLabel(title, ofxUIFontSize::medium);
    ofDirectory dir;
    dir.allowExt(extension);
    dir.listDir(folder);
    std::vector<std::string> names;
    for (size_t i = 0; i < dir.size(); ++i)
        if (dir.getName(i).compare(0, prefix.size(), prefix) == 0)
            names.push_back(dir.getName(i));
    if (names.empty())
        return nullptr;
    // Within one folder, the order of the paths is that of the names, character by character.
    std::sort(names.begin(), names.end());
    ofxUIRadio* files = addTextList(*panel, title, names, ofxUIFontSize::medium);
    panel->addSpacer();
    addCancelButton(*panel);
    panel->autoSizeToFitWidgets();
    panel->setVisible(false);
    ofAddListener(panel->newGUIEvent, this, &Gui::guiDirEvent);
    return files;
}

void Gui::addPickers(float height) {
    imagesCanvas = std::make_unique<ofxUICanvas>(0, 40, pickerWidth, height);
    imagesRadio = addFilesRadio(imagesCanvas.get(), ".", "IMAGES", "jpg", "");
    if (imagesRadio)
        imagesButton = globalCanvas->addLabelButton("IMAGES (*)", false);
    else
        imagesCanvas.reset();
    settingsCanvas = std::make_unique<ofxUICanvas>(0, 40, pickerWidth, height);
    // The working folder: melodies files are saved there and a chosen one is opened there, and
    // the data folder beside the program need not lie in it.
    std::error_code error;
    std::string working = std::filesystem::current_path(error).string();
    settingsRadio = error ? nullptr
                          : addFilesRadio(settingsCanvas.get(), working, "MELODY SETTINGS (&)",
                                          "txt", "melodies");
    if (settingsRadio)
        settingsButton = globalCanvas->addLabelButton("STORED SETTINGS (&)", false);
    else
        settingsCanvas.reset();
}

// Built before the panels that are rebuilt as the program runs, a picker is raised above them,
// so a click lands on the picker the performer sees on top.
void Gui::showPicker(ofxUICanvas& picker) {
    picker.setVisible(true);
    ofxUIPanelList::raise(&picker);
}

void Gui::showImageDir() {
    if (!onMainThread())
        imagesAsked = true;
    else if (imagesCanvas)
        showPicker(*imagesCanvas);
}

void Gui::showMeloDir() {
    if (!onMainThread())
        settingsAsked = true;
    else if (settingsCanvas)
        showPicker(*settingsCanvas);
}

void Gui::guiDirEvent(ofxUIEventArgs& event) {
    ofxUIWidget* parent = event.widget->getParent();
    // The name, not the caption: the file as it is on disk.
    std::string name = event.widget->getName();
    if (parent == imagesRadio) {
        imagesCanvas->setVisible(false);
        app->loadImage(name, true);
    } else if (parent == settingsRadio) {
        settingsCanvas->setVisible(false);
        app->loadStoredMelodies(name);
    } else if (parent == imagesCanvas.get()) {
        imagesCanvas->setVisible(false);
    } else if (parent == settingsCanvas.get()) {
        settingsCanvas->setVisible(false);
    }
}
