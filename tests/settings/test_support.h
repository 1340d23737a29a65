// Helpers for the settings tests: building file bytes, and readable output
// of Qt strings and settings in failure messages.
#pragma once

#include <QByteArray>
#include <QString>
#include <initializer_list>
#include <ostream>
#include <string_view>
#include <variant>

#include "settings/settings_table.h"

namespace kestrova::settings::testutil {

// The lines, each ended by CR LF.
inline QByteArray CrLfLines(std::initializer_list<std::string_view> lines) {
  QByteArray out;
  for (std::string_view line : lines) {
    out.append(line.data(), qsizetype(line.size()));
    out.append("\r\n");
  }
  return out;
}

// Bytes of a literal that may hold NUL.
template <std::size_t N>
QByteArray RawBytes(const char (&s)[N]) {
  return QByteArray(s, qsizetype(N - 1));
}

}  // namespace kestrova::settings::testutil

inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

inline void PrintTo(const QByteArray& b, std::ostream* os) {
  *os << '"';
  for (char c : b) {
    const auto u = static_cast<unsigned char>(c);
    if (c == '\r')
      *os << "\\r";
    else if (c == '\n')
      *os << "\\n\"\n    \"";
    else if (c == '"' || c == '\\')
      *os << '\\' << c;
    else if (u < 0x20 || u >= 0x7F)
      *os << "\\x"
          << "0123456789ABCDEF"[u >> 4] << "0123456789ABCDEF"[u & 15];
    else
      *os << c;
  }
  *os << '"';
}

namespace kestrova::settings {

inline void PrintTo(const FtpPictures& p, std::ostream* os) { *os << "bits " << FtpPicturesToBits(p); }

// One "Section/Key=value" per key, so a difference is easy to spot.
inline void PrintTo(const StationSettings& s, std::ostream* os) {
  for (const SettingDef& def : SettingsTable()) {
    *os << "\n  " << QString::fromUtf16(def.section).toStdString() << '/' << QString::fromUtf16(def.key).toStdString()
        << '=';
    std::visit(
        [&](auto field) {
          const auto& v = s.*field;
          using V = std::decay_t<decltype(v)>;
          if constexpr (std::is_same_v<V, QString>)
            ::PrintTo(v, os);
          else if constexpr (std::is_same_v<V, FtpPictures>)
            PrintTo(v, os);
          else
            *os << v;
        },
        def.field);
  }
}

}  // namespace kestrova::settings
