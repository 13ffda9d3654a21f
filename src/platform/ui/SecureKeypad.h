#pragma once
// Our own secure number keypad, shown at the bottom of its parent instead of the system keyboard.
//
// - Ten digit keys and two empty keys in shuffled places (a fresh order at each show and on
//   "재배열"), then "재배열", "삭제", "전체삭제" and "입력완료" (confirm).
// - After every change it emits pressed() with all digits typed so far, encrypted with AES-256-CBC
//   under a random key and IV that this keypad instance made for itself (never built in); the host
//   decrypts with key() and iv() (or decrypt()). The dummy text has one "*" per digit and is empty
//   when nothing is typed. The plain digits are never logged nor shown.
// - Input stops at the field's maximum length: further digit keys are refused silently.
// - An optional toolbar (for example a KeypadToolbar) lies on top of the keys.
#include "platform/ui/View.h"

#include <QByteArray>
#include <QList>
#include <QPointer>
#include <QPushButton>
#include <QString>

#include <optional>

namespace hc::ui {

// A 44-point toolbar whose buttons report a type number. Buttons are 80 x 36 with 4-point margins,
// docked left (in the order added) or right; titles white; corners rounded with radius 3.
class KeypadToolbar : public View
{
    Q_OBJECT
public:
    explicit KeypadToolbar(QWidget* parent = nullptr);
    QPushButton* addButton(int type, const QString& title, const QColor& background, Qt::Alignment dock);
    QPushButton* button(int type) const;

Q_SIGNALS:
    void buttonClicked(int type, QPushButton* button);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    struct Entry
    {
        int type;
        QPointer<QPushButton> button;
        Qt::Alignment dock;
    };
    void layoutButtons();
    static int mainWidth();
    QList<Entry> m_entries;
};

class SecureKeypad : public View
{
    Q_OBJECT
public:
    static constexpr int kKeyHeight = 50;
    static constexpr int kKeyBytes = 32;
    static constexpr int kIvBytes = 16;

    explicit SecureKeypad(QWidget* parent = nullptr);
    ~SecureKeypad() override;

    void setFieldName(const QString& name, int maxLength);
    QString fieldName() const { return m_fieldName; }
    int maxLength() const { return m_maxLength; }
    void setToolbar(QWidget* toolbar); // the keypad takes it
    QWidget* toolbar() const { return m_toolbar; }
    void setBezel(int points);
    void setConfirmCloses(bool closes) { m_confirmCloses = closes; }
    void setEmptyKeyImage(const QPixmap& image) { m_emptyImage = image; }

    // Shows the keypad along the bottom edge of parent, with freshly shuffled keys. Emits
    // customizeEmptyKey() for each empty key first.
    void showIn(QWidget* parent);
    void close();
    bool isOpen() const { return m_open; }
    void rearrange();

    int inputLength() const;
    QByteArray key() const { return m_key; }
    QByteArray iv() const { return m_iv; }
    std::optional<QByteArray> decrypt(const QByteArray& encrypted) const
    {
        return decrypt(encrypted, m_key, m_iv);
    }
    static std::optional<QByteArray> decrypt(const QByteArray& encrypted, const QByteArray& key,
                                             const QByteArray& iv);

    // The digit at each of the twelve shuffled places, -1 for an empty key.
    QList<int> layout() const { return m_layout; }
    QPushButton* digitKey(int digit) const;

Q_SIGNALS:
    void pressed(const QByteArray& encrypted, const QString& encText, const QString& dummyText,
                 const QString& fieldName);
    void confirmed(const QByteArray& encrypted, const QString& encText, const QString& dummyText,
                   const QString& fieldName);
    void reArranged();
    void closed();
    void toolbarButtonClicked(int type, QPushButton* button);
    void customizeEmptyKey(QPushButton* key);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void build();
    void layoutKeys();
    void shuffle();
    void applyLayout();
    void typeDigit(int digit);
    void removeLast();
    void clearAll();
    void report(bool confirm);
    QByteArray encryptInput() const;
    void wipe(QByteArray& bytes);

    QString m_fieldName = QStringLiteral("encdata1");
    int m_maxLength = 6;
    int m_bezel = 6;
    bool m_confirmCloses = true;
    bool m_open = false;
    QPixmap m_emptyImage;
    QPointer<QWidget> m_toolbar;
    QList<QPushButton*> m_slots; // twelve places
    QList<QPushButton*> m_functionKeys;
    QList<int> m_layout;
    QByteArray m_input; // the typed digits, wiped on every change and at the end
    QByteArray m_key;
    QByteArray m_iv;
};

} // namespace hc::ui
