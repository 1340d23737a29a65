#include "platform/format/text_format.h"

namespace kestrova::platform {

QString TrimBlanksAndControls(const QString& text) {
  qsizetype begin = 0, end = text.size();
  while (begin < end && text.at(begin).unicode() <= 0x20) ++begin;
  while (end > begin && text.at(end - 1).unicode() <= 0x20) --end;
  return text.mid(begin, end - begin);
}

QString DateLineText(const QString& dateText, QDate date, const QLocale& locale) {
  return TrimBlanksAndControls(dateText) + QLatin1Char(' ') + locale.toString(date, QLocale::ShortFormat);
}

}  // namespace kestrova::platform
