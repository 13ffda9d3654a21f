#pragma once
// What the application shell calls on screens that other parts of the app build. Each real screen
// (and its placeholder until it exists) implements its role; the shell finds the role with
// dynamic_cast and skips the call when a screen does not have it.
#include <QString>
#include <QWidget>

namespace hc {

// The main screen: lays itself out for the role chosen at login; the page selector is sent once
// with the agency manager's next page ("2" after a push of the agency kind).
class MainScreenRole
{
public:
    virtual ~MainScreenRole() = default;
    virtual void makeViewForUserType() = 0;
    virtual void setSAgencyManager_LoadPage(const QString& page) = 0;
};

// The side menu: filled anew each time it opens; btnCancel is the dimmed area beside the menu that
// closes it; currentLeftMenuTag is the tag of the item last chosen (0 when none).
class LeftMenuRole
{
public:
    virtual ~LeftMenuRole() = default;
    virtual void refreshMenu() = 0;
    virtual QWidget* btnCancel() const = 0;
    virtual int currentLeftMenuTag() const = 0;
    // Opens the notice list (a push message of the notice kind leads there).
    virtual void moveNoticeList() = 0;
};

// A screen that holds what the user entered for a send not made yet (an open visit report, the
// signatures of a visit end not accepted yet): the shell asks before the window closes.
class UnsentInputRole
{
public:
    virtual ~UnsentInputRole() = default;
    virtual bool holdsUnsentInput() const = 0;
};

// The login screen: finishes the login once the terms agreement has been sent.
class LoginScreenRole
{
public:
    virtual ~LoginScreenRole() = default;
    virtual void agreeAfterProcess() = 0;
};

// The settings screen: refreshes its switches when the app becomes active again.
class SettingsScreenRole
{
public:
    virtual ~SettingsScreenRole() = default;
    virtual void setSettingUI() = 0;
};

} // namespace hc
