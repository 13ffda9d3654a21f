/*
 * Implements an on-screen digit keypad with an optional toolbar strip. Its ten digits and two
 * blank keys are shuffled into a grid above a row of four function keys. Typed digits stay in a
 * byte array and go out on every change only as AES-256-CBC ciphertext, under a random key and IV
 * per instance, together with asterisks of the same length. The keypad stays hidden until showIn()
 * docks it at the bottom of a parent and reshuffles it. The confirm key reports through
 * confirmed() and may close the keypad, and decrypt() reverses the encryption for a given key and
 * IV.
 */
#include "platform/ui/SecureKeypad.h"

#include "platform/ui/Fonts.h"
#include "platform/ui/Window.h"

#include <QRandomGenerator>
#include <QResizeEvent>

#include <openssl/evp.h>
#include <openssl/rand.h>

#include <algorithm>
#include <memory>

namespace hc::ui {

namespace {
// Twelve grid keys: ten digits plus two blanks, filling three rows of kColumns.
constexpr int kSlots = 12;
constexpr int kColumns = 4;
// Height of the toolbar strip; layoutKeys() and showIn() both reserve this much at the top when a
// toolbar is set.
constexpr int kToolbarHeight = 44;

using CipherCtx = std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)>;

// Fills count bytes from OpenSSL's generator, falling back to Qt's system generator when
// RAND_bytes does not return 1.
QByteArray randomBytes(int count)
{
    QByteArray bytes(count, '\0');
    if (RAND_bytes(reinterpret_cast<unsigned char*>(bytes.data()), count) != 1) {
        // The system generator as a fallback; it is cryptographically secure as well.
        QRandomGenerator::system()->generate(bytes.begin(), bytes.end());
    }
    return bytes;
}

// Runs AES-256-CBC with OpenSSL's default padding in either direction; a wrong key or IV length,
// or any failing OpenSSL step, yields nullopt instead of partial output.
std::optional<QByteArray> runCipher(bool encrypt, const QByteArray& input, const QByteArray& key,
                                    const QByteArray& iv)
{
    if (key.size() != SecureKeypad::kKeyBytes || iv.size() != SecureKeypad::kIvBytes)
        return std::nullopt;
    CipherCtx ctx(EVP_CIPHER_CTX_new(), &EVP_CIPHER_CTX_free);
    if (!ctx)
        return std::nullopt;
    const auto* k = reinterpret_cast<const unsigned char*>(key.constData());
    const auto* v = reinterpret_cast<const unsigned char*>(iv.constData());
    if (EVP_CipherInit_ex(ctx.get(), EVP_aes_256_cbc(), nullptr, k, v, encrypt ? 1 : 0) != 1)
        return std::nullopt;
    // Padding adds at most one 16-byte block, so the input size plus 16 always fits; e.g. 4 digits
    // encrypt to exactly 16 bytes, and the buffer is then trimmed to written plus final.
    QByteArray out(input.size() + 16, '\0');
    int written = 0;
    int final = 0;
    auto* o = reinterpret_cast<unsigned char*>(out.data());
    if (EVP_CipherUpdate(ctx.get(), o, &written, reinterpret_cast<const unsigned char*>(input.constData()),
                         static_cast<int>(input.size())) != 1)
        return std::nullopt;
    if (EVP_CipherFinal_ex(ctx.get(), o + written, &final) != 1)
        return std::nullopt;
    out.resize(written + final);
    return out;
}

// Style for a rounded key in the given colours that turns a fixed dark colour with white text
// while pressed.
QString keyStyle(const QColor& background, const QColor& text)
{
    return QStringLiteral("QPushButton { background-color: %1; color: %2; border: none; border-radius: 4px; }"
                          "QPushButton:pressed { background-color: rgb(80, 76, 72); color: white; }")
        .arg(background.name(), text.name());
}
} // namespace

KeypadToolbar::KeypadToolbar(QWidget* parent) : View(parent)
{
    setBackgroundColor(QColor(173, 171, 167));
    // Starts as wide as the parent, or as the main screen without one; SecureKeypad later
    // stretches it to its own width.
    resize(parent ? parent->width() : mainWidth(), kToolbarHeight);
}

int KeypadToolbar::mainWidth()
{
    return mainScreenBounds().width();
}

QPushButton* KeypadToolbar::addButton(int type, const QString& title, const QColor& background,
                                      Qt::Alignment dock)
{
    auto* button = new QPushButton(title, this);
    button->setObjectName(QStringLiteral("keypadToolbarButton_%1").arg(type));
    button->setFont(boldSystemFont(16));
    button->setStyleSheet(QStringLiteral("QPushButton { background-color: %1; color: white; border: none; "
                                         "border-radius: 3px; }")
                              .arg(background.name()));
    button->resize(80, 36);
    connect(button, &QPushButton::clicked, this,
            [this, type, button] { Q_EMIT buttonClicked(type, button); });
    // Entries keep the order in which they were added, and that order decides placement in
    // layoutButtons().
    m_entries.append({type, button, dock});
    layoutButtons();
    button->show();
    return button;
}

QPushButton* KeypadToolbar::button(int type) const
{
    for (const Entry& e : m_entries) {
        if (e.type == type)
            return e.button;
    }
    return nullptr;
}

void KeypadToolbar::resizeEvent(QResizeEvent* event)
{
    View::resizeEvent(event);
    layoutButtons();
}

// Left-docked buttons fill from the left in 84-point steps and right-docked ones from the right
// edge inward; e.g. at width 320 the first right button sits at x 236 and the next at x 152.
void KeypadToolbar::layoutButtons()
{
    int left = 4;
    int right = width() - 4;
    for (const Entry& e : m_entries) {
        if (!e.button)
            continue;
        if (e.dock & Qt::AlignRight) {
            right -= 80;
            e.button->move(right, 4);
            right -= 4;
        } else {
            e.button->move(left, 4);
            left += 84;
        }
    }
}

SecureKeypad::SecureKeypad(QWidget* parent) : View(parent)
{
    setObjectName(QStringLiteral("secureKeypad"));
    setBackgroundColor(QColor(211, 211, 211));
    // Each keypad gets its own random key and IV, and decrypt() needs these same bytes to recover
    // the digits.
    m_key = randomBytes(kKeyBytes);
    m_iv = randomBytes(kIvBytes);
    build();
    hide();
}

// Overwrites the typed digits, key and IV before their arrays are freed.
SecureKeypad::~SecureKeypad()
{
    wipe(m_input);
    wipe(m_key);
    wipe(m_iv);
}

// OPENSSL_cleanse overwrites the bytes in a way the compiler may not remove, and clear() then
// empties the array.
void SecureKeypad::wipe(QByteArray& bytes)
{
    if (!bytes.isEmpty())
        OPENSSL_cleanse(bytes.data(), static_cast<size_t>(bytes.size()));
    bytes.clear();
}

void SecureKeypad::setFieldName(const QString& name, int maxLength)
{
    m_fieldName = name;
    // A max length below 1 is raised to 1, so typeDigit() accepts at least one digit.
    m_maxLength = qMax(1, maxLength);
}

void SecureKeypad::setToolbar(QWidget* toolbar)
{
    // A different previous toolbar is deleted later; passing null removes the toolbar and lets the
    // keys move up to the top edge.
    if (m_toolbar && m_toolbar != toolbar)
        m_toolbar->deleteLater();
    m_toolbar = toolbar;
    if (toolbar) {
        toolbar->setParent(this);
        toolbar->show();
        // Only a KeypadToolbar has its button clicks forwarded through toolbarButtonClicked.
        if (auto* bar = qobject_cast<KeypadToolbar*>(toolbar))
            connect(bar, &KeypadToolbar::buttonClicked, this, &SecureKeypad::toolbarButtonClicked);
    }
    layoutKeys();
}

void SecureKeypad::setBezel(int points)
{
    // The gap between keys is kept between 0 and 20 points.
    m_bezel = qBound(0, points, 20);
    layoutKeys();
}

void SecureKeypad::build()
{
    const QFont digitFont = boldSystemFont(22);
    for (int i = 0; i < kSlots; ++i) {
        auto* key = new QPushButton(this);
        key->setFont(digitFont);
        key->setFocusPolicy(Qt::NoFocus);
        connect(key, &QPushButton::clicked, this, [this, i] {
            // Looks up the digit at click time, so after a reshuffle the same button types its new
            // digit; blank slots hold -1 and type nothing.
            const int digit = m_layout.value(i, -1);
            if (digit >= 0)
                typeDigit(digit);
        });
        m_slots.append(key);
    }
    const QList<QPair<QString, QString>> functions = {
        {QStringLiteral("keypadRearrange"), QStringLiteral("재배열")},
        {QStringLiteral("keypadDelete"), QStringLiteral("삭제")},
        {QStringLiteral("keypadClear"), QStringLiteral("전체삭제")},
        {QStringLiteral("keypadConfirm"), QStringLiteral("입력완료")}};
    for (const auto& [name, title] : functions) {
        auto* key = new QPushButton(title, this);
        key->setObjectName(name);
        key->setFont(boldSystemFont(15));
        key->setFocusPolicy(Qt::NoFocus);
        key->setStyleSheet(keyStyle(QColor(126, 116, 107), Qt::white));
        m_functionKeys.append(key);
    }
    // The function keys are indexed in the order of the list above: rearrange, delete, clear,
    // confirm.
    connect(m_functionKeys[0], &QPushButton::clicked, this, [this] {
        rearrange();
        Q_EMIT reArranged();
    });
    connect(m_functionKeys[1], &QPushButton::clicked, this, &SecureKeypad::removeLast);
    connect(m_functionKeys[2], &QPushButton::clicked, this, &SecureKeypad::clearAll);
    // Confirm reports the current ciphertext even when nothing was typed, and closes only when
    // m_confirmCloses is set.
    connect(m_functionKeys[3], &QPushButton::clicked, this, [this] {
        report(true);
        if (m_confirmCloses)
            close();
    });
    // The first layout is shuffled here without emitting customizeEmptyKey; only rearrange() sends
    // that signal.
    shuffle();
    applyLayout();
    layoutKeys();
}

// Fisher-Yates shuffle of the digits 0 to 9 and two -1 blanks, drawing each swap index from the
// system generator, so every order of slots is equally likely.
void SecureKeypad::shuffle()
{
    QList<int> places;
    for (int d = 0; d < 10; ++d)
        places.append(d);
    places.append(-1);
    places.append(-1);
    auto* rng = QRandomGenerator::system();
    for (qsizetype i = places.size() - 1; i > 0; --i)
        places.swapItemsAt(i, static_cast<qsizetype>(rng->bounded(static_cast<quint32>(i + 1))));
    m_layout = places;
}

void SecureKeypad::applyLayout()
{
    for (int i = 0; i < kSlots; ++i) {
        QPushButton* key = m_slots[i];
        const int digit = m_layout[i];
        if (digit >= 0) {
            key->setText(QString::number(digit));
            key->setObjectName(QStringLiteral("keypadDigit_%1").arg(digit));
            key->setAccessibleName(QString::number(digit));
            key->setStyleSheet(keyStyle(Qt::white, QColor(90, 90, 90)));
            key->setAutoFillBackground(false);
        } else {
            key->setText(QString());
            key->setObjectName(QStringLiteral("keypadEmpty"));
            key->setAccessibleName(QString());
            key->setStyleSheet(
                QStringLiteral("QPushButton { background-color: rgb(80, 76, 72); border: none; "
                               "border-radius: 4px; }"));
            // A custom blank image replaces the stylesheet with a flat button whose palette paints
            // the image.
            if (!m_emptyImage.isNull()) {
                key->setStyleSheet(QString());
                key->setFlat(true);
                key->setAutoFillBackground(true);
                QPalette palette = key->palette();
                palette.setBrush(QPalette::Button, QBrush(m_emptyImage));
                palette.setBrush(QPalette::Window, QBrush(m_emptyImage));
                key->setPalette(palette);
            }
        }
    }
}

void SecureKeypad::rearrange()
{
    shuffle();
    applyLayout();
    // Listeners get each blank button after its default look has been applied, so they may restyle
    // it.
    for (int i = 0; i < kSlots; ++i) {
        if (m_layout[i] < 0)
            Q_EMIT customizeEmptyKey(m_slots[i]);
    }
}

QPushButton* SecureKeypad::digitKey(int digit) const
{
    // indexOf(-1) would find a blank slot, so a negative digit returns null explicitly.
    const int index = static_cast<int>(m_layout.indexOf(digit));
    return index >= 0 && digit >= 0 ? m_slots[index] : nullptr;
}

void SecureKeypad::resizeEvent(QResizeEvent* event)
{
    View::resizeEvent(event);
    layoutKeys();
}

void SecureKeypad::layoutKeys()
{
    int top = 0;
    if (m_toolbar) {
        m_toolbar->setGeometry(0, 0, width(), kToolbarHeight);
        top = kToolbarHeight;
    }
    // The columns split the width left after five gaps; e.g. width 320 with bezel 4 gives (320 -
    // 20) / 4 = 75, and column 2 starts at 4 + 2 * 79 = 162.
    const int keyWidth = qMax(1, (width() - m_bezel * (kColumns + 1)) / kColumns);
    auto place = [&](QPushButton* key, int row, int column) {
        key->setGeometry(m_bezel + column * (keyWidth + m_bezel),
                         top + m_bezel + row * (kKeyHeight + m_bezel), keyWidth, kKeyHeight);
    };
    // Slot i goes to row i / 4 and column i % 4, filling rows 0 to 2; the function keys take row
    // 3.
    for (int i = 0; i < m_slots.size(); ++i)
        place(m_slots[i], i / kColumns, i % kColumns);
    for (int i = 0; i < m_functionKeys.size(); ++i)
        place(m_functionKeys[i], 3, i);
}

void SecureKeypad::showIn(QWidget* parent)
{
    if (!parent)
        return;
    setParent(parent);
    // Toolbar, top gap and four rows each followed by a gap; the keypad sits flush with the
    // parent's bottom edge at full width.
    const int height = (m_toolbar ? kToolbarHeight : 0) + m_bezel + 4 * (kKeyHeight + m_bezel);
    setGeometry(0, parent->height() - height, parent->width(), height);
    // Each opening gets a fresh digit layout and a new customizeEmptyKey round.
    rearrange();
    layoutKeys();
    m_open = true;
    raise();
    show();
}

void SecureKeypad::close()
{
    // A second close emits closed() no more.
    if (!m_open)
        return;
    m_open = false;
    hide();
    Q_EMIT closed();
}

int SecureKeypad::inputLength() const
{
    return static_cast<int>(m_input.size());
}

void SecureKeypad::typeDigit(int digit)
{
    // Ignores anything outside 0 to 9, and any digit once the input is at max length, without
    // reporting.
    if (digit < 0 || digit > 9 || m_input.size() >= m_maxLength)
        return;
    m_input.append(static_cast<char>('0' + digit));
    report(false);
}

void SecureKeypad::removeLast()
{
    if (m_input.isEmpty())
        return;
    // The last digit byte is zeroed before chop() shortens the array.
    m_input[m_input.size() - 1] = '\0';
    m_input.chop(1);
    report(false);
}

void SecureKeypad::clearAll()
{
    if (m_input.isEmpty())
        return;
    wipe(m_input);
    report(false);
}

QByteArray SecureKeypad::encryptInput() const
{
    return runCipher(true, m_input, m_key, m_iv).value_or(QByteArray());
}

void SecureKeypad::report(bool confirm)
{
    const QByteArray encrypted = encryptInput();
    // Listeners see only ciphertext and a run of asterisks as long as the input, e.g. three
    // asterisks after three digits; the second string argument is always empty.
    const QString dummy(static_cast<int>(m_input.size()), QLatin1Char('*'));
    if (confirm)
        Q_EMIT confirmed(encrypted, QString(), dummy, m_fieldName);
    else
        Q_EMIT pressed(encrypted, QString(), dummy, m_fieldName);
}

std::optional<QByteArray> SecureKeypad::decrypt(const QByteArray& encrypted, const QByteArray& key,
                                                const QByteArray& iv)
{
    // Rejects empty input and any length that is not a whole number of 16-byte blocks before
    // trying.
    if (encrypted.isEmpty() || encrypted.size() % 16 != 0)
        return std::nullopt;
    return runCipher(false, encrypted, key, iv);
}

} // namespace hc::ui
