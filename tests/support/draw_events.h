// What a drawable hands the host's sink, recorded as lines of text in the
// order drawn: "push x,y x,y ..." for a clip pushed (whole drawing units),
// "pop" for one popped. Pictures and entities are recorded as each test
// names them. Thread safety: one test thread.
#pragma once

#include "arx/host_transients.h"

#include <string>
#include <vector>

namespace testsupport {

class DrawEvents : public arx_host::DrawSink {
 public:
  void pushClip(const std::vector<AcGePoint2d>& polygon) override {
    // Appended piece by piece: GCC's overlap check misreads " " + ... + ",".
    std::string text = "push";
    for (const AcGePoint2d& p : polygon) {
      text += ' ';
      text += std::to_string(static_cast<int>(p.x));
      text += ',';
      text += std::to_string(static_cast<int>(p.y));
    }
    events.push_back(text);
  }
  void popClip() override { events.push_back("pop"); }

  std::vector<std::string> events;  // in the order drawn
};

}  // namespace testsupport
