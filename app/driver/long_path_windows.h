// SPDX-License-Identifier: MIT
#pragma once

#include <string>

// On Windows, `name` in the form that opens it however long its full path is: absolute,
// behind "\\?\" ("\\?\C:\dir\file.ogg"), or behind "\\?\UNC\" for a share
// ("\\?\UNC\server\share\file.ogg"). Windows takes that form as it stands,
// so it is made from the full path as Windows resolves the name: "." and
// ".." and forward slashes resolved, trailing dots and spaces dropped.
// Names already in that form, in the device form "\\.\" or in the system's
// own form "\??\" stay as they are, and so does a name that resolves to
// neither a drive nor a share (a device such as NUL).
std::wstring long_path(const std::wstring& name);
