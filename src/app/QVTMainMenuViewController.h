#pragma once
// The interim root of the login stack that the intro hands over to: two rounded buttons (next and
// the agency search) whose loading moves on to moveToLogin() at once, so it is never seen; its
// buttons only matter while it is the root.
#include "ui/QVTBaseViewController.h"

#include <QList>
#include <QPointer>
#include <QPushButton>

namespace hc {

class QVTMainMenuViewController : public QVTBaseViewController
{
    Q_OBJECT
public:
    // The service's mobile agency-search page: an outside address, configuration.
    static inline const QString kAgencySearchAddress =
        QStringLiteral("https://www.example.org/agency-search");
    static constexpr qreal kCornerRadius = 10;

    explicit QVTMainMenuViewController(QObject* parent = nullptr) : QVTBaseViewController(parent) {}

    QPushButton* button1() const { return m_button1; }
    QPushButton* button5() const { return m_button5; }
    QList<QPushButton*> buttonArr() const { return m_buttonArr; }

    void NextClicked();
    // Presents the plain web screen for the address, not animated.
    void moveToWebView(const QString& urlString);
    void QVTAgencySearchAction();

protected:
    void viewDidLoad() override;

private:
    QPointer<QPushButton> m_button1;
    QPointer<QPushButton> m_button5;
    QList<QPushButton*> m_buttonArr;
};

} // namespace hc
