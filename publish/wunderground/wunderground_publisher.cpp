#include "publish/wunderground/wunderground_publisher.h"

#include <memory>

#include "language/language.h"
#include "platform/threads/answer.h"
#include "publish/wunderground/wunderground.h"

namespace kestrova::publish {

WundergroundPublisher::WundergroundPublisher(Reports reports) : reports_(std::move(reports)) {}

bool WundergroundPublisher::Send(const WundergroundReport& report) {
  if (running_) {
    if (reports_.skipped) reports_.skipped(language::Tr(language::TextId::TfWunder_StillRunningStatus));
    return false;
  }
  // The address, the time-outs and the language are read here, on the
  // owner's thread; the request thread only sends.
  const WundergroundRequest request =
      MakeWundergroundRequest(report.stationId, report.password, report.dateUtc, report.baromin, report.tempf);
  auto reply = std::make_shared<QString>();
  running_ = true;
  platform::RunThenAnswer(
      worker_, &answers_,
      [this, request, reply] {
        WundergroundRequest cancellable = request;
        cancellable.options.cancelled = &worker_.StopFlag();
        *reply = WundergroundGet(cancellable);
      },
      [this, reply] {
        running_ = false;
        if (reports_.replied) reports_.replied(*reply);
      });
  return true;
}

}  // namespace kestrova::publish
