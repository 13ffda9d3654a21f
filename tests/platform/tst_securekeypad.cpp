/*
 * Checks SecureKeypad shown inside a View. Each digit press emits pressed with the encrypted input
 * so far, a masked text and the field name, and the tests decrypt that buffer with the keypad's
 * own key and iv. The digit layout is shuffled with two blank keys, and a toolbar lays out its
 * buttons and reports their types. Confirm emits confirmed and closed and hides the keypad.
 * initTestCase runs once before the tests and sets TimeScale's factor to 0.
 */
#include "ui/support/Settle.h"

#include "platform/ui/MainLoop.h"
#include "platform/ui/SecureKeypad.h"
#include "platform/ui/View.h"

#include <QPushButton>
#include <QtTest>

using namespace hc::ui;

class TestSecureKeypad : public QObject
{
    Q_OBJECT
private:
    // Holds the arguments of one pressed signal that the test checks later.
    struct Press
    {
        QByteArray encrypted;
        QString dummy;
        QString field;
    };

private Q_SLOTS:
    void initTestCase() { TimeScale::setFactor(0); }

    void digitsDecryptToWhatWasPressed()
    {
        View host;
        host.resize(375, 667);
        SecureKeypad keypad;
        // The field is limited to 6 digits, which is why the seventh press below emits nothing.
        keypad.setFieldName(QStringLiteral("encdata1"), 6);
        QList<Press> presses;
        connect(
            &keypad, &SecureKeypad::pressed, this,
            [&](const QByteArray& enc, const QString& encText, const QString& dummy, const QString& field) {
                // This keypad is expected to leave the encrypted-text argument empty.
                QVERIFY(encText.isEmpty());
                presses.append({enc, dummy, field});
            });
        keypad.showIn(&host);
        QVERIFY(keypad.isOpen());
        QCOMPARE(keypad.parentWidget(), &host);
        // The keypad is placed against the bottom edge of its host.
        QCOMPARE(keypad.geometry().bottom(), host.rect().bottom());

        // Seven digits are pressed and only the first six are kept, giving "309117".
        const QList<int> digits{3, 0, 9, 1, 1, 7, 5};
        for (int d : digits)
            keypad.digitKey(d)->click();
        QCOMPARE(presses.size(), 6); // the seventh key is refused
        QCOMPARE(presses.last().field, QStringLiteral("encdata1"));
        QCOMPARE(presses.last().dummy, QStringLiteral("******"));
        // Each emission encrypts the whole input so far. The last one decrypts to "309117", and
        // the second one, through the static decrypt with the same key and iv, decrypts to "30".
        QCOMPARE(keypad.decrypt(presses.last().encrypted), std::optional<QByteArray>("309117"));
        QCOMPARE(SecureKeypad::decrypt(presses.at(1).encrypted, keypad.key(), keypad.iv()),
                 std::optional<QByteArray>("30"));
        QVERIFY(!presses.last().encrypted.contains("309117"));

        auto* remove = keypad.findChild<QPushButton*>(QStringLiteral("keypadDelete"));
        remove->click();
        // Delete drops the last digit and emits pressed again, now encrypting "30911".
        QCOMPARE(keypad.decrypt(presses.last().encrypted), std::optional<QByteArray>("30911"));
        keypad.findChild<QPushButton*>(QStringLiteral("keypadClear"))->click();
        QCOMPARE(presses.last().dummy, QString()); // no digits: an empty dummy text
        QCOMPARE(keypad.inputLength(), 0);
    }

    void everyKeypadHasItsOwnRandomKey()
    {
        SecureKeypad a;
        SecureKeypad b;
        // Two keypads are compared, so the key and iv are made per instance and are not shared.
        QCOMPARE(a.key().size(), SecureKeypad::kKeyBytes);
        QCOMPARE(a.iv().size(), SecureKeypad::kIvBytes);
        QVERIFY(a.key() != b.key());
        QVERIFY(a.iv() != b.iv());
        // decrypt returns nullopt for input whose length is not a multiple of 16, and for a 3-byte
        // key.
        QCOMPARE(SecureKeypad::decrypt(QByteArray("not a multiple of 16"), a.key(), a.iv()), std::nullopt);
        QCOMPARE(SecureKeypad::decrypt(QByteArray(16, 'x'), QByteArray(3, 'k'), a.iv()), std::nullopt);
    }

    void keysAreShuffledWithTwoEmptyKeys()
    {
        View host;
        host.resize(375, 667);
        SecureKeypad keypad;
        int customised = 0;
        // customizeEmptyKey fires once for each blank key, and each blank key has no text.
        connect(&keypad, &SecureKeypad::customizeEmptyKey, this, [&](QPushButton* key) {
            QVERIFY(key->text().isEmpty());
            ++customised;
        });
        QSignalSpy rearranged(&keypad, &SecureKeypad::reArranged);
        keypad.showIn(&host);
        QCOMPARE(customised, 2);
        // The layout is taken by value and sorted. It must hold each digit once plus -1 twice for
        // the two blank keys.
        auto check = [](QList<int> layout) {
            std::sort(layout.begin(), layout.end());
            return layout == QList<int>{-1, -1, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
        };
        QVERIFY(check(keypad.layout()));
        QSet<QList<int>> seen;
        // Eight rearranges each emit reArranged. digitKey(d) still returns the key labelled d, so
        // the lookup follows where the digit moved. At least two different layouts must appear
        // among the eight.
        for (int i = 0; i < 8; ++i) {
            keypad.findChild<QPushButton*>(QStringLiteral("keypadRearrange"))->click();
            QVERIFY(check(keypad.layout()));
            seen.insert(keypad.layout());
            for (int d = 0; d < 10; ++d)
                QCOMPARE(keypad.digitKey(d)->text(), QString::number(d));
        }
        QCOMPARE(rearranged.size(), 8);
        QVERIFY(seen.size() > 1);
    }

    void toolbarReportsItsTypesAndConfirmCloses()
    {
        View host;
        host.resize(375, 667);
        SecureKeypad keypad;
        auto* bar = new KeypadToolbar;
        bar->addButton(5, QStringLiteral("이전"), QColor(126, 116, 107), Qt::AlignLeft);
        bar->addButton(4, QStringLiteral("다음"), QColor(126, 116, 107), Qt::AlignLeft);
        bar->addButton(0, QStringLiteral("확인"), QColor(110, 46, 46), Qt::AlignRight);
        keypad.setToolbar(bar);
        keypad.showIn(&host);
        QCOMPARE(bar->width(), 375);
        QCOMPARE(bar->height(), 44);
        // The buttons are 80x36 with a 4px margin and a 4px gap. Left-aligned ones sit at x=4 and
        // x=4+80+4=88, and the right-aligned one sits at 375-4-80=291.
        QCOMPARE(bar->button(5)->geometry(), QRect(4, 4, 80, 36));
        QCOMPARE(bar->button(4)->geometry(), QRect(88, 4, 80, 36));
        QCOMPARE(bar->button(0)->geometry(), QRect(375 - 84, 4, 80, 36));
        QList<int> types;
        connect(&keypad, &SecureKeypad::toolbarButtonClicked, this,
                [&](int type, QPushButton*) { types << type; });
        bar->button(0)->click();
        bar->button(5)->click();
        bar->button(4)->click();
        // The signal carries the type given to addButton, in the order the buttons were clicked.
        QCOMPARE(types, (QList<int>{0, 5, 4}));

        QSignalSpy confirmed(&keypad, &SecureKeypad::confirmed);
        QSignalSpy closed(&keypad, &SecureKeypad::closed);
        // One digit is pressed and then confirm: confirmed carries that input encrypted,
        // decrypting to "4".
        keypad.digitKey(4)->click();
        keypad.findChild<QPushButton*>(QStringLiteral("keypadConfirm"))->click();
        QCOMPARE(confirmed.size(), 1);
        QCOMPARE(keypad.decrypt(confirmed.first().at(0).toByteArray()), std::optional<QByteArray>("4"));
        QCOMPARE(closed.size(), 1);
        QVERIFY(!keypad.isOpen());
        QVERIFY(keypad.isHidden());
    }
};

QTEST_MAIN(TestSecureKeypad)
#include "tst_securekeypad.moc"
