#pragma once
// The optional values the model tests put in their data tables, declared once for the folder (its
// test files may share one translation unit, where a second declaration would not compile).
#include <QByteArray>
#include <QMetaType>
#include <QString>

#include <optional>

using OptionalBytes = std::optional<QByteArray>;
using OptionalText = std::optional<QString>;
Q_DECLARE_METATYPE(OptionalBytes)
Q_DECLARE_METATYPE(OptionalText)
