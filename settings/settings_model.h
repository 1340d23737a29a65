// The live settings of the station: the values of the 41 keys of
// "Kestrova.ini" while the program runs, and of the sections that other
// parts of the program keep in the same file ([MQTT] and the like). The
// file is read into the model at start-up and written from it at close; the
// windows show its values in their controls and write each change back;
// whatever uses a value connects to changedKey() for its key. The 41 keys
// themselves are described once, in settings_table.h.
//
// A section of our own beyond the file's three is written only when the file
// had it when it was read, or once something in it was set: the file of a
// user who never touched it keeps its three sections.
#pragma once

#include <QObject>
#include <QString>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "settings/settings_table.h"

namespace kestrova::settings {

// How the values of one section are made, read and written. The part of the
// program that keeps the section gives these (its value type lives there).
template <typename T>
struct SectionType {
  const char16_t* name;  // "MQTT"
  std::function<T()> defaults;
  std::function<T(const IniFile&)> read;
  std::function<bool(IniFile&, const T&)> write;
};

class SettingsModel : public QObject {
  Q_OBJECT
 public:
  // Starts at the table defaults.
  explicit SettingsModel(QObject* parent = nullptr);
  ~SettingsModel() override;

  const StationSettings& Values() const { return values_; }

  // One value; emits changedKey() with its key, and changed(), when it differs.
  template <typename V>
  void Set(V StationSettings::*field, const V& value) {
    if (values_.*field == value) return;
    values_.*field = value;
    emit changedKey(KeyOf(SettingField(field)));
    emit changed();
  }
  // Every value at once (emits loaded(), as a file read does).
  void SetValues(const StationSettings& values);

  // --- sections of other parts --------------------------------------------------
  // Adds the section `key` of `type`, at its defaults; a file read from now
  // on fills it. Once per key.
  template <typename T>
  void AddSection(SettingKey key, SectionType<T> type) {
    auto section = std::make_unique<Section<T>>(std::move(type));
    section->value = section->type.defaults();
    sections_[key] = std::move(section);
  }
  bool HasSection(SettingKey key) const { return sections_.count(key) > 0; }
  template <typename T>
  const T& SectionValues(SettingKey key) const {
    return static_cast<const Section<T>&>(*sections_.at(key)).value;
  }
  // The section's values; when they differ, the section is written from now
  // on, and changedKey(key) and changed() are emitted.
  template <typename T>
  void SetSection(SettingKey key, const T& value) {
    auto& section = static_cast<Section<T>&>(*sections_.at(key));
    if (section.value == value) return;
    section.value = value;
    section.touched = true;
    emit changedKey(key);
    emit changed();
  }
  // Whether the section goes into the file at the next save.
  bool SectionWritten(SettingKey key) const;

  // Reads `path` (a missing or unreadable file gives the defaults) and emits
  // loaded(), after which the windows fill their controls.
  void LoadFile(const QString& path);
  // Writes every key to `path`, keeping what the file holds besides; false
  // with the reason in `error` when the file could not be written.
  bool SaveFile(const QString& path, QString* error = nullptr) const;

 signals:
  // A value changed: the key that did (a section's key for any value of
  // it), and then changed() for all.
  void changedKey(kestrova::settings::SettingKey key);
  void changed();
  // Every value was set at once (the file was read).
  void loaded();

 private:
  struct SectionBase {
    virtual ~SectionBase() = default;
    virtual void Read(const IniFile& ini) = 0;
    virtual bool Write(IniFile& ini) const = 0;
    virtual QString Name() const = 0;
    bool present = false;  // the file had it when it was read
    bool touched = false;  // something in it was set since
  };
  template <typename T>
  struct Section : SectionBase {
    explicit Section(SectionType<T> t) : type(std::move(t)) {}
    void Read(const IniFile& ini) override { value = type.read(ini); }
    bool Write(IniFile& ini) const override { return type.write(ini, value); }
    QString Name() const override { return QString::fromUtf16(type.name); }
    SectionType<T> type;
    T value{};
  };

  static SettingKey KeyOf(const SettingField& field);

  StationSettings values_;
  std::map<SettingKey, std::unique_ptr<SectionBase>> sections_;
};

}  // namespace kestrova::settings
