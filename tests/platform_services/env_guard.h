// Sets environment variables for one test and puts the old values back.
#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>

class EnvGuard {
 public:
  EnvGuard() = default;
  EnvGuard(const EnvGuard&) = delete;
  EnvGuard& operator=(const EnvGuard&) = delete;
  ~EnvGuard() {
    for (auto it = saved_.crbegin(); it != saved_.crend(); ++it) {
      if (it->second.isNull()) {
        qunsetenv(it->first.constData());
      } else {
        qputenv(it->first.constData(), it->second);
      }
    }
  }

  void Set(const char* name, const QByteArray& value) {
    Save(name);
    qputenv(name, value);
  }
  void Unset(const char* name) {
    Save(name);
    qunsetenv(name);
  }

 private:
  void Save(const char* name) {
    // A null QByteArray marks a variable that was not set at all.
    saved_.append({QByteArray(name), qEnvironmentVariableIsSet(name) ? qgetenv(name) : QByteArray()});
  }
  QList<QPair<QByteArray, QByteArray>> saved_;
};
