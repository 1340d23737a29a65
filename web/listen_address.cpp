#include "web/listen_address.h"

#include <arpa/inet.h>
#include <netinet/in.h>

#include <cstring>

namespace kestrova::web {

std::optional<ListenAddress> ParseListenAddress(const QString& text, int port) {
  if (port < 0 || port > 65535 || text.isEmpty() || text.size() > INET6_ADDRSTRLEN) return std::nullopt;
  const QByteArray latin = text.toLatin1();
  if (QString::fromLatin1(latin) != text) return std::nullopt;
  ListenAddress out;
  auto* v4 = reinterpret_cast<sockaddr_in*>(&out.address);
  if (inet_pton(AF_INET, latin.constData(), &v4->sin_addr) == 1) {
    v4->sin_family = AF_INET;
    v4->sin_port = htons(static_cast<uint16_t>(port));
    out.length = sizeof(sockaddr_in);
    return out;
  }
  std::memset(&out.address, 0, sizeof out.address);
  auto* v6 = reinterpret_cast<sockaddr_in6*>(&out.address);
  if (inet_pton(AF_INET6, latin.constData(), &v6->sin6_addr) == 1) {
    v6->sin6_family = AF_INET6;
    v6->sin6_port = htons(static_cast<uint16_t>(port));
    out.length = sizeof(sockaddr_in6);
    out.ipv6 = true;
    return out;
  }
  return std::nullopt;
}

QString HostAndPort(const QString& address, int port) {
  const QString host = address.contains(':') ? '[' + address + ']' : address;
  return host + ':' + QString::number(port);
}

}  // namespace kestrova::web
