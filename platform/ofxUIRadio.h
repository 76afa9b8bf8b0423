#pragma once

#include "ofxUIToggle.h"

#include <memory>
#include <string>
#include <vector>

// A vertical list of entries, toggles whose parent is the list, named by their texts. Choosing
// an entry with the mouse marks it, unmarks the others and reports the entry as changed.
class ofxUIRadio : public ofxUIWidget {
public:
    ofxUIRadio(const std::string& name, const std::vector<std::string>& entries,
               ofxUIFontSize size);

    const std::vector<ofxUIToggle*>& getToggles() const { return toggles; }
    // The marked entry, or null.
    ofxUIToggle* getActive() const;
    // Marks every entry whose text is name and unmarks the others; a name that no entry has
    // leaves the list unmarked.
    void activateToggle(const std::string& name);

    void setPosition(float x, float y) override;
    void draw() const override;
    ofxUIWidget* mousePressed(float x, float y) override;

private:
    std::vector<std::unique_ptr<ofxUIToggle>> entries;
    std::vector<ofxUIToggle*> toggles;
};
