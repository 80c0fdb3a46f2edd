#include <windows.h>

#include <winioctl.h>

#include <string>
#include <vector>

#include "os/drive_identity.h"
#include "os/folder_of.h"

namespace durchsatz::os {
namespace {

// The volume's device path: "\\.\C:" for a drive letter, else the volume's own name
// ("\\?\Volume{…}") for a volume mounted in a folder; empty where the path names neither.
std::string VolumeDevice(const std::string& path) {
  char root[MAX_PATH + 1] = {};
  const std::string full =
      GetFileAttributesA(path.c_str()) == INVALID_FILE_ATTRIBUTES ? FolderOf(path) : path;
  if (!GetVolumePathNameA(full.c_str(), root, MAX_PATH)) return "";
  std::string mountPoint = root;
  if (mountPoint.size() == 3 && mountPoint[1] == ':') return "\\\\.\\" + mountPoint.substr(0, 2);
  char volume[MAX_PATH + 1] = {};
  if (!GetVolumeNameForVolumeMountPointA(mountPoint.c_str(), volume, MAX_PATH)) return "";
  std::string name = volume;
  if (!name.empty() && name.back() == '\\') name.pop_back();  // the device, not its root folder
  return name;
}

// A text the descriptor holds at `offset`, without the spaces the drives pad their fields with.
std::string DescriptorText(const std::vector<char>& buffer, DWORD offset) {
  if (offset == 0 || offset >= buffer.size()) return "";
  std::string text(buffer.data() + offset, strnlen(buffer.data() + offset, buffer.size() - offset));
  const auto first = text.find_first_not_of(' ');
  if (first == std::string::npos) return "";
  return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

void DescribeStorage(HANDLE volume, DriveIdentity& drive) {
  STORAGE_PROPERTY_QUERY query{};
  query.PropertyId = StorageDeviceProperty;
  query.QueryType = PropertyStandardQuery;
  std::vector<char> buffer(4096);
  DWORD returned = 0;
  if (!DeviceIoControl(volume, IOCTL_STORAGE_QUERY_PROPERTY, &query, sizeof query, buffer.data(),
                       static_cast<DWORD>(buffer.size()), &returned, nullptr) ||
      returned < sizeof(STORAGE_DEVICE_DESCRIPTOR)) {
    return;
  }
  buffer.resize(returned);
  const auto* descriptor = reinterpret_cast<const STORAGE_DEVICE_DESCRIPTOR*>(buffer.data());
  drive.Kind = "disk";
  drive.Vendor = DescriptorText(buffer, descriptor->VendorIdOffset);
  drive.Model = DescriptorText(buffer, descriptor->ProductIdOffset);
  drive.Firmware = DescriptorText(buffer, descriptor->ProductRevisionOffset);
  drive.Serial = DescriptorText(buffer, descriptor->SerialNumberOffset);
}

// The physical drive a simple volume lies on; a volume over several drives names none.
void DescribeDisk(HANDLE volume, DriveIdentity& drive) {
  VOLUME_DISK_EXTENTS extents{};
  DWORD returned = 0;
  if (DeviceIoControl(volume, IOCTL_VOLUME_GET_VOLUME_DISK_EXTENTS, nullptr, 0, &extents,
                      sizeof extents, &returned, nullptr) &&
      extents.NumberOfDiskExtents == 1) {
    drive.Disk = "\\\\.\\PhysicalDrive" + std::to_string(extents.Extents[0].DiskNumber);
  }
  DISK_GEOMETRY_EX geometry{};
  if (DeviceIoControl(volume, IOCTL_DISK_GET_DRIVE_GEOMETRY_EX, nullptr, 0, &geometry,
                      sizeof geometry, &returned, nullptr)) {
    drive.SizeBytes = geometry.DiskSize.QuadPart;
  }
}

}  // namespace

// The volume is opened with no access at all: the questions below need none, and asking for
// read access would need an administrator.
DriveIdentity IdentifyDrive(const std::string& path) {
  DriveIdentity drive;
  drive.Device = VolumeDevice(path);
  if (drive.Device.empty()) return drive;
  const HANDLE volume = CreateFileA(drive.Device.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                    nullptr, OPEN_EXISTING, 0, nullptr);
  if (volume == INVALID_HANDLE_VALUE) return drive;
  DescribeStorage(volume, drive);
  DescribeDisk(volume, drive);
  CloseHandle(volume);
  return drive;
}

}  // namespace durchsatz::os
