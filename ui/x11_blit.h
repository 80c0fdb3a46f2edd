#pragma once

#include <QPoint>
#include <QRect>
#include <cstdint>
#include <memory>
#include <vector>

class QImage;
class QWidget;

// Puts pictures straight into a top-level window on an X11 display, through a connection of
// its own, with no wait for the server. Qt's own repaint goes through the backing store and
// waits for the server to finish with the shared memory, a round trip that costs several
// times the transfer of a cached 1 MiB block.
class TX11Blit {
 public:
  // One for each top-level window, shared by its lines; nullptr where this cannot work: not
  // X11, a window not yet shown, scaling, an odd depth.
  static std::shared_ptr<TX11Blit> For(QWidget* topLevel);
  ~TX11Blit();
  TX11Blit(const TX11Blit&) = delete;
  TX11Blit& operator=(const TX11Blit&) = delete;

  // Takes in what the server sent before the last Put: false once a request has failed or
  // the connection is lost, true otherwise.
  bool ReadEvents();
  // Counts the times some of the window was uncovered, and so lost its pictures.
  std::uint64_t Exposures() const { return exposures_; }

  // The part `part` of image (Format_RGB32) to `at` + part's corner in the window's client
  // area. False when it could not be sent.
  bool Put(const QImage& image, QRect part, QPoint at);

 private:
  static std::shared_ptr<TX11Blit> Connect(std::uint32_t window);
  TX11Blit(void* connection, std::uint32_t window, std::uint32_t gc, std::uint8_t depth);

  void* connection_;      // xcb_connection_t, our own to the display Qt uses
  std::uint32_t window_;  // the top-level's X window
  std::uint32_t gc_;      // a plain graphics context for that window
  std::uint8_t depth_;
  std::uint64_t exposures_ = 0;
  bool failed_ = false;  // kept, so that both lines fall back, not only the one that read it
  std::vector<std::uint32_t> pixels_;  // a part narrower than the image, rows packed
};
