/*
 * Shows the start-up splash and, on a first start, checks the stored session before moving on.
 * viewDidLoad shows the splash that fits the screen, falling back to the drawn one. A guard screen
 * (isFirst false) stops there. A first start adds a spinner over a dimmed backdrop and runs
 * makeE2ESessionKey one step later. That either keeps a usable stored session or asks the server
 * for a new one through sessionSetUpFinished. Both success paths end in introFinally, which runs
 * once, removes the spinner and hands over to the move given at construction or to the delegate's
 * moveToLogin.
 */
#include "app/QVTIntroViewController.h"

#include "model/QVTAppInfo.h"
#include "model/QVTClock.h"
#include "model/Settings.h"
#include "model/StoredSession.h"
#include "net/QVTHTTPClient.h"
#include "platform/HiddenConfig.h"
#include "platform/Log.h"
#include "platform/ui/Fonts.h"
#include "platform/ui/Images.h"
#include "platform/ui/MainLoop.h"
#include "platform/ui/View.h"
#include "platform/ui/Window.h"
#include "ui/AppDelegateInterface.h"
#include "ui/QVTActivityIndicator.h"
#include "ui/QVTPopupView.h"

#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPicture>

#include <algorithm>

namespace hc {

namespace {
// Log lines of the session check: the start, a usable stored session kept, and a new session set
// up.
const QString kLogStart = QStringLiteral("E2E 서버인증서 다운로드 및 내부세션키 생성 : Start!!");
const QString kLogStored =
    QStringLiteral("E2E 서버인증서 다운로드 및 내부세션키 생성 : 시스템 정상(다운로드 안함)");
const QString kLogSetUp = QStringLiteral("E2E 서버인증서 다운로드 및 내부세션키 생성 : 시스템 정상");
// The spinner rises this far when a text goes under it; the text sits kTextGap below it and is
// kTextHeight high.
constexpr int kIndicatorLift = 30;
constexpr int kTextGap = 10;
constexpr int kTextHeight = 20;

// The splash sizes, in the order of kSplashNames.
const QList<QSize>& splashSizes()
{
    // Used only when no image is registered under the name at the same index, so kSplashNames must
    // not have more entries than this list.
    static const QList<QSize> sizes = {QSize(320, 480), QSize(320, 568), QSize(375, 667), QSize(375, 776)};
    return sizes;
}

// Our own splash at a screen size: the brand gradient with a white emblem (a house holding a
// heart), kept as its painting commands (under 1 kB) and replayed at each paint rather than as a
// picture of the screen's size (about 1 MB). It has no text, so the first screen reads no font.
QPicture drawSplash(const QSize& size)
{
    QPicture picture;
    QPainter painter(&picture);
    const QColor top(232, 120, 40);
    const QColor bottom(199, 81, 16);
    QLinearGradient gradient(0, 0, 0, size.height());
    gradient.setColorAt(0, top);
    gradient.setColorAt(1, bottom);
    const QRect bounds(QPoint(0, 0), size);
    painter.fillRect(bounds, gradient);

    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    // For a 375×667 screen: side 135 and centre (187.5, 218.75), so the roof top is at 151.25, the
    // eaves at about 207.95 and the floor at 286.25.
    const qreal side = std::min(size.width(), size.height()) * 0.36;
    // Above the middle, where the start-up spinner turns.
    const QPointF centre(size.width() / 2.0, size.height() / 2.0 - side * 0.85);
    const qreal left = centre.x() - side / 2;
    const qreal roofTop = centre.y() - side / 2;
    const qreal eaves = roofTop + side * 0.42;
    const qreal floor = centre.y() + side / 2;
    // The outline runs from the roof apex to the right eave, in to the right wall, down, across
    // the floor, up the left wall and out to the left eave.
    QPainterPath house;
    house.moveTo(centre.x(), roofTop);
    house.lineTo(left + side, eaves);
    house.lineTo(left + side * 0.86, eaves);
    house.lineTo(left + side * 0.86, floor);
    house.lineTo(left + side * 0.14, floor);
    house.lineTo(left + side * 0.14, eaves);
    house.lineTo(left, eaves);
    house.closeSubpath();
    painter.setBrush(Qt::white);
    painter.drawPath(house);

    const qreal heart = side * 0.36;
    const QPointF tip(centre.x(), floor - side * 0.12);
    const qreal lobes = tip.y() - heart * 0.9;
    QPainterPath heartPath;
    heartPath.moveTo(tip);
    heartPath.cubicTo(tip.x() - heart * 0.9, tip.y() - heart * 0.5, tip.x() - heart * 0.7,
                      lobes - heart * 0.35, tip.x(), lobes);
    heartPath.cubicTo(tip.x() + heart * 0.7, lobes - heart * 0.35, tip.x() + heart * 0.9,
                      tip.y() - heart * 0.5, tip.x(), tip.y());
    // The heart is filled with the gradient's lower colour, so it reads as a cut-out in the white
    // house.
    painter.setBrush(bottom);
    painter.drawPath(heartPath);
    painter.end();
    // Without this bound the replayed picture would take the size of its painted content rather
    // than the whole screen.
    picture.setBoundingRect(bounds);
    return picture;
}
} // namespace

// moveToIntroMain may be empty; introFinally then falls back to the delegate's moveToLogin.
QVTIntroViewController::QVTIntroViewController(bool isFirst, std::function<void()> moveToIntroMain,
                                               QObject* parent)
    : QVTBaseViewController(parent), m_isFirst(isFirst), m_moveToIntroMain(std::move(moveToIntroMain))
{
}

QString QVTIntroViewController::splashNameForSize(const QSize& size)
{
    for (int i = 0; i < kSplashNames.size(); ++i) {
        const QString& name = kSplashNames.at(i);
        const QPixmap registered = ui::Images::named(name);
        // A registered image is matched by its device-independent size; without one, the built-in
        // size at the same index stands in. For a 375×667 screen with nothing registered, the
        // third name is returned.
        const QSize pictureSize =
            registered.isNull() ? splashSizes().at(i) : registered.deviceIndependentSize().toSize();
        if (pictureSize == size)
            return name;
    }
    // No match: viewDidLoad then paints drawSplash at the screen size.
    return QString();
}

void QVTIntroViewController::storePushStatusWhenAbsent()
{
    const Settings::Text status = Settings::pushStatus();
    // Both a missing setting and an empty one become "Y"; any other stored value is kept.
    if (!status || status->isEmpty())
        Settings::setPushStatus(QStringLiteral("Y"));
}

void QVTIntroViewController::viewDidLoad()
{
    QVTBaseViewController::viewDidLoad();
    qCInfo(lcApp).noquote() << QStringLiteral("시작입니다.");

    QWidget* root = view();
    const QRect screen = ui::mainScreenBounds();
    root->resize(screen.size());

    // The splash picture: the one that fits the screen, else the default picture of the layout.
    m_introImageView = new QLabel(root);
    m_introImageView->setObjectName(QStringLiteral("introImageView"));
    m_introImageView->setGeometry(screen);
    m_introImageView->setScaledContents(true);
    const QString name = splashNameForSize(screen.size());
    const QPixmap registered = name.isEmpty() ? QPixmap() : ui::Images::named(name);
    if (registered.isNull())
        m_introImageView->setPicture(drawSplash(screen.size()));
    else
        m_introImageView->setPixmap(registered);
    m_introImageView->setProperty("splashName", name);
    ui::setFillsParent(m_introImageView);

    // The guard screen shown over the app while it is inactive gets no spinner, no push status, no
    // speech and no session check.
    if (!m_isFirst)
        return; // the guard: the splash picture only

    auto* backdrop = new ui::View(root);
    backdrop->setObjectName(QStringLiteral("introIndicatorBackdrop"));
    backdrop->setBackgroundColor(ui::backdropColor(0.8));
    backdrop->setGeometry(screen);
    ui::setFillsParent(backdrop);
    m_indicatorBackdrop = backdrop;
    m_indicator = new QVTActivityIndicator(backdrop);
    m_indicator->move(screen.center() -
                      QPoint(QVTActivityIndicator::kSize / 2, QVTActivityIndicator::kSize / 2));
    m_indicator->startAnimating();
    backdrop->show();

    // Also called again in introFinally, so the status exists before the next screen reads it.
    storePushStatusWhenAbsent();
    if (AppDelegateInterface* delegate = appDelegate())
        delegate->textToSpeech(kStartingText);

    // The session check starts one step after loading rather than at once.
    ui::MainLoop::after(
        kStepSeconds, [this] { makeE2ESessionKey(); }, this);
}

void QVTIntroViewController::viewWillAppear(bool animated)
{
    QVTBaseViewController::viewWillAppear(animated);
}

void QVTIntroViewController::makeE2ESessionKey()
{
    qCInfo(lcApp).noquote() << kLogStart;
    const Settings::Text sessionID = Settings::E2ESessionID();
    const bool stored = sessionID && !sessionID->isEmpty();
    // The decision to fetch rests on this reason alone; whether an ID is stored only decides
    // whether the old session is discarded first.
    const std::optional<QString> unusable =
        StoredSession::whyNotUsable((m_clock ? *m_clock : QVTClock::system()).now());
    if (stored && unusable) {
        // Too old, or incomplete (a key lost with an unreadable secure store): made again.
        qCInfo(lcApp).noquote()
            << QStringLiteral("stored session not used: %1; a new one is made").arg(*unusable);
        StoredSession::discard();
    }
    if (unusable) {
        // The request's answer is ignored if this screen has been deleted before it arrives.
        QPointer<QVTIntroViewController> self(this);
        httpClient().sendASyncRequestServerCert([self](const QString& workCode,
                                                       const std::optional<QVTOrderedDictionary>& dictionary,
                                                       const std::optional<QString>& error) {
            if (self)
                self->sessionSetUpFinished(workCode, dictionary, error);
        });
        return;
    }
    qCInfo(lcApp).noquote() << kLogStored;
    ui::MainLoop::after(
        kStepSeconds, [this] { introFinally(); }, this);
}

void QVTIntroViewController::sessionSetUpFinished(const QString& workCode,
                                                  const std::optional<QVTOrderedDictionary>& dictionary,
                                                  const std::optional<QString>& error)
{
    // The base class sees the answer first; a present dictionary counts as success even when an
    // error is also given.
    responseAPI(workCode, dictionary, error);
    if (dictionary) {
        qCInfo(lcApp).noquote() << kLogSetUp;
        // Clears any text under the spinner and recentres it before the hand-over.
        setTextForIndicator(QString());
        ui::MainLoop::after(
            kStepSeconds, [this] { introFinally(); }, this);
        return;
    }
    QPointer<QVTIntroViewController> self(this);
    // An authentication failure offers two buttons. The second opens the notice page with exit
    // set, or ends the app when no delegate exists. The first ends the app.
    if (error && *error == kAuthFailureText) {
        QVTPopupView* popup =
            showAlertWithTitle(kAlertTitle, *error, {QStringLiteral("닫기"), QStringLiteral("안내")});
        // Without a popup nothing else happens and the intro stays on screen.
        if (!popup)
            return;
        popup->open([self](int index) {
            if (index == 1) {
                if (AppDelegateInterface* delegate = appDelegate())
                    delegate->showEmergencyNoticeView(kNoticeCode, noticePageURL(), true);
                else if (self)
                    self->terminateApp();
                return;
            }
            if (self)
                self->terminateApp();
        });
        return;
    }
    // Any other failure shows one button, and that button ends the app.
    QVTPopupView* popup =
        showAlertWithTitle(kAlertTitle, error.value_or(QString()), {QStringLiteral("확인")});
    if (!popup)
        return;
    popup->open([self](int) {
        if (self)
            self->terminateApp();
    });
}

void QVTIntroViewController::introFinally()
{
    // Runs at most once, whichever path reaches it first.
    if (m_finished)
        return;
    m_finished = true;
    if (m_indicator) {
        m_indicator->stopAnimating();
        // Removing the backdrop also takes the spinner with it, since the spinner is its child.
        ui::removeFromSuperview(m_indicatorBackdrop);
        m_indicator = nullptr;
        m_indicatorText = nullptr;
    }
    storePushStatusWhenAbsent();
    if (m_moveToIntroMain)
        m_moveToIntroMain();
    else if (AppDelegateInterface* delegate = appDelegate())
        delegate->moveToLogin();
}

void QVTIntroViewController::setTextForIndicator(const QString& text)
{
    if (!m_indicator)
        return;
    const QRect screen = ui::mainScreenBounds();
    const QPoint half(QVTActivityIndicator::kSize / 2, QVTActivityIndicator::kSize / 2);
    // An empty text puts the spinner back in the centre and removes the label.
    if (text.isEmpty()) {
        m_indicator->move(screen.center() - half);
        if (m_indicatorText) {
            ui::removeFromSuperview(m_indicatorText);
            m_indicatorText = nullptr;
        }
        return;
    }
    // The label is made once, on the root view above the backdrop, and reused for later texts.
    if (!m_indicatorText) {
        m_indicatorText = new QLabel(view());
        m_indicatorText->setObjectName(QStringLiteral("indicatorText"));
        m_indicatorText->setFont(ui::systemFont(16));
        m_indicatorText->setAlignment(Qt::AlignCenter);
        m_indicatorText->setStyleSheet(QStringLiteral("color: white; background: transparent"));
    }
    m_indicatorText->setText(text);
    m_indicator->move(screen.center() - QPoint(0, kIndicatorLift) - half);
    // QRect's bottom is its last row, so +1 gives the first row below the spinner; the label spans
    // the full screen width from there plus the gap.
    const int bottom = m_indicator->geometry().bottom() + 1;
    m_indicatorText->setGeometry(0, bottom + kTextGap, screen.width(), kTextHeight);
    m_indicatorText->show();
    m_indicatorText->raise();
}

} // namespace hc
