#include "publish/networks/account_network.h"

#include "platform/format/text_format.h"

namespace kestrova::publish {

NetworkAccount DefaultAccount(const AccountKeys& keys) {
  NetworkAccount a;
  a.server = QString::fromLatin1(keys.server);
  a.intervalMinutes = keys.defaultInterval;
  return a;
}

NetworkPrepared AccountNetwork::Prepare(const NetworkReading& reading, const NetworkSeams& seams) {
  const NetworkAccount& a = Account();
  const QString id = platform::TrimBlanksAndControls(a.id);
  const QString secret = platform::TrimBlanksAndControls(a.secret);
  if (id.isEmpty() || secret.isEmpty()) return {NetworkProblem::AccountMissing, {}};
  const QByteArray server = CheckedServer(a.server);
  if (server.isEmpty()) return {NetworkProblem::ServerRefused, {}};
  if (!reading.HasAltitude()) return {NetworkProblem::AltitudeMissing, {}};
  return {NetworkProblem::None,
          HttpJob(Call(server, id, secret, reading, NetworkClientOptions(seams)), {secret}, Verdict())};
}

}  // namespace kestrova::publish
