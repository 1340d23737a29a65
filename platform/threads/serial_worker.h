// The one way the program runs work off the thread that asks for it: a
// serial worker is a thread of its own, with a name (`top -H` and `ps -L`
// show it), that runs the jobs handed to it one after another, in the order
// they came. Its thread starts with the first job.
//
// The stop is clean: the jobs not started are dropped, the job under way is
// told (Stopping(), the stop flag, a Pause that returns at once) and waited
// for, and the thread ends. A worker whose jobs may hang in a call that
// cannot be told (a host-name lookup) can be given a bound for that wait:
// past it, the thread is left to end on its own, holding only what its job
// holds.
//
// RunThenAnswer (answer.h) brings a job's result back to the asking thread.
#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace kestrova::platform {

class SerialWorker {
 public:
  using Job = std::function<void()>;

  // `name`: at most 15 bytes (the kernel keeps no more). `stopWait`: how long
  // the stop waits for the job under way; none: until it ends.
  explicit SerialWorker(std::string name, std::optional<std::chrono::milliseconds> stopWait = std::nullopt);
  // Stop().
  ~SerialWorker();
  SerialWorker(const SerialWorker&) = delete;
  SerialWorker& operator=(const SerialWorker&) = delete;

  const std::string& Name() const;

  // Hands `job` over; returns at once. Dropped when the worker has stopped.
  void Post(Job job);
  // The jobs handed over and not started are dropped.
  void DropWaiting();
  // Jobs handed over and not finished.
  int Pending() const;
  bool Busy() const { return Pending() > 0; }

  // The clean stop (see the top). Jobs handed over afterwards are dropped.
  void Stop();

  // For a job: the worker is stopping; the job should end soon.
  bool Stopping() const;
  // The same as a flag a blocking call can watch (a transfer's cancel flag).
  const std::atomic<bool>& StopFlag() const;
  // For a job: waits `time`, or less when the worker stops; false when it
  // stops.
  bool Pause(std::chrono::milliseconds time) const;

 private:
  struct State;
  std::shared_ptr<State> state_;
};

}  // namespace kestrova::platform
