/*
 * Queues test messages into an output client's ring under a lock; the destructor waits until they
 * have been written out.
 */
#include "JackTestSender.h"

#include "JackTestClient.h"
#include "JackTestPort.h"

#include <gtest/gtest.h>

JackTestSender::JackTestSender(const std::string& portName)
    : fullName(JackTestPort::prefix() + portName + ":out"),
      output(std::make_unique<JackTestClient>(JackTestPort::prefix() + portName, "out", false)) {
    if (!output->isOpen())
        ADD_FAILURE() << output->problem();
}

JackTestSender::~JackTestSender() {
    output->waitUntilSent();
}

void JackTestSender::send(const std::vector<unsigned char>& message) {
    // A closed port already reported its failure in the constructor, so sends are dropped quietly.
    if (!output->isOpen())
        return;
    std::lock_guard<std::mutex> lock(mutex);
    if (!output->ring.write(message.data(), message.size()))
        ADD_FAILURE() << "cannot send " << message.size() << " bytes on " << fullName;
}
