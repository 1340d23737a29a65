// The live settings of the station: the values of the keys of
// "Kestrova.ini" (settings_keys.inc) while the program runs, and of the sections that other
// parts of the program keep in the same file ([MQTT] and the like). The
// file is read into the model at start-up and written from it at close; the
// windows show its values in their controls and write each change back;
// whatever uses a value connects to changedKey() for its key. The keys
// themselves are described once, in settings_keys.inc.
//
// A section of our own beyond the file's three (settings_section.h) is
// reached one way, with its SectionType: Section() and SetSection(). It is
// written only when the file had it when it was read, or once something in
// it was set: the file of a user who never touched it keeps its three
// sections.
#pragma once

#include <QObject>
#include <QString>
#include <map>
#include <memory>
#include <stdexcept>

#include "settings/ini_file.h"
#include "settings/settings_section.h"
#include "settings/settings_table.h"

namespace kestrova::settings {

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
  // The values of section `type`. Its first reach takes it up: at its
  // defaults, or as the file read last has it. A key reached with another
  // value type is a fault of the program (std::logic_error).
  template <typename T>
  const T& Section(const SectionType<T>& type) {
    return Reach(type).value;
  }
  // The section's values; when they differ, the section is written from now
  // on, and changedKey(type.key) and changed() are emitted.
  template <typename T>
  void SetSection(const SectionType<T>& type, const T& value) {
    SectionSlot<T>& section = Reach(type);
    if (section.value == value) return;
    section.value = value;
    section.touched = true;
    emit changedKey(type.key);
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
  struct SectionSlot : SectionBase {
    explicit SectionSlot(SectionType<T> t) : type(std::move(t)) {}
    void Read(const IniFile& ini) override { value = type.read(ini); }
    bool Write(IniFile& ini) const override { return type.write(ini, value); }
    QString Name() const override { return QString::fromUtf16(type.name); }
    SectionType<T> type;
    T value{};
  };

  template <typename T>
  SectionSlot<T>& Reach(const SectionType<T>& type) {
    std::unique_ptr<SectionBase>& slot = sections_[type.key];
    if (!slot) {
      auto section = std::make_unique<SectionSlot<T>>(type);
      section->value = type.defaults();
      if (read_) {
        section->present = read_->HasSection(section->Name());
        section->Read(*read_);
      }
      slot = std::move(section);
    }
    auto* section = dynamic_cast<SectionSlot<T>*>(slot.get());
    if (!section) throw std::logic_error("a settings section reached with another type");
    return *section;
  }

  static SettingKey KeyOf(const SettingField& field);

  StationSettings values_;
  std::map<SettingKey, std::unique_ptr<SectionBase>> sections_;
  // The file as it was read last, for a section reached afterwards.
  std::unique_ptr<IniFile> read_;
};

}  // namespace kestrova::settings
