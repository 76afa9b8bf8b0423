#pragma once

#include <string>

// The display that programs started in its scope are given; the test's own is back afterwards.
class DisplayForPrograms {
public:
    explicit DisplayForPrograms(const std::string& display);
    ~DisplayForPrograms();
    DisplayForPrograms(const DisplayForPrograms&) = delete;
    DisplayForPrograms& operator=(const DisplayForPrograms&) = delete;

private:
    std::string previous;
};
