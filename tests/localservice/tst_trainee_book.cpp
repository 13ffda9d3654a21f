// The stand-in's trainee attendance: "62" and "63" by the kind of login, the two attendance codes
// recorded per day (a later "62" shows the mark), unknown codes, and other work codes left alone.
#include "localservice/AccountBook.h"
#include "localservice/TraineeBook.h"

#include <QtTest>

using namespace hc::localservice;

namespace {
// Builds an account from only a login id and a permission, which is all TraineeBook is given here.
UserAccount account(const QString& loginId, const QString& permission)
{
    UserAccount user;
    user.loginId = loginId;
    user.permission = permission;
    return user;
}
} // namespace

class TestTraineeBook : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void answers_data()
    {
        QTest::addColumn<QString>("permission");   // "-": no login, "?": a login without an account
        QTest::addColumn<QStringList>("requests"); // "62" or "63 <text>"
        QTest::addColumn<QStringList>("answers");  // "<code> <data>"
        // The date is formatted as "2026.12.14", the same day that answers() passes to every
        // request.
        const QString day = QDate(2026, 12, 14).toString(QStringLiteral("yyyy.MM.dd"));
        const QString first = TraineeBook::kFirstCode;
        const QString second = TraineeBook::kSecondCode;
        QTest::newRow("day, nothing yet")
            << "0000000010" << QStringList{"62"} << QStringList{"00 치매전문교육^" + day + "^0^0"};
        // After the first code is recorded, "62" shows 1 in the first mark field.
        QTest::newRow("first, then the day") << "0000000010" << QStringList{"63 " + first, "62"}
                                             << QStringList{"00 ", "00 치매전문교육^" + day + "^1^0"};
        // The first code is recorded twice but still shows 1, so repeating a code does not raise
        // its mark.
        QTest::newRow("both, twice the first")
            << "0000000001" << QStringList{"63 " + second, "63 " + first, "63 " + first, "62"}
            << QStringList{"00 ", "00 ", "00 ", "00 치매전문교육^" + day + "^1^1"};
        // The code followed by "^" is refused like the unknown one, so extra text after a valid
        // code does not count. Neither request changes the marks.
        QTest::newRow("unknown code")
            << "0000000010" << QStringList{"63 HCEDU-XXXX", "63 " + first + "^", "62"}
            << QStringList{"6301 ", "6301 ", "00 치매전문교육^" + day + "^0^0"};
        QTest::newRow("not a trainee")
            << "1000000000" << QStringList{"62", "63 " + first} << QStringList{"6215 ", "6215 "};
        QTest::newRow("no login") << "-" << QStringList{"62", "63 " + first} << QStringList{"L9 ", "L9 "};
        // The login id is passed but with no account behind it. This row gets 6216, where "no
        // login" gets L9.
        QTest::newRow("a login without an account")
            << "?" << QStringList{"62", "63 " + first} << QStringList{"6216 ", "6216 "};
    }
    void answers()
    {
        QFETCH(QString, permission);
        QFETCH(QStringList, requests);
        QFETCH(QStringList, answers);
        TraineeBook book;
        const UserAccount user = account(QStringLiteral("01044445555"), permission);
        const bool noLogin = permission == QLatin1String("-");
        // Both "-" and "?" pass no account; only "-" also passes an empty login id.
        const UserAccount* who = noLogin || permission == QLatin1String("?") ? nullptr : &user;
        QStringList got;
        for (const QString& request : requests) {
            // The first two characters are the work code, and mid(3) skips the space after them.
            // For a bare "62" this gives an empty text.
            const QString workCode = request.left(2);
            const auto answer = book.answer(workCode, request.mid(3), noLogin ? QString() : user.loginId, who,
                                            QDate(2026, 12, 14));
            QVERIFY(answer);
            QVERIFY(!answer->message.isEmpty());
            // Code and data are joined with a space, so an empty data gives "00 " as in the
            // answers column.
            got << answer->responseCode + u' ' + answer->data;
        }
        QCOMPARE(got, answers);
    }

    // Records only the second code for login a on the 14th. That makes marks() 2 for that login
    // and day, and 0 for the next day or for login b.
    void marksAreKeptPerDayAndLogin()
    {
        TraineeBook book;
        const UserAccount a = account(QStringLiteral("01044445555"), QStringLiteral("0000000010"));
        const UserAccount b = account(QStringLiteral("01000000000"), QStringLiteral("0000000010"));
        QVERIFY(
            book.answer(QStringLiteral("63"), TraineeBook::kSecondCode, a.loginId, &a, QDate(2026, 12, 14)));
        QCOMPARE(book.marks(a.loginId, QDate(2026, 12, 14)), 2);
        QCOMPARE(book.marks(a.loginId, QDate(2026, 12, 15)), 0);
        QCOMPARE(book.marks(b.loginId, QDate(2026, 12, 14)), 0);
    }

    void otherWorkCodesAreNotAnswered()
    {
        TraineeBook book;
        const UserAccount a = account(QStringLiteral("01044445555"), QStringLiteral("0000000010"));
        // The work codes 64, 61 and an empty code all get no answer; TraineeBook answers only 62
        // and 63.
        for (const QString& code : {QStringLiteral("64"), QStringLiteral("61"), QString()})
            QVERIFY(!book.answer(code, QString(), a.loginId, &a, QDate(2026, 12, 14)));
    }
};

QTEST_GUILESS_MAIN(TestTraineeBook)
#include "tst_trainee_book.moc"
