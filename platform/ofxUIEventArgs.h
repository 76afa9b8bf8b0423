#pragma once

#include "ofxUIWidget.h"

// The change a panel reports to its listeners: the widget whose value the mouse changed.
struct ofxUIEventArgs {
    ofxUIWidget* widget = nullptr;

    const std::string& getName() const { return widget->getName(); }
    ofxUIWidgetKind getKind() const { return widget->getKind(); }
    ofxUIWidget* getParent() const { return widget->getParent(); }
};
