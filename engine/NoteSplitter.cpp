/*
 * Builds one split rule from configuration text. "2,-1:0.5" gives intervals 2 and -1 with weight
 * 0.5, and empty items are dropped.
 */
#include "NoteSplitter.h"

#include "platform/ofConsole.h"
#include "platform/ofUtils.h"

#include <iostream>
#include <vector>

NoteSplitter::NoteSplitter(const std::string& text) {
    std::vector<std::string> parts = ofSplitString(text, ":", true, true);
    if (parts.size() != 2) {
        ofConsoleOut() << "invalid splitter string " << text << std::endl;
        return;
    }
    for (const std::string& interval : ofSplitString(parts[0], ",", true, true))
        intervals.push_back(ofToInt(interval));
    // A rule without intervals keeps weight 0, so it is never chosen.
    probability = intervals.empty() ? 0 : ofToFloat(parts[1]);
}
