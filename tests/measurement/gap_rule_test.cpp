// Where a line through measurements breaks, from the table of cases the page's
// copy of the rule is checked against as well (tests/web/browser_test.py).
#include "measurement/gap_rule.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace kestrova::measurement {
namespace {

TEST(GapRule, TheCasesThePageSharesBreakWhereTheySay) {
  QFile file(KESTROVA_GAP_CASES);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << KESTROVA_GAP_CASES;
  const QJsonArray cases = QJsonDocument::fromJson(file.readAll()).object()["cases"].toArray();
  ASSERT_GE(cases.size(), 10);
  for (const QJsonValue& value : cases) {
    const QJsonObject c = value.toObject();
    SCOPED_TRACE(c["name"].toString().toStdString());
    std::vector<double> times;
    for (const QJsonValue& t : c["times"].toArray()) times.push_back(t.toDouble() * 1000);
    const std::vector<bool> breaks = LineBreaks(times, c["now"].toDouble() * 1000);
    std::vector<int> at;
    for (size_t i = 0; i < breaks.size(); ++i)
      if (breaks[i]) at.push_back(int(i));
    std::vector<int> expected;
    for (const QJsonValue& b : c["breaks"].toArray()) expected.push_back(b.toInt());
    EXPECT_EQ(at, expected);
  }
}

TEST(GapRule, NoPointsOrOneBreakNothing) {
  EXPECT_TRUE(LineBreaks({}, 60000).empty());
  EXPECT_EQ(LineBreaks(std::vector<double>{5}, 60000), std::vector<bool>{false});
}

}  // namespace
}  // namespace kestrova::measurement
