/*
 * Generates, through two preprocessor macros, the getter, the setter and the backing member for
 * each field of the records, so a record class lists only field names and setter names. Each
 * expansion pastes `m_` before the name to form the member, so using one name twice in a class
 * fails to compile. The member sits in a private section between two public labels. Because an
 * expansion ends with `public:`, anything written after it in the class body is public, whatever
 * access section came before the macro.
 */
#pragma once
// Accessor generators for the plain value classes of the reply records and report models.
//
// HC_TEXT_PROPERTY(name, setName) declares a public getter `name()` and setter `setName(text)` over
// a private QString member; a fresh record holds the empty (null) text.
// HC_OPTIONAL_TEXT_PROPERTY(name, setName) does the same over std::optional<QString>: unset after
// creation and distinct from the empty text once set.
// Each macro leaves the class in its public section.
#include <QString>

#include <optional>

// The getter returns a const reference into the record, so it is valid only while that record
// lives, and it shows the new text after the setter runs. The setter assigns its argument to the
// member, so later edits to the caller's string do not reach the record. QVTReciver_Beacon's
// parser goes through these setters for the fields it inherits, because the members themselves are
// private to the base class.
#define HC_TEXT_PROPERTY(name, setter)                                                                       \
public:                                                                                                      \
    const QString& name() const                                                                              \
    {                                                                                                        \
        return m_##name;                                                                                     \
    }                                                                                                        \
    void setter(const QString& value)                                                                        \
    {                                                                                                        \
        m_##name = value;                                                                                    \
    }                                                                                                        \
                                                                                                             \
private:                                                                                                     \
    QString m_##name;                                                                                        \
                                                                                                             \
public:

// Same shape as HC_TEXT_PROPERTY, but the setter takes a plain QString and always engages the
// optional, so no call through this macro makes the member unset again. A null QString passed in
// still counts as set. The getter's result must be checked for a value before it is dereferenced.
#define HC_OPTIONAL_TEXT_PROPERTY(name, setter)                                                              \
public:                                                                                                      \
    const std::optional<QString>& name() const                                                               \
    {                                                                                                        \
        return m_##name;                                                                                     \
    }                                                                                                        \
    void setter(const QString& value)                                                                        \
    {                                                                                                        \
        m_##name = value;                                                                                    \
    }                                                                                                        \
                                                                                                             \
private:                                                                                                     \
    std::optional<QString> m_##name;                                                                         \
                                                                                                             \
public:
