/*
 * Holds the current info notice under one mutex, for publishers on several threads and for the
 * frame drawing. publish always replaces the notice; publishActivity replaces it only if it is
 * activity or if its whole paged time is over. visible splits the text for the given width,
 * records the page count that publishActivity relies on, and picks a page from the elapsed time.
 */
#include "InfoString.h"

#include "InfoLineLayout.h"
#include "platform/ofClock.h"

#include <vector>

namespace {
int64_t nowMs() {
    return static_cast<int64_t>(ofGetElapsedTimeMillis());
}
} // namespace

void InfoString::publish(const std::string& newText, ofColor newColor, int newMs) {
    std::lock_guard<std::mutex> guard(mutex);
    set(newText, newColor, newMs, false);
}

void InfoString::publishActivity(const std::string& newText, ofColor newColor, int newMs) {
    std::lock_guard<std::mutex> guard(mutex);
    // A notice lasts ms per page: with ms 2000 and 3 pages, it stands for 6000 ms from start.
    bool standing = !activity && !text.empty() &&
                    nowMs() < start + static_cast<int64_t>(ms) * static_cast<int64_t>(pages);
    if (!standing)
        set(newText, newColor, newMs, true);
}

void InfoString::set(const std::string& newText, ofColor newColor, int newMs, bool isActivity) {
    text = newText;
    color = newColor;
    start = nowMs();
    ms = newMs;
    // One page until visible counts the pages again.
    pages = 1;
    activity = isActivity;
}

bool InfoString::visible(std::string& shownText, ofColor& shownColor, size_t pageChars) const {
    std::lock_guard<std::mutex> guard(mutex);
    // The ms check also keeps the division below from dividing by zero.
    if (text.empty() || ms <= 0)
        return false;
    std::vector<std::string> split = pageChars == std::string::npos
                                         ? std::vector<std::string>{text}
                                         : InfoLineLayout::pages(text, pageChars);
    pages = split.size();
    // With 4500 ms elapsed and ms 2000, page 2 shows.
    int64_t page = (nowMs() - start) / ms;
    // Once the last page's time is over, nothing shows.
    if (page < 0 || page >= static_cast<int64_t>(split.size()))
        return false;
    shownText = split[static_cast<size_t>(page)];
    shownColor = color;
    return true;
}
