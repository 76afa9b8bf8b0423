/*
 * Writes each line with a loop of writer calls and tracks the length of the file's whole lines, so
 * a partly written line can be cut off with ftruncate before anything else is appended. Failed
 * lines are counted, the first failure is reported once, and the count is reported when a line
 * gets through again.
 */
#include "LineFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <iostream>

LineFile::LineFile(Writer writer) : writer(writer ? std::move(writer) : Writer(::write)) {}

LineFile::~LineFile() {
    if (fd >= 0)
        ::close(fd);
}

bool LineFile::open(const std::string& fileName) {
    // Appending: after a torn line is cut off, the next line goes where it began.
    int opened =
        ::open(fileName.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_APPEND | O_CLOEXEC, 0666);
    if (opened < 0)
        return false;
    if (fd >= 0)
        ::close(fd);
    fd = opened;
    name = fileName;
    length = 0;
    torn = failing = false;
    lost = 0;
    return true;
}

bool LineFile::writeAll(const std::string& text, size_t& written) {
    written = 0;
    while (written < text.size()) {
        ssize_t n = writer(fd, text.data() + written, text.size() - written);
        // A call interrupted by a signal is retried; a zero return is treated as a full disk so
        // that the caller sees an error.
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            if (n == 0)
                errno = ENOSPC;
            return false;
        }
        written += static_cast<size_t>(n);
    }
    return true;
}

void LineFile::append(const std::string& line) {
    if (fd < 0)
        return;
    if (torn && ::ftruncate(fd, length) == 0)
        torn = false;
    std::string text = line + '\n';
    size_t written = 0;
    int error = ENOSPC;
    if (!torn) {
        if (writeAll(text, written)) {
            length += static_cast<off_t>(text.size());
            if (failing)
                std::cout << "Writing " << name << " again; lines lost: " << lost << std::endl;
            failing = false;
            lost = 0;
            return;
        }
        error = errno;
        // With 100 bytes of whole lines and 3 bytes of a 7-byte line written, ftruncate back to
        // 100 removes those 3 bytes; only when ftruncate fails does the line stay torn, and the
        // next append retries the cut.
        torn = written > 0 && ::ftruncate(fd, length) != 0;
    }
    ++lost;
    if (!failing)
        std::cout << "Error writing " << name << ": " << std::strerror(error) << std::endl;
    failing = true;
}
