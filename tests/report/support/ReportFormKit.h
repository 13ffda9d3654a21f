#pragma once
// Shared by the report forms' tests: an ended visit of a total time, one edit of a field, and a
// run of tab moves.
#include "model/VisitRecords.h"

#include <QString>

#include <optional>

namespace hc::test {

// An ended visit of total minutes, with recognitionCheckYn when one is given.
inline QVTBeaconProcess_End visitOf(const QString& total,
                                    const std::optional<QString>& recognition = std::nullopt)
{
    QVTBeaconProcess_End end;
    end.setTime_total(total);
    if (recognition)
        end.setRecognitionCheckYn(*recognition);
    return end;
}

// Types text into a field as one edit (begin, set, end); returns the field's text afterwards.
template <class Form> QString edit(Form& form, typename Form::Field field, const QString& text)
{
    form.beginEditing(field);
    form.setFieldText(field, text);
    return form.endEditing(field);
}

// Runs actions on form: "l" a left swipe, "r" a right swipe, "b<n>" the button of tab n; returns
// the word spoken by the last action, none when it spoke none (or there was none).
template <class Form> std::optional<QString> moveTabs(Form& form, const QString& actions)
{
    std::optional<QString> word;
    for (qsizetype i = 0; i < actions.size(); ++i) {
        const QChar a = actions.at(i);
        if (a == QLatin1Char('l')) {
            word = form.swipeLeft();
        } else if (a == QLatin1Char('r')) {
            word = form.swipeRight();
        } else {
            const int tab = actions.at(++i).digitValue();
            if constexpr (requires { form.moveToTab(tab, Form::Source::Button); })
                word = form.moveToTab(tab, Form::Source::Button);
            else
                word = form.moveToTab(tab);
        }
    }
    return word;
}

} // namespace hc::test
