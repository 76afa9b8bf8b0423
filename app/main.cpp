#include "app/testApp.h"
#include "platform/ofAppRunner.h"

#include <fcntl.h>
#include <unistd.h>

namespace {
// Opens /dev/null on each of the standard descriptors the program was started without, so
// that no file the program opens itself takes such a number and receives its console lines.
// It runs before the program's own static objects are built, since some of them (the note
// scheduler's wake signal) open descriptors.
__attribute__((constructor(101))) void openMissingStandardDescriptors() {
    for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
        if (fcntl(fd, F_GETFD) != -1)
            continue;
        int opened = open("/dev/null", fd == STDIN_FILENO ? O_RDONLY : O_WRONLY);
        // The lowest free number is this one, as those below it are open.
        if (opened > fd) {
            dup2(opened, fd);
            close(opened);
        }
    }
}
} // namespace

int main(int argc, char* argv[]) {
    const char* imageArgument = argc > 1 ? argv[1] : "";
    ofAppGlutWindow window;
    window.setGlutDisplayString("rgba double");
    ofSetupOpenGL(&window, 480, 360, OF_FULLSCREEN);
    ofSetGlutCursor(9);
    ofRunApp(new testApp(imageArgument));
    return 0;
}
