#include "InfoString.h"

#include "platform/ofClock.h"

void InfoString::publish(const std::string& newText, ofColor newColor, int ms) {
    std::lock_guard<std::mutex> guard(mutex);
    text = newText;
    color = newColor;
    expiry = static_cast<int64_t>(ofGetElapsedTimeMillis()) + ms;
}

bool InfoString::visible(std::string& shownText, ofColor& shownColor) const {
    std::lock_guard<std::mutex> guard(mutex);
    if (static_cast<int64_t>(ofGetElapsedTimeMillis()) >= expiry || text.empty())
        return false;
    shownText = text;
    shownColor = color;
    return true;
}
