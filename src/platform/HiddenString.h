#pragma once
// The hidden-string codec: host names, paths and link texts are kept as encoded texts and decoded
// when a URL is built.
//
// The encoding is Base64-shaped with an alphabet of the app's own order: four symbols carry three
// bytes, "{" pads a short last group. Decoding skips white space (space, tab, line feed, vertical
// tab, form feed, carriage return) and "{" anywhere; a last group of two symbols gives one byte,
// of three symbols two bytes; a group of a single symbol, any other byte (including every byte
// above 127) fails. The decoded bytes must be valid UTF-8.
//
// All functions are thread-safe; the tables are built once, on first use, from any thread.
#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <optional>

namespace hc {

// Plain text of an encoded text. std::nullopt for a null input, an invalid encoding or decoded
// bytes that are not valid UTF-8; "" (not nullopt) for an empty input or one holding only white
// space and "{".
std::optional<QString> decodeHiddenString(const QString& encoded);

// Encoded text (padded with "{") of the UTF-8 bytes of plain. A null input gives a null text.
QString encodeHiddenString(const QString& plain);

// The same on bytes: decoding gives the raw bytes without the UTF-8 check.
std::optional<QByteArray> decodeHiddenData(QByteArrayView encoded);
QByteArray encodeHiddenData(QByteArrayView plain);

// Builds the alphabet and its reverse table when not built yet. Every function above calls it;
// calling it again changes nothing.
void buildHiddenAlphabet();

} // namespace hc
