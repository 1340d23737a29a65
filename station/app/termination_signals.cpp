#include "station/app/termination_signals.h"

#include <sys/socket.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QSocketNotifier>
#include <csignal>
#include <utility>

#include "platform/log/log.h"

namespace kestrova::station {
namespace {

int g_signalPipe[2] = {-1, -1};

void OnSignal(int) {
  const char byte = 1;
  // Only async-signal-safe work here; the event loop does the rest.
  [[maybe_unused]] const auto n = ::write(g_signalPipe[0], &byte, 1);
}

}  // namespace

void InstallTerminationSignalHandlers() {
  if (g_signalPipe[0] >= 0) return;
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, g_signalPipe) != 0) return;
  struct sigaction action {};
  action.sa_handler = OnSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  for (int s : {SIGTERM, SIGINT, SIGHUP}) sigaction(s, &action, nullptr);
}

void CloseOnTerminationSignals(QObject* context, std::function<bool(QString* failedPath)> close) {
  InstallTerminationSignalHandlers();
  if (g_signalPipe[1] < 0) return;
  // A signal noted before this point is waiting in the pipe: the notifier
  // fires for it as soon as the event loop runs.
  auto* notifier = new QSocketNotifier(g_signalPipe[1], QSocketNotifier::Read, context);
  QObject::connect(notifier, &QSocketNotifier::activated, context, [close = std::move(close)] {
    char byte;
    [[maybe_unused]] const auto n = ::read(g_signalPipe[1], &byte, 1);
    // A second signal while the station closes changes nothing.
    static bool ending = false;
    if (std::exchange(ending, true)) return;
    QString failedPath;
    if (close(&failedPath)) {
      QCoreApplication::exit(0);
      return;
    }
    platform::Log(platform::LogPriority::Error,
                  "the settings were not saved: " + QDir::toNativeSeparators(failedPath) + " cannot be written");
    QCoreApplication::exit(1);
  });
}

}  // namespace kestrova::station
