#pragma once
// Where the program's data files (its three textures) are found.
//
// A file in the working directory comes first, so that a user's own pictures
// there take the place of the shipped ones. A file that is not there is
// looked for in the installed data folder, which is found at run time from
// the executable's own location, so that an unpacked archive works wherever
// it is put:
//   - platform/linux/: ../share/tarnwick beside the folder holding the
//     executable (bin/tarnwick beside share/tarnwick/);
//   - platform/win32/: the executable's own folder, in the `\\?\` form
//     that opens beyond MAX_PATH (platform/win32/win32_long_path.h).

#include <string>

namespace platform {

// The installed data folder, ending in the desktop's path separator, or an
// empty string when the executable's location cannot be read.
std::string installedDataFolder();

// The name to open for the data file `fileName`: the name itself when a
// regular file of that name is in the working directory (even an empty or
// damaged one: the user's own file is never passed over, and is refused with
// the error box), else the file in `dataFolder` when it is there, else the
// name itself, so that the failure names the file as the user knows it. A
// folder or a device of that name in the working directory is no picture,
// and the installed file is taken.
std::string locateDataFile(const char* fileName, const std::string& dataFolder);

}  // namespace platform
