#pragma once

#include <QPoint>
#include <cstdint>
#include <memory>

class QImage;
class QWidget;

// Puts a picture straight into a top-level window on an X11 display: one request, sent at
// once, with no wait for the server. Qt's own repaint goes through the backing store and
// waits for the server to finish with the shared memory, a round trip that costs several
// times the transfer of a cached 1 MiB block.
class TX11Blit {
 public:
  // nullptr where this cannot work: not X11, a window not yet shown, scaling, an odd depth.
  static std::unique_ptr<TX11Blit> For(QWidget* topLevel);
  ~TX11Blit();
  TX11Blit(const TX11Blit&) = delete;
  TX11Blit& operator=(const TX11Blit&) = delete;

  // image (Format_RGB32) at `at` in the window's client area. False when the picture could
  // not be sent (too large, or the server has gone).
  bool Put(const QImage& image, QPoint at);

 private:
  TX11Blit(void* connection, std::uint32_t window, std::uint32_t gc, std::uint8_t depth);

  void* connection_;      // xcb_connection_t, our own to the display Qt uses
  std::uint32_t window_;  // the top-level's X window
  std::uint32_t gc_;      // a plain graphics context for that window
  std::uint8_t depth_;
};
