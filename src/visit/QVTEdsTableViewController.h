#pragma once
// The electronic forms list that the side menu's "전자문서" opens: seventeen forms of the
// long-term-care scheme, each opened in the server's report viewer.
//
// makeMenuList() (once, when the view loads; currentLeftMenuTag becomes -1): while logged in, the
// forms in the order of forms() (types 100 to 116, the form code as desc); logged out, none. A
// screen made while logged out stays empty until it is made again.
//
// Choosing a row (selectRow): currentLeftMenuTag := the form's type; a POST request without a
// body for formViewerURL() is shown in a QVTEdsWebController titled with the form's title, pushed
// on this screen's navigation stack, animated. The web screen loads it only over the mobile data
// network. Rows are 51 points high; the title bar's back button pops the screen. Main thread only.
#include "model/QVTLeftMenu.h"
#include "ui/QVTBaseViewController.h"

#include <QList>
#include <QPointer>

class QPushButton;
class QWidget;

namespace hc {

class ScrollView;

class QVTEdsTableViewController : public QVTBaseViewController
{
    Q_OBJECT
public:
    static constexpr int kRowHeight = 51;
    static constexpr int kTitleBarHeight = 44;
    static inline const QString kTitle = QStringLiteral("전자문서");
    static inline const QString kViewerContext = QStringLiteral("ClipReport4");
    // The one form opened in the key view (with the requester's number); the others are PDFs.
    static inline const QString kKeyViewFormCode = QStringLiteral("RE0001");

    explicit QVTEdsTableViewController(QObject* parent = nullptr);

    // The seventeen forms, in list order.
    static const QList<QVTLeftMenu>& forms();
    // "http://<serverIP>/ClipReport4/crtRptKeyView.do?dmndNo=<loginID>&docFormCd=RE0001" for the
    // key-view form, else "http://<serverIP>/ClipReport4/pdfView.do?file=<formCode>". The login ID
    // and the form code are percent-encoded (every byte but the unreserved characters).
    static QString formViewerURL(const QString& serverIP, const QString& formCode, const QString& loginID);

    void makeMenuList();
    // makeMenuList() and the rows again.
    void refreshMenu();
    QList<QVTLeftMenu> menus() const { return m_menus; }
    int currentLeftMenuTag() const { return m_currentLeftMenuTag; }
    // The first entry of that type, or an empty one (type 0).
    QVTLeftMenu getLeftMenuInfo(int type) const;
    static QVTLeftMenu getLeftMenuInfo(int type, const QString& title, const QString& desc);
    int numberOfRows() const { return int(m_menus.size()); }
    // Opens the row's form (out of range: nothing).
    void selectRow(int row);

    QList<QPushButton*> rowButtons() const;
    QPushButton* backButton() const { return m_btnBack; }

protected:
    void viewDidLoad() override;

private:
    void rebuildRows();

    QList<QVTLeftMenu> m_menus;
    int m_currentLeftMenuTag = -1;
    QPointer<ScrollView> m_scroll;
    QPointer<QWidget> m_menuTableView;
    QPointer<QPushButton> m_btnBack;
};

} // namespace hc
