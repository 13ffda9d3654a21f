#pragma once
// The widgets every tabbed report screen shares over its Form (CareReportForm, NurseReportForm,
// BathReportForm): the title bar with its cancel, the header with the report time, the row of
// tabs, MainView with one content view a tab (tab 0 on top), the switches, the remark on the last
// tab and the done button. Tab moves, swipes, the remark and done go to the form; done on the last
// tab ends any edit, checks, logs and pushes the worker's signature screen (900001) with the model
// and the visit record on the same stack. With endsEditingOnMove every tab move (button, swipe,
// done) ends all editing first.
//
// A form with number fields (beginEditing/endEditing) gets fields made by addField: digits as
// typed when the form accepts them, a fresh number-pad bar at each begin of editing, the form's
// end of editing and the minutes left at each end.
//
// MainView lies in the screen's own scroll view ("MainScrollView"). The screen itself never moves
// in its window: no on-screen keyboard covers the fields on the desktop, only the number-pad bar
// may cover the bottom of the scroll view, so while a field is edited the scroll view keeps that
// part clear (its bottom inset) and scrolls the field into view; the inset goes at the end of the
// edit.
//
// A screen builds its view with buildFrame, then its own content, then finishFrame. Main thread
// only.
#include "platform/ui/Fonts.h"
#include "platform/ui/Window.h"
#include "report/ReportScreenCommon.h"
#include "ui/QVTBaseViewController.h"
#include "ui/QVTPopupView.h"
#include "ui/ScreenRoles.h"
#include "ui/ScrollView.h"

#include <QCheckBox>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalBlocker>

#include <array>
#include <optional>
#include <span>
#include <utility>
#include <vector>

namespace hc {

// A report form with number fields edited one at a time.
template <class Form>
concept ReportFieldForm = requires(Form form, typename Form::Field field)
{
    form.beginEditing(field);
    form.endEditing(field);
};

template <class Form> class ReportTabScreen : public QVTBaseViewController, public UnsentInputRole
{
public:
    // An open report has not been sent.
    bool holdsUnsentInput() const override { return true; }

    static inline const QString kCancelQuestion = ReportScreenCommon::kCancelQuestion;
    static inline const QString kTimeOutText = ReportScreenCommon::kTimeOutText;

    int serviceType() const { return m_serviceType; }
    // Given before the view loads.
    void setProcessInfo(const QVTBeaconProcess_End& processInfo) { m_form = Form(processInfo); }
    const Form& form() const { return m_form; }

    QCheckBox* switchView(typename Form::Switch s) const { return m_switchViews.at(s); }
    QPlainTextEdit* remarkView() const { return m_remark; }
    QPushButton* tabButton(int tab) const { return m_tabButtons.at(tab); }
    QWidget* contentView(int tab) const { return m_contents.at(tab); }
    QPushButton* buttonDone() const { return m_buttonDone; }
    QPushButton* buttonCancel() const { return m_buttonCancel; }
    QLabel* labelLeftTime() const { return m_labelLeftTime; }
    QProgressBar* timeProgressBar() const { return m_progress; }
    // The content view on top of MainView.
    QWidget* frontContentView() const { return ReportScreenCommon::frontContentView(m_mainView); }
    // The scroll view that holds MainView.
    ScrollView* mainScrollView() const { return m_mainScroll; }

    void tabAction(int tab)
    {
        if (m_endsEditingOnMove)
            m_common.endEditing(); // every move ends editing first
        std::optional<QString> word;
        if constexpr (requires { m_form.moveToTab(tab, Form::Source::Button); })
            word = m_form.moveToTab(tab, Form::Source::Button);
        else
            word = m_form.moveToTab(tab);
        if (word)
            showTab(tab, word);
    }

    void handleSwipe(bool toLeft)
    {
        if (m_endsEditingOnMove)
            m_common.endEditing(); // every move ends editing first
        if (const auto word = toLeft ? m_form.swipeLeft() : m_form.swipeRight())
            showTab(m_form.tabPosition(), word);
    }

    void reportDoneAction()
    {
        // End every edit first: the move closes the keyboard, the checks and the record see the
        // same values.
        if (m_endsEditingOnMove)
            m_common.endEditing();
        if (!m_form.isLastTab()) {
            handleSwipe(true);
            return;
        }
        if (!m_endsEditingOnMove)
            m_common.endEditing();
        if (const std::optional<QString> failure = m_form.doneCheck()) {
            showAlertWithTitle(kAlertTitle, *failure, QStringList{QStringLiteral("확인")})->open();
            return;
        }
        const auto model = m_form.model();
        logDone(model);
        m_common.pushSignature(m_serviceType, {{decltype(model)::dictionaryKey(), QVariant::fromValue(model)},
                                               {QVTBeaconProcess_End::dictionaryKey(),
                                                QVariant::fromValue(m_form.processInfo())}});
    }

    void tagCancelAction() { m_common.askCancel(); }

protected:
    using Model = decltype(std::declval<const Form&>().model());

    // The names of the tabs: titles, buttons, their lines and content views, one each a tab.
    struct TabNames
    {
        std::span<const char* const, Form::kTabCount> titles;
        std::span<const char* const, Form::kTabCount> buttons;
        std::span<const char* const, Form::kTabCount> lines;
        std::span<const char* const, Form::kTabCount> contents;
    };

    ReportTabScreen(int serviceType, QObject* parent, bool endsEditingOnMove)
        : QVTBaseViewController(parent), m_serviceType(serviceType), m_endsEditingOnMove(endsEditingOnMove),
          m_common(this)
    {
    }

    // Logs the done report by its remark's length only.
    virtual void logDone(const Model& model) const = 0;

    // Builds the screen's view from the top down to its content views (title bar with title,
    // header showing leftTime, tabs, MainView); returns the main screen's bounds.
    QRect buildFrame(const QString& title, const QString& leftTime, const TabNames& names)
    {
        QWidget* root = view();
        const QRect screen = ui::mainScreenBounds();
        root->resize(screen.size());
        const int width = screen.width();
        const QVTBeaconProcess_End& info = m_form.processInfo();

        // Title bar with the cancel button.
        m_buttonCancel = m_common.makeTitleBar(width, title, QStringLiteral("TagCancel"));
        connect(m_buttonCancel, &QPushButton::clicked, this, [this] { tagCancelAction(); });

        // Header: recipient, minutes left, start and end, over the report time's bar scaled
        // vertically by the screen's height.
        const int progressHeight = qMax(1, qRound(10 * Form::progressScale(screen.height())));
        const ReportScreenCommon::Header header = m_common.makeHeader(width, info, leftTime, progressHeight);
        m_labelLeftTime = header.labelLeftTime;
        m_progress = header.progress;

        // Tabs.
        const int tabTop = ReportScreenCommon::kTitleHeight + ReportScreenCommon::kHeaderHeight;
        const int tabBottom = tabTop + ReportScreenCommon::kTabHeight;
        m_common.makeTabs(width, names.titles, names.buttons, names.lines, m_tabButtons, m_lines,
                          [this](int i) { tabAction(i); });

        // MainView in the screen's scroll view, and the content views, added so that tab 0 lies
        // on top.
        const QRect mainRect(0, tabBottom, width,
                             screen.height() - tabBottom - ReportScreenCommon::kBottomHeight);
        m_mainScroll = new ScrollView(root);
        m_mainScroll->setObjectName(QStringLiteral("MainScrollView"));
        m_mainScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        m_mainScroll->setGeometry(mainRect);
        m_mainView = new QWidget;
        m_mainView->setObjectName(QStringLiteral("MainView"));
        m_mainView->resize(mainRect.size());
        m_mainScroll->setWidget(m_mainView);
        for (int n = 1; n <= Form::kTabCount; ++n) {
            const int i = n % Form::kTabCount;
            auto* content = new QWidget(m_mainView);
            content->setObjectName(QLatin1String(names.contents[i]));
            content->setAutoFillBackground(true);
            content->setGeometry(0, 0, mainRect.width(), mainRect.height());
            content->raise();
            m_contents[i] = content;
        }
        // The switches' 51 x 31 indicators scaled by the screen's height.
        m_switchIndicator = ReportScreenCommon::switchIndicatorStyle(Form::switchScale(screen.height()));
        return screen;
    }

    // Builds switch s (name, showing text) at rect on parent.
    void addSwitch(int s, QWidget* parent, const char* text, const char* name, const QRect& rect)
    {
        auto* box = new QCheckBox(QString::fromUtf8(text), parent);
        box->setStyleSheet(m_switchIndicator);
        box->setObjectName(QLatin1String(name));
        box->setGeometry(rect);
        const auto which = typename Form::Switch(s);
        connect(box, &QCheckBox::toggled, this, [this, which](bool on) { m_form.setSwitch(which, on); });
        m_switchViews[s] = box;
    }

    // A caption on parent at rect.
    static QLabel* caption(QWidget* parent, const QString& text, const QRect& rect)
    {
        auto* label = new QLabel(text, parent);
        label->setGeometry(rect);
        label->setFont(ui::systemFont(15));
        return label;
    }

    // Builds number field f (name, with its caption) in row of parent, on a screen width wide.
    QLineEdit* addField(int f, QWidget* parent, const char* text, const char* name, int row, int width,
                        Qt::InputMethodHints hints) requires ReportFieldForm<Form>
    {
        caption(parent, QString::fromUtf8(text), QRect(16, 16 + row * 46, 160, 34));
        auto* edit = new QLineEdit(parent);
        edit->setObjectName(QLatin1String(name));
        edit->setGeometry(width - 110, 16 + row * 46, 90, 34);
        edit->setInputMethodHints(hints);
        edit->setProperty(kFieldProperty, f);
        edit->installEventFilter(this);
        const auto field = typename Form::Field(f);
        connect(edit, &QLineEdit::textEdited, this, [this, edit, field](const QString& typed) {
            if (!m_form.setFieldText(field, typed)) {
                const QSignalBlocker block(edit);
                edit->setText(m_form.fieldText(field));
            }
        });
        connect(edit, &QLineEdit::returnPressed, edit, [edit] { edit->clearFocus(); });
        if (f >= int(m_fieldEdits.size()))
            m_fieldEdits.resize(f + 1);
        m_fieldEdits[f] = edit;
        return edit;
    }

    // Builds the remark on the last tab and the done button, follows touches on the view, shows
    // tab 0 and starts the report time.
    void finishFrame()
    {
        QWidget* root = view();
        const QRect screen = ui::mainScreenBounds();
        // The remark on the last tab.
        m_remark = ReportScreenCommon::makeRemark(m_contents.at(Form::kTabCount - 1), screen.width());
        connect(m_remark, &QPlainTextEdit::textChanged, this, [this] {
            ReportScreenCommon::remarkEdited(m_remark, m_form.remark(),
                                             [this](int start, int length, const QString& inserted) {
                                                 return m_form.changeRemark(start, length, inserted);
                                             });
        });

        // Done.
        m_buttonDone = m_common.makeBottomButton(screen.width(), screen.height(), Form::doneCaption(0),
                                                 QStringLiteral("ButtonDone"));
        connect(m_buttonDone, &QPushButton::clicked, this, [this] { reportDoneAction(); });

        // MainView and the content views as high as the lowest content needs (a short window
        // scrolls to it), at least as high as the scroll view.
        int contentHeight = m_mainScroll->height();
        for (const QPointer<QWidget>& content : m_contents)
            for (const QWidget* child : content->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
                contentHeight = qMax(contentHeight, child->geometry().bottom() + 1 + kContentMargin);
        m_mainView->resize(m_mainScroll->width(), contentHeight);
        for (const QPointer<QWidget>& content : m_contents)
            content->resize(m_mainView->size());

        root->installEventFilter(this);
        showTab(0, std::nullopt);

        m_common.startReportTime(m_progress);
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if constexpr (ReportFieldForm<Form>) {
            if (fieldEvent(watched, event))
                return QVTBaseViewController::eventFilter(watched, event);
        }
        if (watched == view()) {
            if (const std::optional<bool> toLeft = m_common.viewTouch(event))
                handleSwipe(*toLeft);
        }
        return QVTBaseViewController::eventFilter(watched, event);
    }

    const int m_serviceType;
    const bool m_endsEditingOnMove;
    Form m_form;
    ReportScreenCommon m_common;
    std::vector<QPointer<QLineEdit>> m_fieldEdits;
    std::array<QPointer<QCheckBox>, Form::kSwitches> m_switchViews;

private:
    static constexpr const char* kFieldProperty = "reportField";
    static constexpr int kContentMargin = 16;

    void showTab(int tab, const std::optional<QString>& word)
    {
        ReportScreenCommon::showTab(tab, m_contents, m_tabButtons, m_lines, m_buttonDone,
                                    Form::doneCaption(tab), word);
    }

    // Follows a field's focus; false when watched is no field.
    bool fieldEvent(QObject* watched, QEvent* event)
    {
        // A field being destroyed is no longer a QLineEdit here (its focus-out is ignored).
        auto* edit = qobject_cast<QLineEdit*>(watched);
        bool isField = false;
        const int f = edit ? edit->property(kFieldProperty).toInt(&isField) : 0;
        if (!isField || f < 0 || f >= int(m_fieldEdits.size()))
            return false;
        const auto field = typename Form::Field(f);
        if (event->type() == QEvent::FocusIn) {
            m_form.beginEditing(field);
            m_common.showNumberPadBar();
            keepVisible(edit);
        } else if (event->type() == QEvent::FocusOut) {
            edit->setText(m_form.endEditing(field));
            if (m_labelLeftTime)
                m_labelLeftTime->setText(m_form.leftTimeText());
            m_common.hideNumberPadBar();
            if (m_mainScroll)
                m_mainScroll->setContentInset(QMargins());
        }
        return true;
    }

    // Keeps the part of the scroll view under the number-pad bar clear and scrolls edit into view.
    void keepVisible(QLineEdit* edit)
    {
        if (!m_mainScroll || !m_mainView || !m_mainView->isAncestorOf(edit))
            return;
        int covered = 0;
        if (QWidget* bar = m_common.numberPadBar()) {
            const QRect scroll = m_mainScroll->geometry();
            covered = qBound(0, scroll.bottom() + 1 - bar->geometry().top(), scroll.height());
        }
        m_mainScroll->setContentInset(QMargins(0, 0, 0, covered));
        m_mainScroll->scrollRectToVisible(QRect(edit->mapTo(m_mainView, QPoint(0, 0)), edit->size()), false);
    }

    std::array<QPointer<QPushButton>, Form::kTabCount> m_tabButtons;
    std::array<QPointer<QWidget>, Form::kTabCount> m_lines;
    std::array<QPointer<QWidget>, Form::kTabCount> m_contents;
    QPointer<QPlainTextEdit> m_remark;
    QPointer<QPushButton> m_buttonDone;
    QPointer<QPushButton> m_buttonCancel;
    QPointer<QLabel> m_labelLeftTime;
    QPointer<QProgressBar> m_progress;
    QPointer<ScrollView> m_mainScroll;
    QPointer<QWidget> m_mainView;
    QString m_switchIndicator;
};

} // namespace hc
