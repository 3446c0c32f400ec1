// SPDX-License-Identifier: MIT
#include "tmpfs_mount.h"

#include <sys/mount.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <utility>

tmpfs_mount::tmpfs_mount(std::string where, const char* options) : path(std::move(where)) {
  mkdir(path.c_str(), 0755);
  mounted = mount("tmpfs", path.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options) == 0;
  if (!mounted) why_not = std::strerror(errno);
}

tmpfs_mount::~tmpfs_mount() {
  if (mounted) umount2(path.c_str(), MNT_DETACH);
}

std::string tmpfs_mount::make_read_only() const {
  if (mount(nullptr, path.c_str(), nullptr, MS_REMOUNT | MS_RDONLY | MS_NOSUID | MS_NODEV, nullptr) == 0) return {};
  return std::strerror(errno);
}
