#include "publish/ftp/ftp_publisher.h"

namespace kestrova::publish {

FtpPublisher::FtpPublisher(SessionFactory factory, Reports reports)
    : factory_(std::move(factory)), reports_(std::move(reports)) {}

bool FtpPublisher::Start(const FtpRunSettings& settings) {
  if (!FtpRunHasWork(settings)) return false;
  if (run_.Running()) {
    if (reports_.status) reports_.status(FtpStatus{language::TextId::TForm2_StillRunningStatus, {}}.Text());
    return false;
  }
  std::shared_ptr<FtpSession> session(factory_());
  auto result = std::make_shared<FtpRunResult>(FtpRunResult::NotStarted);
  return run_.Start(
      [this, settings, session, result](const BackgroundRun::Context& context) {
        session->SetCancelFlag(&context.Cancelled());
        FtpRunHooks hooks;
        // The text is picked when it is shown, on the owner's thread.
        hooks.showStatus = [this, &context](const FtpStatus& s) {
          context.Post([this, s] {
            if (reports_.status) reports_.status(s.Text());
          });
        };
        *result = RunFtpTransfer(settings, *session, hooks);
        session->Close();
      },
      [this, result] {
        if (reports_.finished) reports_.finished(*result);
      });
}

}  // namespace kestrova::publish
