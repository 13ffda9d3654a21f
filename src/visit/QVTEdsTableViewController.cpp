/*
 * Electronic forms list that fills a scroll view with one button per form and opens the chosen
 * form's viewer address in a pushed web screen. The list comes from a fixed table when logged in
 * and is empty otherwise. Each time makeMenuList runs, currentLeftMenuTag is reset. rebuildRows
 * keeps the buttons and the content size in line with m_menus. selectRow records the chosen type
 * before pushing the web screen.
 */
#include "visit/QVTEdsTableViewController.h"

#include "account/AccountForm.h"
#include "model/QVTAppInfo.h"
#include "model/Settings.h"
#include "platform/Log.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Window.h"
#include "ui/ScrollView.h"
#include "ui/WebRequestFactory.h"
#include "visit/QVTEdsWebController.h"

#include <QPushButton>
#include <QScrollBar>
#include <QStyle>
#include <QUrl>
#include <QVBoxLayout>

namespace hc {

namespace {
QString encoded(const QString& text)
{
    // The text is encoded as UTF-8 bytes with every reserved byte escaped, so the result is plain
    // ASCII and Latin-1 reads it back unchanged. For example, "a b" becomes "a%20b".
    return QString::fromLatin1(QUrl::toPercentEncoding(text));
}
} // namespace

QVTEdsTableViewController::QVTEdsTableViewController(QObject* parent) : QVTBaseViewController(parent) {}

const QList<QVTLeftMenu>& QVTEdsTableViewController::forms()
{
    // The list is built once, on the first call, and every later call returns the same list.
    static const QList<QVTLeftMenu> list = [] {
        const struct
        {
            const char* title;
            const char* code;
        } rows[] = {
            {"교육환불신청서", "RE0001"},
            {"장기요양 제공시기 예외 적용 신청서", "UB0001"},
            {"로미안 수급자격 확인요청서(수급자용, 수급자가족용)", "UE0001"},
            {"로미안 수급자격 확인요청서(장기기관용)", "UE0002"},
            {"복지용구 급여확인서", "IA0001"},
            {"복지용구 복지용구 추가 급여 신청서", "IA0002"},
            {"본인일부부담금 감경신청서", "UG0001"},
            {"원거리 교통비 적용신청서(도서지역)", "RJ0001"},
            {"원거리 교통비 적용신청서(육지지역)", "RJ0002"},
            {"장기요양 등급 포기 신청서", "UB0002"},
            {"장기요양 등급 포기에 대한 취소 신청서", "UB0003"},
            {"장기요양 인정서", "UB0004"},
            {"장기요양 인정신청 취소신청서", "UB0005"},
            {"장기요양 인정신청서", "UB0006"},
            {"주야간보호기관 이동서비스 적용신청서", "RJ0003"},
            {"표준장기요양이용계획서", "BA0001"},
            {"표준장기요양이용계획서 제공요청서", "BA0002"},
        };
        QList<QVTLeftMenu> out;
        // Types run from 100 in table order, so the seventeenth row gets 116; the form code goes
        // into desc.
        int type = 100;
        for (const auto& row : rows)
            out << getLeftMenuInfo(type++, QString::fromUtf8(row.title), QString::fromLatin1(row.code));
        return out;
    }();
    return list;
}

QString QVTEdsTableViewController::formViewerURL(const QString& serverIP, const QString& formCode,
                                                 const QString& loginID)
{
    QString path;
    // Only the key-view code gets the key-view address with the login ID; every other code opens
    // as a PDF.
    if (formCode == kKeyViewFormCode)
        path = QStringLiteral("%1/crtRptKeyView.do?dmndNo=%2&docFormCd=%3")
                   .arg(kViewerContext, encoded(loginID), encoded(formCode));
    else
        path = QStringLiteral("%1/%2=%3")
                   .arg(kViewerContext, QStringLiteral("pdfView.do?file"), encoded(formCode));
    return QStringLiteral("http://%1/%2").arg(serverIP, path);
}

QVTLeftMenu QVTEdsTableViewController::getLeftMenuInfo(int type, const QString& title, const QString& desc)
{
    QVTLeftMenu menu;
    menu.setType(type);
    menu.setTitle(title);
    menu.setDesc(desc);
    return menu;
}

QVTLeftMenu QVTEdsTableViewController::getLeftMenuInfo(int type) const
{
    // A linear search that returns the first entry of that type; no match gives a
    // default-constructed entry.
    for (const QVTLeftMenu& menu : m_menus) {
        if (menu.type() == type)
            return menu;
    }
    return QVTLeftMenu();
}

void QVTEdsTableViewController::viewDidLoad()
{
    QVTBaseViewController::viewDidLoad();
    QWidget* root = view();
    root->resize(ui::mainScreenBounds().size());
    // The title bar carries the screen title and a back button; the scroll view is placed below
    // the form's title bar height.
    const AccountForm::TitleBar bar = AccountForm::makeTitleBar(root, kTitle, 60);
    setLbTitle(bar.title);
    m_btnBack = bar.back;
    connect(m_btnBack, &QPushButton::clicked, this, [this] { backButtonAction(); });
    m_scroll = AccountForm::makeScrollView(root, AccountForm::kTitleBarHeight);
    m_menuTableView = m_scroll->widget();
    m_menuTableView->setObjectName(QStringLiteral("menuTableView"));
    auto* layout = new QVBoxLayout(m_menuTableView);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // The stretch stays last: rows are inserted at their own index, so they sit above it and stay
    // packed at the top.
    layout->addStretch(1);
    // The rows are built only now, after the scroll view and layout exist.
    refreshMenu();
}

void QVTEdsTableViewController::makeMenuList()
{
    m_menus.clear();
    // Login is read only when this runs; a later login does not add the forms until the list is
    // made again.
    if (appInfo().isLogin())
        m_menus = forms();
    m_currentLeftMenuTag = -1;
}

void QVTEdsTableViewController::refreshMenu()
{
    makeMenuList();
    rebuildRows();
}

void QVTEdsTableViewController::rebuildRows()
{
    if (!m_menuTableView)
        return;
    auto* layout = static_cast<QVBoxLayout*>(m_menuTableView->layout());
    // Only direct child buttons are deleted before new rows are added, so the layout's stretch
    // survives each rebuild.
    qDeleteAll(m_menuTableView->findChildren<QPushButton*>(QString(), Qt::FindDirectChildrenOnly));
    for (int i = 0; i < m_menus.size(); ++i) {
        auto* row = new QPushButton(m_menus.at(i).title(), m_menuTableView);
        row->setObjectName(QStringLiteral("edsRow_%1").arg(i));
        row->setFixedHeight(kRowHeight);
        row->setStyleSheet(QStringLiteral("QPushButton { text-align: left; padding-left: 15px; border: none; "
                                          "border-bottom: 1px solid #dddddd; background: white }"));
        // The row index is captured, so a click always refers to the m_menus of the last rebuild.
        connect(row, &QPushButton::clicked, this, [this, i] { selectRow(i); });
        layout->insertWidget(i, row);
    }
    if (!m_scroll)
        return;
    // The rows fill the scroll view's width, beside its vertical scroll bar when they are taller
    // than it. Its viewport has no size of its own before the screen is first laid out, so the
    // width comes from the scroll view itself.
    const QSize room = m_scroll->maximumViewportSize();
    // Example: a viewport of 320 by 500 with 17 rows needs 867 points, so the scroll bar's width
    // is taken off and the content is 867 high. With no rows, the content is the viewport's
    // height.
    const int rowsHeight = int(m_menus.size()) * kRowHeight;
    int width = room.width();
    if (rowsHeight > room.height())
        width -= m_scroll->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr,
                                                m_scroll->verticalScrollBar());
    m_menuTableView->resize(width, qMax(rowsHeight, room.height()));
}

QList<QPushButton*> QVTEdsTableViewController::rowButtons() const
{
    QList<QPushButton*> rows;
    if (!m_menuTableView)
        return rows;
    for (int i = 0; i < m_menus.size(); ++i) {
        // Rows are found by their object names, so buttons missing from the view are skipped
        // rather than returned as null.
        if (auto* row = m_menuTableView->findChild<QPushButton*>(QStringLiteral("edsRow_%1").arg(i)))
            rows << row;
    }
    return rows;
}

void QVTEdsTableViewController::selectRow(int row)
{
    // Indexes outside the list do nothing and leave the current tag unchanged.
    if (row < 0 || row >= m_menus.size())
        return;
    // The entry is copied, so a refresh during the push cannot change it.
    const QVTLeftMenu form = m_menus.at(row);
    m_currentLeftMenuTag = form.type();
    const QString url =
        formViewerURL(appInfo().serverIP(), form.desc(), Settings::lastLoginID().value_or(QString()));
    qCInfo(lcVisit).noquote() << QStringLiteral("electronic form %1 %2").arg(form.type()).arg(form.desc());
    auto* screen = new QVTEdsWebController(makeWebRequestWithURL(url), form.title());
    if (ui::NavigationController* stack = navigationController())
        stack->pushViewController(screen, true);
    else
        delete screen;
}

} // namespace hc
