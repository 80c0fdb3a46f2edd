#include "ui/x11_blit.h"

#include <xcb/xcb.h>

#include <QGuiApplication>
#include <QImage>
#include <QWidget>
#include <cstdlib>
#include <cstring>
#include <map>

namespace {

constexpr std::uint8_t kTrueColorDepth = 24;  // RGB32 pixels as the server stores them
constexpr std::uint8_t kError = 0;            // response type of an error sent as an event

bool OnX11() { return qGuiApp->nativeInterface<QNativeInterface::QX11Application>() != nullptr; }

xcb_connection_t* Connection(void* connection) {
  return static_cast<xcb_connection_t*>(connection);
}

}  // namespace

std::shared_ptr<TX11Blit> TX11Blit::For(QWidget* topLevel) {
  if (!OnX11() || !topLevel->isVisible() || topLevel->devicePixelRatioF() != 1.0) return nullptr;
  // Shared, so that the line that has nothing new to send learns of exposures through the
  // one that sends.
  static std::map<std::uint32_t, std::weak_ptr<TX11Blit>> open;
  const auto window = static_cast<xcb_window_t>(topLevel->winId());
  if (std::shared_ptr<TX11Blit> blit = open[window].lock()) return blit;
  std::shared_ptr<TX11Blit> blit = Connect(window);
  open[window] = blit;
  return blit;
}

std::shared_ptr<TX11Blit> TX11Blit::Connect(std::uint32_t window) {
  // A connection of our own: on Qt's, every flush has to hand over to Qt's event reader
  // thread first, which costs more than the picture itself.
  xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
  if (xcb_connection_has_error(connection) != 0) {
    xcb_disconnect(connection);
    return nullptr;
  }
  const xcb_gcontext_t gc = xcb_generate_id(connection);
  xcb_create_gc(connection, gc, window, 0, nullptr);
  // Event masks are per client: this selects the window's exposures for this connection
  // alone and leaves Qt's untouched.
  const std::uint32_t events = XCB_EVENT_MASK_EXPOSURE;
  xcb_change_window_attributes(connection, window, XCB_CW_EVENT_MASK, &events);
  xcb_get_geometry_reply_t* geometry =
      xcb_get_geometry_reply(connection, xcb_get_geometry(connection, window), nullptr);
  const std::uint8_t depth = geometry != nullptr ? geometry->depth : 0;
  std::free(geometry);
  if (depth != kTrueColorDepth) {
    xcb_disconnect(connection);
    return nullptr;
  }
  return std::shared_ptr<TX11Blit>(new TX11Blit(connection, window, gc, depth));
}

TX11Blit::TX11Blit(void* connection, std::uint32_t window, std::uint32_t gc, std::uint8_t depth)
    : connection_(connection), window_(window), gc_(gc), depth_(depth) {}

// The server frees the GC with the connection.
TX11Blit::~TX11Blit() { xcb_disconnect(Connection(connection_)); }

// The requests ask for no reply, so a failure arrives as an error among the events. libxcb
// reads what is waiting whenever it sends, so the queue is looked at without a call to the
// system of its own; what arrives later is seen after the next Put.
bool TX11Blit::ReadEvents() {
  while (xcb_generic_event_t* event = xcb_poll_for_queued_event(Connection(connection_))) {
    const std::uint8_t type = event->response_type & 0x7f;
    if (type == kError) failed_ = true;
    if (type == XCB_EXPOSE) ++exposures_;
    std::free(event);
  }
  return !failed_ && xcb_connection_has_error(Connection(connection_)) == 0;
}

bool TX11Blit::Put(const QImage& image, QRect part, QPoint at) {
  const auto width = static_cast<std::size_t>(part.width());
  const auto* data = reinterpret_cast<const std::uint8_t*>(image.constScanLine(part.top())) +
                     static_cast<std::size_t>(part.left()) * 4;
  if (part.width() != image.width() || image.bytesPerLine() != image.width() * 4) {
    pixels_.resize(width * static_cast<std::size_t>(part.height()));
    for (int row = 0; row < part.height(); ++row) {
      std::memcpy(&pixels_[static_cast<std::size_t>(row) * width],
                  image.constScanLine(part.top() + row) + part.left() * 4, width * 4);
    }
    data = reinterpret_cast<const std::uint8_t*>(pixels_.data());
  }
  xcb_connection_t* connection = Connection(connection_);
  const auto bytes =
      static_cast<std::uint32_t>(width * static_cast<std::size_t>(part.height()) * 4);
  if (bytes / 4 + 6 > xcb_get_maximum_request_length(connection)) return false;
  xcb_put_image(connection, XCB_IMAGE_FORMAT_Z_PIXMAP, window_, gc_,
                static_cast<std::uint16_t>(part.width()), static_cast<std::uint16_t>(part.height()),
                static_cast<std::int16_t>(at.x() + part.left()),
                static_cast<std::int16_t>(at.y() + part.top()), 0, depth_, bytes, data);
  return xcb_flush(connection) > 0;
}
