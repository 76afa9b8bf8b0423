#include "app/testApp.h"
#include "platform/ofAppRunner.h"

int main(int argc, char* argv[]) {
    const char* imageArgument = argc > 1 ? argv[1] : "";
    ofAppGlutWindow window;
    window.setGlutDisplayString("rgba double");
    ofSetupOpenGL(&window, 480, 360, OF_FULLSCREEN);
    ofSetGlutCursor(9);
    ofRunApp(new testApp(imageArgument));
    return 0;
}
