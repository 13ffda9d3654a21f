// Visit tagging on the main screen against the in-process stand-in with scripted replies: the tag
// reply table (reply work code x beacon or NFC variant x record -> next screen or message), the
// beacon scan's end (no beacon, location denied, a short ID), the recipient choice (masked titles,
// order, the row chosen is the row taken, "미계약"/"미등록" with the battery warning), the
// Bluetooth state of the screen's own manager, the NFC
// session (tag family, identifier text, vibrations, the success popup before the request), the
// closing of a visit left open and the beacon log upload.
#include "app/support/AppTestKit.h"
#include "ui/support/ShellTestKit.h"

#include "localservice/LocalService.h"
#include "model/Settings.h"
#include "model/VisitRecords.h"
#include "platform/fake/FakeBleCentral.h"
#include "platform/ui/NavigationController.h"
#include "ui/QVTActivityIndicator.h"
#include "ui/QVTPlaceholderViewController.h"
#include "ui/QVTScreenFactory.h"
#include "visit/BeaconLookupReply.h"
#include "visit/QVTMainViewController.h"

#include <QtTest>

using namespace hc;
using hc::test::popupMessage;
using hc::test::press;
using hc::test::settle;

namespace {
const QString kStart = QStringLiteral("1025100042^홍길동^05^20261214100000^1^A0001^행복^0^^^0^^^Y^N^N^RN1");
// An end-of-visit record; its third field, "001", is what the "91" rows swap for 002, 003 or 009
// to reach the other report screens and presentation styles.
const QString kEndCare =
    QStringLiteral("1025100042^홍길동^001^20261214090000^20261214100000^60^R0001^3^^Y^N");
// One lookup row. Scripted after "KEY^", it gives a single recipient, so the beacon tag goes
// straight on to the "10" request with no choice popup.
const QString kRow1 = QStringLiteral("1025100042^R0001^1^19400101^홍길동");
} // namespace

// Registers TagVariant with Qt's metatype system so that QTest::addColumn<TagVariant> and QFETCH
// can carry it through the data table.
Q_DECLARE_METATYPE(hc::TagVariant)

class TestMainTagging : public QObject
{
    Q_OBJECT

    std::unique_ptr<test::ScreenFixture> m_env;
    // These are QPointer fields, so after cleanup deletes the stack, a destroyed screen reads as
    // null instead of dangling.
    QPointer<ui::NavigationController> m_stack;
    QPointer<QVTMainViewController> m_main;
    // Handed to the shell delegate in init before the main screen is built.
    // bluetoothOffAsksToOpenTheSettings then drives its state and counts the managers it created
    // and the scans they started.
    std::shared_ptr<fake::FakeBleCentralFactory> m_air;

    // The beacon tag up to the lookup's reply: the scan accepts ids.
    void beaconTag(const QString& ids)
    {
        // Starting the tag calls startProcessLocation and startPBeacon. The IDs ('|'-joined) must
        // be in beaconData before tick() ends the scan, because the scan's end reads them.
        // settle() then lets the queued lookup "14" go out.
        m_main->autoTagButtonAction();
        m_env->shell.delegate.beaconData = ids;
        m_env->shell.timers->tick();
        settle();
    }
    // The NFC tag up to the success popup's closing.
    void nfcTag(const QByteArray& uid, NfcTagType type = NfcTagType::Mifare)
    {
        // The success popup has to be pressed, because nfcSession shows that the "10" request is
        // sent only once that popup closes.
        m_main->nfcTagButtonAction();
        QTRY_COMPARE(m_env->shell.platform.nfc->sessionsPolling(),
                     1); // polling starts on the session's queue
        // The default family is Mifare because nfcSession shows that another family is ignored and
        // polling goes on.
        m_env->shell.platform.nfc->present({{type, uid}});
        QTRY_COMPARE(popupMessage(m_env->shell.lastPopup()), QVTMainViewController::kNfcSuccessText);
        press(m_env->shell.lastPopup(), 0);
    }
    // What the tag reply led to.
    QString outcome() const
    {
        // The checks run in priority order: a presented report navigation first, then a
        // placeholder on top of the main stack, then the last popup, and "none" when the reply
        // changed nothing.
        if (ui::NavigationController* report = m_env->shell.delegate.reportNavigation) {
            // Prints "?" when the presented top is not a placeholder. The style is a dynamic
            // property the main screen sets on the navigation it presents, e.g. "fullScreen" or
            // "overCurrentContext".
            auto* screen = qobject_cast<QVTPlaceholderViewController*>(report->topViewController());
            return QStringLiteral("present %1 %2")
                .arg(screen ? screen->screenName() : QStringLiteral("?"),
                     report->property(QVTMainViewController::kPresentationStyleProperty).toString());
        }
        if (auto* top = qobject_cast<QVTPlaceholderViewController*>(m_stack->topViewController())) {
            const QVariantMap p = top->parameters();
            // The pay selection screen carries the tag record inside paramDic under the key
            // "QVTBeaconProcess_Start". An empty reply record gives an empty name, so the output
            // is "[]", as in the "beacon 11 empty D" row.
            if (top->screenName() == QLatin1String("QVTPaySelectViewController")) {
                const auto record = p.value(QStringLiteral("paramDic"))
                                        .toMap()
                                        .value(QStringLiteral("QVTBeaconProcess_Start"))
                                        .value<QVTBeaconProcess_Start>();
                return QStringLiteral("push %1 %2 [%3]")
                    .arg(top->screenName(), p.value(QStringLiteral("accessType")).toString(),
                         record.reciverName());
            }
            // Other pushed screens are told apart by signType and serviceType. For example, the
            // "nfc 23" row expects "push QVTSignatureViewController 900001 400001".
            return QStringLiteral("push %1 %2 %3")
                .arg(top->screenName(), p.value(QStringLiteral("signType")).toString(),
                     p.value(QStringLiteral("serviceType")).toString());
        }
        // Checked last, so a popup left over from the tag flow counts only when no screen was
        // pushed or presented.
        if (QVTPopupView* popup = m_env->shell.lastPopup())
            return QStringLiteral("popup ") + popupMessage(popup);
        return QStringLiteral("none");
    }

private Q_SLOTS:
    void init()
    {
        m_env = std::make_unique<test::ScreenFixture>();
        // The session must be set up before any scripted reply can be exchanged.
        QVERIFY(m_env->service.setUpSession());
        m_air = std::make_shared<fake::FakeBleCentralFactory>();
        // Set before the main screen exists, so the Bluetooth manager the screen makes comes from
        // m_air.
        m_env->shell.delegate.bleCentral = m_air;
        m_main = new QVTMainViewController;
        // The main screen is the root of its own navigation stack, which outcome() inspects for
        // pushes.
        m_stack = new ui::NavigationController(m_main);
        m_env->shell.delegate.mainNavigation = m_stack;
        m_env->shell.delegate.mainScreen = m_main;
        m_env->showStack(m_stack);
        // A permission string and the helper user type. makeViewForUserType builds the view for
        // that type. closingAVisitLeftOpen changes the type afterwards without rebuilding, and the
        // message still follows the new type.
        m_env->service.appInfo->userInfo().setPermission(QStringLiteral("1000000000"));
        m_env->service.appInfo->userInfo().setSelectUserType(QVTUserType_Helper);
        m_main->makeViewForUserType();
        settle();
        // Setup calls are cleared so that scanEnd can compare the exact list of calls caused by
        // the tag alone.
        m_env->shell.delegate.calls.clear();
    }
    void cleanup()
    {
        // Deletes a report navigation only if a test presented one. Deleting a null pointer is a
        // no-op.
        delete m_env->shell.delegate.reportNavigation.data();
        // settle() after deleting lets deferred deletions and queued calls run before the fixture
        // they refer to goes away.
        delete m_stack.data();
        settle();
        // Clears the stored beacon log list so that entries from beaconLogsUploadedAtTheEnd do not
        // reach the next test.
        Settings::setBeaconLogList(std::nullopt);
        m_env.reset();
    }

    // Each row gives the tag kind, the reply work code and response code of the scripted "10"
    // reply, its data record, and the outcome() string expected.
    void tagReplyTable_data()
    {
        QTest::addColumn<TagVariant>("variant");
        QTest::addColumn<QString>("replyWorkCode");
        QTest::addColumn<QString>("responseCode");
        QTest::addColumn<QString>("data");
        QTest::addColumn<QString>("expected");
        const auto beacon = TagVariant::Beacon;
        const auto nfc = TagVariant::Nfc;
        const QString ok = QStringLiteral("00");
        // A type "002" record whose tenth field is later than its fifth. The "91" row built on it
        // asks for confirmation and shows the tenth field formatted as 2026.12.14 11:00:00.
        const QString endEarly = QStringLiteral(
            "1025100042^홍길동^002^20261214090000^20261214100000^60^R0001^3^^20261214110000^N");
        // A record of twelve fields. The "31" row built on it asks about 김영희's visit started
        // 2026.12.13 09:00:00, while the eight-field record in the row below gives "none".
        const QString notEnd12 = QStringLiteral("1025100042^김영희^001^20261213090000^R0002^^^^^^^1");
        QTest::newRow("beacon 11") << beacon << "11" << ok << kStart
                                   << "push QVTPaySelectViewController H [홍길동]";
        // With empty data, the beacon variant still pushes pay selection with an empty name, but
        // the NFC variant of the same reply does nothing.
        QTest::newRow("beacon 11 empty D")
            << beacon << "11" << ok << QString() << "push QVTPaySelectViewController H []";
        QTest::newRow("nfc 11 empty D") << nfc << "11" << ok << QString() << "none";
        QTest::newRow("nfc 11") << nfc << "11" << ok << kStart
                                << "push QVTPaySelectViewController H [홍길동]";
        QTest::newRow("beacon 15") << beacon << "15" << ok << kStart
                                   << "push QVTPaySelectViewController S [홍길동]";
        // The third field picks the report. "001" is presented fullScreen; "002", "003" and any
        // other type such as "009" are presented overCurrentContext.
        QTest::newRow("beacon 91 care")
            << beacon << "91" << ok << kEndCare << "present QVTReportVistForCaringViewController fullScreen";
        QTest::newRow("nfc 91 bath")
            << nfc << "91" << ok
            << QString(kEndCare).replace(QStringLiteral("^001^"), QStringLiteral("^002^"))
            << "present QVTReportVisitForGivingBathViewController overCurrentContext";
        QTest::newRow("beacon 91 nursing")
            << beacon << "91" << ok
            << QString(kEndCare).replace(QStringLiteral("^001^"), QStringLiteral("^003^"))
            << "present QVTReportVistforNursingCareViewController overCurrentContext";
        QTest::newRow("beacon 91 other type")
            << beacon << "91" << ok
            << QString(kEndCare).replace(QStringLiteral("^001^"), QStringLiteral("^009^"))
            << "present QVTReportVisitViewController overCurrentContext";
        QTest::newRow("beacon 91 before the scheduled end")
            << beacon << "91" << ok << endEarly
            << "popup 계약된 서비스 시간이 경과되지 않았습니다.\n그래도 "
               "종료할까요?\n[종료예정시간]\n2026.12.14 11:00:00";
        // Both an empty record and a three-field record leave the "91" reply with no visible
        // outcome.
        QTest::newRow("beacon 91 empty D") << beacon << "91" << ok << QString() << "none";
        QTest::newRow("beacon 91 short record")
            << beacon << "91" << ok << QStringLiteral("1^2^001") << "none";
        QTest::newRow("nfc 23") << nfc << "23" << ok << kEndCare
                                << "push QVTSignatureViewController 900001 400001";
        QTest::newRow("beacon 31 asks")
            << beacon << "31" << ok << notEnd12
            << "popup 종료되지 않은 서비스가 있습니다. 김영희님의 방문요양 서비스를 종료 "
               "처리할까요?\n[2026.12.13 09:00:00]";
        QTest::newRow("beacon 31 eight fields")
            << beacon << "31" << ok << QStringLiteral("1^2^001^20261213090000^R2^^^") << "none";
        // The "41" and "61" replies show fixed messages whatever the data holds, and they show
        // them for both tag kinds.
        QTest::newRow("beacon 41 empty D")
            << beacon << "41" << ok << QString() << "popup 서비스는 30분 이상 하셔야 합니다.";
        QTest::newRow("nfc 41 empty D")
            << nfc << "41" << ok << QString() << "popup 서비스는 30분 이상 하셔야 합니다.";
        QTest::newRow("nfc 61 empty D")
            << nfc << "61" << ok << QString() << "popup 서비스는 40분 이상 하셔야 합니다.";
        // A reply work code with no case of its own changes nothing. Other tests script "77" for
        // that reason, as a neutral reply.
        QTest::newRow("beacon unknown code") << beacon << "77" << ok << kStart << "none";
        // A response code other than "00" shows a refusal popup with the code in brackets, before
        // the reply work code matters.
        QTest::newRow("nfc refused") << nfc << "11"
                                     << "E1" << kStart << "popup 처리할 수 없습니다.\n[E1]";
    }
    // The beacon variant sends the looked-up ID followed by "^05^". The NFC variant sends the tag
    // identifier as uppercase hex followed by "^02^". For example, bytes 04 A1 0B become
    // "04A10B^02^".
    void tagReplyTable()
    {
        QFETCH(TagVariant, variant);
        QFETCH(QString, replyWorkCode);
        QFETCH(QString, responseCode);
        QFETCH(QString, data);
        QFETCH(QString, expected);
        // The arguments are, as used throughout: request work code, reply work code, reply data,
        // and an optional response code, here "00" or "E1".
        m_env->service.script(QStringLiteral("10"), replyWorkCode, data, responseCode);
        if (variant == TagVariant::Beacon) {
            m_env->service.script(QStringLiteral("14"), QString(), QStringLiteral("KEY^") + kRow1);
            beaconTag(QStringLiteral("1025100042"));
            // The lookup reply has to arrive before the tag request "10" is built from its row.
            m_env->waitForReplies(QStringLiteral("14"));
        } else {
            nfcTag(QByteArray::fromHex("04A10B"));
        }
        m_env->waitForReplies(QStringLiteral("10"));
        // Exactly one "10" request goes out per tag.
        QCOMPARE(m_env->service.sent(QStringLiteral("10")),
                 QStringList{variant == TagVariant::Beacon ? QStringLiteral("1025100042^05^")
                                                           : QStringLiteral("04A10B^02^")});
        QCOMPARE(outcome(), expected);
    }

    // The user type only changes the word used in the approval message.
    void closingAVisitLeftOpen_data()
    {
        QTest::addColumn<int>("userType");
        QTest::addColumn<QString>("word");
        QTest::newRow("care worker") << int(QVTUserType_Helper) << "서비스";
        QTest::newRow("service manager") << int(QVTUserType_ServiceManager) << "업무";
    }
    void closingAVisitLeftOpen()
    {
        QFETCH(int, userType);
        QFETCH(QString, word);
        // The type is changed after init built the view.
        m_env->service.appInfo->userInfo().setSelectUserType(userType);
        const QString record = QStringLiteral("1025100042^김영희^001^20261213090000^R0002");
        // A five-field record under reply "31" brings no question. The same record goes back
        // unchanged as the "31" request, and the scripted "32" reply yields the approval popup.
        m_env->service.script(QStringLiteral("10"), QStringLiteral("31"), record);
        m_env->service.script(QStringLiteral("31"), QStringLiteral("32"), QString());
        nfcTag(QByteArray::fromHex("04A10B"));
        m_env->waitForReplies(QStringLiteral("10"));
        // Restriction "N": sent at once, unchanged, no question.
        m_env->waitForReplies(QStringLiteral("31"));
        QCOMPARE(m_env->service.sent(QStringLiteral("31")), QStringList{record});
        // For example, a care worker sees "미종료 서비스의 종료 처리가 승인되었습니다." and a service manager sees
        // "업무" in that place.
        QCOMPARE(outcome(), QStringLiteral("popup 미종료 %1의 종료 처리가 승인되었습니다.").arg(word));
    }

    // A lookup is a fixed identifier, '^', each ID followed by '|', and a closing '^'. For
    // example, "1025100042" gives "…^1025100042|^". An empty lookup means none is expected and the
    // named popup shows instead.
    void scanEnd_data()
    {
        QTest::addColumn<QString>("ids");
        QTest::addColumn<bool>("locationDenied");
        QTest::addColumn<QString>("lookup");
        QTest::addColumn<QString>("popup");
        QTest::newRow("one 10-character ID")
            << "1025100042" << false << "8B783FC8-942E-425C-A010-14A4C0E6C498^1025100042|^"
            << "";
        QTest::newRow("a lone short ID still looks up")
            << "1234567" << false << "8B783FC8-942E-425C-A010-14A4C0E6C498^1234567|^"
            << "";
        // With no IDs, or with location access denied even when IDs are present, the scan ends in
        // a popup and no "14" lookup is sent.
        QTest::newRow("nothing") << "" << false << "" << QVTMainViewController::kNoBeaconText;
        QTest::newRow("location denied")
            << "1025100042" << true << "" << QVTMainViewController::kLocationOffText;
    }
    void scanEnd()
    {
        QFETCH(QString, ids);
        QFETCH(bool, locationDenied);
        QFETCH(QString, lookup);
        QFETCH(QString, popup);
        if (locationDenied)
            m_env->shell.platform.locationAuthorization->setStatus(LocationAuthorizationStatus::Denied);
        // A reply holding only the key and no rows leads to kNothingFoundText, and no tag request
        // follows.
        m_env->service.script(QStringLiteral("14"), QString(), QStringLiteral("KEY^"));
        m_main->autoTagButtonAction();
        QVERIFY(m_main->isScanning());
        QCOMPARE(m_env->shell.delegate.calls,
                 (QStringList{QStringLiteral("startProcessLocation"), QStringLiteral("startPBeacon")}));
        if (!ids.isEmpty())
            m_env->shell.delegate.beaconData = ids;
        m_env->shell.timers->tick();
        settle();
        QVERIFY(!m_main->isScanning());
        // The beacon scan is stopped in every row, whatever the scan found.
        QVERIFY(m_env->shell.delegate.calls.contains(QStringLiteral("stopPBeacon")));
        if (lookup.isEmpty()) {
            QCOMPARE(popupMessage(m_env->shell.lastPopup()), popup);
            QCOMPARE(m_env->service.sent(QStringLiteral("14")), QStringList());
            // Closing the end popup must leave no activity indicator in the window.
            press(m_env->shell.lastPopup(), 0);
            QVERIFY(!m_env->shell.window->viewWithTag(QVTActivityIndicator::kTag));
            return;
        }
        m_env->waitForReplies(QStringLiteral("14"));
        QCOMPARE(m_env->service.sent(QStringLiteral("14")), QStringList{lookup});
        // A reply without rows tells the user.
        QCOMPARE(popupMessage(m_env->shell.lastPopup()), QVTMainViewController::kNothingFoundText);
        QCOMPARE(m_env->service.sent(QStringLiteral("10")), QStringList());
    }

    // The scan lasts 5 s, read on the timers' clock.
    void scanLastsFiveSeconds()
    {
        m_main->autoTagButtonAction();
        // At 4.999 s the scan is still running and stopPBeacon has not been called. The extra
        // 0.001 s reaches 5 s and ends it.
        m_env->shell.timers->advance(4.999);
        QVERIFY(m_main->isScanning());
        QVERIFY(!m_env->shell.delegate.calls.contains(QStringLiteral("stopPBeacon")));
        m_env->shell.timers->advance(0.001);
        QVERIFY(!m_main->isScanning());
        QVERIFY(m_env->shell.delegate.calls.contains(QStringLiteral("stopPBeacon")));
        // Drains the work queued by the scan's end so that it runs before cleanup.
        settle();
    }

    // A scan that finds nothing ends in a popup. Its button 1 starts a new scan, so startPBeacon
    // has been called twice.
    void retryScansAgain()
    {
        m_main->autoTagButtonAction();
        m_env->shell.timers->tick();
        settle();
        press(m_env->shell.lastPopup(), 1);
        QVERIFY(m_main->isScanning());
        QCOMPARE(m_env->shell.delegate.callsStartingWith(QStringLiteral("startPBeacon")).size(), 2);
    }

    void choiceTitles()
    {
        // In each record the first field goes in parentheses in the title, the second is the code,
        // and the last is the name. row is the record's position in the input list.
        QVTReciver_Beacon a, b, c, d, e;
        QVERIFY(a.initWithString(QStringLiteral("B1^N1^1^1940^미등록")));
        QVERIFY(b.initWithString(QStringLiteral("B2^N2^2^1940^홍길동")));
        QVERIFY(c.initWithString(QStringLiteral("B3^N3^3^1940^미계약")));
        QVERIFY(d.initWithString(QStringLiteral("B4^N4^4^1940^홍")));
        QVERIFY(e.initWithString(QStringLiteral("B5^N5^5^1940^ ")));
        QStringList titles;
        for (const BeaconChoiceEntry& entry : beaconChoiceEntries({a, b, c, d, e}))
            titles << QStringLiteral("%1 %2 %3").arg(entry.code, entry.title).arg(entry.row);
        // Named recipients come first in input order. A two-character-or-longer name keeps its
        // first and last characters around '*'; "홍" becomes "홍*홍"; a blank name becomes "이름 없음".
        // Then come 미계약, then 미등록.
        QCOMPARE(titles,
                 (QStringList{QStringLiteral("N2 홍*동 (B2) 1"), QStringLiteral("N4 홍*홍 (B4) 3"),
                              QStringLiteral("N5 이름 없음 (B5) 4"), QStringLiteral("N3 미계약 (B3) 2"),
                              QStringLiteral("N1 미등록 (B1) 0")}));
    }

    void lookupKeyIsRemovedEverywhere()
    {
        // The first field is a key shared by every '|'-separated row and is dropped from each one.
        // A reply with only a key, an empty reply, or a row too short to hold a recipient gives no
        // rows.
        const BeaconLookupReply reply =
            BeaconLookupReply::parse(QStringLiteral("K1^B1^N1^1^1940^홍길동|K1^B2^N2^2^1940^김영희"));
        QCOMPARE(reply.key, QStringLiteral("K1"));
        QCOMPARE(reply.rows.size(), 2);
        QCOMPARE(reply.rows.at(1).name(), QStringLiteral("김영희"));
        QCOMPARE(BeaconLookupReply::parse(QStringLiteral("K1")).rows.size(), 0);
        QCOMPARE(BeaconLookupReply::parse(QString()).rows.size(), 0);
        QCOMPARE(BeaconLookupReply::parse(QStringLiteral("K1^B1^N1")).rows.size(), 0);
    }

    // Two rows share an allowNum: the row chosen is taken; the list is masked and ordered.
    void recipientChoice()
    {
        // The lookup order puts 미계약 first. The popup moves it last and keeps the two named rows in
        // their lookup order. Both named rows share R0001, so only the chosen row can tell them
        // apart.
        m_env->service.script(
            QStringLiteral("14"), QString(),
            QStringLiteral("KEY^1025100051^R0003^3^1945^미계약|1025100042^R0001^1^1940^홍길동|"
                           "1025100050^R0001^2^1938^김영희"));
        // The "41" reply only ends the flow after the request is checked.
        m_env->service.script(QStringLiteral("10"), QStringLiteral("41"), QString());
        beaconTag(QStringLiteral("1025100042|1025100050|1025100051"));
        m_env->waitForReplies(QStringLiteral("14"));
        QCOMPARE(popupMessage(m_env->shell.lastPopup()), QVTMainViewController::kChoiceText);
        // The choice prompt is also spoken through the delegate.
        QVERIFY(m_env->shell.delegate.calls.contains(QStringLiteral("textToSpeech 수급자를 선택하세요.")));
        QStringList titles;
        for (const QVariantMap& row : m_main->popupContentSelectArray())
            titles << row.value(QStringLiteral("title")).toString();
        QCOMPARE(titles,
                 (QStringList{QStringLiteral("홍*동 (1025100042)"), QStringLiteral("김*희 (1025100050)"),
                              QStringLiteral("미계약 (1025100051)")}));
        QCOMPARE(m_main->beaconEncKey(), QStringLiteral("KEY"));
        // Button 1 on the choice list is 김*희. Pressing popup button 1 confirms the choice, and the
        // request carries 1025100050, not the other R0001 beacon.
        m_main->popupSelectArrayButtonAction(m_main->selectRowButtons().at(1));
        press(m_env->shell.lastPopup(), 1);
        m_env->waitForReplies(QStringLiteral("10"));
        QCOMPARE(m_env->service.sent(QStringLiteral("10")), QStringList{QStringLiteral("1025100050^05^")});
        QCOMPARE(m_main->selectBeaconID(), QStringLiteral("1025100050"));
        // After the tag, the screen sets the delegate's battery value back to "0".
        QCOMPARE(m_env->shell.delegate.batteryValue, QStringLiteral("0"));
    }

    void refusedBeaconWarnsOfItsBattery_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("message");
        QTest::newRow("미등록") << "미등록" << QVTMainViewController::kUnassignedText;
        QTest::newRow("미계약") << "미계약" << QVTMainViewController::kNoScheduleText;
    }
    // batteryValue lines up with beaconData by position, so the chosen second beacon reads 2. A
    // 미등록 or 미계약 row first shows its own refusal, then the battery warning for that beacon, and
    // never sends "10".
    void refusedBeaconWarnsOfItsBattery()
    {
        QFETCH(QString, name);
        QFETCH(QString, message);
        m_env->service.script(
            QStringLiteral("14"), QString(),
            QStringLiteral("KEY^1025100042^R0001^1^1940^홍길동|1025100051^R0003^3^1945^%1").arg(name));
        m_main->autoTagButtonAction();
        m_env->shell.delegate.beaconData = QStringLiteral("1025100042|1025100051");
        m_env->shell.delegate.batteryValue = QStringLiteral("0|2");
        m_env->shell.timers->tick();
        m_env->waitForReplies(QStringLiteral("14"));
        m_main->popupSelectArrayButtonAction(m_main->selectRowButtons().at(1));
        press(m_env->shell.lastPopup(), 1);
        QCOMPARE(popupMessage(m_env->shell.lastPopup()), message);
        press(m_env->shell.lastPopup(), 0);
        QCOMPARE(popupMessage(m_env->shell.lastPopup()),
                 QStringLiteral("비콘[1025100051] 배터리가 10% 미만입니다."));
        QCOMPARE(m_env->service.sent(QStringLiteral("10")), QStringList());
    }

    // One beacon reads 3. The warning appears, yet the "10" request is still sent and answered,
    // and the battery value is set back to "0".
    void lowBatteryWarningDoesNotHoldTheTag()
    {
        m_env->service.script(QStringLiteral("14"), QString(), QStringLiteral("KEY^") + kRow1);
        m_env->service.script(QStringLiteral("10"), QStringLiteral("77"), QString());
        m_main->autoTagButtonAction();
        m_env->shell.delegate.beaconData = QStringLiteral("1025100042");
        m_env->shell.delegate.batteryValue = QStringLiteral("3");
        m_env->shell.timers->tick();
        m_env->waitForReplies(QStringLiteral("14"));
        m_env->waitForReplies(QStringLiteral("10"));
        QCOMPARE(popupMessage(m_env->shell.lastPopup()),
                 QStringLiteral("비콘[1025100042] 배터리가 10% 미만입니다."));
        QCOMPARE(m_env->shell.delegate.batteryValue, QStringLiteral("0"));
    }

    // The counter starts at -1, so reading 0 afterwards proves the observer ran, and ran before
    // the first vibration. A second vibration follows only once the first is finished and queued
    // work has settled.
    void nfcSession()
    {
        m_env->service.script(QStringLiteral("10"), QStringLiteral("77"), QString());
        auto& nfc = *m_env->shell.platform.nfc;
        auto& vibration = *m_env->shell.platform.vibration;
        // The session ends before the main thread hears of the tag: a call queued to the main
        // thread at the invalidation runs before the success popup's vibration.
        auto vibrationsAtInvalidation = std::make_shared<int>(-1);
        // Invoked on this test object with a queued connection, so the count is read on the main
        // thread in queue order and not at the moment the session is invalidated.
        nfc.setInvalidationObserver([this, vibrationsAtInvalidation, &vibration] {
            QMetaObject::invokeMethod(
                this,
                [vibrationsAtInvalidation, &vibration] { *vibrationsAtInvalidation = vibration.count(); },
                Qt::QueuedConnection);
        });
        m_main->nfcTagButtonAction();
        // Polling asks for ISO 14443 tags only.
        QCOMPARE(nfc.lastPollingOptions(), NfcPollingOptions(NfcPollingOption::Iso14443));
        QTRY_COMPARE(nfc.sessionsPolling(), 1);
        // Another family first: ignored, still polling.
        nfc.present({{NfcTagType::Iso7816Compatible, QByteArray::fromHex("0102")}});
        // Ignored: the session keeps polling and takes the next tag (reports come in order).
        nfc.present({{NfcTagType::Mifare, QByteArray::fromHex("04a10b")}});
        QTRY_COMPARE(popupMessage(m_env->shell.lastPopup()), QVTMainViewController::kNfcSuccessText);
        // The session is invalidated exactly once, after the accepted tag.
        QCOMPARE(nfc.invalidations(), 1);
        QCOMPARE(*vibrationsAtInvalidation, 0);
        QCOMPARE(vibration.count(), 1);
        QVERIFY(vibration.finishVibration());
        settle();
        QCOMPARE(vibration.count(), 2);
        QCOMPARE(m_env->service.sent(QStringLiteral("10")), QStringList()); // only when the popup closes
        press(m_env->shell.lastPopup(), 0);
        m_env->waitForReplies(QStringLiteral("10"));
        // The lowercase tag identifier 04a10b is sent as uppercase "04A10B".
        QCOMPARE(m_env->service.sent(QStringLiteral("10")), QStringList{QStringLiteral("04A10B^02^")});
    }

    void bluetoothOffAsksToOpenTheSettings()
    {
        // Exactly one manager is made by the screen itself, with no tag pressed.
        QTRY_COMPARE(m_air->createdCount(), 1);
        settle();
        QVERIFY(!m_env->shell.lastPopup()); // powered on: nothing
        m_air->setState(BleState::PoweredOff);
        QTRY_COMPARE(popupMessage(m_env->shell.lastPopup()), QVTMainViewController::kBluetoothOffText);
        // The first report (powered on) came through the same queue before this one: it showed
        // nothing.
        QCOMPARE(m_env->shell.popups().size(), 1);
        // Button 1 of the Bluetooth popup asks the shell to open the app's settings URL.
        press(m_env->shell.lastPopup(), 1);
        QVERIFY(m_env->shell.control->calls.contains(QStringLiteral("open app-settings:")));
        QCOMPARE(m_air->scanStarts(), 0); // the screen's manager never scans
    }

    void nfcUnavailable()
    {
        // When reading is unavailable, a popup is shown and no session is ever made.
        m_env->shell.platform.nfc->setReadingAvailable(false);
        m_main->nfcTagButtonAction();
        QCOMPARE(popupMessage(m_env->shell.lastPopup()), QVTMainViewController::kNfcUnavailableText);
        QCOMPARE(m_env->shell.platform.nfc->sessionsMade(), 0);
    }

    // Each entry leaves the stored list once its own "17" reply says "00".
    void beaconLogsUploadedAtTheEnd()
    {
        // Each entry is uploaded in its own "17" request. The requests are compared as sets
        // because their order is not fixed.
        const QStringList entries{QStringLiteral("a^05^R1^Y^0.0^0.0^0.0^t1^"),
                                  QStringLiteral("b^05^R1^Y^0.0^0.0^0.0^t2^"),
                                  QStringLiteral("c^05^R1^Y^0.0^0.0^0.0^t3^")};
        QVERIFY(Settings::setBeaconLogList(entries));
        // Every "17" reply is refused with "E9", so all three entries stay stored.
        m_env->service.script(QStringLiteral("17"), QString(), QString(), QStringLiteral("E9"));
        m_env->service.script(QStringLiteral("10"), QStringLiteral("91"), kEndCare);
        nfcTag(QByteArray::fromHex("04A10B"));
        m_env->waitForReplies(QStringLiteral("10"));
        QTRY_COMPARE(m_env->service.sent(QStringLiteral("17")).size(), 3);
        const QStringList uploads = m_env->service.sent(QStringLiteral("17"));
        QCOMPARE(QSet<QString>(uploads.begin(), uploads.end()),
                 QSet<QString>(entries.begin(), entries.end()));
        settle();
        // Refused: kept for the next visit's end.
        QCOMPARE(Settings::beaconLogList(), std::optional<QStringList>(entries));
        m_env->service.script(QStringLiteral("17"), QString(), QString());
        // Calling the end process directly, even with a default-constructed record, uploads the
        // stored logs again.
        m_main->helperServiceEndProcess(QVTBeaconProcess_End());
        QTRY_COMPARE(m_env->service.sent(QStringLiteral("17")).size(), 6);
        // Once all three are accepted, the stored list reads as no list at all, not as an empty
        // one.
        QTRY_COMPARE(Settings::beaconLogList(), std::optional<QStringList>());
    }
};

// Creates the application object and runs every private slot. The moc include is needed because
// the Q_OBJECT class is declared in this source file.
QTEST_MAIN(TestMainTagging)
#include "tst_main_tagging.moc"
