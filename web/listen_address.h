// The address the web server listens on, from its written form.
#pragma once

#include <sys/socket.h>

#include <QString>
#include <optional>

namespace kestrova::web {

struct ListenAddress {
  sockaddr_storage address{};
  socklen_t length = 0;
  bool ipv6 = false;
};

// `text` as an IPv4 address in dotted decimal ("127.0.0.1", "0.0.0.0") or an
// IPv6 address ("::1", "::"), with `port`; nullopt for anything else (host
// names, short IPv4 forms, scope ids, blanks).
std::optional<ListenAddress> ParseListenAddress(const QString& text, int port);

// "host:port" as a browser wants it: an IPv6 address in brackets.
QString HostAndPort(const QString& address, int port);

}  // namespace kestrova::web
