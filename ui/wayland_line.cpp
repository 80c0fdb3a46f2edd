#include "ui/wayland_line.h"

#include <poll.h>
#include <sys/mman.h>
#include <unistd.h>
#include <wayland-client.h>

#include <qpa/qplatformnativeinterface.h>
#include <qpa/qplatformscreen.h>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <QWindow>
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

#include "os/owned_file.h"

namespace {

// Some compositors release a buffer as soon as the next one arrives, others (Weston) only
// after their next frame, and a run paints a hundred lines and more a frame: buffers are
// added in blocks as they are needed. Needing more than the most means the compositor has
// stopped releasing them (a window nobody sees, or a run faster than the memory allows); the
// line then waits for a release, and after a while leaves the work to Qt's repaint.
constexpr std::size_t kMostBuffersPerBlock = 32;
constexpr std::size_t kMostBytes = std::size_t{8} << 20;
constexpr std::chrono::milliseconds kLongestWait{2000};

constexpr uint32_t kDamageBufferVersion = 4;  // wl_surface.damage_buffer
constexpr uint32_t kBufferScaleVersion = 3;   // wl_surface.set_buffer_scale

int MillisecondsLeft(std::chrono::steady_clock::time_point deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
      deadline - std::chrono::steady_clock::now());
  return static_cast<int>(std::max<std::chrono::milliseconds::rep>(left.count(), 0));
}

}  // namespace

std::unique_ptr<TWaylandLine> TWaylandLine::For(QWidget* line) {
  QWindow* window = line->window()->windowHandle();
  if (!QGuiApplication::platformName().startsWith(QLatin1String("wayland")) || window == nullptr ||
      !line->isVisible()) {
    return nullptr;
  }
  // Wayland scales surfaces by whole numbers only, and the surface's coordinates are the
  // window's only while Qt adds no scaling of its own.
  const qreal ratio = line->devicePixelRatioF();
  if (ratio != std::round(ratio) || window->screen() == nullptr ||
      window->screen()->handle()->devicePixelRatio() != ratio) {
    return nullptr;
  }
  QPlatformNativeInterface* native = QGuiApplication::platformNativeInterface();
  auto* display = static_cast<wl_display*>(native->nativeResourceForIntegration("wl_display"));
  auto* surface = static_cast<wl_surface*>(native->nativeResourceForWindow("surface", window));
  if (display == nullptr || surface == nullptr) return nullptr;
  std::unique_ptr<TWaylandLine> result(
      new TWaylandLine(display, window, surface, static_cast<int>(ratio)));
  if (!result->connect()) return nullptr;
  return result;
}

TWaylandLine::TWaylandLine(wl_display* display, QWindow* window, wl_surface* surface, int scale)
    : display_(display), window_(window), windowSurface_(surface), scale_(scale) {}

TWaylandLine::~TWaylandLine() {
  dropBuffers();
  if (subsurface_ != nullptr) wl_subsurface_destroy(subsurface_);
  if (surface_ != nullptr) wl_surface_destroy(surface_);
  if (shm_ != nullptr) wl_shm_destroy(shm_);
  if (subcompositor_ != nullptr) wl_subcompositor_destroy(subcompositor_);
  if (compositor_ != nullptr) wl_compositor_destroy(compositor_);
  if (registry_ != nullptr) wl_registry_destroy(registry_);
  if (wrapper_ != nullptr) wl_proxy_wrapper_destroy(wrapper_);
  wl_display_flush(display_);
  if (queue_ != nullptr) wl_event_queue_destroy(queue_);
}

// Our objects' events go to a queue of our own: Qt's thread reads them off the connection
// with its own, but only this line dispatches them.
bool TWaylandLine::connect() {
  queue_ = wl_display_create_queue(display_);
  wrapper_ = static_cast<wl_display*>(wl_proxy_create_wrapper(display_));
  if (queue_ == nullptr || wrapper_ == nullptr) return false;
  wl_proxy_set_queue(reinterpret_cast<wl_proxy*>(wrapper_), queue_);
  registry_ = wl_display_get_registry(wrapper_);
  static const wl_registry_listener listener = {OnGlobal, OnGlobalRemove};
  wl_registry_add_listener(registry_, &listener, this);
  if (wl_display_roundtrip_queue(display_, queue_) < 0) return false;
  if (compositor_ == nullptr || subcompositor_ == nullptr || shm_ == nullptr) return false;
  surface_ = wl_compositor_create_surface(compositor_);
  subsurface_ = wl_subcompositor_get_subsurface(subcompositor_, surface_, windowSurface_);
  // Each picture shows as soon as it is committed, not with the window's next commit.
  wl_subsurface_set_desync(subsurface_);
  wl_surface_set_buffer_scale(surface_, scale_);
  // Clicks go through to the window, as they would on a plain label.
  wl_region* nothing = wl_compositor_create_region(compositor_);
  wl_surface_set_input_region(surface_, nothing);
  wl_region_destroy(nothing);
  return flush();
}

void TWaylandLine::OnGlobal(void* data, wl_registry* registry, unsigned name, const char* interface,
                            unsigned version) {
  auto* line = static_cast<TWaylandLine*>(data);
  const auto is = [interface](const wl_interface& wanted) {
    return std::strcmp(interface, wanted.name) == 0;
  };
  if (is(wl_compositor_interface) && version >= kDamageBufferVersion) {
    line->compositor_ = static_cast<wl_compositor*>(
        wl_registry_bind(registry, name, &wl_compositor_interface, kDamageBufferVersion));
  } else if (is(wl_subcompositor_interface)) {
    line->subcompositor_ = static_cast<wl_subcompositor*>(
        wl_registry_bind(registry, name, &wl_subcompositor_interface, 1));
  } else if (is(wl_shm_interface)) {
    line->shm_ = static_cast<wl_shm*>(wl_registry_bind(registry, name, &wl_shm_interface, 1));
  }
  static_assert(kDamageBufferVersion >= kBufferScaleVersion);
}

bool TWaylandLine::Show(const QImage& picture, QRect changed, QPoint at) {
  if (!Fits(picture.devicePixelRatio())) return false;
  if (wl_display_dispatch_queue_pending(display_, queue_) < 0) return false;
  if (window_ == nullptr) return false;
  // Qt draws its own decorations into the window's surface, around the content; they change
  // with the window's state (full screen has none).
  const QMargins frame = window_->frameMargins();
  const QPoint place = at + QPoint(frame.left(), frame.top());
  if (place != placedAt_) {
    wl_subsurface_set_position(subsurface_, place.x(), place.y());
    placedAt_ = place;
    placeNeedsCommit_ = true;
  }
  if (picture.size() != size_) {
    dropBuffers();
    size_ = picture.size();
  }
  if (sent_ == nullptr) changed = picture.rect();
  if (changed.isEmpty()) return true;
  Buffer* buffer = freeBuffer();
  if (buffer == nullptr) return false;
  const auto rowBytes = static_cast<std::size_t>(size_.width()) * 4;
  for (int y = 0; y < size_.height(); ++y) {
    std::memcpy(buffer->memory + rowBytes * static_cast<std::size_t>(y), picture.constScanLine(y),
                rowBytes);
  }
  wl_surface_attach(surface_, buffer->buffer, 0, 0);
  wl_surface_damage_buffer(surface_, changed.x(), changed.y(), changed.width(), changed.height());
  wl_surface_commit(surface_);
  buffer->busy = true;
  sent_ = buffer;
  return flush();
}

QImage TWaylandLine::Sent() const {
  if (sent_ == nullptr) return QImage();
  return QImage(sent_->memory, size_.width(), size_.height(), QImage::Format_RGB32).copy();
}

TWaylandLine::Buffer* TWaylandLine::freeBuffer() {
  const auto deadline = std::chrono::steady_clock::now() + kLongestWait;
  for (;;) {
    for (const auto& buffer : buffers_) {
      if (!buffer->busy) return buffer.get();
    }
    std::size_t bytes = 0;
    for (const Block& block : blocks_) bytes += block.bytes;
    if (bytes < kMostBytes) {
      if (!addBuffers()) return nullptr;
    } else if (!waitForRelease(deadline)) {
      return nullptr;
    }
  }
}

// One block of shared memory, cut into buffers of the line's size.
bool TWaylandLine::addBuffers() {
  const int stride = size_.width() * 4;
  const auto bufferBytes =
      static_cast<std::size_t>(stride) * static_cast<std::size_t>(size_.height());
  const std::size_t count =
      std::clamp<std::size_t>(kMostBytes / bufferBytes, 1, kMostBuffersPerBlock);
  Block block{nullptr, bufferBytes * count};
  // A pool's size and offsets are 32-bit numbers.
  if (block.bytes > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max())) {
    return false;
  }
  const durchsatz::os::OwnedFile file(memfd_create("durchsatz-line", MFD_CLOEXEC));
  if (!file.IsOpen()) return false;
  if (ftruncate(file.Get(), static_cast<off_t>(block.bytes)) == 0) {
    block.memory = mmap(nullptr, block.bytes, PROT_READ | PROT_WRITE, MAP_SHARED, file.Get(), 0);
  }
  if (block.memory == nullptr || block.memory == MAP_FAILED) return false;
  blocks_.push_back(block);
  wl_shm_pool* pool = wl_shm_create_pool(shm_, file.Get(), static_cast<int32_t>(block.bytes));
  static const wl_buffer_listener listener = {OnRelease};
  for (std::size_t i = 0; i < count; ++i) {
    auto buffer = std::make_unique<Buffer>();
    const std::size_t offset = i * bufferBytes;
    buffer->memory = static_cast<uchar*>(block.memory) + offset;
    buffer->buffer = wl_shm_pool_create_buffer(pool, static_cast<int32_t>(offset), size_.width(),
                                               size_.height(), stride, WL_SHM_FORMAT_XRGB8888);
    wl_buffer_add_listener(buffer->buffer, &listener, buffer.get());
    buffers_.push_back(std::move(buffer));
  }
  // The buffers keep the memory; the pool and our descriptor are no longer needed.
  wl_shm_pool_destroy(pool);
  return true;
}

// The compositor keeps showing what it has until the next picture arrives.
void TWaylandLine::dropBuffers() {
  for (const auto& buffer : buffers_) wl_buffer_destroy(buffer->buffer);
  for (const Block& block : blocks_) munmap(block.memory, block.bytes);
  buffers_.clear();
  blocks_.clear();
  sent_ = nullptr;
}

void TWaylandLine::OnRelease(void* data, wl_buffer*) { static_cast<Buffer*>(data)->busy = false; }

// Reads the connection beside Qt's own reader thread, as libwayland allows any number of
// readers that announce themselves first.
bool TWaylandLine::waitForRelease(std::chrono::steady_clock::time_point deadline) {
  if (wl_display_prepare_read_queue(display_, queue_) != 0) {
    return wl_display_dispatch_queue_pending(display_, queue_) >= 0;
  }
  if (!flush()) {
    wl_display_cancel_read(display_);
    return false;
  }
  if (!waitFor(POLLIN, MillisecondsLeft(deadline))) {
    wl_display_cancel_read(display_);
    return false;
  }
  if (wl_display_read_events(display_) < 0) return false;
  return wl_display_dispatch_queue_pending(display_, queue_) >= 0;
}

// A repaint counts once it is on its way to the compositor, not in our output buffer.
bool TWaylandLine::flush() {
  while (wl_display_flush(display_) < 0) {
    if (errno != EAGAIN) return false;
    if (!waitFor(POLLOUT, static_cast<int>(kLongestWait.count()))) return false;
  }
  return wl_display_get_error(display_) == 0;
}

// A signal that interrupts the wait is no reason to give up.
bool TWaylandLine::waitFor(short events, int milliseconds) {
  pollfd connection{wl_display_get_fd(display_), events, 0};
  for (;;) {
    const int ready = poll(&connection, 1, milliseconds);
    if (ready >= 0 || errno != EINTR) return ready > 0;
  }
}
