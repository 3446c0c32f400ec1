// SPDX-License-Identifier: MIT
#include "tmpfs_mount.h"

#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>

// Each constructor makes a file system and mounts it, and the destructor takes it away again. A
// failure throws nothing: it leaves `mounted` false and a reason in `why_not`, so the caller has
// to look before using `path`.
tmpfs_mount::tmpfs_mount(std::string where, const char* options) : path(std::move(where)) {
  mkdir(path.c_str(), 0755);
  mounted = mount("tmpfs", path.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options) == 0;
  if (!mounted) why_not = std::strerror(errno);
}

tmpfs_mount::~tmpfs_mount() {
  // A lazy unmount leaves the path at once, even while something still has a file open there.
  if (mounted) umount2(path.c_str(), MNT_DETACH);
}

std::string tmpfs_mount::make_read_only() const {
  // A remount replaces the flags, so those of the first mount are repeated.
  if (mount(nullptr, path.c_str(), nullptr, MS_REMOUNT | MS_RDONLY | MS_NOSUID | MS_NODEV, nullptr) == 0) return {};
  return std::strerror(errno);
}

// `image` is built from the member `path`, which must stay declared before it, as `where` has been
// moved from.
ext4_mount::ext4_mount(std::string where, int megabytes) : path(std::move(where)), image(path + ".img") {
  mkdir(path.c_str(), 0755);
  // The steps are joined by &&, so the first failure ends the chain and gives a nonzero status.
  const std::string make = "truncate -s " + std::to_string(megabytes) + "M '" + image +
                           "' && mkfs.ext4 -q -F -m 0 -b 4096 '" + image + "' >/dev/null 2>&1 && mount -o loop '" +
                           image + "' '" + path + "' 2>/dev/null";
  // A shell runs the three tools, on the test's own folder.
  mounted = std::system(make.c_str()) == 0;  // NOLINT(bugprone-command-processor)
  if (!mounted) why_not = "no mkfs.ext4, no loop device, or not root";
}

ext4_mount::~ext4_mount() {
  if (mounted) umount2(path.c_str(), MNT_DETACH);
  unlink(image.c_str());
}
