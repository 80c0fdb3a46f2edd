#pragma once

#include <string>
#include <vector>

// The lines in a fixed-width font, dark on white, as people post a table: drawn with GDI and
// encoded by the system's imaging component. The bytes of a PNG file, or empty where the
// system could not make one.
std::string LinesPng(const std::vector<std::string>& lines);
