#include "platform/ofxUIPanelList.h"
#include "support/HeadlessApp.h"

#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

// The file pickers over real folders: which files they list and in which order, and what
// choosing an entry loads.
namespace {

// Each widget of a panel as its kind and caption; a list adds its entries' names.
std::vector<std::string> widgetLines(const ofxUICanvas& panel) {
    std::vector<std::string> lines;
    for (const ofxUIWidget* w : panel.getWidgets()) {
        std::string line = w->getLabel();
        switch (w->getKind()) {
        case ofxUIWidgetKind::spacer:
            line = "---";
            break;
        case ofxUIWidgetKind::label:
            line = "label " + line;
            break;
        case ofxUIWidgetKind::labelButton:
            line = "button " + line +
                   (static_cast<const ofxUILabelButton*>(w)->getValue() ? " pressed" : "");
            break;
        case ofxUIWidgetKind::radio:
            line = "list " + w->getName() + ":";
            for (const ofxUIToggle* t : static_cast<const ofxUIRadio*>(w)->getToggles())
                line += " " + t->getName();
            break;
        default:
            line = "other " + line;
        }
        lines.push_back(line);
    }
    return lines;
}

// A left click at the middle of the widget, as the window hands it to the panels.
void clickOn(const ofxUIWidget& widget) {
    ofVec3f at = widget.getRect().getCenter();
    ofxUIPanelList::mousePressed(at.x, at.y, 0);
    ofxUIPanelList::mouseReleased(at.x, at.y, 0);
}

void touch(const std::string& path) {
    std::ofstream(path) << "x\n";
}

struct ListingCase {
    const char* what;
    std::vector<std::string> files;
    const char* extension;
    const char* prefix;
    std::vector<std::string> listed;
};

using GuiPickers = HeadlessApp;

TEST_F(GuiPickers, ListTheMatchingFilesOfAFolderSortedByName) {
    const ListingCase cases[] = {
        {"pictures", {"b.jpg", "a.jpg", "c.png"}, "jpg", "", {"a.jpg", "b.jpg"}},
        {"character order",
         {"9.jpg", "10.jpg", "b.jpg", "B.jpg", "_.jpg"},
         "jpg",
         "",
         {"10.jpg", "9.jpg", "B.jpg", "_.jpg", "b.jpg"}},
        {"saved melodies only",
         {"melodies-20261215-004512.txt", "routes-20261215-004512.txt",
          "Melodies-20261215-004512.txt", "melodie.txt", "melodies.txt.bak", "melodies.txt"},
         "txt",
         "melodies",
         {"melodies-20261215-004512.txt", "melodies.txt"}},
    };
    for (const ListingCase& c : cases) {
        std::string dir = makeTempFolder();
        for (const std::string& f : c.files)
            touch(dir + "/" + f);
        // A folder with the extension is no file.
        std::filesystem::create_directory(dir + "/folder." + c.extension);
        ofxUICanvas panel(0, 40, 300, 600);
        ofxUIRadio* list = app->gui.addFilesRadio(&panel, dir, "TITLE", c.extension, c.prefix);
        ASSERT_NE(list, nullptr) << c.what;
        std::string entries = "list TITLE:";
        for (const std::string& f : c.listed)
            entries += " " + f;
        EXPECT_EQ(widgetLines(panel), (std::vector<std::string>{"---", "label TITLE", entries,
                                                                "---", "button CANCEL pressed"}))
            << c.what;
        EXPECT_EQ(list->getActive(), nullptr);
        EXPECT_FALSE(panel.isVisible()) << c.what;
        const ofRectangle& last = panel.getWidgets().back()->getRect();
        EXPECT_EQ(panel.getRect().y + panel.getRect().height,
                  last.y + last.height + ofxUICanvas::padding);
    }
}

TEST_F(GuiPickers, NoMatchingFileGivesNoList) {
    std::string dir = makeTempFolder();
    touch(dir + "/a.png");
    touch(dir + "/Melodies-1.txt");
    std::string missing = dir + "/none";
    for (const auto& [folder, extension, prefix] :
         {std::tuple{dir, "jpg", ""}, std::tuple{dir, "txt", "melodies"},
          std::tuple{missing, "jpg", ""}}) {
        ofxUICanvas panel(0, 40, 300, 600);
        EXPECT_EQ(app->gui.addFilesRadio(&panel, folder, "IMAGES", extension, prefix), nullptr);
        EXPECT_EQ(widgetLines(panel), (std::vector<std::string>{"---", "label IMAGES"}));
    }
}

TEST_F(GuiPickers, StartUpMakesAPickerForTheDataFolderOnly) {
    // The data folder beside this program holds the bundled picture; the working folder holds
    // no melodies file: an images picker with its button, no settings picker and no button.
    Gui& gui = app->gui;
    ASSERT_NE(gui.imagesCanvas, nullptr);
    EXPECT_EQ(widgetLines(*gui.imagesCanvas),
              (std::vector<std::string>{"---", "label IMAGES", "list IMAGES: image1.jpg", "---",
                                        "button CANCEL pressed"}));
    EXPECT_EQ(gui.imagesCanvas->getRect().x, 0);
    EXPECT_EQ(gui.imagesCanvas->getRect().y, 40);
    EXPECT_FALSE(gui.imagesCanvas->isVisible());
    ASSERT_NE(gui.imagesButton, nullptr);
    EXPECT_EQ(gui.imagesButton->getParent(), gui.globalCanvas.get());
    EXPECT_EQ(gui.settingsCanvas, nullptr);
    EXPECT_EQ(gui.settingsRadio, nullptr);
    EXPECT_EQ(gui.settingsButton, nullptr);
    // '&' shows nothing; '*' the picker, over the melody panel's place.
    app->keyPressed('&');
    EXPECT_FALSE(gui.isHit(20, 80));
    app->keyPressed('*');
    EXPECT_TRUE(gui.imagesCanvas->isVisible());
    EXPECT_TRUE(gui.isHit(20, 80));
}

// Melodies files saved in the working folder before the program starts.
class GuiPickersOverSavedMelodies : public HeadlessApp {
protected:
    std::unique_ptr<testApp> makeApp() override {
        touch(folder + "/melodies-20261215-010203.txt");
        touch(folder + "/Melodies-20261215-010203.txt");
        touch(folder + "/routes-20261215-010203.txt");
        return HeadlessApp::makeApp();
    }
};

TEST_F(GuiPickersOverSavedMelodies, StartUpListsTheMelodiesFilesOfTheWorkingFolder) {
    // The working folder, not the parent of the data folder beside the program: that is where
    // they are saved and where a chosen one is opened.
    Gui& gui = app->gui;
    ASSERT_NE(gui.settingsCanvas, nullptr);
    EXPECT_EQ(widgetLines(*gui.settingsCanvas),
              (std::vector<std::string>{"---", "label MELODY SETTINGS (&)",
                                        "list MELODY SETTINGS (&): melodies-20261215-010203.txt",
                                        "---", "button CANCEL pressed"}));
    ASSERT_NE(gui.settingsButton, nullptr);
    EXPECT_EQ(gui.settingsButton->getParent(), gui.globalCanvas.get());
}

TEST_F(GuiPickers, NamesWithControlCharactersShowEscapedOnOneLineEach) {
    std::string dir = makeTempFolder();
    touch(dir + "/a\nb.jpg");
    touch(dir + "/c\x1b[2J.jpg");
    ofxUICanvas panel(0, 40, 300, 600);
    ofxUIRadio* list = app->gui.addFilesRadio(&panel, dir, "IMAGES", "jpg", "");
    ASSERT_NE(list, nullptr);
    const std::vector<ofxUIToggle*>& entries = list->getToggles();
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0]->getName(), "a\nb.jpg");
    EXPECT_EQ(entries[0]->getLabel(), "a\\x0Ab.jpg");
    EXPECT_EQ(entries[1]->getLabel(), "c\\x1B[2J.jpg");
    // The list is as wide as its longest caption and one line per entry.
    EXPECT_EQ(list->getRect().width, entries[1]->getRect().width);
    EXPECT_EQ(list->getRect().height, 2 * entries[0]->getRect().height);
    EXPECT_EQ(entries[1]->getRect().y, entries[0]->getRect().y + entries[0]->getRect().height);
}

// Both pickers made over the test's own folder, where the program finds its pictures and
// melodies files.
class GuiFolderPickers : public HeadlessApp {
protected:
    void SetUp() override {
        HeadlessApp::SetUp();
        writeShapesPicture(folder + "/b.jpg");
        touch(folder + "/c.jpg");
        std::ofstream(folder + "/melodies-20261215-010203.txt") << "!bpm=97\n";
        touch(folder + "/routes-20261215-010203.txt");
        Gui& gui = app->gui;
        gui.imagesCanvas = std::make_unique<ofxUICanvas>(0, 40, 300, 600);
        gui.imagesRadio = gui.addFilesRadio(gui.imagesCanvas.get(), folder, "IMAGES", "jpg", "");
        gui.settingsCanvas = std::make_unique<ofxUICanvas>(0, 40, 300, 600);
        gui.settingsRadio = gui.addFilesRadio(gui.settingsCanvas.get(), folder,
                                              "MELODY SETTINGS (&)", "txt", "melodies");
    }
};

TEST_F(GuiFolderPickers, KeyShowsItChoosingAPictureHidesItAndLoadsThePicture) {
    Gui& gui = app->gui;
    ASSERT_NE(gui.imagesRadio, nullptr);
    ASSERT_EQ(gui.imagesRadio->getToggles().size(), 2u);
    EXPECT_FALSE(gui.imagesCanvas->isVisible());
    app->keyPressed('*');
    ASSERT_TRUE(gui.imagesCanvas->isVisible());
    EXPECT_FALSE(gui.settingsCanvas->isVisible());
    ofxUIToggle* entry = gui.imagesRadio->getToggles()[0];
    ofVec3f at = entry->getRect().getCenter();
    EXPECT_TRUE(gui.isHit(at.x, at.y));
    ASSERT_EQ(app->imageName, "a.png");
    testing::internal::CaptureStdout();
    clickOn(*entry);
    finishLoad(*app);
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_FALSE(gui.imagesCanvas->isVisible());
    EXPECT_FALSE(gui.isHit(at.x, at.y));
    EXPECT_EQ(app->imageName, "b.jpg");
    EXPECT_NE(out.find("image b.jpg\n"), std::string::npos) << out;
}

TEST_F(GuiFolderPickers, KeyShowsItChoosingAMelodiesFileHidesItAndRestoresIt) {
    Gui& gui = app->gui;
    ASSERT_NE(gui.settingsRadio, nullptr);
    ASSERT_EQ(gui.settingsRadio->getToggles().size(), 1u);
    app->keyPressed('&');
    ASSERT_TRUE(gui.settingsCanvas->isVisible());
    EXPECT_FALSE(gui.imagesCanvas->isVisible());
    ASSERT_NE(app->bpm, 97);
    testing::internal::CaptureStdout();
    clickOn(*gui.settingsRadio->getToggles()[0]);
    testing::internal::GetCapturedStdout();
    EXPECT_FALSE(gui.settingsCanvas->isVisible());
    EXPECT_EQ(app->bpm, 97);
    EXPECT_EQ(app->imageName, "a.png");
}

TEST_F(GuiFolderPickers, GlobalPanelButtonsShowThePickerInPlaceOfTheMainPanels) {
    Gui& gui = app->gui;
    // The images button from start-up; the settings button as start-up adds it when the
    // parent of the data folder holds a melodies file.
    ASSERT_NE(gui.imagesButton, nullptr);
    gui.settingsButton = gui.globalCanvas->addLabelButton("STORED SETTINGS (&)", false);
    gui.globalCanvas->autoSizeToFitWidgets();
    for (auto [button, picker] : {std::pair{gui.imagesButton, gui.imagesCanvas.get()},
                                  std::pair{gui.settingsButton, gui.settingsCanvas.get()}}) {
        gui.toggleVisible();
        ASSERT_TRUE(gui.isMelodyPanelVisible());
        clickOn(*button);
        EXPECT_TRUE(picker->isVisible()) << button->getName();
        EXPECT_FALSE(gui.isMelodyPanelVisible()) << button->getName();
        EXPECT_FALSE(gui.globalCanvas->isVisible()) << button->getName();
        clickOn(*picker->getWidgets().back());
        EXPECT_FALSE(picker->isVisible()) << button->getName();
    }
}

TEST_F(GuiFolderPickers, CancelHidesThePickerAndLoadsNothing) {
    Gui& gui = app->gui;
    app->keyPressed('*');
    clickOn(*gui.imagesCanvas->getWidgets().back());
    EXPECT_FALSE(gui.imagesCanvas->isVisible());
    app->keyPressed('&');
    clickOn(*gui.settingsCanvas->getWidgets().back());
    EXPECT_FALSE(gui.settingsCanvas->isVisible());
    EXPECT_EQ(app->imageName, "a.png");
    EXPECT_NE(app->bpm, 97);
    // Shown again by the key, with the entries it had.
    app->keyPressed('*');
    EXPECT_TRUE(gui.imagesCanvas->isVisible());
    EXPECT_EQ(gui.imagesRadio->getToggles().size(), 2u);
}

// Shown by its key while the main panels show, the picker lies over the instruments panel, which
// is rebuilt as the program runs; a click where both lie goes to the picker, whichever was built
// last.
TEST_F(GuiFolderPickers, ClickWhereThePickerCoversTheInstrumentsPanelChoosesTheFile) {
    Gui& gui = app->gui;
    // Long names reach across the instruments panel's left edge, many of them down to its top.
    for (int i = 10; i < 40; ++i)
        touch(folder + "/" + std::to_string(i) + "-a-picture-with-a-name-as-long-as-a-line.jpg");
    gui.imagesCanvas = std::make_unique<ofxUICanvas>(0, 40, 300, 2000);
    gui.imagesRadio = gui.addFilesRadio(gui.imagesCanvas.get(), folder, "IMAGES", "jpg", "");
    ASSERT_NE(gui.imagesRadio, nullptr);
    gui.toggleVisible();
    for (bool rebuiltAfterShown : {false, true}) {
        if (!rebuiltAfterShown)
            gui.updateInstruments(app->controller.getCurrentMelody());
        gui.applyUpdate();
        app->keyPressed('*');
        if (rebuiltAfterShown)
            gui.updateInstruments(app->controller.getCurrentMelody());
        gui.applyUpdate();
        ASSERT_NE(gui.instrumentsCanvas, nullptr);
        ASSERT_TRUE(gui.instrumentsCanvas->isVisible());
        ASSERT_TRUE(gui.imagesCanvas->isVisible());
        // A point of an entry not loaded yet, just right of the instruments panel's left edge.
        float x = gui.instrumentsCanvas->getRect().x + 20;
        const ofxUIToggle* chosen = nullptr;
        for (const ofxUIToggle* entry : gui.imagesRadio->getToggles()) {
            float y = entry->getRect().getCenter().y;
            if (!chosen && entry->getName() != app->imageName && entry->isHit(x, y) &&
                gui.instrumentsCanvas->isHit(x, y))
                chosen = entry;
        }
        ASSERT_NE(chosen, nullptr) << rebuiltAfterShown;
        float y = chosen->getRect().getCenter().y;
        std::string name = chosen->getName();
        writeShapesPicture(folder + "/" + name);
        testing::internal::CaptureStdout();
        ofxUIPanelList::mousePressed(x, y, 0);
        ofxUIPanelList::mouseReleased(x, y, 0);
        finishLoad(*app);
        std::string out = testing::internal::GetCapturedStdout();
        EXPECT_FALSE(gui.imagesCanvas->isVisible()) << rebuiltAfterShown;
        EXPECT_EQ(app->imageName, name) << rebuiltAfterShown << out;
    }
}

TEST_F(GuiFolderPickers, KeysOnAnotherThreadShowThemAtTheNextFrame) {
    Gui& gui = app->gui;
    std::thread([&] {
        gui.showImageDir();
        gui.showMeloDir();
    }).join();
    EXPECT_FALSE(gui.imagesCanvas->isVisible());
    EXPECT_FALSE(gui.settingsCanvas->isVisible());
    gui.applyUpdate();
    EXPECT_TRUE(gui.imagesCanvas->isVisible());
    EXPECT_TRUE(gui.settingsCanvas->isVisible());
}

} // namespace
