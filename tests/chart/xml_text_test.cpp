#include "chart/xml_text.h"

#include <gtest/gtest.h>

namespace durchsatz {
namespace {

TEST(XmlText, EscapesMarkupAndReplacesWhatIsNotUtf8) {
  struct Case {
    std::string bytes;
    std::string text;
  };
  const Case cases[] = {
      {"/mnt/Größe.dat", "/mnt/Größe.dat"},
      {"a<b>&\"c'", "a&lt;b&gt;&amp;&quot;c&apos;"},
      {"x\xFFy", "x\uFFFDy"},                            // a byte that starts nothing
      {"\xC3", "\uFFFD"},                                // cut off at the end
      {"\xC3(", "\uFFFD("},                              // a lead byte without its follower
      {"\xC0\xAF", "\uFFFD\uFFFD"},                      // an overlong "/"
      {"\xED\xA0\x80", "\uFFFD\uFFFD\uFFFD"},            // a surrogate
      {"\xF4\x90\x80\x80", "\uFFFD\uFFFD\uFFFD\uFFFD"},  // beyond U+10FFFF
      {std::string("a\0b\x1B", 4), "a\uFFFDb\uFFFD"},    // XML holds no control characters
      {"\xEF\xBF\xBE", "\uFFFD"},                        // nor U+FFFE
      {"tab\there", "tab\there"},
      {"\xF0\x9F\x92\xBE", "\U0001F4BE"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(XmlText(c.bytes), c.text);
  }
}

}  // namespace
}  // namespace durchsatz
