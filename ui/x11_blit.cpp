#include "ui/x11_blit.h"

#include <poll.h>
#include <sys/socket.h>
#include <xcb/xcb.h>

#include <QGuiApplication>
#include <QImage>
#include <QWidget>
#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace {

constexpr std::uint8_t kTrueColorDepth = 24;  // RGB32 pixels as the server stores them
constexpr std::uint8_t kPutImage = 72;        // the core protocol's request code
constexpr std::size_t kMaxRequestUnits = 65535;

bool OnX11() { return qGuiApp->nativeInterface<QNativeInterface::QX11Application>() != nullptr; }

// Sends all of the request; the socket is non-blocking (libxcb's), so wait while it is full.
// MSG_NOSIGNAL: a server gone away must not kill the program.
bool SendAll(int fd, iovec* parts, int count) {
  msghdr message{};
  message.msg_iov = parts;
  message.msg_iovlen = static_cast<std::size_t>(count);
  while (message.msg_iovlen > 0) {
    const ssize_t sent = sendmsg(fd, &message, MSG_NOSIGNAL);
    if (sent < 0) {
      if (errno == EINTR) continue;
      if (errno != EAGAIN) return false;
      pollfd wait{fd, POLLOUT, 0};
      poll(&wait, 1, -1);
      continue;
    }
    auto left = static_cast<std::size_t>(sent);
    while (message.msg_iovlen > 0 && left >= message.msg_iov->iov_len) {
      left -= message.msg_iov->iov_len;
      ++message.msg_iov;
      --message.msg_iovlen;
    }
    if (message.msg_iovlen > 0) {
      message.msg_iov->iov_base = static_cast<char*>(message.msg_iov->iov_base) + left;
      message.msg_iov->iov_len -= left;
    }
  }
  return true;
}

}  // namespace

std::unique_ptr<TX11Blit> TX11Blit::For(QWidget* topLevel) {
  if (!OnX11() || !topLevel->isVisible() || topLevel->devicePixelRatioF() != 1.0) return nullptr;
  // A connection of our own: on Qt's, every flush has to hand over to Qt's event reader
  // thread first, which costs more than the picture itself.
  xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
  if (xcb_connection_has_error(connection) != 0) {
    xcb_disconnect(connection);
    return nullptr;
  }
  const auto window = static_cast<xcb_window_t>(topLevel->winId());
  const xcb_gcontext_t gc = xcb_generate_id(connection);
  xcb_create_gc(connection, gc, window, 0, nullptr);
  // The reply also tells that the GC request went through before the raw requests start.
  xcb_get_geometry_reply_t* geometry =
      xcb_get_geometry_reply(connection, xcb_get_geometry(connection, window), nullptr);
  const std::uint8_t depth = geometry != nullptr ? geometry->depth : 0;
  std::free(geometry);
  if (depth != kTrueColorDepth) {
    xcb_disconnect(connection);
    return nullptr;
  }
  return std::unique_ptr<TX11Blit>(new TX11Blit(connection, window, gc, depth));
}

TX11Blit::TX11Blit(void* connection, std::uint32_t window, std::uint32_t gc, std::uint8_t depth)
    : connection_(connection), window_(window), gc_(gc), depth_(depth) {}

// The server frees the GC with the connection.
TX11Blit::~TX11Blit() { xcb_disconnect(static_cast<xcb_connection_t*>(connection_)); }

// From here on the connection carries only these requests, written straight to its socket:
// libxcb would poll before every write, which costs as much again as the write. Nothing on
// this connection asks for a reply, so libxcb's count of requests need not follow.
bool TX11Blit::Put(const QImage& image, QPoint at) {
  const auto bytes = static_cast<std::size_t>(image.sizeInBytes());
  const std::size_t units = 6 + bytes / 4;
  if (units > kMaxRequestUnits || image.bytesPerLine() != image.width() * 4) return false;
  std::uint8_t request[24] = {kPutImage, XCB_IMAGE_FORMAT_Z_PIXMAP};
  const auto put16 = [&request](int offset, std::uint16_t value) {
    std::memcpy(request + offset, &value, 2);
  };
  put16(2, static_cast<std::uint16_t>(units));
  std::memcpy(request + 4, &window_, 4);
  std::memcpy(request + 8, &gc_, 4);
  put16(12, static_cast<std::uint16_t>(image.width()));
  put16(14, static_cast<std::uint16_t>(image.height()));
  put16(16, static_cast<std::uint16_t>(at.x()));
  put16(18, static_cast<std::uint16_t>(at.y()));
  request[21] = depth_;
  iovec parts[2] = {{request, sizeof request}, {const_cast<uchar*>(image.constBits()), bytes}};
  return SendAll(xcb_get_file_descriptor(static_cast<xcb_connection_t*>(connection_)), parts, 2);
}
