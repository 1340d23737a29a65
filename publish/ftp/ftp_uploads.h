// The station's FTP uploads with the settings as they stand: the pictures of
// a due moment, and the FTP window's test of login and server directory. One
// run at a time, off the caller's thread; statuses come back as signals.
#pragma once

#include <QObject>
#include <QString>
#include <array>
#include <functional>
#include <vector>

#include "publish/ftp/ftp_publisher.h"
#include "settings/settings_model.h"

namespace kestrova::publish {

class FtpUploads : public QObject {
  Q_OBJECT
 public:
  using SessionFactory = FtpPublisher::SessionFactory;

  // The settings model outlives the uploads. Sessions come from `factory`,
  // libcurl when it is empty.
  explicit FtpUploads(settings::SettingsModel& settings, SessionFactory factory = {}, QObject* parent = nullptr);

  // Starts one upload (testOnly false) of the checked pictures from the four
  // local files (pressure graph, temperature graph, barometer, thermometer),
  // or a test of login and server directory (testOnly true), and returns at
  // once. While a run still goes, nothing starts and the status says so.
  // The local files are read while the run goes: replace them (write and
  // rename), do not rewrite them in place.
  void Transfer(const std::array<QString, 4>& files, bool testOnly);
  bool Running() const { return publisher_.Running(); }
  // Whether the run that went last (or still goes) was the window's test.
  bool LastRunWasTest() const { return lastRunWasTest_; }
  void SetSessionFactory(SessionFactory factory) { factory_ = std::move(factory); }

  // Files sent after the pictures of every upload run (never with a test):
  // `take` is asked for them as a run starts; what it gave is handed back
  // through `giveBack` when the run does not start, or ends before its end
  // (any result but Finished).
  struct ExtraFiles {
    std::function<std::vector<FtpSlot>()> take;
    std::function<void(const std::vector<FtpSlot>&)> giveBack;
  };
  void SetExtraFiles(ExtraFiles extra) { extra_ = std::move(extra); }
 signals:
  // Each status text of a run, in the current language, in order.
  void status(const QString& text);
  void started();
  void finished(kestrova::publish::FtpRunResult result);

 private:
  settings::SettingsModel& settings_;
  SessionFactory factory_;
  ExtraFiles extra_;
  std::vector<FtpSlot> runExtraFiles_;  // of the run that goes
  bool lastRunWasTest_ = false;
  FtpPublisher publisher_;  // last: a run still going ends first
};

}  // namespace kestrova::publish
