/*
 * Answers which mounted file system holds a path and which drives can be offered, from the mounts
 * the kernel lists in /proc/self/mountinfo. ListDrives, MountPointOf and OnMemory each read that
 * list anew, resolve the path's links and take the longest mount point that contains it.
 * ListDrives adds sizes and labels to the mounts it keeps, and DriveOf searches such a list
 * without reading the mounts again. A pointer from MountOf leads into the vector just read, so it
 * is used only while that vector lives.
 */
#include <limits.h>
#include <stdlib.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "toolbox/drives.h"

namespace durchsatz::toolbox {
namespace {

struct Mount {
  std::string MountPoint;
  std::string Type;
  std::string Source;
};

// mountinfo writes space, tab, newline and backslash as \040, \011, \012 and \134.
std::string Unescaped(const std::string& field) {
  // In "a\040b" the backslash is followed by "040", octal for 32, a space; the loop then skips the
  // three digits. A backslash with fewer than three characters after it is kept as it stands.
  std::string text;
  for (std::size_t i = 0; i < field.size(); ++i) {
    if (field[i] == '\\' && i + 3 < field.size()) {
      text += static_cast<char>(std::stoi(field.substr(i + 1, 3), nullptr, 8));
      i += 3;
    } else {
      text += field[i];
    }
  }
  return text;
}

std::vector<Mount> ReadMounts() {
  std::vector<Mount> mounts;
  std::ifstream info("/proc/self/mountinfo");
  for (std::string line; std::getline(info, line);) {
    std::istringstream fields(line);
    std::string id, parent, numbers, root, point, options, field;
    fields >> id >> parent >> numbers >> root >> point >> options;
    // A varying number of optional fields stands before the lone "-"; only after it come the type
    // and the source.
    while (fields >> field && field != "-") {
    }
    Mount mount{Unescaped(point), "", ""};
    fields >> mount.Type >> mount.Source;
    if (!mount.Type.empty()) mounts.push_back(mount);
  }
  return mounts;
}

bool IsMemoryType(const std::string& type) { return type == "tmpfs" || type == "ramfs"; }

// A real medium has a device node; snaps' squashfs images are programs, not drives.
bool OnBlockDevice(const Mount& mount) {
  return mount.Source.rfind("/dev/", 0) == 0 && mount.Type != "squashfs";
}

std::string Resolved(const std::string& path) {
  char resolved[PATH_MAX];
  // The file need not exist yet; its folder decides where it would lie.
  std::filesystem::path probe = path;
  // Climbs until realpath finds something that exists: for "/media/stick/a/neu.dat" without a
  // folder "a" the result is "/media/stick". The root is its own parent, so the test below ends
  // the climb there.
  while (!probe.empty() && realpath(probe.c_str(), resolved) == nullptr) {
    if (probe == probe.parent_path()) return path;
    probe = probe.parent_path();
  }
  return probe.empty() ? path : std::string(resolved);
}

bool Contains(const std::string& mountPoint, const std::string& path) {
  if (mountPoint == "/") return path.rfind('/', 0) == 0;
  // "/media/stick" contains itself and "/media/stick/a", but the separator check keeps out
  // "/media/stick2".
  return path.rfind(mountPoint, 0) == 0 &&
         (path.size() == mountPoint.size() || path[mountPoint.size()] == '/');
}

// The labels udev links in /dev/disk/by-label, by the device they point to.
std::map<std::string, std::string> LabelsByDevice() {
  std::map<std::string, std::string> labels;
  std::error_code error;
  // Thanks to the error code, a system without this folder gives an empty map instead of an
  // exception, and the drives stay without labels.
  for (const auto& entry : std::filesystem::directory_iterator("/dev/disk/by-label", error)) {
    const std::string device = Resolved(entry.path().string());
    labels[device] = entry.path().filename().string();
  }
  return labels;
}

Drive DriveOfMount(const Mount& mount, const std::map<std::string, std::string>& labels) {
  Drive drive{mount.MountPoint, "", mount.Source, mount.Type, 0, 0, IsMemoryType(mount.Type)};
  if (const auto label = labels.find(Resolved(mount.Source)); label != labels.end()) {
    drive.Label = label->second;
  }
  struct statvfs space {};
  if (statvfs(mount.MountPoint.c_str(), &space) == 0) {
    // Both counts are in units of f_frsize. f_bavail leaves out the blocks reserved for root,
    // which f_bfree would include. Where statvfs fails, both sizes stay 0.
    drive.TotalBytes = static_cast<std::int64_t>(space.f_blocks * space.f_frsize);
    drive.FreeBytes = static_cast<std::int64_t>(space.f_bavail * space.f_frsize);
  }
  return drive;
}

// The mount that holds the path: the last of the longest mount points, as later mounts hide
// earlier ones at the same place.
const Mount* MountOf(const std::vector<Mount>& mounts, const std::string& path) {
  const Mount* found = nullptr;
  for (const Mount& mount : mounts) {
    if (Contains(mount.MountPoint, path) &&
        (found == nullptr || mount.MountPoint.size() >= found->MountPoint.size())) {
      found = &mount;
    }
  }
  return found;
}

}  // namespace

std::vector<Drive> ListDrives(const std::string& chosenPath) {
  const std::vector<Mount> mounts = ReadMounts();
  const Mount* chosen = chosenPath.empty() ? nullptr : MountOf(mounts, Resolved(chosenPath));
  const auto labels = LabelsByDevice();
  std::vector<Drive> drives;
  for (const Mount& mount : mounts) {
    // `chosen` points into `mounts`, so comparing addresses singles out that one mount, even if
    // others share its type and source.
    if (!OnBlockDevice(mount) && &mount != chosen) continue;
    if (MountOf(mounts, mount.MountPoint) != &mount) continue;  // hidden by a later mount
    // A device mounted twice (a bind mount) is one drive: the shorter mount point names it.
    const auto same = std::find_if(drives.begin(), drives.end(), [&](const Drive& drive) {
      // Only block devices are matched by source: several tmpfs mounts may all name "tmpfs" there
      // and still be separate.
      return OnBlockDevice(mount) && drive.Device == mount.Source;
    });
    if (same == drives.end()) {
      drives.push_back(DriveOfMount(mount, labels));
    } else if (mount.MountPoint.size() < same->MountPoint.size()) {
      *same = DriveOfMount(mount, labels);
    }
  }
  std::sort(drives.begin(), drives.end(),
            [](const Drive& a, const Drive& b) { return a.MountPoint < b.MountPoint; });
  return drives;
}

std::optional<std::size_t> DriveOf(const std::vector<Drive>& drives, const std::string& path) {
  const std::string resolved = Resolved(path);
  std::optional<std::size_t> found;
  for (std::size_t i = 0; i < drives.size(); ++i) {
    // ListDrives has left out mounts hidden at the same place, so its mount points differ and no
    // tie arises here.
    if (Contains(drives[i].MountPoint, resolved) &&
        (!found || drives[i].MountPoint.size() > drives[*found].MountPoint.size())) {
      found = i;
    }
  }
  return found;
}

std::string MountPointOf(const std::string& path) {
  const std::vector<Mount> mounts = ReadMounts();
  const Mount* mount = MountOf(mounts, Resolved(path));
  return mount == nullptr ? "" : mount->MountPoint;
}

bool OnMemory(const std::string& path) {
  const std::vector<Mount> mounts = ReadMounts();
  const Mount* mount = MountOf(mounts, Resolved(path));
  return mount != nullptr && IsMemoryType(mount->Type);
}

std::string TestFilePath(const Drive& drive, const std::string& homeFolder) {
  std::string folder = drive.MountPoint;
  if (access(folder.c_str(), W_OK) != 0 && !homeFolder.empty() &&
      Contains(drive.MountPoint, Resolved(homeFolder))) {
    folder = homeFolder;
  }
  return (std::filesystem::path(folder) / kTestFileName).string();
}

}  // namespace durchsatz::toolbox
