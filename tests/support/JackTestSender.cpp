#include "JackTestSender.h"

#include "JackTestPort.h"
#include "platform/ofxMidiApi.h"

#include <RtMidi.h>
#include <gtest/gtest.h>

JackTestSender::JackTestSender(const std::string& portName)
    : fullName(JackTestPort::prefix() + portName + ":out") {
    try {
        output = std::make_unique<RtMidiOut>(ofxMidiSystemApi(), JackTestPort::prefix() + portName);
        output->openVirtualPort("out");
    } catch (const RtMidiError& e) {
        ADD_FAILURE() << "cannot open the MIDI output " << fullName << " (run the tests under "
                      << "tools/with-testbench.sh): " << e.getMessage();
    }
}

JackTestSender::~JackTestSender() = default;

void JackTestSender::send(const std::vector<unsigned char>& message) {
    if (!output)
        return;
    try {
        output->sendMessage(&message);
    } catch (const RtMidiError& e) {
        ADD_FAILURE() << "cannot send on " << fullName << ": " << e.getMessage();
    }
}
