#pragma once

#include "ofEvent.h"
#include "ofxUIEventArgs.h"
#include "ofxUIImageToggle.h"
#include "ofxUILabel.h"
#include "ofxUILabelButton.h"
#include "ofxUILabelToggle.h"
#include "ofxUIMinimalSlider.h"
#include "ofxUIRadio.h"
#include "ofxUISpacer.h"

#include <memory>
#include <string>
#include <vector>

// A panel: widgets stacked from the top, each below the previous one. The panel owns them. It
// takes mouse input and draws itself while it is visible; the window feeds it both through
// ofxUIPanelList, which every panel joins for its lifetime. Each change the mouse makes goes
// to the listeners of newGUIEvent with the widget that changed; values set by code send
// nothing. Main thread only.
class ofxUICanvas : public ofxUIWidget {
public:
    static constexpr float padding = 4;

    ofxUICanvas(float x, float y, float width, float height);
    ~ofxUICanvas() override;

    // Adds the widget below the last one, at the left edge; the panel takes ownership.
    template <class W> W* addWidgetDown(W* widget) {
        place(widget);
        return widget;
    }
    // A bar across the panel, one pixel high.
    ofxUISpacer* addSpacer();
    ofxUISpacer* addSpacer(float width, float height);
    ofxUILabel* addLabel(const std::string& text, ofxUIFontSize size);
    // A button or toggle across the panel.
    ofxUILabelButton* addLabelButton(const std::string& name, bool value);
    ofxUILabelToggle* addLabelToggle(const std::string& name, bool value);
    ofxUIImageToggle* addImageToggle(const std::string& name, const std::string& path, bool value,
                                     float width, float height);
    ofxUIRadio* addRadio(const std::string& name, const std::vector<std::string>& entries,
                         ofxUIFontSize size);
    ofxUIMinimalSlider* addMinimalSlider(const std::string& name, float min, float max, float value,
                                         float width, ofxUIFontSize size);

    // The widgets in the order they were added.
    std::vector<ofxUIWidget*> getWidgets() const;

    void toggleVisible() { setVisible(!isVisible()); }
    // Shrinks or grows the panel to hold its widgets with a margin.
    void autoSizeToFitWidgets();

    bool isHit(float x, float y) const override;
    void draw() const override;
    // Mouse input at a window point; true when the panel took it.
    virtual bool onMousePressed(float x, float y);
    void onMouseDragged(float x, float y);
    void onMouseReleased(float x, float y);

    ofEvent<ofxUIEventArgs> newGUIEvent;

protected:
    ofxUICanvas(ofxUIWidgetKind kind, float x, float y, float width, float height);
    void place(ofxUIWidget* widget);
    // The widgets drawn and taking input now, and the area they are drawn on.
    virtual size_t shownWidgets() const { return widgets.size(); }
    virtual ofRectangle shownArea() const { return rect; }
    void report(ofxUIWidget* changed);

    std::vector<std::unique_ptr<ofxUIWidget>> widgets;

private:
    ofxUIWidget* pressed = nullptr;
};
