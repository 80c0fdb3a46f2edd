#pragma once

#include <string>
#include <string_view>

namespace durchsatz {

// Any bytes as the text of an XML element or attribute: markup characters escaped, and every
// byte that is not part of valid UTF-8, or a character XML cannot hold, shown as U+FFFD.
std::string XmlText(std::string_view bytes);

}  // namespace durchsatz
