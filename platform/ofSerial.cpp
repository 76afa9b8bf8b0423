/*
 * Opens and drives one termios serial port without ever blocking. setup turns a device name into a
 * /dev path and maps the baud number to a speed constant. It then opens the device, sets it raw,
 * and only then stores the descriptor, so every read and write path tests fd first and answers
 * error when no port is open. available and readByte treat an empty result as a possible hang-up
 * and ask hungUp, which leaves the reason in failure for lastError.
 */
#include "ofSerial.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <ostream>
#include <utility>

namespace {
// The rates termios offers, as numbers and as their speed constants.
const std::pair<int, speed_t> baudRates[] = {
    {50, B50},           {75, B75},           {110, B110},         {134, B134},
    {150, B150},         {200, B200},         {300, B300},         {600, B600},
    {1200, B1200},       {1800, B1800},       {2400, B2400},       {4800, B4800},
    {9600, B9600},       {19200, B19200},     {38400, B38400},     {57600, B57600},
    {115200, B115200},   {230400, B230400},   {460800, B460800},   {500000, B500000},
    {576000, B576000},   {921600, B921600},   {1000000, B1000000}, {1152000, B1152000},
    {1500000, B1500000}, {2000000, B2000000}, {2500000, B2500000}, {3000000, B3000000},
    {3500000, B3500000}, {4000000, B4000000},
};

// Linear search of the table: 9600 gives B9600, while 14400, not in the table, gives false and
// leaves speed untouched.
bool speedOf(int baud, speed_t& speed) {
    for (const auto& [rate, constant] : baudRates)
        if (rate == baud) {
            speed = constant;
            return true;
        }
    return false;
}

// Device names that serial ports go by under /dev.
bool isSerialName(const std::string& name) {
    // rfind from position 0 is a starts-with test: "ttyUSB0" and "ttyS1" match, "tty0" does not.
    static const char* const prefixes[] = {"ttyS", "ttyUSB", "ttyACM", "ttyAMA", "rfcomm"};
    return std::any_of(std::begin(prefixes), std::end(prefixes),
                       [&](const char* prefix) { return name.rfind(prefix, 0) == 0; });
}
} // namespace

ofSerial::~ofSerial() {
    close();
}

std::vector<std::string> ofSerial::getDeviceList() {
    std::vector<std::string> devices;
    // The error_code form of the iterator reports a /dev it cannot open through ec instead of
    // throwing, which leaves the list empty.
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator("/dev", ec))
        if (isSerialName(entry.path().filename().string()))
            devices.push_back(entry.path().string());
    // Plain string order, so "/dev/ttyUSB10" sorts before "/dev/ttyUSB2".
    std::sort(devices.begin(), devices.end());
    return devices;
}

void ofSerial::enumerateDevices(std::ostream& out) {
    std::vector<std::string> devices = getDeviceList();
    out << "serial devices: " << devices.size() << std::endl;
    for (const std::string& device : devices)
        out << device << std::endl;
}

std::string ofSerial::devicePath(const std::string& name) {
    // "ttyUSB0" becomes "/dev/ttyUSB0"; an empty name becomes "/dev/".
    return !name.empty() && name[0] == '/' ? name : "/dev/" + name;
}

bool ofSerial::setup(const std::string& device, int baud, std::ostream& out) {
    // Closing first means a failed setup leaves no port open, not the earlier one.
    close();
    speed_t speed;
    if (!speedOf(baud, speed)) {
        out << "serial: baud rate " << baud << " is not supported" << std::endl;
        return false;
    }
    std::string path = devicePath(device);
    // O_NOCTTY keeps the port from becoming the process's controlling terminal; O_NONBLOCK makes
    // open and every later read and write return at once.
    int handle = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (handle < 0) {
        out << "serial: cannot open " << path << ": " << std::strerror(errno) << std::endl;
        return false;
    }
    termios tio{};
    // tcgetattr fails on files that are not terminals, which tells a wrong path apart from a port.
    if (tcgetattr(handle, &tio) != 0) {
        out << "serial: " << path << " is not a serial device: " << std::strerror(errno)
            << std::endl;
        ::close(handle);
        return false;
    }
    // cfmakeraw turns off line editing, echo and translation and sets 8 data bits with no parity.
    // The next lines enable the receiver, ignore the modem control lines, and clear CSTOPB and
    // CRTSCTS for one stop bit and no hardware flow control.
    cfmakeraw(&tio);
    tio.c_cflag |= CLOCAL | CREAD;
    tio.c_cflag &= ~(CSTOPB | CRTSCTS);
    // VMIN 0 and VTIME 0 make a read return at once with what is there, 0 bytes when nothing is.
    tio.c_cc[VMIN] = 0;
    tio.c_cc[VTIME] = 0;
    cfsetispeed(&tio, speed);
    cfsetospeed(&tio, speed);
    if (tcsetattr(handle, TCSANOW, &tio) != 0) {
        out << "serial: cannot set up " << path << ": " << std::strerror(errno) << std::endl;
        ::close(handle);
        return false;
    }
    // Drops bytes queued before the new settings took effect.
    tcflush(handle, TCIOFLUSH);
    // The descriptor is stored only after every step succeeded; failure is cleared so lastError
    // speaks only of this port.
    fd = handle;
    failure.clear();
    return true;
}

void ofSerial::close() {
    if (fd < 0)
        return;
    ::close(fd);
    fd = -1;
}

bool ofSerial::hungUp() {
    pollfd p{fd, POLLIN, 0};
    // Zero timeout: a look at the present state, not a wait.
    if (poll(&p, 1, 0) > 0 && (p.revents & (POLLHUP | POLLERR | POLLNVAL))) {
        failure = "hung up";
        return true;
    }
    return false;
}

int ofSerial::available() {
    if (fd < 0)
        return error;
    int count = 0;
    if (ioctl(fd, FIONREAD, &count) != 0) {
        failure = std::strerror(errno);
        return error;
    }
    // FIONREAD gives 0 both for a quiet line and for a line that went away, so only then is the
    // hang-up check made.
    if (count == 0 && hungUp())
        return error;
    return count;
}

int ofSerial::readByte() {
    if (fd < 0)
        return error;
    unsigned char byte;
    ssize_t n = ::read(fd, &byte, 1);
    if (n == 1)
        return byte;
    // EAGAIN is the non-blocking empty case and EINTR an interrupted call; both count as no data.
    if (n < 0 && (errno == EAGAIN || errno == EINTR))
        return noData;
    if (n < 0) {
        failure = std::strerror(errno);
        return error;
    }
    // Raw mode without a minimum: 0 bytes means nothing to read, unless the line hung up.
    return hungUp() ? error : noData;
}

int ofSerial::writeByte(unsigned char byte, int timeoutMs) {
    if (fd < 0)
        return error;
    for (;;) {
        ssize_t n = ::write(fd, &byte, 1);
        if (n == 1)
            return 1;
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && errno != EAGAIN) {
            failure = std::strerror(errno);
            return error;
        }
        // The output buffer is full (EAGAIN): wait up to timeoutMs for room, then loop back to
        // write.
        pollfd p{fd, POLLOUT, 0};
        int ready = poll(&p, 1, timeoutMs);
        if (ready > 0 && (p.revents & (POLLHUP | POLLERR | POLLNVAL))) {
            failure = "hung up";
            return error;
        }
        // A timeout and a failing poll both end here with 0; a writable descriptor without a
        // hang-up loops to write again.
        if (ready <= 0)
            return 0;
    }
}
