/*
 * Builds the one-line text that names a drive, from mount point, optional label, type, total and
 * free size.
 */
#include "toolbox/drives.h"

#include "bench/german_number.h"

namespace durchsatz::toolbox {
namespace {

// "15,9 GByte": binary units, as the block is a binary "MByte".
std::string BytesText(std::int64_t bytes) {
  constexpr double kGiB = 1073741824.0, kMiB = 1048576.0;
  const auto value = static_cast<double>(bytes);
  // 1073741824 bytes already count as GByte; 536870912 bytes stay below and are given as 512
  // MByte.
  if (value >= kGiB) return DecimalNumber(value / kGiB, 1) + " GByte";
  return DecimalNumber(value / kMiB, 1) + " MByte";
}

}  // namespace

std::string DriveText(const Drive& drive) {
  std::string text = drive.MountPoint;
  if (!drive.Label.empty()) text += " – " + drive.Label;
  return text + " (" + drive.Type + ", " + BytesText(drive.TotalBytes) + ", " +
         BytesText(drive.FreeBytes) + " frei)";
}

}  // namespace durchsatz::toolbox
