#pragma once

#include <QFont>

// "MS Sans Serif" at 11 pixels where the system has it, else the nearest sans-serif at the
// same height, narrowed until the texts of the fixed-size controls fit them.
QFont WindowFont();
