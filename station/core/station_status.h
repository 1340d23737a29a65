// How the station is, for a status line: a list of named parts, each a short
// text in the user's language and whether it tells of a problem. The
// station keeps its own parts (FollowStation):
//
//   "sensor"        measuring, not answering, not found (or found but not
//                   to be opened); "searching" until the first search ends
//   "measured"      the time of the last measurement this run has taken
//   "ftp"           the last FTP upload's result and time (from the first one on)
//   "wunderground"  the last Weather Underground report's result and time
//   "mqtt"          the MQTT connection's state and since when (while
//                   publishing is on)
//   "cwop", "wow", "pwsweather", "windy", "openweathermap"
//                   each weather network's last report: sent, refused (its
//                   answer as the detail), no answer, or not sent and why
//
// Other parts of the program add theirs with Set() under a name of their
// own; a part keeps its place from its first Set() (or Reserve()) on, and a
// part without a text is not shown.
//
// What matters to someone reading the station's log goes to stderr as well,
// one line each, in English: the sensor found, lost and found again, and
// every upload that failed (a weather network's failure once, until it takes
// reports again). Never a password.
#pragma once

#include <QObject>
#include <QString>
#include <functional>
#include <vector>

#include "language/language.h"

namespace kestrova::station {

class Station;

class StationStatus : public QObject {
  Q_OBJECT
 public:
  // The part's text in a language.
  using Text = std::function<QString(language::Language)>;
  struct Part {
    QString name;
    Text text;  // empty: nothing to show
    bool problem = false;
    Text detail;         // more than the line has room for (a server's reply); may be empty
    bool whole = false;  // shown whole, never shortened for room
  };

  explicit StationStatus(QObject* parent = nullptr) : QObject(parent) {}

  // Keeps a place for the part `name` at the end, without a text yet;
  // `whole`: it is never shortened for room.
  void Reserve(const QString& name, bool whole = false);
  // Sets the part `name`, added at the end when it is new.
  void Set(const QString& name, Text text, bool problem = false, Text detail = {});
  // The part shows nothing from now on (a publisher turned off); it keeps
  // its place.
  void Clear(const QString& name);

  const std::vector<Part>& Parts() const { return parts_; }
  // The part, or nullptr.
  const Part* Find(const QString& name) const;
  // The part's text in the current language; empty when there is none.
  QString TextOf(const QString& name) const;
  // Every part again (the language changed).
  void Refresh();

 signals:
  // The part `name` was set, or removed.
  void changed(const QString& name);

 private:
  std::vector<Part> parts_;
};

// The station's own parts follow `station` from now on, and their log lines
// go to stderr. The status and the station live on the same thread; the
// station outlives the connections (they are the station's).
void FollowStation(StationStatus& status, Station& station);

// The start's lines on stderr: the program's version, the settings file, and
// the folders of the day files and of the journal.
void LogStart(const QString& settingsFile, const QString& dataFolder, const QString& journalFolder);

}  // namespace kestrova::station
