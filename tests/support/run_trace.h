#pragma once

#include <string>
#include <vector>

namespace durchsatz::testing {

// Every display call of a three-block run on the clock {0, 8, 10, 12} (RecordingDisplay's
// notation), in order: the run's whole sequence, written down once. Tests that watch more
// (the timed spans) insert their own notes into it.
inline std::vector<std::string> ThreeBlockRunCalls() {
  return {
      "path?",
      "size?",
      "Label1=Schreibe 0 MByte von 3 MByte",
      "repaint Label1",
      "repaint Label2",
      "Label1=Schreibe 1 MByte von 3 MByte",
      "repaint Label1",
      "repaint Label2",
      "Label1=Schreibe 2 MByte von 3 MByte",
      "repaint Label1",
      "repaint Label2",
      "Label1=Dauer Schreiben: 12:00:08 am Rate :0.375MByte/s",
      "repaint Label1",
      "Label2=Lese 0MByte",
      "repaint Label1",
      "repaint Label2",
      "Label2=Lese 1MByte",
      "repaint Label1",
      "repaint Label2",
      "Label2=Lese 2MByte",
      "repaint Label1",
      "repaint Label2",
      "Label2=Dauer Lesen: 12:00:02 am Rate :1.500MByte/s",
  };
}

}  // namespace durchsatz::testing
