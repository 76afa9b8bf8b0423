#pragma once

#include "ofColor.h"
#include "ofRectangle.h"
#include "ofxUIFont.h"

#include <string>

enum class ofxUIWidgetKind {
    label,
    labelButton,
    toggle,
    labelToggle,
    imageToggle,
    radio,
    spacer,
    minimalSlider,
    canvas,
    superCanvas
};

// One element of a panel: its name, place in window pixels, caption and colours. A widget
// works without a window; only draw needs a frame. Setting a value by code sends no event: only
// the mouse handlers report a change, by returning the widget that changed. Main thread only.
class ofxUIWidget {
public:
    ofxUIWidget(ofxUIWidgetKind kind, const std::string& name);
    virtual ~ofxUIWidget() = default;
    ofxUIWidget(const ofxUIWidget&) = delete;
    ofxUIWidget& operator=(const ofxUIWidget&) = delete;

    const std::string& getName() const { return name; }
    ofxUIWidgetKind getKind() const { return kind; }
    // The panel or list that holds the widget; null before it is added.
    ofxUIWidget* getParent() const { return parent; }
    void setParent(ofxUIWidget* p) { parent = p; }

    // The caption shown; the name until it is set.
    const std::string& getLabel() const { return caption; }
    void setLabel(const std::string& text);

    bool isVisible() const { return visible; }
    virtual void setVisible(bool shown) { visible = shown; }

    const ofRectangle& getRect() const { return rect; }
    // Moves the widget's top left corner there, keeping its size.
    virtual void setPosition(float x, float y);
    virtual bool isHit(float x, float y) const;

    void setColorBack(const ofColor& c) { back = c; }
    void setColorFill(const ofColor& c) { fill = c; }
    const ofColor& getColorBack() const { return back; }
    const ofColor& getColorFill() const { return fill; }

    const ofxUIFont& getFont() const { return ofxUIFont::get(fontSize); }

    virtual void draw() const {}
    // Mouse input at a window point. Each returns the widget whose value the input changed (the
    // widget itself or one of its entries), or null.
    virtual ofxUIWidget* mousePressed(float x, float y);
    virtual ofxUIWidget* mouseDragged(float x, float y);
    virtual ofxUIWidget* mouseReleased(float x, float y);

protected:
    // Called when the caption changes, so that a widget sized by it can follow.
    virtual void captionChanged() {}

    ofRectangle rect;
    ofxUIFontSize fontSize = ofxUIFontSize::small;
    ofColor back{255, 255, 255, 60};
    ofColor fill{255, 255, 255, 200};

private:
    ofxUIWidgetKind kind;
    std::string name;
    std::string caption;
    ofxUIWidget* parent = nullptr;
    bool visible = true;
};
