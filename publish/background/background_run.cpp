#include "publish/background/background_run.h"

#include <QMetaObject>
#include <QThread>

namespace kestrova::publish {

void BackgroundRun::Context::Post(std::function<void()> call) const {
  QMetaObject::invokeMethod(runner_, std::move(call), Qt::QueuedConnection);
}

BackgroundRun::BackgroundRun(QObject* parent) : QObject(parent) {}

BackgroundRun::~BackgroundRun() {
  if (thread_ == nullptr) return;
  cancelled_->store(true);
  thread_->wait();
  delete thread_;
  // Calls still queued for this object are dropped with it.
}

bool BackgroundRun::Start(Work work, std::function<void()> done) {
  if (thread_ != nullptr) return false;
  cancelled_ = std::make_shared<std::atomic<bool>>(false);
  Context context;
  context.runner_ = this;
  context.cancelled_ = cancelled_;
  thread_ = QThread::create([work = std::move(work), context] { work(context); });
  // `finished` is emitted on the work's thread after its last Post, so this
  // queued call comes after all of them.
  connect(
      thread_, &QThread::finished, this,
      [this, done = std::move(done)] {
        thread_->deleteLater();
        thread_ = nullptr;
        if (done) done();
      },
      Qt::QueuedConnection);
  thread_->start();
  return true;
}

}  // namespace kestrova::publish
