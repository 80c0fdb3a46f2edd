#pragma once

#include <QImage>
#include <QPoint>
#include <QPointer>
#include <QRect>
#include <chrono>
#include <memory>
#include <vector>

class QWidget;
class QWindow;
struct wl_buffer;
struct wl_compositor;
struct wl_display;
struct wl_event_queue;
struct wl_registry;
struct wl_shm;
struct wl_subcompositor;
struct wl_subsurface;
struct wl_surface;

// A status line on a Wayland compositor, shown in a small surface of its own that lies on the
// window's surface and takes its pictures at once, without the window: Qt's repaint of the
// window goes through the whole backing store and waits for the compositor's frame, a cost
// several times that of a cached 1 MiB block.
//
// Every picture is a buffer of shared memory of its own; a buffer is filled again only once
// the compositor has released it, so the compositor never shows a half-drawn line.
class TWaylandLine {
 public:
  // nullptr where this cannot work: not Wayland, a window not yet shown, a fractional scale
  // or one of Qt's own, a compositor without sub-surfaces or damage in buffer pixels.
  static std::unique_ptr<TWaylandLine> For(QWidget* line);
  ~TWaylandLine();
  TWaylandLine(const TWaylandLine&) = delete;
  TWaylandLine& operator=(const TWaylandLine&) = delete;

  // Whether pictures of this device pixel ratio fit the surface's scale.
  bool Fits(qreal pixelRatio) const { return pixelRatio == scale_; }
  // Shows picture (Format_RGB32, in device pixels) with its top left corner at `at`, in the
  // logical coordinates of the window's content; only `changed` (device pixels) is marked
  // as new. False when it could not be sent; the line must then go back to Qt's repaint.
  bool Show(const QImage& picture, QRect changed, QPoint at);
  // The window's surface takes a new place of the line only with its own next commit: true
  // until Qt has drawn the window once after the place was set.
  bool NeedsWindowCommit() const { return placeNeedsCommit_; }
  void WindowCommitted() { placeNeedsCommit_ = false; }

  // What the compositor was last given, for tests.
  QImage Sent() const;

 private:
  struct Buffer {
    wl_buffer* buffer = nullptr;
    uchar* memory = nullptr;  // within a block of shared memory in blocks_
    bool busy = false;
  };
  struct Block {
    void* memory = nullptr;
    std::size_t bytes = 0;
  };

  TWaylandLine(wl_display* display, QWindow* window, wl_surface* surface, int scale);
  bool connect();
  Buffer* freeBuffer();
  bool addBuffers();
  void dropBuffers();
  bool waitForRelease(std::chrono::steady_clock::time_point deadline);
  bool waitFor(short events, int milliseconds);
  bool flush();
  static void OnGlobal(void* data, wl_registry* registry, unsigned name, const char* interface,
                       unsigned version);
  static void OnGlobalRemove(void*, wl_registry*, unsigned) {}
  static void OnRelease(void* data, wl_buffer* buffer);

  wl_display* display_;
  QPointer<QWindow> window_;
  wl_surface* windowSurface_;  // Qt's, never ours to destroy
  int scale_;
  wl_event_queue* queue_ = nullptr;  // our objects' events, away from Qt's dispatching
  wl_display* wrapper_ = nullptr;    // the display as seen from queue_
  wl_registry* registry_ = nullptr;
  wl_compositor* compositor_ = nullptr;
  wl_subcompositor* subcompositor_ = nullptr;
  wl_shm* shm_ = nullptr;
  wl_surface* surface_ = nullptr;
  wl_subsurface* subsurface_ = nullptr;
  QSize size_;  // of every buffer
  std::vector<Block> blocks_;
  std::vector<std::unique_ptr<Buffer>> buffers_;
  const Buffer* sent_ = nullptr;
  QPoint placedAt_{-1, -1};  // in the window's surface
  bool placeNeedsCommit_ = false;
};
