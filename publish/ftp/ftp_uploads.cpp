#include "publish/ftp/ftp_uploads.h"

#include <utility>

#include "publish/ftp/curl_ftp_session.h"

namespace kestrova::publish {

FtpUploads::FtpUploads(settings::SettingsModel& settings, SessionFactory factory, QObject* parent)
    : QObject(parent),
      settings_(settings),
      factory_(std::move(factory)),
      publisher_(
          [this]() -> std::unique_ptr<FtpSession> {
            return factory_ ? factory_() : std::make_unique<CurlFtpSession>();
          },
          {[this](const QString& text) { emit status(text); },
           [this](FtpRunResult result) {
             std::vector<FtpSlot> extra;
             extra.swap(runExtraFiles_);
             if (result != FtpRunResult::Finished && !extra.empty() && extra_.giveBack) extra_.giveBack(extra);
             emit finished(result);
           }}) {}

void FtpUploads::Transfer(const std::array<QString, 4>& files, bool testOnly) {
  const settings::StationSettings& v = settings_.Values();
  FtpRunSettings run;
  run.host = v.ftpHost;
  run.user = v.ftpUser;
  run.password = v.ftpPassword;
  run.directory = v.ftpServerDir;
  run.testOnly = testOnly;
  run.pictures = {FtpSlot{v.ftpUploadPictures.pressureGraph, v.ftpPressureGraphName, files[0]},
                  FtpSlot{v.ftpUploadPictures.temperatureGraph, v.ftpTemperatureGraphName, files[1]},
                  FtpSlot{v.ftpUploadPictures.barometer, v.ftpBarometerName, files[2]},
                  FtpSlot{v.ftpUploadPictures.thermometer, v.ftpThermometerName, files[3]}};
  // While a run goes nothing starts: the files stay where they are.
  if (!testOnly && !publisher_.Running() && extra_.take) run.extraFiles = extra_.take();
  // Set before the run starts: its end may be told before Start returns.
  const bool runningWasTest = std::exchange(lastRunWasTest_, testOnly);
  std::vector<FtpSlot> runningExtraFiles = std::exchange(runExtraFiles_, run.extraFiles);
  if (!publisher_.Start(run)) {
    lastRunWasTest_ = runningWasTest;
    runExtraFiles_ = std::move(runningExtraFiles);
    if (!run.extraFiles.empty() && extra_.giveBack) extra_.giveBack(run.extraFiles);
    return;
  }
  emit started();
}

}  // namespace kestrova::publish
