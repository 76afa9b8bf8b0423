/*
 * Checks that the global panel lists both configured MIDI output ports as a device radio placed
 * straight after the alpha slider, and that clicking the second entry sends one value message to
 * the peers and makes port 1 the selected output.
 */
#include "platform/ofxUIPanelList.h"
#include "support/HeadlessApp.h"
#include "support/JackTestPort.h"

#include <algorithm>
#include <string>
#include <vector>

// The global panel with two MIDI output devices: their list, and choosing one.
namespace {
class GuiDevices : public HeadlessApp {
protected:
    // The ports are named in the order midiout, midiout1, so the entries must follow that order.
    std::string config() const override {
        return "image=a.png\nmidiout=" + a.name() + "\nmidiout1=" + b.name() + "\n";
    }
    JackTestPort a{"gda"}, b{"gdb"};
};

TEST_F(GuiDevices, DeviceListAfterTheSlidersChoosingSelectsThePort) {
    Gui& gui = app->gui;
    ASSERT_NE(gui.deviceRadio, nullptr);
    const std::vector<ofxUIToggle*>& entries = gui.deviceRadio->getToggles();
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_NE(entries[0]->getName().find(a.name()), std::string::npos) << entries[0]->getName();
    EXPECT_NE(entries[1]->getName().find(b.name()), std::string::npos) << entries[1]->getName();
    // After the ALPHA slider: a wide spacer 2 high, the caption, the list.
    std::vector<ofxUIWidget*> widgets = gui.globalCanvas->getWidgets();
    auto alpha = std::find(widgets.begin(), widgets.end(), gui.alphaSlider);
    ASSERT_LT(alpha + 3, widgets.end());
    EXPECT_EQ(alpha[1]->getKind(), ofxUIWidgetKind::spacer);
    EXPECT_EQ(alpha[1]->getRect().height, 2);
    EXPECT_EQ(alpha[2]->getLabel(), "DEVICE (F10)");
    EXPECT_EQ(alpha[3], gui.deviceRadio);

    gui.toggleVisible();
    // Cleared after showing the panel, so only the click's own message is compared below.
    recorded.peers.calls.clear();
    ofVec3f c = entries[1]->getRect().getCenter();
    ofxUIPanelList::mousePressed(c.x, c.y, 0);
    ofxUIPanelList::mouseReleased(c.x, c.y, 0);
    EXPECT_EQ(recorded.peers.calls,
              std::vector<std::string>{"svalue 12 " + entries[1]->getName() + " -1"});
    EXPECT_EQ(MidiOut::selected, 1);
    // MidiOut::selected is static, so it is reset here to keep the click's choice out of later
    // tests.
    MidiOut::selected = 0;
}
} // namespace
