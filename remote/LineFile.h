#pragma once

#include <sys/types.h>

#include <cstddef>
#include <functional>
#include <string>

// A text file written one whole line at a time: each line is in the file entirely or not at
// all. A line that cannot be written (a full disk) is dropped; the first failure is reported
// and so is the first line written again afterwards, with the number of lines lost between.
//
// Threads: not guarded; its owner keeps it to one thread at a time (Commander holds its
// `recording` mutex around each call).
class LineFile {
public:
    // The call that writes to the file descriptor, as write(2) does; a test may pass another.
    using Writer = std::function<ssize_t(int fd, const void* data, size_t size)>;

    explicit LineFile(Writer writer = nullptr);
    ~LineFile();
    LineFile(const LineFile&) = delete;
    LineFile& operator=(const LineFile&) = delete;

    // Creates or truncates the file; false when it cannot be opened.
    bool open(const std::string& name);
    // Appends the line and its line end.
    void append(const std::string& line);

private:
    // Writes all of text; false, with errno set, when a write fails. written counts what went
    // in before.
    bool writeAll(const std::string& text, size_t& written);

    Writer writer;
    int fd = -1;
    std::string name;
    // The length of the file's whole lines.
    off_t length = 0;
    // Part of a line is still at the end: nothing is appended until it is cut off.
    bool torn = false;
    bool failing = false;
    long lost = 0;
};
