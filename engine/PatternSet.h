#pragma once

class Ptrn;
class ofxIniSettings;

// The configured rhythm patterns in numbered slots; slot 0 stands for no pattern. Filled once
// at start-up; afterwards only the patterns' read positions change, under the application lock.
class PatternSet {
public:
    static constexpr int maxSlots = 50;

    PatternSet();
    virtual ~PatternSet();
    PatternSet(const PatternSet&) = delete;
    PatternSet& operator=(const PatternSet&) = delete;

    // Reads "r1", "r2", ... up to "r49"; the first absent key or "NONE" ends the list.
    void init(ofxIniSettings& settings);

    Ptrn* slots[maxSlots];
    int count = 0; // slots in use including slot 0
};
