// A window's control by its object name, as the language texts find it.
#pragma once

#include <gtest/gtest.h>

#include <QObject>
#include <QString>

namespace kestrova::testing {

// The one descendant of `window` of type T named `name`; null (and a failed
// expectation) when there is none or more than one.
template <class T>
T* FindControl(const QObject& window, const char* name) {
  const auto found = window.findChildren<T*>(QString::fromLatin1(name));
  EXPECT_EQ(found.size(), 1) << "controls named " << name;
  return found.size() == 1 ? found.front() : nullptr;
}

}  // namespace kestrova::testing
