#pragma once

#include <iosfwd>
#include <string>
#include <vector>

// One serial port on termios: raw 8N1 at a fixed baud rate, non-blocking, no flow control.
// Problems (a device that cannot be opened, a baud rate the system lacks, a device that went
// away) are reported on the given stream and never thrown.
//
// Threads: not synchronised; one thread at a time uses an object.
class ofSerial {
public:
    // readByte results that are not a byte.
    static constexpr int noData = -2;
    static constexpr int error = -1;

    ofSerial() = default;
    ~ofSerial();
    ofSerial(const ofSerial&) = delete;
    ofSerial& operator=(const ofSerial&) = delete;

    // The serial devices of the system (full paths under /dev), sorted.
    static std::vector<std::string> getDeviceList();
    // Prints the serial devices, one a line.
    static void enumerateDevices(std::ostream& out);
    // A path (a name starting with "/") is used as it is; any other name is a device's name
    // under /dev.
    static std::string devicePath(const std::string& name);

    // Opens device at baud (closing any port opened before); false, after a message on out,
    // when the device does not open or the baud rate is not one the system offers.
    bool setup(const std::string& device, int baud, std::ostream& out);
    void close();
    bool isInitialized() const { return fd >= 0; }

    // Bytes waiting to be read; error when the device has gone away.
    int available();
    // The next byte (0..255), noData when none waits, error when the device has gone away.
    int readByte();
    // Writes one byte, waiting at most timeoutMs for room in the device's buffer: 1 when
    // written, 0 when there was no room in time, error when the device has gone away.
    int writeByte(unsigned char byte, int timeoutMs = 100);
    // The last failure of readByte, available or writeByte, as the system words it.
    std::string lastError() const { return failure; }

private:
    // The device hung up or reports an error condition.
    bool hungUp();

    int fd = -1;
    std::string failure;
};
