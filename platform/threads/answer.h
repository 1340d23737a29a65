// Work on a serial worker, answered on the thread that asked: the one way a
// result comes back from off the main thread.
//
//   platform::RunThenAnswer(worker_, this, [path] { return Read(path); },
//                           [this](Contents c) { Show(c); });
//
// `work` runs on the worker, after the jobs handed to it before; `answer`
// then runs with its result on the thread of `context` (a QObject living on
// the asking thread), after whatever the work handed there with AnswerOn. No
// answer comes when the context is gone by then, or when the worker stopped
// before the work ran. The owner of a worker stops it before its context
// goes.
#pragma once

#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <functional>
#include <memory>
#include <type_traits>
#include <utility>

#include "platform/threads/serial_worker.h"

namespace kestrova::platform {

// Runs `call` on `context`'s thread, after what was handed there before.
inline void AnswerOn(QObject* context, std::function<void()> call) {
  QMetaObject::invokeMethod(context, std::move(call), Qt::QueuedConnection);
}

template <typename Work, typename Answer>
void RunThenAnswer(SerialWorker& worker, QObject* context, Work work, Answer answer) {
  using Result = std::invoke_result_t<Work&>;
  worker.Post([context = QPointer<QObject>(context), work = std::move(work), answer = std::move(answer)]() mutable {
    if constexpr (std::is_void_v<Result>) {
      work();
      if (context) AnswerOn(context.data(), std::move(answer));
    } else {
      auto result = std::make_shared<Result>(work());
      if (context)
        AnswerOn(context.data(), [answer = std::move(answer), result]() mutable { answer(std::move(*result)); });
    }
  });
}

}  // namespace kestrova::platform
