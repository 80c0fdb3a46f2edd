#pragma once

#include <QString>

// The title the program goes by, from its own file name: the last path element, cut at the
// first period, every character after the first in lower case ("DISK.SPEED.V2" gives "Disk").
QString ApplicationTitle(const QString& programPath);
