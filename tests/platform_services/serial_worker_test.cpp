// The serial worker and its answers: jobs in order on one named thread, the
// clean stop (waiting jobs dropped, the running one told and waited for, or
// left after its bound), and answers on the asking thread only while the
// asker lives.
#include "platform/threads/serial_worker.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QObject>
#include <QTest>
#include <QThread>
#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include "platform/threads/answer.h"

using namespace std::chrono_literals;
using kestrova::platform::RunThenAnswer;
using kestrova::platform::SerialWorker;

namespace {

// The names of this process's threads, as `top -H` shows them.
QStringList ThreadNames() {
  QStringList names;
  for (const QString& task : QDir("/proc/self/task").entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
    QFile comm("/proc/self/task/" + task + "/comm");
    if (comm.open(QIODevice::ReadOnly)) names << QString::fromUtf8(comm.readAll()).trimmed();
  }
  return names;
}

}  // namespace

TEST(SerialWorker, RunsJobsInOrderOnOneNamedThreadStartedByTheFirstJob) {
  SerialWorker worker("test-worker");
  EXPECT_FALSE(ThreadNames().contains("test-worker")) << "no thread before a job";
  std::vector<int> order;
  std::set<std::thread::id> threads;
  std::promise<QStringList> names;
  for (int i = 0; i < 50; ++i)
    worker.Post([&, i] {
      order.push_back(i);
      threads.insert(std::this_thread::get_id());
    });
  worker.Post([&] { names.set_value(ThreadNames()); });
  EXPECT_TRUE(names.get_future().get().contains("test-worker"));
  worker.Stop();
  ASSERT_EQ(order.size(), 50u);
  for (int i = 0; i < 50; ++i) EXPECT_EQ(order[i], i);
  EXPECT_EQ(threads.size(), 1u);
  EXPECT_FALSE(threads.count(std::this_thread::get_id()));
}

TEST(SerialWorker, TheStopDropsWaitingJobsAndWakesTheRunningOne) {
  SerialWorker worker("stopping");
  std::promise<void> started;
  std::atomic<bool> pausedFully{true}, later{false};
  worker.Post([&] {
    started.set_value();
    pausedFully = worker.Pause(60s);  // the stop ends it at once
  });
  worker.Post([&] { later = true; });
  started.get_future().wait();
  EXPECT_EQ(worker.Pending(), 2);
  const auto before = std::chrono::steady_clock::now();
  worker.Stop();
  EXPECT_LT(std::chrono::steady_clock::now() - before, 5s);
  EXPECT_FALSE(pausedFully);
  EXPECT_FALSE(later) << "a waiting job is dropped";
  EXPECT_TRUE(worker.StopFlag());
  worker.Post([&] { later = true; });
  EXPECT_EQ(worker.Pending(), 0) << "nothing is taken after the stop";
}

TEST(SerialWorker, AJobThatCannotBeToldIsLeftAfterTheBound) {
  auto release = std::make_shared<std::promise<void>>();
  auto released = std::make_shared<std::shared_future<void>>(release->get_future().share());
  {
    SerialWorker worker("bounded", 100ms);
    std::promise<void> started;
    worker.Post([&started, released] {
      started.set_value();
      released->wait();  // a call that no stop flag reaches
    });
    started.get_future().wait();
    const auto before = std::chrono::steady_clock::now();
    worker.Stop();
    EXPECT_LT(std::chrono::steady_clock::now() - before, 3s);
  }
  release->set_value();  // the thread ends on its own
}

TEST(RunThenAnswer, AnswersOnTheAskingThreadInOrderAndNotForAContextThatWent) {
  SerialWorker worker("answers");
  QObject context;
  std::vector<int> answers;
  std::vector<bool> onMain;
  for (int i = 0; i < 5; ++i)
    RunThenAnswer(
        worker, &context, [i] { return i * i; },
        [&](int square) {
          answers.push_back(square);
          onMain.push_back(QThread::currentThread() == context.thread());
        });
  bool voidAnswered = false;
  RunThenAnswer(
      worker, &context, [] {}, [&] { voidAnswered = true; });
  ASSERT_TRUE(QTest::qWaitFor([&] { return voidAnswered; }, 5000));
  EXPECT_EQ(answers, (std::vector<int>{0, 1, 4, 9, 16}));
  EXPECT_EQ(onMain, std::vector<bool>(5, true));

  // The context goes before the work is done: no answer.
  bool answered = false;
  std::promise<void> go;
  auto gate = go.get_future().share();
  {
    QObject gone;
    RunThenAnswer(
        worker, &gone, [gate] { gate.wait(); }, [&] { answered = true; });
  }
  go.set_value();
  std::promise<void> after;
  worker.Post([&] { after.set_value(); });
  after.get_future().wait();
  QCoreApplication::processEvents();
  EXPECT_FALSE(answered);
}
