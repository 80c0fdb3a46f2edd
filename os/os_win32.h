#pragma once

#include <string_view>

#include "os/os.h"

// The Windows side of the system layer, exposed for its tests.
namespace durchsatz::os {

// How a file call made outside this layer (an engine's request) ended, from its error number.
IoStatus StatusOfFailedCall(unsigned long error);

// "\\.\PhysicalDrive0", "\\?\GLOBALROOT\Device\Null", ...: names of devices, not files.
bool IsDeviceNamespacePath(std::string_view name);

// CON, PRN, AUX, NUL, COM1 to COM9, LPT1 to LPT9 (also "nul.txt" or "C:\Daten\con"), which
// the system opens as devices in every folder.
bool IsReservedDeviceName(std::string_view name);

}  // namespace durchsatz::os
