#pragma once
// Paths that the wide file calls (CreateFileW and the like) open at any
// length. A plain path is cut off at MAX_PATH (260 characters) unless the
// user has switched long paths on in the registry; a path in the `\\?\` form
// is not, but Windows no longer tidies it: it must already be absolute, with
// backslashes and no `.` or `..` parts.

#include <string>

namespace platform {

// The `\\?\` form of the absolute path `path`: forward slashes become
// backslashes, runs of separators one, `.` parts go and `..` parts take the
// part before them (never the drive or the share); `C:\...` becomes
// `\\?\C:\...` and `\\server\share\...` becomes `\\?\UNC\server\share\...`.
// A trailing separator is kept. A path already in that form comes back as
// it is; a relative path, one relative to a drive's own current folder
// (`C:name`) or to the current drive (`\name`), and a device path (`\\.\`)
// give an empty string.
std::wstring longPathForm(const std::wstring& path);

}  // namespace platform
