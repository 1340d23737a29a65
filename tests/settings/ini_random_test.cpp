// Randomised files through the reader and writer, with a fixed seed so a
// failure repeats. For a longer run set KESTROVA_INI_RANDOM_ITERATIONS (and
// KESTROVA_INI_RANDOM_SEED for other files).
//
// What must hold for any file:
//  - an untouched file comes out byte for byte;
//  - every value loaded lies in the range of its control;
//  - after a save, loading gives back what was saved (as far as the format
//    carries it: strings lose blanks and a quote pair at their ends);
//  - lines that are not ours (comments, unknown keys and sections, junk)
//    all survive a save unchanged and in their order.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "settings/cp1252.h"
#include "settings/ini_file.h"
#include "settings/password_scramble.h"
#include "settings/settings_table.h"
#include "tests/settings/test_support.h"

namespace kestrova::settings {
namespace {

int EnvInt(const char* name, int fallback) {
  const char* v = std::getenv(name);
  return v ? std::atoi(v) : fallback;
}

class FileGenerator {
 public:
  explicit FileGenerator(std::uint64_t seed) : rng_(seed) {}

  struct Line {
    QByteArray text;
    bool foreign;  // neither a section nor a key of the table
  };

  // A file of lines close to the real format, each marked foreign or not.
  std::vector<Line> StructuredLines() {
    std::vector<Line> lines;
    const int count = Pick(40);
    for (int n = 0; n < count; ++n) {
      switch (Pick(9)) {
        case 0:
          lines.push_back({Blanks() + "[" + Blanks() + RandomCase(KnownSection()) + Blanks() + Closing(), false});
          break;
        case 1: lines.push_back({"[" + ForeignName() + "]", true}); break;
        case 2:
        case 3:
        case 4: lines.push_back({Blanks() + RandomCase(KnownKey()) + Blanks() + "=" + Value(), false}); break;
        case 5: lines.push_back({ForeignName() + "=" + Value(), true}); break;
        case 6: lines.push_back({";" + Junk(false), true}); break;
        case 7: lines.push_back({Blanks(), true}); break;
        default: lines.push_back({"#" + Junk(true), true}); break;  // a line with no "=" and no "["
      }
    }
    return lines;
  }

  QByteArray Join(const std::vector<Line>& lines) {
    QByteArray out;
    if (Pick(20) == 0) out += "\xEF\xBB\xBF";
    for (std::size_t i = 0; i < lines.size(); ++i) {
      out += lines[i].text;
      // The last line may go without an end (unless it is empty: then it would vanish).
      if (i + 1 == lines.size() && !lines[i].text.isEmpty() && Pick(3) == 0) break;
      static const char* const ends[] = {"\r\n", "\r\n", "\r\n", "\n", "\r"};
      const char* end = ends[Pick(5)];
      // CR, then an empty line ended by LF, would read as one CR LF.
      if (lines[i].text.isEmpty() && out.endsWith('\r') && end[0] == '\n') end = "\r";
      out += end;
    }
    return out;
  }

  QByteArray Garbage() {
    QByteArray out;
    const int count = Pick(600);
    static const char alphabet[] = "[]=\r\n \t\"'$0x-+;#\xB0\xFF\0AaZz9";
    for (int i = 0; i < count; ++i) {
      out += Pick(2) ? char(Pick(256)) : alphabet[Pick(sizeof(alphabet) - 1)];
      if (Pick(40) == 0) out += RandomCase(KnownKey()) + "=";
      if (Pick(60) == 0) out += "[" + RandomCase(KnownSection()) + "]";
    }
    return out;
  }

 private:
  int Pick(int n) { return int(rng_() % std::uint64_t(n)); }

  QByteArray KnownSection() {
    static const char* const names[] = {"General", "FTP", "Wunderground"};
    return names[Pick(3)];
  }

  QByteArray KnownKey() {
    const SettingDef& def = SettingsTable()[Pick(kSettingCount)];
    return ToCp1252(QString::fromUtf16(def.key));
  }

  // Names that can never equal one of ours in any letter case.
  QByteArray ForeignName() {
    return "X_" + QByteArray::number(Pick(1000)) + Junk(false).replace('=', '_').replace('[', '(').left(8);
  }

  QByteArray RandomCase(QByteArray s) {
    for (char& c : s) {
      if (Pick(3) == 0) c = char(std::islower(static_cast<unsigned char>(c)) ? std::toupper(c) : std::tolower(c));
    }
    return s;
  }

  QByteArray Blanks() {
    static const char* const blanks[] = {"", "", "", " ", "\t", "  "};
    return blanks[Pick(6)];
  }

  QByteArray Closing() { return Pick(8) == 0 ? QByteArray() : QByteArray("]") + (Pick(4) == 0 ? " ; x" : ""); }

  QByteArray Value() {
    switch (Pick(12)) {
      case 0: return QByteArray::number(qint64(rng_() % 40) - 10);
      case 1: return QByteArray::number(qint64(rng_()));
      case 2: return "$" + QByteArray::number(Pick(1 << 24), 16);
      case 3: return "0x" + QByteArray::number(qint64(rng_() % 0x1FFFFFFFFull), 16).toUpper();
      case 4: return "\"" + Junk(false) + "\"";
      case 5: return "'" + QByteArray::number(Pick(20)) + "'";
      case 6: return Blanks() + Junk(false) + Blanks();
      case 7: return {};
      case 8: return QByteArray(Pick(5000), "x\"' 9"[Pick(5)]);
      case 9: return "-" + QByteArray::number(Pick(5));
      default: return QByteArray::number(Pick(16));
    }
  }

  // Bytes without line ends; with `noMarkers`, also without "=" and "[".
  QByteArray Junk(bool noMarkers) {
    QByteArray out;
    const int count = Pick(30);
    for (int i = 0; i < count; ++i) {
      char c = char(Pick(256));
      if (c == '\r' || c == '\n') c = ' ';
      if (noMarkers && (c == '=' || c == '[')) c = '_';
      out += c;
    }
    return out;
  }

  std::mt19937_64 rng_;
};

IniFile Parse(const QByteArray& bytes) {
  IniFile ini;
  ini.SetContent(bytes);
  return ini;
}

// What reading gives for a string that was written as it is.
QString ReadBackOfString(QString s) {
  s.replace(u'\r', u' ').replace(u'\n', u' ');
  QStringView v = s;
  while (!v.isEmpty() && (v.front() == u' ' || v.front() == u'\t')) v = v.sliced(1);
  while (!v.isEmpty() && (v.back() == u' ' || v.back() == u'\t')) v.chop(1);
  if (v.size() >= 2 && (v.front() == u'"' || v.front() == u'\'') && v.back() == v.front())
    v = v.sliced(1, v.size() - 2);
  return v.first(qMin(v.size(), kIniMaxValueLength)).toString();
}

// Passwords beyond the exact length need not come back; they are not compared.
StationSettings MaskLongPasswords(StationSettings values) {
  for (const SettingDef& def : SettingsTable()) {
    if (def.type != SettingType::Scrambled) continue;
    QString& s = values.*std::get<QString StationSettings::*>(def.field);
    if (s.size() > kPasswordExactLength) s = QStringLiteral("<long>");
  }
  return values;
}

// `values` as they should come back after a save: strings as reading leaves them.
StationSettings AsCarried(StationSettings values) {
  for (const SettingDef& def : SettingsTable()) {
    if (def.type != SettingType::String) continue;
    QString& s = values.*std::get<QString StationSettings::*>(def.field);
    s = ReadBackOfString(s);
  }
  return MaskLongPasswords(values);
}

void ExpectWithinRanges(const StationSettings& values) {
  for (const SettingDef& def : SettingsTable()) {
    if (def.range == SettingRange::Any || def.range == SettingRange::LowBits) continue;
    const int v = values.*std::get<int StationSettings::*>(def.field);
    SCOPED_TRACE(QString::fromUtf16(def.key).toStdString());
    if (def.range == SettingRange::RadioGroup || def.range == SettingRange::ComboIndex) {
      EXPECT_TRUE(v == -1 || (v >= def.low && v <= def.high)) << v;
    } else {
      EXPECT_TRUE(v >= def.low && v <= def.high) << v;
    }
  }
}

std::vector<QByteArray> SplitLines(const QByteArray& bytes) {
  std::vector<QByteArray> lines;
  QByteArray current;
  for (qsizetype i = 0; i < bytes.size(); ++i) {
    const char c = bytes[i];
    if (c == '\r' || c == '\n') {
      lines.push_back(current);
      current.clear();
      if (c == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') ++i;
    } else {
      current += c;
    }
  }
  if (!current.isEmpty()) lines.push_back(current);
  return lines;
}

// Loads, saves and loads again; checks the properties of the file comment.
void CheckFile(const QByteArray& file) {
  IniFile ini = Parse(file);
  ASSERT_EQ(ini.Content(), file);
  const StationSettings loaded = LoadSettings(ini);
  ExpectWithinRanges(loaded);
  SaveSettings(loaded, ini);
  const StationSettings reloaded = LoadSettings(Parse(ini.Content()));
  EXPECT_EQ(MaskLongPasswords(reloaded), AsCarried(loaded));
  // A second save of what was read back: the same rule once more.
  IniFile again = Parse(ini.Content());
  SaveSettings(reloaded, again);
  EXPECT_EQ(MaskLongPasswords(LoadSettings(Parse(again.Content()))), AsCarried(reloaded));
}

TEST(IniRandom, StructuredFiles) {
  const int iterations = EnvInt("KESTROVA_INI_RANDOM_ITERATIONS", 400);
  const std::uint64_t seed = std::uint64_t(EnvInt("KESTROVA_INI_RANDOM_SEED", 20130306));
  FileGenerator gen(seed);
  for (int n = 0; n < iterations; ++n) {
    const std::vector<FileGenerator::Line> lines = gen.StructuredLines();
    const QByteArray file = gen.Join(lines);
    SCOPED_TRACE("iteration " + std::to_string(n) + ", seed " + std::to_string(seed));
    CheckFile(file);

    // The lines that are not ours are still there, unchanged and in order.
    IniFile ini = Parse(file);
    SaveSettings(LoadSettings(ini), ini);
    QByteArray saved = ini.Content();
    if (saved.startsWith("\xEF\xBB\xBF")) saved.remove(0, 3);
    const std::vector<QByteArray> out = SplitLines(saved);
    std::size_t at = 0;
    for (const FileGenerator::Line& line : lines) {
      if (!line.foreign) continue;
      while (at < out.size() && out[at] != line.text) ++at;
      ASSERT_LT(at, out.size()) << "lost or changed: " << line.text.toHex().constData();
      ++at;
    }
    if (HasFatalFailure() || HasNonfatalFailure()) {
      ADD_FAILURE() << "file: " << file.toHex().constData();
      return;
    }
  }
}

TEST(IniRandom, GarbageFiles) {
  const int iterations = EnvInt("KESTROVA_INI_RANDOM_ITERATIONS", 400);
  const std::uint64_t seed = std::uint64_t(EnvInt("KESTROVA_INI_RANDOM_SEED", 20130306)) + 1;
  FileGenerator gen(seed);
  for (int n = 0; n < iterations; ++n) {
    const QByteArray file = gen.Garbage();
    SCOPED_TRACE("iteration " + std::to_string(n) + ", seed " + std::to_string(seed));
    CheckFile(file);
    if (HasFatalFailure() || HasNonfatalFailure()) {
      ADD_FAILURE() << "file: " << file.toHex().constData();
      return;
    }
  }
}

}  // namespace
}  // namespace kestrova::settings
