#include "publish/ftp/ftp_publisher.h"

#include "platform/threads/answer.h"

namespace kestrova::publish {

FtpPublisher::FtpPublisher(SessionFactory factory, Reports reports)
    : factory_(std::move(factory)), reports_(std::move(reports)) {}

bool FtpPublisher::Start(const FtpRunSettings& settings) {
  if (!FtpRunHasWork(settings)) return false;
  if (running_) {
    if (reports_.status) reports_.status(FtpStatus{language::TextId::TForm2_StillRunningStatus, {}}.Text());
    return false;
  }
  std::shared_ptr<FtpSession> session(factory_());
  auto result = std::make_shared<FtpRunResult>(FtpRunResult::NotStarted);
  running_ = true;
  platform::RunThenAnswer(
      worker_, &answers_,
      [this, settings, session, result] {
        session->SetCancelFlag(&worker_.StopFlag());
        FtpRunHooks hooks;
        // The text is picked when it is shown, on the owner's thread.
        hooks.showStatus = [this](const FtpStatus& s) {
          platform::AnswerOn(&answers_, [this, s] {
            if (reports_.status) reports_.status(s.Text());
          });
        };
        *result = RunFtpTransfer(settings, *session, hooks);
        session->Close();
      },
      [this, result] {
        running_ = false;
        if (reports_.finished) reports_.finished(*result);
      });
  return true;
}

}  // namespace kestrova::publish
