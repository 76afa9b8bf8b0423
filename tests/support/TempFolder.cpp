#include "TempFolder.h"

#include <cstdlib>
#include <fstream>

std::string makeTempFolder(const std::string& config) {
    char folder[] = "/tmp/te-test-XXXXXX";
    if (!mkdtemp(folder))
        return {};
    if (!config.empty())
        std::ofstream(std::string(folder) + "/config.ini") << config;
    return folder;
}
