/*
 * Picks the path to open for a data file by opening each candidate as a trial; the probe is closed
 * again before the path is returned.
 */
#include "platform/DataFiles.h"

#include "platform/InputFile.h"

namespace platform {

namespace {

bool isFile(const std::string& path) {
    InputFile file;
    return file.open(path.c_str());
}

}  // namespace

std::string locateDataFile(const char* fileName, const std::string& dataFolder) {
    const std::string name(fileName);
    if (isFile(name) || dataFolder.empty()) return name;
    const std::string installed = dataFolder + name;
    return isFile(installed) ? installed : name;
}

}  // namespace platform
