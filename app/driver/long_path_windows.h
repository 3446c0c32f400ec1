// SPDX-License-Identifier: MIT
#pragma once

#include <string>

// On Windows, `name` in the form that opens it however long its full path
// is: absolute, behind "\\?\" ("\\?\C:\dir\file.ogg"), or behind "\\?\UNC\"
// for a share ("\\?\UNC\server\share\file.ogg"). Windows takes that form as
// it stands, so it is made from the full path as Windows resolves the name:
// "." and ".." and forward slashes resolved, trailing dots and spaces
// dropped. Names already in that form, in the device form "\\.\" or in the
// system's own form "\??\" stay as they are, and so does a name that
// resolves to neither a drive nor a share.
//
// The long form is also what keeps a file from being taken for a device.
// Windows reads a last part named CON, PRN, AUX, NUL, COM0 to COM9, LPT0 to
// LPT9, CONIN$ or CONOUT$, in any case, with any extension and with spaces
// or dots after it ("nul.ogg", "Aux .ogg", "com1.tar.ogg. "), as the device
// of that name, in whatever folder: such files, copied from Linux or a NAS,
// would open the device in place of the file. With `devices` as_files (the
// files to check and mend) such a part is the file in its folder; with
// as_devices (the list, which may be NUL as /dev/null is on Linux) it stays
// the device, and the name stays as it is.
enum class dos_devices { as_files, as_devices };
std::wstring long_path(const std::wstring& name, dos_devices devices = dos_devices::as_files);

// Whether `part`, the last part of a name, is one that Windows reads as a
// device (above).
bool is_dos_device_name(const std::wstring& part);
