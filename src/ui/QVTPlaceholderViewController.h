#pragma once
// A stand-in for a screen that is not built yet: a white screen that names the screen it stands
// for, keeps the values it was made with and counts what the shell asks of it. It has every role
// of ScreenRoles.h, so the shell's calls reach it as they will reach the real screen. So that a
// run by hand does not end on it, it has the way out the real screen will have: pushed above
// another screen of its navigation stack, a "뒤로" button that pops it; shown as the side menu
// (refreshMenu() asked), a "닫기" button that closes the menu (the delegate's leftMenuToggle).
#include "ui/QVTBaseViewController.h"
#include "ui/ScreenRoles.h"

#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVariantMap>

namespace hc {

class QVTPlaceholderViewController : public QVTBaseViewController,
                                     public MainScreenRole,
                                     public LeftMenuRole,
                                     public LoginScreenRole,
                                     public SettingsScreenRole
{
    Q_OBJECT
public:
    // screenName: the class name of the real screen ("QVTLoginViewController"); title: what it is,
    // in words; parameters: the values it was made with.
    QVTPlaceholderViewController(const QString& screenName, const QString& title,
                                 const QVariantMap& parameters = {}, QObject* parent = nullptr);

    QString screenName() const { return m_screenName; }
    QString title() const { return m_title; }
    QVariantMap parameters() const { return m_parameters; }
    // How often each role call arrived, by name ("makeViewForUserType", "refreshMenu", ...).
    int calls(const QString& name) const { return m_calls.value(name).toInt(); }

    void makeViewForUserType() override { count(QStringLiteral("makeViewForUserType")); }
    void setSAgencyManager_LoadPage(const QString& page) override
    {
        count(QStringLiteral("setSAgencyManager_LoadPage ") + page);
    }
    void refreshMenu() override;
    void moveNoticeList() override { count(QStringLiteral("moveNoticeList")); }
    QWidget* btnCancel() const override { return m_btnCancel; }
    QPushButton* btnBack() const { return m_btnBack; }
    int currentLeftMenuTag() const override
    {
        return m_parameters.value(QStringLiteral("currentLeftMenuTag")).toInt();
    }
    void agreeAfterProcess() override { count(QStringLiteral("agreeAfterProcess")); }
    void setSettingUI() override { count(QStringLiteral("setSettingUI")); }

    // The placeholder whose screen name is name, or null.
    static QVTPlaceholderViewController* as(QObject* screen, const QString& name);

protected:
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

private:
    void count(const QString& name) { m_calls[name] = m_calls.value(name).toInt() + 1; }

    QString m_screenName;
    QString m_title;
    QVariantMap m_parameters;
    QVariantMap m_calls;
    QPointer<QPushButton> m_btnCancel;
    QPointer<QPushButton> m_btnBack;
    bool m_isMenu = false;
};

} // namespace hc
