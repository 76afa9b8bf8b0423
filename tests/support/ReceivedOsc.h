#pragma once

#include <cstddef>
#include <string>
#include <vector>

// One OSC message as it arrived, read with oscpack.
struct ReceivedOsc {
    bool immediateBundle = false; // in a bundle with the time tag "immediately"
    std::string address;
    std::string types;           // type tags with their leading ","
    std::vector<double> numbers; // int and float arguments in order
    std::vector<std::string> texts;
};

// The messages of one datagram in order: the message itself, or each element of its bundle.
// Throws osc::Exception when the datagram is not OSC.
std::vector<ReceivedOsc> readOscDatagram(const char* data, size_t size);
