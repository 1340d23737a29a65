#include "publish/wunderground/wunderground_publisher.h"

#include "language/language.h"

namespace kestrova::publish {

NetworkJob WundergroundJob(const WundergroundRequest& request, const QString& password) {
  return [request, password](const std::atomic<bool>& stop) {
    WundergroundRequest cancellable = request;
    cancellable.options.cancelled = &stop;
    NetworkOutcome outcome;
    outcome.reply = WundergroundGet(cancellable);
    const QString line = outcome.reply.trimmed().section(QLatin1Char('\n'), 0, 0).trimmed();
    outcome.answer = password.size() >= 3 ? QString(line).replace(password, QStringLiteral("***")) : line;
    if (line.isEmpty()) {
      outcome.result = NetworkOutcome::Result::NoAnswer;
    } else {
      outcome.result = line.startsWith(QLatin1String("success"), Qt::CaseInsensitive) ? NetworkOutcome::Result::Sent
                                                                                      : NetworkOutcome::Result::Refused;
    }
    return outcome;
  };
}

WundergroundPublisher::WundergroundPublisher(Reports reports) : reports_(std::move(reports)) {}

bool WundergroundPublisher::Send(const WundergroundReport& report) {
  if (sender_.Running()) {
    if (reports_.skipped) reports_.skipped(language::Tr(language::TextId::TfWunder_StillRunningStatus));
    return false;
  }
  // The address, the time-outs and the language are read here, on the
  // owner's thread; the request thread only sends.
  const WundergroundRequest request =
      MakeWundergroundRequest(report.stationId, report.password, report.dateUtc, report.baromin, report.tempf);
  return sender_.Send(WundergroundJob(request, report.password), [this](const NetworkOutcome& outcome) {
    if (reports_.replied) reports_.replied(outcome.reply);
  });
}

}  // namespace kestrova::publish
