// A station stand-in for the last-will test: publishes to the broker on
// 127.0.0.1:<port> under <prefix>, prints "connected" once the broker has
// accepted it, and then runs until it is killed.
#include <QCoreApplication>
#include <QDateTime>
#include <cstdio>

#include "publish/mqtt/mqtt_publisher.h"

using namespace kestrova::publish;

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  if (argc != 3) return 2;
  MqttSettings settings = DefaultMqttSettings();
  settings.enabled = true;
  settings.host = "127.0.0.1";
  settings.port = QByteArray(argv[1]).toInt();
  settings.topicPrefix = QString::fromUtf8(argv[2]);
  MqttPublisher publisher;
  QObject::connect(&publisher, &MqttPublisher::statusChanged, [&](const MqttStatus& status) {
    if (status.kind != MqttStatus::Kind::Connected) return;
    publisher.Publish({QDateTime::currentDateTime(), 1000.0, 20.0, Trend::Right, Trend::Right});
    std::printf("connected\n");
    std::fflush(stdout);
  });
  publisher.Configure(settings, "HELPER1");
  return app.exec();
}
