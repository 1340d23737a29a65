// The keyless character shift that keeps the two passwords of the settings
// file from being readable at a glance. It is no protection against anyone
// who has the file; the file's mode (0600) is what keeps others out.
//
// Each byte c at position i (counted from 1) becomes c + i + K, less 255 when
// that passes 255, cut to 8 bits; unscrambling subtracts i + K and adds 255
// when the result is negative. This is exact for every byte 0..254 at every
// position up to kPasswordExactLength; a byte 255 reads back as 0, and bytes
// beyond that position may not read back.
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

namespace kestrova::settings {

// K, the same in both directions. Changing it makes every stored password
// unreadable, so it stays 7.
inline constexpr int kPasswordScrambleOffset = 7;

// The last position at which scrambling is exact: 256 - K.
inline constexpr int kPasswordExactLength = 256 - kPasswordScrambleOffset;

QByteArray ScramblePasswordBytes(QByteArrayView plain);
QByteArray UnscramblePasswordBytes(QByteArrayView scrambled);

// The same on text: the text is taken as Windows-1252 bytes (a character the
// code page cannot hold becomes "?") and the result is those bytes as text.
// Same length as the input; an empty text gives an empty text.
QString ScramblePassword(QStringView text);
QString UnscramblePassword(QStringView text);

// A scrambled password can hold any byte, line ends included, which a line
// of the settings file cannot carry as they are. EncodeScrambledValue gives
// the bytes unchanged when reading them back (trimming, quote removal) would
// give them unchanged; otherwise it puts them between double quotes with
// "\\" for a backslash, "\r", "\n" and "\0" for CR, LF and NUL.
// DecodeScrambledValue takes the trimmed value from the file (IniFile::RawValue)
// and undoes either form; a value between single quotes or without quotes is
// read like any other value.
QString EncodeScrambledValue(QByteArrayView scrambled);
QByteArray DecodeScrambledValue(QStringView rawValue);

}  // namespace kestrova::settings
