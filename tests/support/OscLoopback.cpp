#include "OscLoopback.h"

#include "platform/ofxIniSettings.h"

#include <gtest/gtest.h>

#include <string>

OscLoopback::OscLoopback() {
    ofxIniSettings settings;
    settings.parse("oscHosts=127.0.0.1:" + std::to_string(receiver.port()) + "\n");
    testing::internal::CaptureStdout();
    sender.init(settings);
    testing::internal::GetCapturedStdout();
}
